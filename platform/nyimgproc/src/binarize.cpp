// SPDX-License-Identifier: GPL-3.0-or-later
// Text enhancement: background evened out, then a local (Sauvola) threshold,
// so shadows and uneven lighting do not swallow the text.
#include "common.h"
#include "internal.h"

#include <cmath>
#include <vector>

using namespace nyimgproc;

namespace nyimgproc {

// 1-bit Leptonica image (1 = ink) of grey pix by Sauvola's threshold over a
// window x window neighbourhood. Column sums slide down the rows, so the
// cost does not depend on the window.
PIX* sauvola(PIX* grey, int window, int range, int k)
{
    const int w = pixGetWidth(grey), h = pixGetHeight(grey);
    const int r = window / 2;
    PIX* out = pixCreate(w, h, 1);
    if (!out)
        return nullptr;
    std::vector<uint32_t> colSum(w, 0);
    std::vector<uint64_t> colSq(w, 0);
    std::vector<uint64_t> prefSum(w + 1, 0), prefSq(w + 1, 0);
    const l_uint32* gdata = pixGetData(grey);
    const int gwpl = pixGetWpl(grey);
    l_uint32* odata = pixGetData(out);
    const int owpl = pixGetWpl(out);
    const double kf = k / 100.0;
    const double invRange = 1.0 / range;

    auto addRow = [&](int y, int sign) {
        const l_uint32* line = gdata + static_cast<ptrdiff_t>(y) * gwpl;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = GET_DATA_BYTE(line, x);
            if (sign > 0) {
                colSum[x] += v;
                colSq[x] += v * v;
            } else {
                colSum[x] -= v;
                colSq[x] -= v * v;
            }
        }
    };

    int top = 0, bottom = -1; // rows now summed: [top, bottom]
    for (int y = 0; y < h; ++y) {
        const int wantTop = y - r < 0 ? 0 : y - r;
        const int wantBottom = y + r >= h ? h - 1 : y + r;
        while (bottom < wantBottom)
            addRow(++bottom, +1);
        while (top < wantTop)
            addRow(top++, -1);
        const int rows = bottom - top + 1;
        for (int x = 0; x < w; ++x) {
            prefSum[x + 1] = prefSum[x] + colSum[x];
            prefSq[x + 1] = prefSq[x] + colSq[x];
        }
        const l_uint32* line = gdata + static_cast<ptrdiff_t>(y) * gwpl;
        l_uint32* oline = odata + static_cast<ptrdiff_t>(y) * owpl;
        for (int x = 0; x < w; ++x) {
            const int x0 = x - r < 0 ? 0 : x - r;
            const int x1 = x + r >= w ? w - 1 : x + r;
            const double n = static_cast<double>(rows) * (x1 - x0 + 1);
            const double mean = (prefSum[x1 + 1] - prefSum[x0]) / n;
            double var = (prefSq[x1 + 1] - prefSq[x0]) / n - mean * mean;
            if (var < 0)
                var = 0;
            const double t = mean * (1.0 + kf * (std::sqrt(var) * invRange - 1.0));
            if (GET_DATA_BYTE(line, x) <= t)
                SET_DATA_BIT(oline, x);
        }
    }
    return out;
}

// The grey page with its background (estimated by a grey closing at
// 1/reduction of the size) brought to an even level.
PIX* evenBackground(PIX* grey, int reduction, int size)
{
    if (reduction < 2)
        return pixClone(grey);
    const int w = pixGetWidth(grey), h = pixGetHeight(grey);
    // Leptonica wants a few tiles' worth of pixels at the reduced scale.
    if (w / reduction < size + 2 || h / reduction < size + 2)
        return pixClone(grey);
    PIX* even = pixBackgroundNormMorph(grey, nullptr, reduction, size | 1, 200);
    return even ? even : pixClone(grey);
}

} // namespace nyimgproc

extern "C" KX_EXPORT KxResult KxImgProc_ImageBinarization(KxImage source, KxImage target, int32_t reduction,
                                                          int32_t range, int32_t window, int32_t k)
{
    quietLeptonica();
    ImageView s, t;
    if (!viewOf(source, s) || !viewOf(target, t))
        return KX_E_INVALIDARG;
    if (s.info.width != t.info.width || s.info.height != t.info.height)
        return KX_E_INVALIDARG;
    if (reduction < 1 || reduction > 16 || range < 1 || range > 255 || window < 3 || window > 501
        || (window & 1) == 0 || k < 0 || k > 100)
        return KX_E_INVALIDARG;

    PixPtr grey(toGrey(s));
    if (!grey)
        return KX_E_NOMEMORY;
    // The closing spans about one window, so letters go and shadows stay.
    int size = window / (reduction > 1 ? reduction : 1);
    if (size < 3)
        size = 3;
    PixPtr even(evenBackground(grey.get(), reduction, size));
    if (!even)
        return KX_E_IMAGEPROC;
    PixPtr ink(sauvola(even.get(), window, range, k));
    if (!ink)
        return KX_E_NOMEMORY;
    // 1 = ink in Leptonica's 1-bit images; as grey that is 0 = black.
    PixPtr bw(pixConvert1To8(nullptr, ink.get(), 255, 0));
    if (!bw)
        return KX_E_NOMEMORY;
    writeInto(bw.get(), t);
    return KX_OK;
}
