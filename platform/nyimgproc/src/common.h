// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the parts of libNyImgProc; nothing here is exported.
#ifndef NYIMGPROC_COMMON_H
#define NYIMGPROC_COMMON_H

#include "KxImgProc.h"

#include <allheaders.h>

#include <cstddef>
#include <cstdint>

namespace nyimgproc {

// A KxImage's pixels addressed by logical row (0 = top) whatever its origin.
struct ImageView {
    KxImageInfo info{};
    unsigned char* data = nullptr;
    int32_t xDpi = 0, yDpi = 0;

    unsigned char* row(int y) const
    {
        const int r = info.origin == KX_ORIGIN_TOP ? y : info.height - 1 - y;
        return data + static_cast<ptrdiff_t>(r) * info.widthStep;
    }
    bool colour() const { return info.type >= KX_IMAGE_BGR; }
    int channels() const;                     // bytes per pixel, 0 for 1-bit
    bool alpha() const { return info.type == KX_IMAGE_BGRA || info.type == KX_IMAGE_RGBA; }
    bool bgr() const { return info.type == KX_IMAGE_BGR || info.type == KX_IMAGE_BGRA; }
};

// False for a null or malformed image.
bool viewOf(KxImage image, ImageView& view);

// Keeps Leptonica from writing to the terminal.
void quietLeptonica();

// Grey 8-bit copy (ITU-R 601 weights, as the base library converts).
PIX* toGrey(const ImageView& v);
// Working copy: 8-bit for 1-bit and grey images, 32-bit RGB for colour.
PIX* toWork(const ImageView& v);
// Grey of a working copy (8-bit returns a clone).
PIX* greyOfWork(PIX* work);
// Writes an 8- or 32-bit PIX of the view's size into it, converted to the
// view's type (1-bit: >= 128 is white; colour from grey repeats it; alpha 255).
void writeInto(PIX* pix, const ImageView& target);
// A new image of the given type and origin holding pix.
KxResult imageFrom(PIX* pix, int32_t type, int32_t origin, int32_t xDpi, int32_t yDpi, KxImage* out);

// The image's resolution, or 300 when it has none.
int effectiveDpi(const ImageView& v);

// Owning holder for Leptonica objects.
struct PixPtr {
    PIX* p = nullptr;
    PixPtr() = default;
    explicit PixPtr(PIX* pix) : p(pix) {}
    PixPtr(const PixPtr&) = delete;
    PixPtr& operator=(const PixPtr&) = delete;
    ~PixPtr() { pixDestroy(&p); }
    void reset(PIX* pix) { if (pix != p) pixDestroy(&p); p = pix; }
    PIX* get() const { return p; }
    PIX* release() { PIX* r = p; p = nullptr; return r; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace nyimgproc

#endif
