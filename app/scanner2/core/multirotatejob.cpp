// SPDX-License-Identifier: GPL-3.0-or-later
#include "multirotatejob.h"

#include "KxImgFmt.h"
#include "configstore.h"
#include "imagefiles.h"

namespace {

struct ReaderCloser {
    KxImgFmtReader reader = nullptr;
    ~ReaderCloser() { close(); }
    void close()
    {
        if (reader)
            KxImgFmt_CloseImageReader(reader);
        reader = nullptr;
    }
};

struct ImageHolder {
    KxImage image = nullptr;
    ~ImageHolder() { KxBase_DestroyImage(image); }
};

// Formats written back as they are read, one page each.
bool singlePageFormat(int32_t type)
{
    switch (type) {
    case KX_FMT_BMP:
    case KX_FMT_JPEG:
    case KX_FMT_PNG:
    case KX_FMT_TIFF:
    case KX_FMT_PBM:
    case KX_FMT_PGM:
    case KX_FMT_PPM:
    case KX_FMT_GIF:
        return true;
    default:
        return false;
    }
}

} // namespace

MultiRotateJob::MultiRotateJob(const QStringList& files, int rotation, QObject* parent)
    : WorkerJob("multirotate", parent)
    , m_files(files)
    , m_rotation(rotation)
{
}

MultiRotateJob::~MultiRotateJob()
{
    wait();
}

KxResult MultiRotateJob::rotateFile(const QString& fileName, int rotation, bool* skipped, bool* lossless)
{
    if (skipped)
        *skipped = false;
    if (lossless)
        *lossless = false;
    if (rotation < Rotate90 || rotation > RotateMinus90)
        return KX_E_INVALIDARG;
    const std::string path = getStdString(fileName);

    ReaderCloser reader;
    KxResult rc = KxImgFmt_OpenImageReader(path.c_str(), 0, &reader.reader);
    if (rc != KX_OK)
        return rc;
    int32_t count = 0;
    rc = KxImgFmt_GetImagePageCount(reader.reader, &count);
    if (rc != KX_OK)
        return rc;
    KxImgFmtLoadInfo info = {};
    if (count == 1) {
        rc = KxImgFmt_LoadImageFromReader(reader.reader, 0, &info, 0, KX_ORIGIN_TOP, nullptr);
        if (rc != KX_OK)
            return rc;
    }
    // Documents of several pages (multi-page TIFF and GIF) are not turned,
    // as the dialog says; nor are PDF and OFD documents of one page, which
    // would come back as a picture of the page without their text.
    if (count != 1 || info.formatType == KX_FMT_PDF || info.formatType == KX_FMT_OFD) {
        if (skipped)
            *skipped = true;
        return KX_OK;
    }
    int32_t named = KX_FMT_UNKNOWN;
    KxImgFmt_GetImgFmtTypeFromFileName(path.c_str(), &named);

    const int32_t angle = rotation == Rotate90 ? 90 : rotation == Rotate180 ? 180 : 270;
    if (info.formatType == KX_FMT_JPEG && named == KX_FMT_JPEG) {
        // The compressed data itself is turned where that is exact.
        reader.close();
        int32_t exact = 0;
        rc = KxImgFmt_RotateJpegFile(path.c_str(), angle, &exact);
        if (rc == KX_OK && lossless)
            *lossless = exact != 0;
        return rc;
    }

    ImageHolder page;
    rc = KxImgFmt_LoadImageFromReader(reader.reader, 0, nullptr, 0, KX_ORIGIN_TOP, &page.image);
    if (rc != KX_OK)
        return rc;
    if (!page.image)
        return KX_E_FILEDATA;
    reader.close();

    KxImageInfo image = {};
    rc = KxBase_GetImageInfo(page.image, &image);
    if (rc != KX_OK)
        return rc;
    int32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(page.image, &xDpi, &yDpi);
    if (rotation == Rotate180) {
        rc = KxBase_ImageRotate180(page.image, page.image);
        if (rc != KX_OK)
            return rc;
    } else {
        ImageHolder turned;
        rc = KxBase_CreateImage(image.height, image.width, image.type, image.origin, &turned.image);
        if (rc != KX_OK)
            return rc;
        if (!turned.image)
            return KX_E_NOMEMORY;
        rc = rotation == Rotate90 ? KxBase_ImageRotateRight(page.image, turned.image)
                                  : KxBase_ImageRotateLeft(page.image, turned.image);
        if (rc != KX_OK)
            return rc;
        // The page keeps its size on paper: what was across is now down.
        KxBase_SetImageDpi(turned.image, yDpi, xDpi);
        std::swap(page.image, turned.image);
    }

    // Written back in the format the file holds, whatever its name says,
    // so that nothing is lost on the way.
    const int32_t format = singlePageFormat(info.formatType) ? info.formatType : named;
    if (format == KX_FMT_TIFF)
        rc = rewriteTiffFile(page.image, path);
    else
        rc = KxImgFmt_SaveImage(page.image, format, nullptr, path.c_str());
    return rc;
}

KxResult MultiRotateJob::run()
{
    if (m_files.isEmpty() || m_stop)
        return KX_E_REFUSED;
    for (int i = 0; i < m_files.size(); ++i) {
        emit updateProgress(i);
        bool skipped = false;
        const KxResult rc = rotateFile(m_files.at(i), m_rotation, &skipped);
        if (rc != KX_OK) {
            KxBase_WriteInfo(2, "multirotate: file %d failed, result=0x%x", i, rc);
            return rc;
        }
        if (!skipped)
            emit updateImageFile(m_files.at(i));
        if (m_stop)
            break;
    }
    return KX_OK;
}
