// SPDX-License-Identifier: GPL-3.0-or-later
// In-memory images: creation, conversion between the six pixel layouts and
// quarter-turn rotations.
#include "kxbase_internal.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// widthStep is the byte distance between rows in memory and is always a multiple of 4; origin says
// whether memory row 0 is the top or the bottom of the picture. xDpi and yDpi start at 0 because
// new_image zero-fills the record.
struct KxImage_ {
    int32_t width;
    int32_t height;
    int32_t type;
    int32_t widthStep;
    int32_t origin;
    int32_t xDpi;
    int32_t yDpi;
    unsigned char* data;
};

/* Large enough for any real scan, small enough that every byte offset fits. */
#define KX_MAX_PIXELS (INT64_C(1) << 30)

// Type 1 has no whole-byte pixel size, so it shares 0 with invalid types; callers test for 0 to
// take the bit-level path.
static int bytes_per_pixel(int32_t type)
{
    switch (type) {
    case KX_IMAGE_GRAY: return 1;
    case KX_IMAGE_BGR:
    case KX_IMAGE_RGB: return 3;
    case KX_IMAGE_BGRA:
    case KX_IMAGE_RGBA: return 4;
    default: return 0; /* 1-bit or invalid */
    }
}

static int valid_type(int32_t type) { return type >= KX_IMAGE_BW && type <= KX_IMAGE_RGBA; }

/* Bytes that carry pixels in one row (without padding). */
static int64_t row_bytes(int32_t width, int32_t type)
{
    // A 1-bit row rounds up to whole bytes, so width 10 needs 2 bytes; a 5-pixel RGB row needs 15.
    if (type == KX_IMAGE_BW)
        return ((int64_t)width + 7) / 8;
    return (int64_t)width * bytes_per_pixel(type);
}

static int64_t aligned_step(int32_t width, int32_t type)
{
    // Rounds the pixel bytes up to a multiple of 4, so the 2-byte 1-bit row above gets a step of 4
    // and the 15-byte RGB row a step of 16.
    return (row_bytes(width, type) + 3) / 4 * 4;
}

static KxResult check_geometry(int32_t width, int32_t height, int32_t type)
{
    if (width <= 0 || height <= 0 || !valid_type(type))
        return KX_E_INVALIDARG;
    // The product is taken in 64 bits so it cannot wrap; 40000 x 30000 is 1.2 billion pixels,
    // above 2^30, and is refused.
    if ((int64_t)width * height > KX_MAX_PIXELS)
        return KX_E_INVALIDARG;
    // Keeps the step inside widthStep's int32_t: a 2^30 x 1 RGBA image passes the pixel limit, but
    // its 4 GiB row is refused here.
    if (aligned_step(width, type) > INT32_MAX)
        return KX_E_INVALIDARG;
    return KX_OK;
}

static KxResult new_image(int32_t width, int32_t height, int32_t type, int32_t origin, struct KxImage_** out)
{
    KxResult r = check_geometry(width, height, type);
    if (r != KX_OK)
        return r;
    if (origin != KX_ORIGIN_BOTTOM && origin != KX_ORIGIN_TOP)
        return KX_E_INVALIDARG;
    // The record is zero-filled so the resolution starts at 0 and the data pointer is null until
    // its own allocation succeeds.
    struct KxImage_* img = (struct KxImage_*)calloc(1, sizeof(*img));
    if (!img)
        return KX_E_NOMEMORY;
    int64_t step = aligned_step(width, type);
    size_t total = (size_t)step * (size_t)height;
    // The pixel buffer is zero-filled, which gives 0 padding bytes and black 1-bit pixels; later
    // OR-based writers rely on it.
    img->data = (unsigned char*)calloc(total ? total : 1, 1);
    if (!img->data) {
        free(img);
        return KX_E_NOMEMORY;
    }
    img->width = width;
    img->height = height;
    img->type = type;
    img->widthStep = (int32_t)step;
    img->origin = origin;
    *out = img;
    return KX_OK;
}

/* Row r counted from the top of the picture, whatever the memory order. */
static unsigned char* top_row(const struct KxImage_* img, int32_t r)
{
    // For a bottom-up image, top row 0 is the last row in memory, at index height - 1.
    int32_t mem = img->origin == KX_ORIGIN_TOP ? r : img->height - 1 - r;
    return img->data + (size_t)mem * (size_t)img->widthStep;
}

