// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic crop: the page on the scanner's dark background, its skew from
// the outline (or from the text lines), and the dark border painted over.
#include "common.h"
#include "geometry.h"
#include "internal.h"

#include <algorithm>
#include <cmath>

using namespace nyimgproc;

namespace {

struct Page {
    PixPtr mask;          // 1 = page
    bool found = false;   // a page of a sensible size
    bool onDark = false;  // a dark scan background surrounds at least part of it
    bool outlined = false; // the page lies wholly on the background: its outline tells the skew
    int x = 0, y = 0, w = 0, h = 0; // bounding box
    long area = 0;
};

// The largest bright region that the dark background (grey <= threshold,
// reached from the image's frame) does not cover. Bright specks smaller than
// noise in the background are closed over first.
bool findPage(PIX* grey, int threshold, int noise, Page& page)
{
    const int w = pixGetWidth(grey), h = pixGetHeight(grey);
    PixPtr dark(pixThresholdToBinary(grey, threshold + 1));
    if (!dark)
        return false;
    if (noise > 1 && !pixCloseSafeBrick(dark.get(), dark.get(), noise, noise))
        return false;
    PixPtr seed(pixCreateTemplate(dark.get()));
    if (!seed)
        return false;
    pixSetOrClearBorder(seed.get(), 1, 1, 1, 1, PIX_SET);
    pixAnd(seed.get(), seed.get(), dark.get());
    PixPtr border(pixSeedfillBinary(nullptr, seed.get(), dark.get(), 4));
    if (!border)
        return false;
    l_int32 borderCount = 0;
    pixCountPixels(border.get(), &borderCount, nullptr);
    PixPtr bright(pixInvert(nullptr, border.get()));
    if (!bright)
        return false;

    PIXA* pixa = nullptr;
    BOXA* boxa = pixConnComp(bright.get(), &pixa, 8);
    if (!boxa) {
        pixaDestroy(&pixa);
        return false;
    }
    const int n = pixaGetCount(pixa);
    int best = -1;
    l_int32 bestCount = 0;
    for (int i = 0; i < n; ++i) {
        l_int32 bx, by, bw, bh;
        boxaGetBoxGeometry(boxa, i, &bx, &by, &bw, &bh);
        if (static_cast<long>(bw) * bh <= bestCount)
            continue; // cannot hold more pixels than the best so far
        PIX* c = pixaGetPix(pixa, i, L_CLONE);
        l_int32 count = 0;
        pixCountPixels(c, &count, nullptr);
        pixDestroy(&c);
        if (count > bestCount) {
            bestCount = count;
            best = i;
        }
    }
    bool ok = false;
    if (best >= 0 && bestCount >= static_cast<long>(w) * h / 20) {
        l_int32 bx, by, bw, bh;
        boxaGetBoxGeometry(boxa, best, &bx, &by, &bw, &bh);
        PIX* c = pixaGetPix(pixa, best, L_CLONE);
        page.mask.reset(pixCreateTemplate(bright.get()));
        if (page.mask && c) {
            pixRasterop(page.mask.get(), bx, by, bw, bh, PIX_SRC, c, 0, 0);
            page.found = true;
            page.x = bx; page.y = by; page.w = bw; page.h = bh;
            page.area = bestCount;
            // Enough dark border to speak of a scan background.
            page.onDark = borderCount >= static_cast<long>(w) * h / 500;
            // Where the page runs off the image, its outline is the image's
            // frame, not its edge.
            PixPtr frame(pixCreateTemplate(page.mask.get()));
            l_int32 touching = 0;
            if (frame) {
                pixSetOrClearBorder(frame.get(), 1, 1, 1, 1, PIX_SET);
                pixAnd(frame.get(), frame.get(), page.mask.get());
                pixCountPixels(frame.get(), &touching, nullptr);
            }
            page.outlined = page.onDark && touching <= (2L * (w + h)) / 50;
            ok = true;
        }
        pixDestroy(&c);
    }
    boxaDestroy(&boxa);
    pixaDestroy(&pixa);
    return ok;
}

// Median colour of pixels under mask, as Leptonica's 32-bit pixel or a grey value.
l_uint32 medianUnder(PIX* work, PIX* mask, bool* found)
{
    l_int32 count = 0;
    pixCountPixels(mask, &count, nullptr);
    *found = count > 0;
    if (!count)
        return 0;
    const int factor = count > 200000 ? 4 : 1;
    if (pixGetDepth(work) == 8) {
        l_float32 v = 255;
        if (pixGetRankValueMasked(work, mask, 0, 0, factor, 0.5f, &v, nullptr)) {
            *found = false;
            return 0;
        }
        return static_cast<l_uint32>(std::lround(v));
    }
    l_float32 r = 255, g = 255, b = 255;
    if (pixGetRankValueMaskedRGB(work, mask, 0, 0, factor, 0.5f, &r, &g, &b)) {
        *found = false;
        return 0;
    }
    l_uint32 px = 0;
    composeRGBPixel(std::lround(r), std::lround(g), std::lround(b), &px);
    return px;
}

// Rotates the working image by degrees (Leptonica's sense, clockwise
// positive) about its centre, bringing in dark or white. grow: the canvas
// grows so that nothing of the image is lost.
PIX* rotateWork(PIX* work, double degrees, bool dark, bool grow, bool smooth)
{
    const double rad = degrees * M_PI / 180.0;
    PixPtr canvas(pixClone(work));
    const int w = pixGetWidth(work), h = pixGetHeight(work);
    const bool grey = pixGetDepth(work) == 8;
    const l_uint32 fill = grey ? (dark ? 0u : 255u) : (dark ? 0u : 0xffffff00u);
    if (grow) {
        const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
        const int nw = static_cast<int>(std::ceil(w * c + h * s));
        const int nh = static_cast<int>(std::ceil(w * s + h * c));
        const int dx = std::max(0, nw - w), dy = std::max(0, nh - h);
        canvas.reset(pixAddBorderGeneral(work, dx / 2, dx - dx / 2, dy / 2, dy - dy / 2, fill));
        if (!canvas)
            return nullptr;
    }
    if (!smooth)
        return pixRotateBySampling(canvas.get(), pixGetWidth(canvas.get()) / 2, pixGetHeight(canvas.get()) / 2,
                                   static_cast<l_float32>(rad), dark ? L_BRING_IN_BLACK : L_BRING_IN_WHITE);
    if (grey)
        return pixRotateAMGray(canvas.get(), static_cast<l_float32>(rad), static_cast<l_uint8>(fill));
    return pixRotateAMColor(canvas.get(), static_cast<l_float32>(rad), fill);
}

} // namespace

