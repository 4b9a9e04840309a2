// SPDX-License-Identifier: GPL-3.0-or-later
// Pages taken from a reader into a writer. A JPEG file that is good enough
// for the output goes in as it is: no decoding, no second loss, and the
// time of a copy. Everything else is decoded on reading and encoded on
// saving, so that a caller can read the next page while one is written.
#include "common.h"
#include "jpegquality.h"

#include <cstring>
#include <csetjmp>

#include <jpeglib.h>

using namespace kxfmt;

struct KxImgFmtPage_ {
    bool copied = false;
    std::vector<unsigned char> bytes; // the JPEG stream when copied
    JpegStream jpeg;
    ImgPtr image; // the decoded page otherwise
};

namespace kxfmt {
namespace {

struct HeaderErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void headerError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<HeaderErrors*>(cinfo->err)->jump, 1);
}

void headerMessage(j_common_ptr, int) {}

// Where the stream ends: just after its last EOI marker, looked for near the
// end of the data (a file may carry a few bytes of padding). 0 without one:
// a truncated file is left to the decoder, which reports it.
size_t streamEnd(const unsigned char* data, size_t size)
{
    const size_t lookBack = std::min<size_t>(size, 4096);
    for (size_t i = size; i >= 2 && i > size - lookBack; --i)
        if (data[i - 2] == 0xFF && data[i - 1] == 0xD9)
            return i;
    return 0;
}

} // namespace

int jpegQualityOf(const KxImgFmtSaveInfo* save)
{
    // Without options the default; with them 0 to 100, 0 being the lowest.
    if (!save)
        return 85;
    return save->jpegQuality > 100 ? 100 : int(save->jpegQuality);
}

bool inspectJpeg(const unsigned char* data, size_t size, JpegStream* js)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    const size_t end = streamEnd(data, size);
    if (end == 0)
        return false;
    KxImgFmtLoadInfo li{};
    if (jpegDecode(data, end, &li, nullptr) != KX_OK)
        return false;
    jpeg_decompress_struct cinfo;
    HeaderErrors err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = headerError;
    err.pub.emit_message = headerMessage;
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, (unsigned long)end);
    jpeg_read_header(&cinfo, TRUE);
    bool ok = cinfo.data_precision == 8 && !cinfo.arith_code && int(cinfo.image_width) == li.width
        && int(cinfo.image_height) == li.height
        && ((cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE)
            || (cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_YCbCr));
    JpegStream out;
    if (ok && cinfo.num_components == 3) {
        const jpeg_component_info* c = cinfo.comp_info;
        // Both chroma planes alike, luma a whole multiple of them.
        ok = c[1].h_samp_factor == c[2].h_samp_factor && c[1].v_samp_factor == c[2].v_samp_factor
            && c[0].h_samp_factor % c[1].h_samp_factor == 0 && c[0].v_samp_factor % c[1].v_samp_factor == 0;
        if (ok) {
            out.hSub = c[0].h_samp_factor / c[1].h_samp_factor;
            out.vSub = c[0].v_samp_factor / c[1].v_samp_factor;
        }
    }
    out.progressive = cinfo.progressive_mode;
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return false;
    out.data = data;
    out.size = end;
    out.width = li.width;
    out.height = li.height;
    out.components = li.samplesPerPixel == 1 ? 1 : 3;
    out.xDpi = li.xDpi;
    out.yDpi = li.yDpi;
    if (out.xDpi <= 0 || out.yDpi <= 0)
        out.xDpi = out.yDpi = 0;
    // 0 when the tables tell nothing: the page is then re-encoded.
    out.quality = estimateJpegQuality(data, end);
    *js = out;
    return true;
}

} // namespace kxfmt

extern "C" {

KX_EXPORT KxResult KxImgFmt_ReadPageForWriter(KxImgFmtReader reader, int32_t pageIndex, KxImgFmtWriter writer,
                                              const KxImgFmtSaveInfo* saveInfo, KxImgFmtPage* page)
{
    if (!page)
        return KX_E_INVALIDARG;
    *page = nullptr;
    PageSource* src = sourceOf(reader);
    PageSink* sink = sinkOf(writer);
    if (!src || !sink || pageIndex < 0 || pageIndex >= src->pageCount())
        return KX_E_INVALIDARG;
    try {
        auto p = std::make_unique<KxImgFmtPage_>();
        const unsigned char* data = nullptr;
        size_t size = 0;
        JpegStream js;
        if (src->storedJpeg(pageIndex, &data, &size) && inspectJpeg(data, size, &js) && sink->takesJpeg(js, saveInfo)) {
            // The page owns its bytes: the reader may be gone by the time
            // it is written.
            p->bytes.assign(js.data, js.data + js.size);
            js.data = p->bytes.data();
            p->jpeg = js;
            p->copied = true;
        } else {
            KxImage img = nullptr;
            KxResult rc = KxImgFmt_LoadImageFromReader(reader, pageIndex, nullptr, 0, 1, &img);
            if (rc != KX_OK)
                return rc;
            p->image.reset(img);
        }
        *page = p.release();
        return KX_OK;
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

KX_EXPORT KxResult KxImgFmt_IsPageCopied(KxImgFmtPage page, int32_t* copied)
{
    if (!page || !copied)
        return KX_E_INVALIDARG;
    *copied = page->copied ? 1 : 0;
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_SavePageToWriter(KxImgFmtWriter writer, KxImgFmtPage page, const KxImgFmtSaveInfo* saveInfo)
{
    PageSink* sink = sinkOf(writer);
    if (!sink || !page)
        return KX_E_INVALIDARG;
    if (!page->copied)
        return KxImgFmt_SaveImageToWriter(writer, page->image.get(), saveInfo);
    try {
        return sink->appendJpeg(page->jpeg);
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

KX_EXPORT KxResult KxImgFmt_ClosePage(KxImgFmtPage page)
{
    delete page;
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_SaveReaderPageToWriter(KxImgFmtWriter writer, KxImgFmtReader reader, int32_t pageIndex,
                                                   const KxImgFmtSaveInfo* saveInfo)
{
    KxImgFmtPage page = nullptr;
    KxResult rc = KxImgFmt_ReadPageForWriter(reader, pageIndex, writer, saveInfo, &page);
    if (rc != KX_OK)
        return rc;
    rc = KxImgFmt_SavePageToWriter(writer, page, saveInfo);
    KxImgFmt_ClosePage(page);
    return rc;
}

KX_EXPORT KxResult KxImgFmt_AbortImageWriter(KxImgFmtWriter writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    // The sinks drop their temporary files when they go unfinished.
    deleteWriter(writer);
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_AbortGifWriter(KxImgFmtGifWriter writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    deleteGifWriter(writer);
    return KX_OK;
}

} // extern "C"
