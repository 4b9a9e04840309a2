// SPDX-License-Identifier: GPL-3.0-or-later
#include "common.h"

#include <mutex>

namespace nyimgproc {

// Moves pixels between KxImage buffers and Leptonica PIX images, one row at a time through
// ImageView::row so the image's origin never matters. viewOf fills a view from a KxImage. toGrey
// and toWork copy the view into an 8-bit or 32-bit PIX, and greyOfWork reduces a 32-bit copy to
// grey. writeInto converts a PIX back into the view's own layout, and imageFrom wraps that in a
// newly created image. channels gives 0 for 1-bit and unknown types, which is why the 1-bit
// branches test the type before they look at channels.
int ImageView::channels() const
{
    switch (info.type) {
    case KX_IMAGE_GRAY: return 1;
    case KX_IMAGE_BGR: case KX_IMAGE_RGB: return 3;
    case KX_IMAGE_BGRA: case KX_IMAGE_RGBA: return 4;
    default: return 0;
    }
}

bool viewOf(KxImage image, ImageView& view)
{
    if (!image)
        return false;
    // Both the info and the data must be readable; a failed DPI read is accepted further down.
    if (KxBase_GetImageInfo(image, &view.info) != KX_OK || KxBase_GetImageData(image, &view.data) != KX_OK)
        return false;
    // Any type outside the KX_IMAGE_BW to KX_IMAGE_RGBA range is refused, so later code never
    // meets a layout it cannot handle.
    if (!view.data || view.info.width <= 0 || view.info.height <= 0 || view.info.type < KX_IMAGE_BW
        || view.info.type > KX_IMAGE_RGBA)
        return false;
    // A missing resolution is stored as 0, and effectiveDpi turns that into 300.
    if (KxBase_GetImageDpi(image, &view.xDpi, &view.yDpi) != KX_OK)
        view.xDpi = view.yDpi = 0;
    return true;
}

static void dropMessage(const char*) {}

void quietLeptonica()
{
    static std::once_flag once;
    // call_once sets the handler a single time even when several threads make their first call at
    // the same moment.
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        leptSetStderrHandler(dropMessage);
    });
}