namespace nyimgproc {

// Skew of the text lines, in Leptonica's sense (rotating by it straightens),
// searched up to 32 degrees either way; false when the page has no lines to
// go by. exclude (optional): pixels not to look at.
bool textSkew(PIX* grey, PIX* exclude, double* degrees)
{
    PixPtr even(evenBackground(grey, 4, 15));
    if (!even)
        return false;
    PixPtr ink(pixThresholdToBinary(even.get(), 140));
    if (!ink)
        return false;
    if (exclude)
        pixSubtract(ink.get(), ink.get(), exclude);
    // Coarse sweep on a reduced image, then a fine search around its best.
    l_float32 angle = 0, conf = 0, end = 0;
    if (pixFindSkewSweepAndSearchScore(ink.get(), &angle, &conf, &end, 4, 2, 0.0f, 32.0f, 1.0f, 0.01f) != 0
        || conf <= 0.0f)
        return false;
    double total = angle;
    // Shearing distorts the letters at large angles: measure again on the
    // page turned by the first estimate.
    PixPtr turned(pixRotate(ink.get(), static_cast<l_float32>(angle * M_PI / 180.0), L_ROTATE_SAMPLING,
                            L_BRING_IN_WHITE, 0, 0));
    if (turned) {
        l_float32 rest = 0, conf2 = 0;
        if (pixFindSkewSweepAndSearchScore(turned.get(), &rest, &conf2, &end, 2, 1, 0.0f, 2.0f, 0.2f, 0.005f) == 0
            && conf2 > 0.0f)
            total += rest;
    }
    *degrees = total;
    return true;
}

} // namespace nyimgproc

