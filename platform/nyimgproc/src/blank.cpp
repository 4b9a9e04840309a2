// SPDX-License-Identifier: GPL-3.0-or-later
// Blank-page check: is there ink worth keeping once lighting, show-through,
// scan borders, punched holes, dust and noise are set aside?
#include "common.h"
#include "internal.h"

#include <algorithm>
#include <cmath>

using namespace nyimgproc;

namespace {

int odd(int v) { return v | 1; }

// Ink that counts, or -1 when Leptonica could not work.
long inkThatCounts(PIX* grey, int dpi)
{
    const double mm = dpi / 25.4;
    const int w = pixGetWidth(grey), h = pixGetHeight(grey);

    // Paper level: the bright end of the page.
    l_uint32 paper = 255;
    if (pixGetRankValue(grey, std::max(1, std::min(w, h) / 400), 0.9f, &paper) != 0)
        return -1;
    if (paper < 40)
        return 0; // nothing but dark: a scan of the empty lid

    // Ink relative to the local background: shadows and uneven lighting are
    // evened out; faint show-through stays well above the ink level.
    const int size = odd(std::max(5, static_cast<int>(std::lround(5.0 * mm / 4.0))));
    PixPtr even(evenBackground(grey, 4, size));
    if (!even)
        return -1;
    PixPtr ink(pixThresholdToBinary(even.get(), 130));
    PixPtr dark(pixThresholdToBinary(grey, static_cast<int>(paper / 2) + 1));
    if (!ink || !dark)
        return -1;

    // The dark scan border, and whatever ink hangs on to it, reached from
    // the image's frame.
    PixPtr reach(pixOr(nullptr, dark.get(), ink.get()));
    PixPtr seed(pixCreateTemplate(dark.get()));
    if (!reach || !seed)
        return -1;
    pixSetOrClearBorder(seed.get(), 1, 1, 1, 1, PIX_SET);
    pixAnd(seed.get(), seed.get(), dark.get());
    PixPtr border(pixSeedfillBinary(nullptr, seed.get(), reach.get(), 8));
    if (!border)
        return -1;
    pixSubtract(ink.get(), ink.get(), border.get());

    // Solid shapes (punched holes, blots of border) are not writing: strokes
    // of pen and print are far thinner than a millimetre and a half.
    const int thick = std::max(3, static_cast<int>(std::lround(1.5 * mm)));
    PixPtr solid(pixOpenBrick(nullptr, ink.get(), thick, thick));
    if (!solid)
        return -1;
    l_int32 solidCount = 0;
    pixCountPixels(solid.get(), &solidCount, nullptr);
    if (solidCount > 0) {
        // Take the shape's rim too, which the opening rounds off.
        const int grow = odd(std::max(3, thick / 2));
        pixDilateBrick(solid.get(), solid.get(), grow, grow);
        pixSubtract(ink.get(), ink.get(), solid.get());
    }

    // Dust and noise: specks smaller than a small letter.
    const int letter = std::max(3, static_cast<int>(std::lround(1.2 * mm)));
    PixPtr kept(pixSelectBySize(ink.get(), letter, letter, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
    if (!kept)
        return -1;
    l_int32 count = 0;
    pixCountPixels(kept.get(), &count, nullptr);
    return count;
}

} // namespace

extern "C" KX_EXPORT KxResult KxImgProc_ImageBlankCheck(KxImage image, int32_t flags, int32_t* isBlank)
{
    quietLeptonica();
    if (!isBlank)
        return KX_E_INVALIDARG;
    *isBlank = 0;
    ImageView v;
    if (!viewOf(image, v) || flags != 0)
        return KX_E_INVALIDARG;
    PixPtr grey(toGrey(v));
    if (!grey)
        return KX_E_NOMEMORY;
    const int dpi = effectiveDpi(v);
    const long ink = inkThatCounts(grey.get(), dpi);
    if (ink < 0)
        return KX_E_IMAGEPROC;
    // Half a square millimetre of ink: a word, a stroke of a pen.
    const double mm = dpi / 25.4;
    *isBlank = ink < static_cast<long>(0.5 * mm * mm) ? 1 : 0;
    return KX_OK;
}
