// SPDX-License-Identifier: GPL-3.0-or-later
// Pages made by the tests themselves, for those linking the base library.
#pragma once

#include "KxBase.h"

namespace orvotest {

// A page with a recognisable pattern in every byte of its rows (one-bit
// pages get a mix of black and white); the seed tells pages, and edits,
// apart in the bytes. Null when it cannot be made.
inline KxImage makePatternImage(int width, int height, int type, int xDpi, int yDpi, int seed = 0)
{
    KxImage image = nullptr;
    if (KxBase_CreateImage(width, height, type, KX_ORIGIN_TOP, &image) != KX_OK)
        return nullptr;
    KxImageInfo info = {};
    unsigned char* data = nullptr;
    if (KxBase_GetImageInfo(image, &info) != KX_OK || KxBase_GetImageData(image, &data) != KX_OK || !data) {
        KxBase_DestroyImage(image);
        return nullptr;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < info.widthStep; ++x)
            data[y * info.widthStep + x] = static_cast<unsigned char>((x * 7 + y * 13 + seed * 31) & 0xff);
    KxBase_SetImageDpi(image, xDpi, yDpi);
    return image;
}

} // namespace orvotest