KxResult KxBase_CreateImage(int32_t width, int32_t height, int32_t type, int32_t origin, KxImage* image)
{
    // *image is cleared before anything else can fail, so the caller never gets a stale handle on
    // an error.
    if (!image)
        return KX_E_INVALIDARG;
    *image = NULL;
    return new_image(width, height, type, origin, image);
}

KxResult KxBase_CreateImageWithData(const void* data, const KxImageInfo* info, KxImage* image)
{
    if (!image)
        return KX_E_INVALIDARG;
    *image = NULL;
    if (!data || !info)
        return KX_E_INVALIDARG;
    KxResult r = check_geometry(info->width, info->height, info->type);
    if (r != KX_OK)
        return r;
    // The source step only has to hold the pixel bytes; any padding beyond them is skipped and
    // never copied.
    int64_t used = row_bytes(info->width, info->type);
    if (info->widthStep < used)
        return KX_E_INVALIDARG;
    struct KxImage_* img = NULL;
    // new_image refuses an origin other than 0 or 1, so that value is checked here as well.
    r = new_image(info->width, info->height, info->type, info->origin, &img);
    if (r != KX_OK)
        return r;
    const unsigned char* src = (const unsigned char*)data;
    /* Bits past the width in a 1-bit row's last byte are cleared. */
    int tailBits = info->type == KX_IMAGE_BW ? info->width % 8 : 0;
    // Width 10 leaves 2 used bits in the last byte, giving the mask 0xC0; a width that is a
    // multiple of 8 keeps the whole byte.
    unsigned char tailMask = tailBits ? (unsigned char)(0xFFu << (8 - tailBits)) : 0xFF;
    // Rows are copied in memory order into a copy with the same origin, so the top-to-bottom order
    // of the picture is kept.
    for (int32_t y = 0; y < info->height; ++y) {
        unsigned char* dst = img->data + (size_t)y * (size_t)img->widthStep;
        memcpy(dst, src + (size_t)y * (size_t)info->widthStep, (size_t)used);
        if (tailBits)
            dst[used - 1] &= tailMask;
    }
    *image = img;
    return KX_OK;
}

KxResult KxBase_DestroyImage(KxImage image)
{
    // Frees the pixel buffer before the record that holds its pointer.
    if (image) {
        free(image->data);
        free(image);
    }
    return KX_OK;
}

KxResult KxBase_GetImageInfo(KxImage image, KxImageInfo* info)
{
    if (!image || !info)
        return KX_E_INVALIDARG;
    info->width = image->width;
    info->height = image->height;
    info->type = image->type;
    info->widthStep = image->widthStep;
    info->origin = image->origin;
    return KX_OK;
}

KxResult KxBase_GetImageData(KxImage image, unsigned char** data)
{
    if (!image || !data)
        return KX_E_INVALIDARG;
    *data = image->data;
    return KX_OK;
}

KxResult KxBase_GetImageDpi(KxImage image, int32_t* xDpi, int32_t* yDpi)
{
    // Either out pointer may be null, but not both.
    if (!image || (!xDpi && !yDpi))
        return KX_E_INVALIDARG;
    if (xDpi)
        *xDpi = image->xDpi;
    if (yDpi)
        *yDpi = image->yDpi;
    return KX_OK;
}

KxResult KxBase_SetImageDpi(KxImage image, int32_t xDpi, int32_t yDpi)
{
    if (!image || xDpi < 0 || yDpi < 0)
        return KX_E_INVALIDARG;
    image->xDpi = xDpi;
    image->yDpi = yDpi;
    return KX_OK;
}

/* ---- conversion -------------------------------------------------------- */

