// SPDX-License-Identifier: GPL-3.0-or-later
// Pages the rotation tests start from, and looks at what was written.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

#include "KxImgFmt.h"

namespace rotatetest {

inline std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// A page whose every pixel differs from its neighbours in a way that shows
// any turn or shift: a gradient across, another down, and noise.
inline KxImage makeImage(int width, int height, int type = KX_IMAGE_RGB, int xDpi = 150, int yDpi = 150)
{
    KxImage image = nullptr;
    if (KxBase_CreateImage(width, height, type, KX_ORIGIN_TOP, &image) != 0)
        return nullptr;
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(image, &data);
    unsigned seed = 7;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + size_t(y) * info.widthStep;
        if (type == KX_IMAGE_BW) {
            for (int x = 0; x < width; ++x)
                if ((x / 3 + y / 5) % 3 == 0 || x == y)
                    row[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
            continue;
        }
        const int bpp = type == KX_IMAGE_GRAY ? 1 : type == KX_IMAGE_RGBA || type == KX_IMAGE_BGRA ? 4 : 3;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            for (int c = 0; c < bpp; ++c)
                row[x * bpp + c] = static_cast<unsigned char>((x * 255 / width + c * 60 + y * 3 + ((seed >> 16) & 15)) & 0xFF);
        }
    }
    KxBase_SetImageDpi(image, xDpi, yDpi);
    return image;
}

inline bool writeImage(KxImage image, const QString& path, int quality = 85)
{
    KxImgFmtSaveInfo save = {uint32_t(quality), 5, uint32_t(quality)};
    return KxImgFmt_SaveImage(image, 0, &save, utf8(path).c_str()) == 0;
}

inline bool writePage(const QString& path, int width, int height, int type = KX_IMAGE_RGB, int quality = 85,
                      int xDpi = 150, int yDpi = 150)
{
    KxImage image = makeImage(width, height, type, xDpi, yDpi);
    const bool ok = image && writeImage(image, path, quality);
    KxBase_DestroyImage(image);
    return ok;
}

// A TIFF with one page per width, in the given compression.
inline bool writeTiff(const QString& path, const QList<int>& widths, int height, int type, uint32_t compression)
{
    KxImgFmtTiffWriter writer = nullptr;
    if (KxImgFmt_OpenTiffWriter(utf8(path).c_str(), &writer) != 0)
        return false;
    bool ok = true;
    for (int w : widths) {
        KxImage image = makeImage(w, height, type, 300, 300);
        KxImgFmtTiffSaveInfo save = {compression, 80, 2, 300.f, 300.f};
        ok = ok && KxImgFmt_SaveImageToTiffWriter(writer, image, &save) == 0;
        KxBase_DestroyImage(image);
    }
    return KxImgFmt_CloseTiffWriter(writer) == 0 && ok;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline KxImage load(const QString& path, KxImgFmtLoadInfo* info = nullptr)
{
    KxImage image = nullptr;
    KxImgFmtLoadInfo local = {};
    if (KxImgFmt_LoadImage(utf8(path).c_str(), 0, info ? info : &local, 0, KX_ORIGIN_TOP, &image) != 0)
        return nullptr;
    return image;
}

inline QSize sizeOf(KxImage image)
{
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    return QSize(info.width, info.height);
}

// The image turned by the base library: what a file's page should become.
inline KxImage turned(KxImage image, int angle)
{
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    KxImage out = nullptr;
    if (angle == 180) {
        KxBase_CreateImage(info.width, info.height, info.type, KX_ORIGIN_TOP, &out);
        KxBase_ImageRotate180(image, out);
    } else {
        KxBase_CreateImage(info.height, info.width, info.type, KX_ORIGIN_TOP, &out);
        if (angle == 90)
            KxBase_ImageRotateRight(image, out);
        else
            KxBase_ImageRotateLeft(image, out);
    }
    return out;
}

// Mean absolute difference of two images of the same size and type; -1 when
// they differ in size or type.
inline double meanDifference(KxImage a, KxImage b)
{
    KxImageInfo ia = {}, ib = {};
    KxBase_GetImageInfo(a, &ia);
    KxBase_GetImageInfo(b, &ib);
    if (ia.width != ib.width || ia.height != ib.height || ia.type != ib.type)
        return -1;
    unsigned char *da = nullptr, *db = nullptr;
    KxBase_GetImageData(a, &da);
    KxBase_GetImageData(b, &db);
    double sum = 0;
    if (ia.type == KX_IMAGE_BW) {
        // Bit by bit: the bits after the last pixel of a row are padding.
        for (int y = 0; y < ia.height; ++y)
            for (int x = 0; x < ia.width; ++x) {
                const int shift = 7 - (x & 7);
                sum += ((da[size_t(y) * ia.widthStep + x / 8] >> shift) & 1) != ((db[size_t(y) * ib.widthStep + x / 8] >> shift) & 1);
            }
        return sum / (double(ia.width) * ia.height);
    }
    const int rowBytes = ia.width * (ia.type == KX_IMAGE_GRAY ? 1 : ia.type == KX_IMAGE_RGBA || ia.type == KX_IMAGE_BGRA ? 4 : 3);
    for (int y = 0; y < ia.height; ++y)
        for (int x = 0; x < rowBytes; ++x)
            sum += std::abs(int(da[size_t(y) * ia.widthStep + x]) - int(db[size_t(y) * ib.widthStep + x]));
    return sum / (double(rowBytes) * ia.height);
}

// While alive, this process cannot write files larger than `bytes`: a full
// disk for whatever is written meanwhile, root or not.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    bool ok() const { return m_ok; }

private:
    rlimit m_old;
    bool m_ok = false;
};

} // namespace rotatetest
