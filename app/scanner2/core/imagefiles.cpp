// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagefiles.h"

#include "KxImgFmt.h"
#include "configstore.h"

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
    KxImgFmtReader reader = nullptr;
    if (KxImgFmt_OpenImageReader(getStdString(fileName).c_str(), 0, &reader) != KX_OK || !reader)
        return nullptr;
    KxImage image = nullptr;
    if (KxImgFmt_LoadImageFromReader(reader, page, nullptr, 0, KX_ORIGIN_TOP, &image) != KX_OK) {
        KxBase_DestroyImage(image);
        image = nullptr;
    }
    KxImgFmt_CloseImageReader(reader);
    return image;
}