extern "C" KX_EXPORT KxResult KxImgProc_ImageAutoCrop(KxImage source, int32_t crop, int32_t deskew,
                                                      int32_t fillBlank, const KxImgProcAutoCropParam* param,
                                                      int32_t width, int32_t height, int32_t type,
                                                      int32_t origin, KxImage* result)
{
    quietLeptonica();
    if (!result)
        return KX_E_INVALIDARG;
    *result = nullptr;
    ImageView s;
    if (!viewOf(source, s) || !param)
        return KX_E_INVALIDARG;
    if (width != s.info.width || height != s.info.height || type != s.info.type)
        return KX_E_INVALIDARG;
    if (origin != KX_ORIGIN_BOTTOM && origin != KX_ORIGIN_TOP)
        return KX_E_INVALIDARG;
    if (!(param->threshold >= 0.0 && param->threshold <= 255.0) || param->noise < 1 || param->noise > 255
        || param->indent < 0 || param->indent > 255 || param->margin < 0 || param->margin > 255
        || (param->smooth != 0 && param->smooth != 1))
        return KX_E_INVALIDARG;
    if (!crop && !deskew && !fillBlank)
        return KX_OK;

    const int threshold = std::min(254, static_cast<int>(std::lround(param->threshold)));
    const bool smooth = param->smooth != 0;

    PixPtr work(toWork(s));
    if (!work)
        return KX_E_NOMEMORY;
    PixPtr grey(greyOfWork(work.get()));
    if (!grey)
        return KX_E_NOMEMORY;

    Page page;
    findPage(grey.get(), threshold, param->noise, page);

    if (deskew) {
        double correction = 0;
        bool measured = false;
        if (page.found && page.outlined) {
            // Page edges: the smallest rectangle around the page.
            const std::vector<Pt> hull = maskHull(page.mask.get());
            if (hull.size() >= 3) {
                correction = -minAreaAngle(hull);
                measured = true;
            }
        }
        if (!measured) {
            PixPtr exclude;
            if (page.found && page.onDark)
                exclude.reset(pixInvert(nullptr, page.mask.get()));
            measured = textSkew(grey.get(), exclude.get(), &correction);
        }
        if (measured && std::fabs(correction) >= 0.02) {
            PixPtr turned(rotateWork(work.get(), correction, page.onDark, crop != 0, smooth));
            if (!turned)
                return KX_E_IMAGEPROC;
            work.reset(turned.release());
            grey.reset(greyOfWork(work.get()));
            if (!grey)
                return KX_E_NOMEMORY;
            if (crop || fillBlank) {
                Page again;
                findPage(grey.get(), threshold, param->noise, again);
                page.mask.reset(again.mask.release());
                page.found = again.found;
                page.onDark = again.onDark;
                page.outlined = again.outlined;
                page.x = again.x; page.y = again.y; page.w = again.w; page.h = again.h;
                page.area = again.area;
            }
        }
    }

    const int W = pixGetWidth(work.get()), H = pixGetHeight(work.get());
    int cx = 0, cy = 0, cw = W, ch = H;
    if (crop && page.found && page.onDark) {
        const int in = param->indent - param->margin;
        cx = page.x + in;
        cy = page.y + in;
        cw = page.w - 2 * in;
        ch = page.h - 2 * in;
        // An indent larger than the page leaves the page's box as it is.
        if (cw < 1 || ch < 1) {
            cx = page.x; cy = page.y; cw = page.w; ch = page.h;
        }
        const int x0 = std::max(0, cx), y0 = std::max(0, cy);
        const int x1 = std::min(W, cx + cw), y1 = std::min(H, cy + ch);
        cx = x0; cy = y0; cw = x1 - x0; ch = y1 - y0;
    }
    if (cx != 0 || cy != 0 || cw != W || ch != H) {
        BOX* b = boxCreate(cx, cy, cw, ch);
        PIX* clipped = pixClipRectangle(work.get(), b, nullptr);
        PIX* clippedMask = page.mask ? pixClipRectangle(page.mask.get(), b, nullptr) : nullptr;
        boxDestroy(&b);
        if (!clipped) {
            pixDestroy(&clippedMask);
            return KX_E_NOMEMORY;
        }
        work.reset(clipped);
        page.mask.reset(clippedMask);
    }

    if (fillBlank && page.found && page.onDark && page.mask) {
        PixPtr fill;
        if (param->convex) {
            const std::vector<Pt> hull = maskHull(page.mask.get());
            fill.reset(pixCreateTemplate(page.mask.get()));
            if (fill && hull.size() >= 3)
                paintOutside(fill.get(), hull);
        } else {
            fill.reset(pixInvert(nullptr, page.mask.get()));
        }
        if (!fill)
            return KX_E_NOMEMORY;
        // The page's edge shades from dark to paper over a pixel or two.
        pixDilateBrick(fill.get(), fill.get(), 5, 5);
        const bool grey8 = pixGetDepth(work.get()) == 8;
        l_uint32 colour = grey8 ? 255u : 0xffffff00u;
        if (param->autoColor) {
            // A band just inside the page's edge gives the paper's colour.
            const int ww = pixGetWidth(work.get()), hh = pixGetHeight(work.get());
            const int band = std::max(5, std::min(ww, hh) / 40);
            PixPtr inner(pixErodeBrick(nullptr, page.mask.get(), 2 * band + 1, 2 * band + 1));
            PixPtr ring(pixSubtract(nullptr, page.mask.get(), inner.get()));
            if (ring) {
                pixSubtract(ring.get(), ring.get(), fill.get());
                bool found = false;
                const l_uint32 c = medianUnder(work.get(), ring.get(), &found);
                if (found)
                    colour = c;
            }
        }
        pixSetMasked(work.get(), fill.get(), colour);
    }

    return imageFrom(work.get(), s.info.type, origin, s.xDpi, s.yDpi, result);
}
