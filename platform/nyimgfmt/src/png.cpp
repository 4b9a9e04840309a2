// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng: every colour type and depth in, 1-bit, grey, RGB and
// RGBA out, with pHYs both ways.
#include "common.h"

#include <cstring>
#include <png.h>

namespace kxfmt {
namespace {

// Decodes PNG data held in memory and encodes images to a byte sink through libpng. Any libpng
// error goes to pngError, which logs it and long-jumps back to the setjmp point in pngDecode or
// pngEncode. That branch destroys the libpng structs and returns an error code. Input comes from
// readFn over a ReadCursor on the caller's buffer, and output goes through writeFn into a
// ByteSink. pngDecode picks one of four image types from the colour type, depth and tRNS chunk,
// then asks libpng for the transforms that produce that layout; pngEncode maps the image type back
// to a PNG colour type. Resolution travels as pHYs pixels per metre, converted to and from dots
// per inch.
void pngError(png_structp png, png_const_charp msg)
{
    logf("png: %s", msg);
    png_longjmp(png, 1);
}

// Warnings are only logged; libpng carries on with the current call.
void pngWarning(png_structp, png_const_charp msg)
{
    logf("png warning: %s", msg);
}

// Read position in the caller's buffer; readFn checks every request against the bytes left, so pos
// never exceeds size.
struct ReadCursor {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

void readFn(png_structp png, png_bytep out, png_size_t n)
{
    auto* c = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // The check compares n with the bytes remaining rather than computing pos + n, so the sum
    // cannot wrap; png_error long-jumps and never returns, so the memcpy only runs on in-range
    // requests.
    if (n > c->size - c->pos)
        png_error(png, "file is truncated");
    memcpy(out, c->data + c->pos, n);
    c->pos += n;
}

void writeFn(png_structp png, png_bytep data, png_size_t n)
{
    auto* sink = static_cast<ByteSink*>(png_get_io_ptr(png));
    // A failed sink write becomes a libpng error, which unwinds to pngEncode's setjmp and makes it
    // return KX_E_FILEDATA.
    if (!sink->write(data, n))
        png_error(png, "write failed");
}

// Any buffering belongs to the sink, so libpng's flush requests have nothing to do here.
void flushFn(png_structp) {}

// One inch is 0.0254 m, with rounding half up: 11811 pixels per metre gives 299.99, stored as 300
// dpi.
int ppmToDpi(png_uint_32 ppm)
{
    return int(ppm * 0.0254 + 0.5);
}

} // namespace

KxResult pngDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return KX_E_FILEDATA;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return KX_E_NOMEMORY;
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return KX_E_NOMEMORY;
    }
    struct Ctx {
        ImgPtr out;
        std::vector<png_bytep> rows;
        ReadCursor cursor;
    };
    // The output image, the row list and the cursor sit in one heap block owned by a pointer made
    // before setjmp, so the early return after a longjmp still frees them.
    const std::unique_ptr<Ctx> ctx(new Ctx);
    ctx->cursor = {data, size, 0};
    // volatile because it is changed after setjmp and read after a longjmp back to it; each later
    // step stores a more specific code before raising an error.
    volatile KxResult rc = KX_E_FILEDATA;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        return rc;
    }
    png_set_read_fn(png, &ctx->cursor, readFn);
    // Bounds the dimensions libpng accepts before checkSize sees them, and caps each chunk
    // allocation at 64 MiB.
    png_set_user_limits(png, png_uint_32(kMaxSide), png_uint_32(kMaxSide));
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, pinfo);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, pinfo, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    // checkSize returns a nonzero code for rejected dimensions; storing that code in rc first
    // makes the setjmp branch return it instead of KX_E_FILEDATA.
    if (KxResult sized = checkSize(w, h)) {
        rc = sized;
        png_error(png, "image too large");
    }
    int dx = 0, dy = 0;
    png_uint_32 px = 0, py = 0;
    int unit = 0;
    // Only a pHYs chunk in metres converts to dpi; a pHYs of unknown unit gives only an aspect
    // ratio, so both values stay 0.
    if (png_get_pHYs(png, pinfo, &px, &py, &unit) && unit == PNG_RESOLUTION_METER) {
        dx = ppmToDpi(px);
        dy = ppmToDpi(py);
    }
    const bool trns = png_get_valid(png, pinfo, PNG_INFO_tRNS) != 0;
    int type;
    // Example: 4-bit grey without tRNS becomes GRAY, expanded to 8 bits; a palette image with tRNS
    // becomes RGBA through palette expansion and then tRNS-to-alpha.
    if (colour == PNG_COLOR_TYPE_GRAY && depth == 1 && !trns) {
        type = KX_IMAGE_BW;
    } else if (colour == PNG_COLOR_TYPE_GRAY && !trns) {
        type = KX_IMAGE_GRAY;
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
    } else if ((colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_PALETTE) && !trns) {
        type = KX_IMAGE_RGB;
        if (colour == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
    } else {
        type = KX_IMAGE_RGBA;
        if (colour == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        // Grey or RGB without tRNS gets an opaque 0xFF byte after each pixel; grey-alpha and
        // RGB-alpha already carry alpha.
        if (trns)
            png_set_tRNS_to_alpha(png);
        else if (!(colour & PNG_COLOR_MASK_ALPHA))
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Called before png_read_update_info, so this is the file's own channel count, and the load
    // info describes stored data rather than the output layout.
    const int samples = png_get_channels(png, pinfo);
    fillInfo(info, int(w), int(h), dx, dy, type, depth, samples, 0, KX_FMT_PNG);
    // With no image requested the call is a header probe, and it stops before any pixel data is
    // decoded.
    if (!img) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        return KX_OK;
    }
    if (depth == 16)
        png_set_strip_16(png);
    // Lets png_read_image run the Adam7 passes itself, so every row pointer ends up with final
    // pixels.
    png_set_interlace_handling(png);
    // Applies the transforms chosen above, so png_get_rowbytes below reports the transformed row
    // size.
    png_read_update_info(png, pinfo);
    Pixels pix;
    rc = newImage(int(w), int(h), type, &ctx->out, &pix);
    if (rc != KX_OK)
        png_error(png, "cannot allocate the image");
    // Reset so that a later libpng error reports bad file data rather than the allocation result.
    rc = KX_E_FILEDATA;
    if (png_get_rowbytes(png, pinfo) > size_t(pix.info.widthStep))
        png_error(png, "unexpected row size");
    ctx->rows.resize(h);
    // The rows point straight into the image, so libpng decodes in place with no intermediate
    // copy.
    for (png_uint_32 y = 0; y < h; ++y)
        ctx->rows[y] = pix.row(int(y));
    png_read_image(png, ctx->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pinfo, nullptr);
    KxBase_SetImageDpi(ctx->out.get(), dx, dy);
    *img = std::move(ctx->out);
    return KX_OK;
}

KxResult pngEncode(KxImage img, ByteSink* sink)
{
    ImgPtr holder;
    Pixels px;
    // Types outside the four that PNG can hold are converted to RGB; holder keeps any converted
    // copy alive while px points into it.
    KxResult rc = asTypes(img, {KX_IMAGE_BW, KX_IMAGE_GRAY, KX_IMAGE_RGB, KX_IMAGE_RGBA}, KX_IMAGE_RGB, &holder, &px);
    if (rc != KX_OK)
        return rc;
    KxImageInfo orig;
    // BGRA converted to RGB would lose its alpha, so it is converted again, this time to RGBA.
    if (KxBase_GetImageInfo(img, &orig) == KX_OK && orig.type == KX_IMAGE_BGRA) {
        rc = asTypes(img, {KX_IMAGE_RGBA}, KX_IMAGE_RGBA, &holder, &px);
        if (rc != KX_OK)
            return rc;
    }
    int xDpi, yDpi;
    imageDpi(img, &xDpi, &yDpi);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return KX_E_NOMEMORY;
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_write_struct(&png, nullptr);
        return KX_E_NOMEMORY;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pinfo);
        return KX_E_FILEDATA;
    }
    png_set_write_fn(png, sink, writeFn, flushFn);
    int colour = PNG_COLOR_TYPE_RGB, depth = 8;
    // RGB is the default from the initialisation above; BW becomes 1-bit grey and GRAY becomes
    // 8-bit grey.
    switch (px.info.type) {
    case KX_IMAGE_BW:
        colour = PNG_COLOR_TYPE_GRAY;
        depth = 1;
        break;
    case KX_IMAGE_GRAY:
        colour = PNG_COLOR_TYPE_GRAY;
        break;
    case KX_IMAGE_RGBA:
        colour = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    }
    png_set_IHDR(png, pinfo, png_uint_32(px.info.width), png_uint_32(px.info.height), depth, colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Written when the horizontal dpi is positive: 300 dpi becomes 300 / 0.0254 = 11811.02, stored
    // as 11811 pixels per metre.
    if (xDpi > 0)
        png_set_pHYs(png, pinfo, png_uint_32(xDpi / 0.0254 + 0.5), png_uint_32(yDpi / 0.0254 + 0.5),
                     PNG_RESOLUTION_METER);
    png_set_compression_level(png, 6);
    png_write_info(png, pinfo);
    // Rows go out as stored, with no inversion for BW: the image's 0-for-black bits match PNG's
    // 1-bit grey.
    for (int y = 0; y < px.info.height; ++y)
        png_write_row(png, px.row(y));
    png_write_end(png, pinfo);
    png_destroy_write_struct(&png, &pinfo);
    return KX_OK;
}

} // namespace kxfmt