static inline unsigned greyOf(unsigned r, unsigned g, unsigned b)
{
    // The weights add up to 1000 and the +500 rounds to the nearest value: (100, 0, 0) gives
    // (29900 + 500) / 1000 = 30, and white gives 255 exactly.
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

PIX* toGrey(const ImageView& v)
{
    const int w = v.info.width, h = v.info.height;
    PIX* pix = pixCreate(w, h, 8);
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const int ch = v.channels();
    // Green is always at byte 1; for BGR layouts only red and blue swap places.
    const int ri = v.bgr() ? 2 : 0, bi = v.bgr() ? 0 : 2;
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = v.row(y);
        l_uint32* line = data + static_cast<ptrdiff_t>(y) * wpl;
        // 1-bit rows hold 8 pixels per byte, with the high bit on the left. For x = 10 that is
        // byte 1 with mask 0x20, and a set bit becomes 255, which is white.
        if (v.info.type == KX_IMAGE_BW) {
            for (int x = 0; x < w; ++x)
                SET_DATA_BYTE(line, x, (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
        } else if (ch == 1) {
            for (int x = 0; x < w; ++x)
                SET_DATA_BYTE(line, x, s[x]);
        } else {
            // s steps by the whole pixel, so the alpha byte of a 4-channel image is skipped.
            for (int x = 0; x < w; ++x, s += ch)
                SET_DATA_BYTE(line, x, greyOf(s[ri], s[1], s[bi]));
        }
    }
    // The resolution travels with the PIX, so later Leptonica steps can read it.
    pixSetResolution(pix, v.xDpi, v.yDpi);
    return pix;
}

PIX* toWork(const ImageView& v)
{
    if (!v.colour())
        return toGrey(v);
    const int w = v.info.width, h = v.info.height;
    PIX* pix = pixCreate(w, h, 32);
    if (!pix)
        return nullptr;
    // Alpha is filled with 0xff, but the PIX is marked as 3-sample RGB, so Leptonica ignores it.
    pixSetSpp(pix, 3);
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const int ch = v.channels();
    const int ri = v.bgr() ? 2 : 0, bi = v.bgr() ? 0 : 2;
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = v.row(y);
        l_uint32* line = data + static_cast<ptrdiff_t>(y) * wpl;
        for (int x = 0; x < w; ++x, s += ch)
            line[x] = (l_uint32(s[ri]) << L_RED_SHIFT) | (l_uint32(s[1]) << L_GREEN_SHIFT)
                | (l_uint32(s[bi]) << L_BLUE_SHIFT) | 0xffu;
    }
    pixSetResolution(pix, v.xDpi, v.yDpi);
    return pix;
}

PIX* greyOfWork(PIX* work)
{
    if (pixGetDepth(work) == 8)
        return pixClone(work);
    const int w = pixGetWidth(work), h = pixGetHeight(work);
    PIX* pix = pixCreate(w, h, 8);
    if (!pix)
        return nullptr;
    const int swpl = pixGetWpl(work), dwpl = pixGetWpl(pix);
    const l_uint32* sdata = pixGetData(work);
    l_uint32* ddata = pixGetData(pix);
    for (int y = 0; y < h; ++y) {
        const l_uint32* s = sdata + static_cast<ptrdiff_t>(y) * swpl;
        l_uint32* d = ddata + static_cast<ptrdiff_t>(y) * dwpl;
        for (int x = 0; x < w; ++x) {
            const l_uint32 p = s[x];
            SET_DATA_BYTE(d, x, greyOf((p >> L_RED_SHIFT) & 0xff, (p >> L_GREEN_SHIFT) & 0xff,
                                       (p >> L_BLUE_SHIFT) & 0xff));
        }
    }
    return pix;
}

void writeInto(PIX* pix, const ImageView& v)
{
    const int w = v.info.width, h = v.info.height;
    const int wpl = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    const bool grey = pixGetDepth(pix) == 8;
    const int ch = v.channels();
    const int ri = v.bgr() ? 2 : 0, bi = v.bgr() ? 0 : 2;
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = data + static_cast<ptrdiff_t>(y) * wpl;
        unsigned char* d = v.row(y);
        if (v.info.type == KX_IMAGE_BW) {
            // Only set bits are ORed in below, so each byte of the row, padding included, is
            // cleared first.
            const int bytes = (w + 7) / 8;
            for (int i = 0; i < bytes; ++i)
                d[i] = 0;
            for (int x = 0; x < w; ++x) {
                unsigned g;
                if (grey) {
                    g = GET_DATA_BYTE(line, x);
                } else {
                    const l_uint32 p = line[x];
                    g = greyOf((p >> L_RED_SHIFT) & 0xff, (p >> L_GREEN_SHIFT) & 0xff, (p >> L_BLUE_SHIFT) & 0xff);
                }
                if (g >= 128)
                    d[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
        } else if (ch == 1) {
            for (int x = 0; x < w; ++x) {
                if (grey) {
                    d[x] = static_cast<unsigned char>(GET_DATA_BYTE(line, x));
                } else {
                    const l_uint32 p = line[x];
                    d[x] = static_cast<unsigned char>(
                        greyOf((p >> L_RED_SHIFT) & 0xff, (p >> L_GREEN_SHIFT) & 0xff, (p >> L_BLUE_SHIFT) & 0xff));
                }
            }
        } else {
            for (int x = 0; x < w; ++x, d += ch) {
                unsigned r, g, b;
                if (grey) {
                    r = g = b = GET_DATA_BYTE(line, x);
                } else {
                    const l_uint32 p = line[x];
                    r = (p >> L_RED_SHIFT) & 0xff;
                    g = (p >> L_GREEN_SHIFT) & 0xff;
                    b = (p >> L_BLUE_SHIFT) & 0xff;
                }
                d[ri] = static_cast<unsigned char>(r);
                d[1] = static_cast<unsigned char>(g);
                d[bi] = static_cast<unsigned char>(b);
                // 4-channel targets get an opaque alpha, because a PIX carries none here.
                if (ch == 4)
                    d[3] = 255;
            }
        }
    }
}

KxResult imageFrom(PIX* pix, int32_t type, int32_t origin, int32_t xDpi, int32_t yDpi, KxImage* out)
{
    KxImage image = nullptr;
    const KxResult rc = KxBase_CreateImage(pixGetWidth(pix), pixGetHeight(pix), type, origin, &image);
    // Any failure other than running out of memory, including a success code with no image, is
    // reported as KX_E_IMAGEPROC.
    if (rc != KX_OK || !image)
        return rc == KX_E_NOMEMORY ? KX_E_NOMEMORY : KX_E_IMAGEPROC;
    ImageView v;
    // The new image is destroyed when it cannot be viewed, and out is left untouched.
    if (!viewOf(image, v)) {
        KxBase_DestroyImage(image);
        return KX_E_IMAGEPROC;
    }
    writeInto(pix, v);
    KxBase_SetImageDpi(image, xDpi, yDpi);
    *out = image;
    return KX_OK;
}

int effectiveDpi(const ImageView& v)
{
    // The horizontal resolution wins, and the vertical one is used only when the horizontal one is
    // missing.
    const int dpi = v.xDpi > 0 ? v.xDpi : v.yDpi;
    return dpi > 0 ? dpi : 300;
}

} // namespace nyimgproc
