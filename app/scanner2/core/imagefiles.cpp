// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles.h"

#include "KxImgFmt.h"
#include "configstore.h"

// A reader that fails to open, or opens as null, gives 0; a failed count also gives 0 once the
// reader is closed, so callers cannot tell an unreadable file from an empty one.
int imagePageCount(const QString& fileName)
{
    KxImgFmtReader reader = nullptr;
    if (KxImgFmt_OpenImageReader(getStdString(fileName).c_str(), 0, &reader) != KX_OK || !reader)
        return 0;
    int32_t count = 0;
    if (KxImgFmt_GetImagePageCount(reader, &count) != KX_OK)
        count = 0;
    KxImgFmt_CloseImageReader(reader);
    return count;
}

KxImage loadImagePage(const QString& fileName, int page)
{
    return loadImagePage(fileName, page, nullptr);
}

KxImage loadImagePage(const QString& fileName, int page, KxResult* result)
{
    KxResult ignored = KX_OK;
    // Without a result pointer the codes land in a local, so the steps below write rc the same way
    // in both cases.
    KxResult& rc = result ? *result : ignored;
    KxImgFmtReader reader = nullptr;
    rc = KxImgFmt_OpenImageReader(getStdString(fileName).c_str(), 0, &reader);
    if (rc != KX_OK || !reader) {
        // An open that reports success but yields no reader still counts as a failure and is
        // reported as a file-data error.
        if (rc == KX_OK)
            rc = KX_E_FILEDATA;
        return nullptr;
    }
    KxImage image = nullptr;
    rc = KxImgFmt_LoadImageFromReader(reader, page, nullptr, 0, KX_ORIGIN_TOP, &image);
    // A failed load may still have handed back an image, so it is destroyed before null is
    // returned; the reader is closed on both paths.
    if (rc != KX_OK || !image) {
        KxBase_DestroyImage(image);
        image = nullptr;
        if (rc == KX_OK)
            rc = KX_E_FILEDATA;
    }
    KxImgFmt_CloseImageReader(reader);
    return image;
}

KxResult rewriteTiffFile(KxImage image, const std::string& fileName)
{
    uint32_t compression = 5;
    KxImgFmtTiffReader reader = nullptr;
    // Only the first page's load info is read, and no image pointer is passed; if the file does
    // not open or reports compression 0, the default above stays.
    if (KxImgFmt_OpenTiffReader(fileName.c_str(), &reader) == 0 && reader) {
        KxImgFmtTiffLoadInfo info = {};
        if (KxImgFmt_LoadImageFromTiffReader(reader, 0, &info, 0, 0, nullptr) == 0 && info.compression != 0)
            compression = info.compression;
        KxImgFmt_CloseTiffReader(reader);
    }
    int32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(image, &xDpi, &yDpi);
    KxImgFmtTiffSaveInfo saveInfo = {};
    // The writer itself swaps a codec that cannot carry the page (G4 for a
    // page that is no longer black and white) for a lossless one.
    saveInfo.compression = compression;
    saveInfo.jpegQuality = 80;
    saveInfo.resolutionUnit = 2;
    saveInfo.xResolution = static_cast<float>(xDpi);
    saveInfo.yResolution = static_cast<float>(yDpi);

    KxImgFmtTiffWriter writer = nullptr;
    KxResult result = KxImgFmt_OpenTiffWriter(fileName.c_str(), &writer);
    if (result != 0 || !writer)
        return result != 0 ? result : KX_E_FILEDATA;
    result = KxImgFmt_SaveImageToTiffWriter(writer, image, &saveInfo);
    // The file is replaced only when the writer closes; that can fail too.
    const KxResult closed = KxImgFmt_CloseTiffWriter(writer);
    // A save failure takes precedence; the writer is closed either way, and its close result
    // counts only when the save succeeded.
    return result != 0 ? result : closed;
}
