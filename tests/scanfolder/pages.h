// SPDX-License-Identifier: GPL-3.0-or-later
// Made pages for the scan-into-folder tests: white sheets, with or without
// lines of "words", whose width tells them apart after renames.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <cstring>
#include <sys/stat.h>

#include "KxBase.h"
#include "KxImgFmt.h"
#include "configstore.h"

namespace scanpages {

// A page of the given base-library type at 100 dpi; ink draws a few lines
// of word-sized black blocks, the way a short letter looks.
inline KxImage makePage(int width, int height, int type, bool ink)
{
    KxImage image = nullptr;
    if (KxBase_CreateImage(width, height, type, KX_ORIGIN_TOP, &image) != KX_OK)
        return nullptr;
    KxBase_SetImageDpi(image, 100, 100);
    KxImageInfo info{};
    KxBase_GetImageInfo(image, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(image, &data);
    const int channels = type == KX_IMAGE_GRAY ? 1 : type == KX_IMAGE_BGRA || type == KX_IMAGE_RGBA ? 4 : 3;
    std::memset(data, 0xff, size_t(info.widthStep) * height);
    if (!ink)
        return image;
    auto black = [&](int x, int y) {
        unsigned char* row = data + size_t(info.widthStep) * y;
        if (type == KX_IMAGE_BW)
            row[x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
        else
            std::memset(row + x * channels, 0, channels);
    };
    // Lines 3 px high every 12 px, words 14 px long with 5 px gaps, in the
    // middle of the sheet.
    for (int line = 0; line < 8; ++line) {
        const int y0 = height / 4 + line * 12;
        for (int x0 = width / 6; x0 + 14 < width * 5 / 6; x0 += 19)
            for (int y = y0; y < y0 + 3 && y < height; ++y)
                for (int x = x0; x < x0 + 14; ++x)
                    black(x, y);
    }
    return image;
}

inline int widthOf(const QString& fileName)
{
    KxImgFmtLoadInfo info{};
    if (KxImgFmt_LoadImageReduced(getStdString(fileName).c_str(), 0, 0, &info, 0, KX_ORIGIN_TOP, nullptr) != KX_OK)
        return -1;
    return info.width;
}

inline qulonglong inodeOf(const QString& fileName)
{
    struct stat st {};
    if (::stat(getStdString(fileName).c_str(), &st) != 0)
        return 0;
    return st.st_ino;
}

// Pages of a PDF by pdfinfo, of a TIFF by tiffinfo; -1 when the reader fails.
inline int pagesByReader(const QString& fileName)
{
    QProcess p;
    if (fileName.endsWith(".pdf")) {
        p.start("pdfinfo", {fileName});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return -1;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    p.start("tiffinfo", {fileName});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).count("TIFF Directory at offset");
}

} // namespace scanpages
