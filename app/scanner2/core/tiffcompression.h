// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF compression a page gets from the stored save options; shared by
// saving, export and scanning into a folder.
#pragma once

#include <cstdint>

#include "KxBase.h"

// TIFF Compression tag value for an image of the given base-library type:
// black-and-white pages map "tiffCompBW" 1 to LZW (5) and 2 to CCITT G4 (4),
// every other page maps "tiffCompClr" 1 to LZW and 2 to JPEG (7); anything
// else is no compression (1).
inline uint32_t tiffCompressionFor(int imageType, int tiffCompBW, int tiffCompClr)
{
    if (imageType == KX_IMAGE_BW)
        return tiffCompBW == 1 ? 5 : tiffCompBW == 2 ? 4 : 1;
    return tiffCompClr == 1 ? 5 : tiffCompClr == 2 ? 7 : 1;
}
