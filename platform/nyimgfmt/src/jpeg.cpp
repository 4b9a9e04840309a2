// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg-turbo. Errors unwind with longjmp; a premature end of
// data is an error, never a page padded with grey.
#include "common.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace kxfmt {
namespace {

// The libjpeg error manager comes first so that the `cinfo->err` pointer can be cast back to the
// whole struct; `jump` is the `setjmp` target of the running `jpegDecode` or `jpegEncode` call.
struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Handles fatal libjpeg errors: it logs the formatted message and jumps back to the caller's
// `setjmp`, so it never returns into libjpeg.
void onError(j_common_ptr cinfo)
{
    char msg[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, msg);
    logf("jpeg: %s", msg);
    longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    // Negative levels are warnings. Level 0 is also logged and counted below.
    if (level > 0)
        return; // trace messages
    char msg[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, msg);
    // A premature end of data is fatal here, while every other warning only counts and logs.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        // libjpeg would fill the rest of the page with grey: refuse instead.
        logf("jpeg: %s", msg);
        longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1);
    }
    cinfo->err->num_warnings++;
    logf("jpeg warning: %s", msg);
}

// Must run before `jpeg_create_*`, which needs `cinfo.err` already set.
void setupErrors(ErrorMgr* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = onError;
    err->pub.emit_message = onMessage;
}

// JFIF unit 1 is dots per inch and unit 2 is dots per centimetre, e.g. 118 dots/cm → 118 * 2.54 +
// 0.5 = 300.22 → 300 dpi. Unit 0 (aspect ratio only), any other unit or a density ≤ 0 gives 0.
int densityToDpi(int unit, int density)
{
    if (density <= 0)
        return 0;
    if (unit == 1)
        return density;
    if (unit == 2)
        return int(density * 2.54 + 0.5);
    return 0;
}

// Destination manager over a ByteSink.
struct SinkDest {
    // Kept first so that `cinfo->dest` casts back to `SinkDest`.
    jpeg_destination_mgr pub;
    ByteSink* sink;
    // 64 KiB staging buffer that libjpeg fills before each write to the sink.
    JOCTET buf[1 << 16];
};

void destInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SinkDest*>(cinfo->dest);
    d->pub.next_output_byte = d->buf;
    d->pub.free_in_buffer = sizeof d->buf;
}

// Called when the buffer is full. The whole buffer is written, whatever `free_in_buffer` says. A
// failed write goes through `ERREXIT` to `onError`, so `jpegEncode` returns `KX_E_FILEDATA`.
boolean destEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SinkDest*>(cinfo->dest);
    if (!d->sink->write(d->buf, sizeof d->buf))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buf;
    d->pub.free_in_buffer = sizeof d->buf;
    return TRUE;
}

// Called from `jpeg_finish_compress`. It writes only the used part of the buffer.
void destTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<SinkDest*>(cinfo->dest);
    size_t n = sizeof d->buf - d->pub.free_in_buffer;
    if (n > 0 && !d->sink->write(d->buf, n))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

} // namespace

