// SPDX-License-Identifier: GPL-3.0-or-later
// Pages and documents the export tests start from, and independent looks at
// what the export wrote.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

#include "KxImgFmt.h"

namespace exporttest {

// Gives the image library a UTF-8 path. The temporary string lives to the end of the full
// expression, so calling c_str() on it inside the library call stays valid for that call.
inline std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// A page with a pattern that survives JPEG: bands and a gradient.
inline KxImage makeImage(int width, int height, int type = KX_IMAGE_RGB, int seed = 0)
{
    KxImage image = nullptr;
    // A nonzero result means the image was not made, and the caller gets nullptr.
    if (KxBase_CreateImage(width, height, type, 1, &image) != 0)
        return nullptr;
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(image, &data);
    // Every byte of each row up to widthStep is set, channels included, so the cells are 8 bytes
    // wide rather than 8 pixels. In odd cells the value ramps and in even cells it is 220: at x=9,
    // y=0 with seed 0 the cell sum is 1, which is odd, so the byte is 40+9=49, while x=0 gives
    // 220. A seed of 1 swaps the two.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < info.widthStep; ++x)
            data[y * info.widthStep + x] = static_cast<unsigned char>(((x / 8 + y / 8 + seed) % 2) ? 40 + x % 160 : 220);
    KxBase_SetImageDpi(image, 150, 150);
    return image;
}

// Writes one page; JPEG at the given quality.
inline bool writePage(const QString& path, int width, int height, int quality = 85, int seed = 0,
                      int type = KX_IMAGE_RGB)
{
    KxImage img = makeImage(width, height, type, seed);
    // Quality goes in the first and third fields, and the middle one is fixed at 5.
    KxImgFmtSaveInfo save = {uint32_t(quality), 5, uint32_t(quality)};
    const KxResult rc = KxImgFmt_SaveImage(img, 0, &save, utf8(path).c_str());
    KxBase_DestroyImage(img);
    return rc == 0;
}

// A multi-page file whose pages have the given widths (height fixed).
inline bool writeDocument(const QString& path, const std::vector<int>& widths, int height = 50)
{
    KxImgFmtWriter writer = nullptr;
    if (KxImgFmt_OpenImageWriter(utf8(path).c_str(), 0, &writer) != 0)
        return false;
    KxImgFmtSaveInfo save = {85, 5, 85};
    bool ok = true;
    int seed = 0;
    for (int w : widths) {
        // seed++ gives consecutive pages opposite cell phases, so neighbouring pages differ.
        KxImage img = makeImage(w, height, KX_IMAGE_RGB, seed++);
        // After one failed save, the && skips the later saves, but the loop still frees each
        // image.
        ok = ok && KxImgFmt_SaveImageToWriter(writer, img, &save) == 0;
        KxBase_DestroyImage(img);
    }
    // The writer is closed even after a failed page, and both must report 0 for the result to be
    // true.
    return KxImgFmt_CloseImageWriter(writer) == 0 && ok;
}

inline int pageCount(const QString& path)
{
    KxImgFmtReader reader = nullptr;
    // -1 marks a file that could not be opened, so it stays apart from any real page count.
    if (KxImgFmt_OpenImageReader(utf8(path).c_str(), 0, &reader) != 0 || !reader)
        return -1;
    int32_t count = 0;
    KxImgFmt_GetImagePageCount(reader, &count);
    KxImgFmt_CloseImageReader(reader);
    return count;
}

// Width and height of each page, read back through the image library.
inline QList<QSize> pageSizes(const QString& path)
{
    QList<QSize> sizes;
    KxImgFmtReader reader = nullptr;
    if (KxImgFmt_OpenImageReader(utf8(path).c_str(), 0, &reader) != 0 || !reader)
        return sizes;
    int32_t count = 0;
    KxImgFmt_GetImagePageCount(reader, &count);
    for (int i = 0; i < count; ++i) {
        KxImgFmtLoadInfo li = {};
        // No image pointer is passed, so only the width and height that land in li are used.
        KxImgFmt_LoadImageFromReader(reader, i, &li, 0, 0, nullptr);
        sizes << QSize(li.width, li.height);
    }
    KxImgFmt_CloseImageReader(reader);
    return sizes;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds, and a crash reports -1 as the exit code. Stdout and then stderr
    // come back together, so callers search both.
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

inline bool qpdfCheckPasses(const QString& pdf)
{
    int code = -1;
    const QString out = run("qpdf", {"--check", pdf}, &code);
    // Passes only when exit code 0 and qpdf's clean-file message come together.
    return code == 0 && out.contains("No syntax or stream encoding errors");
}

inline int pdfinfoPages(const QString& pdf)
{
    const QString out = run("pdfinfo", {pdf});
    for (const QString& line : out.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace exporttest