static unsigned char luma(unsigned r, unsigned g, unsigned b)
{
    // The +500 rounds to the nearest value: pure red (255, 0, 0) gives (76245 + 500) / 1000 = 76,
    // and equal channels g give back exactly g.
    return (unsigned char)((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

/* One source row to RGBA quads. */
static void row_to_rgba(const unsigned char* s, int32_t type, int32_t width, unsigned char* q)
{
    int32_t x;
    switch (type) {
    case KX_IMAGE_BW:
        for (x = 0; x < width; ++x, q += 4) {
            // A set bit is white and becomes 255; a clear bit becomes 0, with alpha 255 in both
            // cases.
            unsigned char v = (s[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
            q[0] = q[1] = q[2] = v;
            q[3] = 255;
        }
        break;
    case KX_IMAGE_GRAY:
        for (x = 0; x < width; ++x, q += 4) {
            q[0] = q[1] = q[2] = s[x];
            q[3] = 255;
        }
        break;
    case KX_IMAGE_RGB:
        for (x = 0; x < width; ++x, q += 4, s += 3) {
            q[0] = s[0]; q[1] = s[1]; q[2] = s[2]; q[3] = 255;
        }
        break;
    case KX_IMAGE_BGR:
        for (x = 0; x < width; ++x, q += 4, s += 3) {
            q[0] = s[2]; q[1] = s[1]; q[2] = s[0]; q[3] = 255;
        }
        break;
    case KX_IMAGE_RGBA:
        memcpy(q, s, (size_t)width * 4);
        break;
    case KX_IMAGE_BGRA:
        for (x = 0; x < width; ++x, q += 4, s += 4) {
            q[0] = s[2]; q[1] = s[1]; q[2] = s[0]; q[3] = s[3];
        }
        break;
    }
}

/* RGBA quads to one target row. Grey and 1-bit are rows already converted
 * to grey when the source was grey or 1-bit (kept exact), else by luma. */
static void rgba_to_row(const unsigned char* q, int32_t type, int32_t width, unsigned char* d)
{
    int32_t x;
    switch (type) {
    case KX_IMAGE_BW:
        // The bytes are cleared first because pixels are only ever ORed in, so black pixels and
        // the bits past the width stay 0.
        memset(d, 0, (size_t)((width + 7) / 8));
        for (x = 0; x < width; ++x, q += 4)
            if (luma(q[0], q[1], q[2]) >= 128)
                d[x >> 3] |= (unsigned char)(0x80u >> (x & 7));
        break;
    case KX_IMAGE_GRAY:
        for (x = 0; x < width; ++x, q += 4)
            d[x] = luma(q[0], q[1], q[2]);
        break;
    case KX_IMAGE_RGB:
        for (x = 0; x < width; ++x, q += 4, d += 3) {
            d[0] = q[0]; d[1] = q[1]; d[2] = q[2];
        }
        break;
    case KX_IMAGE_BGR:
        for (x = 0; x < width; ++x, q += 4, d += 3) {
            d[0] = q[2]; d[1] = q[1]; d[2] = q[0];
        }
        break;
    case KX_IMAGE_RGBA:
        memcpy(d, q, (size_t)width * 4);
        break;
    case KX_IMAGE_BGRA:
        for (x = 0; x < width; ++x, q += 4, d += 4) {
            d[0] = q[2]; d[1] = q[1]; d[2] = q[0]; d[3] = q[3];
        }
        break;
    }
}

KxResult KxBase_CloneImage(KxImage source, int32_t type, int32_t origin, KxImage* copy)
{
    if (!copy)
        return KX_E_INVALIDARG;
    *copy = NULL;
    if (!source)
        return KX_E_INVALIDARG;
    // Type 0 and origin 0 both mean keeping the source's value; KX_CLONE_ORIGIN_BOTTOM is mapped
    // to 0 only after that test, because 0 itself means keep.
    if (type == 0)
        type = source->type;
    if (!valid_type(type))
        return KX_E_INVALIDARG;
    if (origin == 0)
        origin = source->origin;
    else if (origin == KX_CLONE_ORIGIN_BOTTOM)
        origin = KX_ORIGIN_BOTTOM;
    else if (origin != KX_ORIGIN_TOP)
        return KX_E_INVALIDARG;

    struct KxImage_* img = NULL;
    KxResult r = new_image(source->width, source->height, type, origin, &img);
    if (r != KX_OK)
        return r;
    // The copy takes over the resolution, which new_image left at 0.
    img->xDpi = source->xDpi;
    img->yDpi = source->yDpi;

    const int32_t w = source->width, h = source->height;
    // With the type unchanged, each row is copied from top row to top row, so a change of origin
    // flips the rows in memory while the picture stays the same.
    if (type == source->type) {
        size_t n = (size_t)row_bytes(w, type);
        for (int32_t y = 0; y < h; ++y)
            memcpy(top_row(img, y), top_row(source, y), n);
    } else if (type == KX_IMAGE_BW && source->type == KX_IMAGE_GRAY) {
        for (int32_t y = 0; y < h; ++y) {
            const unsigned char* s = top_row(source, y);
            unsigned char* d = top_row(img, y);
            for (int32_t x = 0; x < w; ++x)
                if (s[x] >= 128)
                    d[x >> 3] |= (unsigned char)(0x80u >> (x & 7));
        }
    } else {
        // Every other pair goes through one row of RGBA quads, w * 4 bytes, reused for each row.
        unsigned char* quads = (unsigned char*)malloc((size_t)w * 4);
        if (!quads) {
            // The partly built copy is freed so a failed clone leaves *copy null and keeps nothing
            // allocated.
            KxBase_DestroyImage(img);
            return KX_E_NOMEMORY;
        }
        for (int32_t y = 0; y < h; ++y) {
            row_to_rgba(top_row(source, y), source->type, w, quads);
            rgba_to_row(quads, type, w, top_row(img, y));
        }
        free(quads);
    }
    *copy = img;
    return KX_OK;
}

/* ---- rotation ---------------------------------------------------------- */

static int get_bit(const unsigned char* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

static void put_bit(unsigned char* row, int32_t x, int v)
{
    unsigned char m = (unsigned char)(0x80u >> (x & 7));
    // Clears as well as sets, so it can write over bits that were already there.
    if (v)
        row[x >> 3] |= m;
    else
        row[x >> 3] &= (unsigned char)~m;
}

enum Turn { TURN_LEFT, TURN_RIGHT, TURN_180 };

static inline void copy_px(unsigned char* d, const unsigned char* s, int bpp)
{
    // Widths 1 and 3 are copied byte by byte; every other width here is a 4-byte pixel.
    switch (bpp) {
    case 1: d[0] = s[0]; break;
    case 3: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; break;
    default: memcpy(d, s, 4); break;
    }
}

/* Signed distance from one top-counted row to the next. */
static ptrdiff_t down_step(const struct KxImage_* img)
{
    // For a bottom-up image the step is negative, so top_row(img, 0) plus r steps reaches top row
    // r in either memory order.
    return img->origin == KX_ORIGIN_TOP ? (ptrdiff_t)img->widthStep : -(ptrdiff_t)img->widthStep;
}

static void rotate_pixels(const struct KxImage_* src, struct KxImage_* dst, enum Turn turn)
{
    const int32_t sw = src->width, sh = src->height;
    const int bpp = bytes_per_pixel(src->type);
    const unsigned char* s0 = top_row(src, 0);
    unsigned char* d0 = top_row(dst, 0);
    const ptrdiff_t ss = down_step(src), ds = down_step(dst);
    // A half turn sends top row sy to top row sh - 1 - sy with the order of its pixels reversed.
    if (turn == TURN_180) {
        for (int32_t sy = 0; sy < sh; ++sy) {
            const unsigned char* s = s0 + sy * ss;
            unsigned char* d = d0 + (sh - 1 - sy) * ds;
            if (bpp == 0) {
                for (int32_t sx = 0; sx < sw; ++sx)
                    put_bit(d, sw - 1 - sx, get_bit(s, sx));
            } else {
                for (int32_t sx = 0; sx < sw; ++sx)
                    copy_px(d + (size_t)(sw - 1 - sx) * bpp, s + (size_t)sx * bpp, bpp);
            }
        }
        return;
    }
    /* Left (counter-clockwise): (sx, sy) -> (sy, sw-1-sx).
     * Right (clockwise):        (sx, sy) -> (sh-1-sy, sx).
     * Walked in tiles so both images stay in cache. */
    enum { TILE = 64 };
    // For sw = 3 and sh = 2, a left turn sends (0, 0) to (0, 2) and a right turn sends it to (1,
    // 0) in the 2-wide, 3-high target.
    for (int32_t by = 0; by < sh; by += TILE) {
        const int32_t ey = by + TILE < sh ? by + TILE : sh;
        for (int32_t bx = 0; bx < sw; bx += TILE) {
            const int32_t ex = bx + TILE < sw ? bx + TILE : sw;
            for (int32_t sy = by; sy < ey; ++sy) {
                const unsigned char* s = s0 + sy * ss;
                const int32_t tx = turn == TURN_LEFT ? sy : sh - 1 - sy;
                for (int32_t sx = bx; sx < ex; ++sx) {
                    const int32_t ty = turn == TURN_LEFT ? sw - 1 - sx : sx;
                    unsigned char* d = d0 + ty * ds;
                    if (bpp == 0)
                        put_bit(d, tx, get_bit(s, sx));
                    else
                        copy_px(d + (size_t)tx * bpp, s + (size_t)sx * bpp, bpp);
                }
            }
        }
    }
}

static KxResult rotate_quarter(KxImage source, KxImage target, enum Turn turn)
{
    // A quarter turn overwrites pixels it still has to read, so source and target must be
    // different even for a square image, which would pass the size check.
    if (!source || !target || source == target)
        return KX_E_INVALIDARG;
    // The target must already exist with the same type and swapped sizes; its origin may differ,
    // because both images are walked by top rows.
    if (target->type != source->type || target->width != source->height || target->height != source->width)
        return KX_E_INVALIDARG;
    rotate_pixels(source, target, turn);
    target->xDpi = source->xDpi;
    target->yDpi = source->yDpi;
    return KX_OK;
}

KxResult KxBase_ImageRotateLeft(KxImage source, KxImage target)
{
    return rotate_quarter(source, target, TURN_LEFT);
}

KxResult KxBase_ImageRotateRight(KxImage source, KxImage target)
{
    return rotate_quarter(source, target, TURN_RIGHT);
}

KxResult KxBase_ImageRotate180(KxImage source, KxImage target)
{
    if (!source || !target)
        return KX_E_INVALIDARG;
    if (target->type != source->type || target->width != source->width || target->height != source->height)
        return KX_E_INVALIDARG;
    // A different target goes through the general walk; only the same image needs the row-swap
    // loop below.
    if (source != target) {
        rotate_pixels(source, target, TURN_180);
        target->xDpi = source->xDpi;
        target->yDpi = source->yDpi;
        return KX_OK;
    }
    /* In place: reverse the order of the rows and of the pixels in each. */
    const int32_t w = source->width, h = source->height;
    const int bpp = bytes_per_pixel(source->type);
    const size_t step = (size_t)source->widthStep;
    // One row buffer of widthStep bytes is enough, since each pass of the loop holds only one of
    // the two rows it swaps.
    unsigned char* tmp = (unsigned char*)malloc(step);
    if (!tmp)
        return KX_E_NOMEMORY;
    // Rows are swapped in memory order, which is correct for either origin; for h = 3, pass 0
    // swaps rows 0 and 2, and pass 1 reverses row 1 on its own.
    for (int32_t y = 0; y < (h + 1) / 2; ++y) {
        unsigned char* a = source->data + (size_t)y * step;
        unsigned char* b = source->data + (size_t)(h - 1 - y) * step;
        /* tmp = reversed b; b = reversed a; a = tmp (works when a == b too) */
        if (bpp == 0) {
            // tmp is cleared because put_bit writes only the w pixel bits, and the bits past the
            // width copied back into row a must be 0.
            memset(tmp, 0, step);
            for (int32_t x = 0; x < w; ++x)
                put_bit(tmp, w - 1 - x, get_bit(b, x));
            if (a != b)
                for (int32_t x = 0; x < w; ++x)
                    put_bit(b, w - 1 - x, get_bit(a, x));
        } else {
            for (int32_t x = 0; x < w; ++x)
                memcpy(tmp + (size_t)(w - 1 - x) * bpp, b + (size_t)x * bpp, (size_t)bpp);
            if (a != b)
                for (int32_t x = 0; x < w; ++x) {
                    /* reversing a into b pixel by pixel is safe: b's old
                     * content is already saved in tmp */
                    memcpy(b + (size_t)(w - 1 - x) * bpp, a + (size_t)x * bpp, (size_t)bpp);
                }
        }
        // Only the pixel bytes are copied back; row a's padding is not touched.
        memcpy(a, tmp, (size_t)row_bytes(w, source->type));
    }
    free(tmp);
    return KX_OK;
}