// With a null `img` only the header is read and `info` filled. A positive `minSide` permits a
// reduced decode.
KxResult jpegDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img, int minSide)
{
    if (size < 4)
        return KX_E_FILEDATA;
    jpeg_decompress_struct cinfo;
    ErrorMgr err;
    setupErrors(&err);
    cinfo.err = &err.pub;
    // State that must survive a longjmp lives on the heap, behind a pointer
    // that is not changed after setjmp.
    struct Ctx {
        ImgPtr out;
        std::vector<JSAMPLE> cmykRow;
    };
    const std::unique_ptr<Ctx> ctx(new Ctx);
    ImgPtr& out = ctx->out;
    std::vector<JSAMPLE>& cmykRow = ctx->cmykRow;
    // Volatile so that the value stored before a `longjmp` is the one returned. It is
    // `KX_E_FILEDATA` for any libjpeg failure.
    volatile KxResult rc = KX_E_FILEDATA;
    jpeg_create_decompress(&cinfo);
    // Reached again through `longjmp`. `out` lives in `ctx`, which the `unique_ptr` frees on
    // return.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return rc;
    }
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (KxResult sized = checkSize(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return sized;
    }
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // libjpeg hands YCCK out as CMYK. Both are folded into RGB below, so `info` reports 3
    // components for them.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    int dx = 0, dy = 0;
    if (cinfo.saw_JFIF_marker) {
        dx = densityToDpi(cinfo.density_unit, cinfo.X_density);
        dy = densityToDpi(cinfo.density_unit, cinfo.Y_density);
    }
    const int w = int(cinfo.image_width), h = int(cinfo.image_height);
    fillInfo(info, w, h, dx, dy, grey ? KX_IMAGE_GRAY : KX_IMAGE_RGB, 8, grey ? 1 : 3, 0, KX_FMT_JPEG);
    if (!img) {
        jpeg_destroy_decompress(&cinfo);
        return KX_OK;
    }
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
    cinfo.dct_method = JDCT_ISLOW;
    // A reduced page (thumbnails) is decoded at 1/2, 1/4 or 1/8 straight from
    // the DCT coefficients, as long as its longer side stays at minSide.
    int reduction = 1;
    if (minSide > 0) {
        for (int d : {8, 4, 2}) {
            // Tries the largest divisor first. For example, with a 4000×3000 image and `minSide`
            // 600: 8 gives 500 (too small), 4 gives 1000, so the reduction is 4. If even 2 falls
            // short, the reduction stays 1.
            if (std::max((w + d - 1) / d, (h + d - 1) / d) >= minSide) {
                reduction = d;
                break;
            }
        }
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(reduction);
    // Gives the scaled size, rounded up, which the image is allocated at.
    jpeg_calc_output_dimensions(&cinfo);
    const int ow = int(cinfo.output_width), oh = int(cinfo.output_height);
    Pixels px;
    rc = newImage(ow, oh, grey ? KX_IMAGE_GRAY : KX_IMAGE_RGB, &out, &px);
    if (rc != KX_OK) {
        jpeg_destroy_decompress(&cinfo);
        return rc;
    }
    // Reset so that a failure during decompression reports a data error and not `KX_OK`.
    rc = KX_E_FILEDATA;
    jpeg_start_decompress(&cinfo);
    if (cmyk)
        cmykRow.resize(size_t(ow) * 4);
    // Without an Adobe marker the samples are inverted first. Either way each colour is then
    // multiplied by K / 255, e.g. inverted c = 255, m = 0, y = 255, k = 255 gives magenta (255, 0,
    // 255).
    const bool inverted = cinfo.saw_Adobe_marker; // Adobe writes CMYK inverted
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* dst = px.row(int(cinfo.output_scanline));
        // CMYK rows go to a scratch row of 4 bytes per pixel; other rows are decoded straight into
        // the image.
        JSAMPROW row = cmyk ? cmykRow.data() : dst;
        // A short read leaves through the same error path as libjpeg errors.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            longjmp(err.jump, 1);
        if (cmyk) {
            for (int x = 0; x < ow; ++x) {
                int c = cmykRow[size_t(x) * 4], m = cmykRow[size_t(x) * 4 + 1], yy = cmykRow[size_t(x) * 4 + 2],
                    k = cmykRow[size_t(x) * 4 + 3];
                if (!inverted) {
                    c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                }
                dst[x * 3] = JSAMPLE(c * k / 255);
                dst[x * 3 + 1] = JSAMPLE(m * k / 255);
                dst[x * 3 + 2] = JSAMPLE(yy * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The DPI is scaled with the reduction, e.g. 300 at 1/4 becomes 75, so the page keeps its size
    // on paper. `info` keeps the full-size values.
    KxBase_SetImageDpi(out.get(), dx / reduction, dy / reduction);
    *img = std::move(out);
    return KX_OK;
}

// Writes grey or RGB, with 8 bits per sample. `components`, when given, receives 1 or 3.
KxResult jpegEncode(KxImage img, int quality, ByteSink* sink, int* components)
{
    ImgPtr holder;
    Pixels px;
    KxResult rc = asTypes(img, {KX_IMAGE_GRAY, KX_IMAGE_RGB}, KX_IMAGE_RGB, &holder, &px);
    if (rc != KX_OK)
        return rc;
    if (px.info.type == KX_IMAGE_RGB) {
        // A black-and-white page is better kept grey than tripled.
        KxImageInfo orig;
        if (KxBase_GetImageInfo(img, &orig) == KX_OK && orig.type == KX_IMAGE_BW) {
            rc = asTypes(img, {KX_IMAGE_GRAY}, KX_IMAGE_GRAY, &holder, &px);
            if (rc != KX_OK)
                return rc;
        }
    }
    // 65500 is libjpeg's largest image dimension.
    if (px.info.width > 65500 || px.info.height > 65500)
        return KX_E_IMAGEFORMAT;
    int xDpi, yDpi;
    imageDpi(img, &xDpi, &yDpi);
    // 0 is the lowest quality, as on the quality slider; libjpeg's lowest is 1.
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    const bool grey = px.info.type == KX_IMAGE_GRAY;
    if (components)
        *components = grey ? 1 : 3;

    jpeg_compress_struct cinfo;
    ErrorMgr err;
    setupErrors(&err);
    cinfo.err = &err.pub;
    // Allocated before `setjmp` and freed by the `unique_ptr` on either return.
    auto dest = std::make_unique<SinkDest>();
    jpeg_create_compress(&cinfo);
    // Any `ERREXIT`, including a failed sink write, lands here.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return KX_E_FILEDATA;
    }
    dest->sink = sink;
    dest->pub.init_destination = destInit;
    dest->pub.empty_output_buffer = destEmpty;
    dest->pub.term_destination = destTerm;
    cinfo.dest = &dest->pub;
    cinfo.image_width = JDIMENSION(px.info.width);
    cinfo.image_height = JDIMENSION(px.info.height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow `in_color_space`, which it reads, and precede `jpeg_set_quality`, whose tables
    // it would otherwise replace. `TRUE` clamps the table entries to baseline's 255.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, q, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.write_JFIF_header = TRUE;
    // Without a usable X density, the density defaults set by `jpeg_set_defaults` stay in the JFIF
    // header.
    if (xDpi > 0 && xDpi <= 65535 && yDpi <= 65535) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(xDpi);
        cinfo.Y_density = UINT16(yDpi);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = px.row(int(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return KX_OK;
}

} // namespace kxfmt
