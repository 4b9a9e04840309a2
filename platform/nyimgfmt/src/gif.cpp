// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib: every frame of an animation is a page, composited with
// its disposal mode; single images and animations out, palettes made by
// libimagequant.
#include "common.h"

#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <libimagequant.h>

namespace kxfmt {
namespace {

struct ReadCursor {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

int gifRead(GifFileType* gif, GifByteType* out, int n)
{
    auto* c = static_cast<ReadCursor*>(gif->UserData);
    size_t k = std::min(size_t(n), c->size - c->pos);
    memcpy(out, c->data + c->pos, k);
    c->pos += k;
    return int(k);
}

class GifSource : public PageSource {
public:
    GifSource(std::vector<unsigned char>&& bytes) : m_bytes(std::move(bytes)) {}
    ~GifSource() override
    {
        if (m_gif) {
            int err;
            DGifCloseFile(m_gif, &err);
        }
    }
    KxResult open();
    int pageCount() const override { return m_gif ? m_gif->ImageCount : 0; }
    KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) override;

private:
    KxResult slurp();
    void reset();
    void draw(int frame);
    void dispose(int frame);

    std::vector<unsigned char> m_bytes;
    ReadCursor m_cursor{};
    GifFileType* m_gif = nullptr;
    int m_w = 0, m_h = 0;
    bool m_alpha = false;
    // Canvas (RGBA) before frame m_next is drawn, and the copy a
    // restore-to-previous frame needs.
    std::vector<unsigned char> m_canvas, m_saved;
    int m_next = -1;
};

KxResult GifSource::open()
{
    m_cursor = {m_bytes.data(), m_bytes.size(), 0};
    int err = 0;
    m_gif = DGifOpen(&m_cursor, gifRead, &err);
    if (!m_gif) {
        logf("gif: %s", GifErrorString(err));
        return KX_E_FILEDATA;
    }
    if (checkSize(m_gif->SWidth, m_gif->SHeight) != KX_OK)
        return KX_E_FILEDATA;
    KxResult rc = slurp();
    if (rc != KX_OK)
        return rc;
    if (m_gif->ImageCount <= 0)
        return KX_E_FILEDATA;
    m_w = m_gif->SWidth;
    m_h = m_gif->SHeight;
    for (int i = 0; i < m_gif->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(m_gif, i, &gcb) == GIF_OK && gcb.TransparentColor != NO_TRANSPARENT_COLOR)
            m_alpha = true;
    }
    return KX_OK;
}

// DGifSlurp without its blind spots: each frame's size and the frames'
// total are checked before their pixels are allocated.
KxResult GifSource::slurp()
{
    static const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
    uint64_t total = 0;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            break;
        if (type == TERMINATE_RECORD_TYPE)
            return KX_OK;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(m_gif, &code, &ext) == GIF_ERROR)
                break;
            if (ext && GifAddExtensionBlock(&m_gif->ExtensionBlockCount, &m_gif->ExtensionBlocks, code, ext[0], &ext[1])
                    == GIF_ERROR)
                return KX_E_NOMEMORY;
            while (ext) {
                if (DGifGetExtensionNext(m_gif, &ext) == GIF_ERROR)
                    return KX_E_FILEDATA;
                if (ext && GifAddExtensionBlock(&m_gif->ExtensionBlockCount, &m_gif->ExtensionBlocks,
                                                CONTINUE_EXT_FUNC_CODE, ext[0], &ext[1]) == GIF_ERROR)
                    return KX_E_NOMEMORY;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (m_gif->ImageCount >= 65535 || DGifGetImageDesc(m_gif) == GIF_ERROR)
            break;
        SavedImage* sp = &m_gif->SavedImages[m_gif->ImageCount - 1];
        const int w = sp->ImageDesc.Width, h = sp->ImageDesc.Height;
        total += uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0);
        if (checkSize(w, h) != KX_OK || total > kMaxPixels) {
            logf("gif: frame %d is too large", m_gif->ImageCount);
            return KX_E_FILEDATA;
        }
        sp->RasterBits = static_cast<GifByteType*>(malloc(size_t(w) * size_t(h)));
        if (!sp->RasterBits)
            return KX_E_NOMEMORY;
        bool ok = true;
        if (sp->ImageDesc.Interlace) {
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (int y = offsets[pass]; y < h && ok; y += jumps[pass])
                    ok = DGifGetLine(m_gif, sp->RasterBits + size_t(y) * size_t(w), w) == GIF_OK;
        } else {
            ok = DGifGetLine(m_gif, sp->RasterBits, w * h) == GIF_OK;
        }
        if (!ok)
            break;
        // Extensions read before the frame belong to it (its control block).
        if (m_gif->ExtensionBlocks) {
            sp->ExtensionBlocks = m_gif->ExtensionBlocks;
            sp->ExtensionBlockCount = m_gif->ExtensionBlockCount;
            m_gif->ExtensionBlocks = nullptr;
            m_gif->ExtensionBlockCount = 0;
        }
    }
    logf("gif: %s", GifErrorString(m_gif->Error));
    return KX_E_FILEDATA;
}

void GifSource::reset()
{
    // Start transparent where frames may leave holes, white otherwise.
    m_canvas.assign(size_t(m_w) * size_t(m_h) * 4, 0);
    if (!m_alpha)
        std::fill(m_canvas.begin(), m_canvas.end(), 255);
    m_next = 0;
}

void GifSource::draw(int i)
{
    const SavedImage& si = m_gif->SavedImages[i];
    const GifImageDesc& d = si.ImageDesc;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : m_gif->SColorMap;
    GraphicsControlBlock gcb;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    DGifSavedExtensionToGCB(m_gif, i, &gcb);
    if (gcb.DisposalMode == DISPOSE_PREVIOUS)
        m_saved = m_canvas;
    if (!si.RasterBits)
        return;
    for (int y = 0; y < d.Height; ++y) {
        const int cy = d.Top + y;
        if (cy < 0 || cy >= m_h)
            continue;
        for (int x = 0; x < d.Width; ++x) {
            const int cx = d.Left + x;
            if (cx < 0 || cx >= m_w)
                continue;
            const int idx = si.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
            if (idx == gcb.TransparentColor)
                continue;
            unsigned char* p = &m_canvas[(size_t(cy) * size_t(m_w) + size_t(cx)) * 4];
            if (map && idx < map->ColorCount) {
                p[0] = map->Colors[idx].Red, p[1] = map->Colors[idx].Green, p[2] = map->Colors[idx].Blue;
            } else {
                p[0] = p[1] = p[2] = 0;
            }
            p[3] = 255;
        }
    }
}

void GifSource::dispose(int i)
{
    const GifImageDesc& d = m_gif->SavedImages[i].ImageDesc;
    GraphicsControlBlock gcb;
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    DGifSavedExtensionToGCB(m_gif, i, &gcb);
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
        const unsigned char bg = m_alpha ? 0 : 255;
        for (int y = std::max(0, d.Top); y < std::min(m_h, d.Top + d.Height); ++y)
            for (int x = std::max(0, d.Left); x < std::min(m_w, d.Left + d.Width); ++x)
                memset(&m_canvas[(size_t(y) * size_t(m_w) + size_t(x)) * 4], bg, 4);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && m_saved.size() == m_canvas.size()) {
        m_canvas.swap(m_saved);
    }
}

KxResult GifSource::load(int page, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    if (page < 0 || page >= pageCount())
        return KX_E_INVALIDARG;
    const int type = m_alpha ? KX_IMAGE_RGBA : KX_IMAGE_RGB;
    fillInfo(info, m_w, m_h, 0, 0, type, 8, m_alpha ? 4 : 3, 0, KX_FMT_GIF);
    if (!img)
        return KX_OK;
    ImgPtr out;
    Pixels px;
    KxResult rc = newImage(m_w, m_h, type, &out, &px);
    if (rc != KX_OK)
        return rc;
    try {
        // Sequential reading keeps the canvas; going back replays from the start.
        if (m_next < 0 || page < m_next)
            reset();
        while (m_next < page) {
            draw(m_next);
            dispose(m_next);
            ++m_next;
        }
        draw(page);
    } catch (const std::bad_alloc&) {
        m_next = -1;
        return KX_E_NOMEMORY;
    }
    for (int y = 0; y < m_h; ++y) {
        const unsigned char* s = &m_canvas[size_t(y) * size_t(m_w) * 4];
        unsigned char* o = px.row(y);
        if (m_alpha) {
            memcpy(o, s, size_t(m_w) * 4);
        } else {
            for (int x = 0; x < m_w; ++x)
                o[x * 3] = s[x * 4], o[x * 3 + 1] = s[x * 4 + 1], o[x * 3 + 2] = s[x * 4 + 2];
        }
    }
    dispose(page);
    m_next = page + 1;
    *img = std::move(out);
    return KX_OK;
}

// ---- writing ---------------------------------------------------------------

int gifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    auto* sink = static_cast<ByteSink*>(gif->UserData);
    return sink->write(data, size_t(n)) ? n : 0;
}

// An 8-bit indexed frame with its palette.
struct Indexed {
    std::vector<unsigned char> index;
    std::vector<GifColorType> palette;
};

// Palettes: grey pages get the grey ramp as it is, colour pages go through
// libimagequant.
KxResult toIndexed(const Pixels& rgb, bool greyOnly, Indexed* out)
{
    const int w = rgb.info.width, h = rgb.info.height;
    out->index.resize(size_t(w) * size_t(h));
    if (greyOnly) {
        out->palette.resize(256);
        for (int i = 0; i < 256; ++i)
            out->palette[size_t(i)] = {GifByteType(i), GifByteType(i), GifByteType(i)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out->index[size_t(y) * size_t(w) + size_t(x)] = rgb.row(y)[x * 4];
        return KX_OK;
    }
    liq_attr* attr = liq_attr_create();
    if (!attr)
        return KX_E_NOMEMORY;
    liq_set_speed(attr, 8);
    std::vector<void*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = rgb.row(y);
    liq_image* limg = liq_image_create_rgba_rows(attr, rows.data(), w, h, 0);
    liq_result* res = nullptr;
    KxResult rc = KX_E_IMAGEFORMAT;
    if (limg && liq_image_quantize(limg, attr, &res) == LIQ_OK) {
        liq_set_dithering_level(res, 1.0f);
        if (liq_write_remapped_image(res, limg, out->index.data(), out->index.size()) == LIQ_OK) {
            const liq_palette* pal = liq_get_palette(res);
            out->palette.resize(pal->count);
            for (unsigned i = 0; i < pal->count; ++i)
                out->palette[i] = {pal->entries[i].r, pal->entries[i].g, pal->entries[i].b};
            rc = KX_OK;
        }
    }
    if (res)
        liq_result_destroy(res);
    if (limg)
        liq_image_destroy(limg);
    liq_attr_destroy(attr);
    return rc;
}

// The page on a white RGBA canvas of w × h, centred (and clipped when larger).
KxResult onCanvas(KxImage img, int w, int h, ImgPtr* holder, Pixels* canvas, bool* grey)
{
    KxImageInfo orig;
    if (KxBase_GetImageInfo(img, &orig) != KX_OK)
        return KX_E_INVALIDARG;
    *grey = orig.type == KX_IMAGE_BW || orig.type == KX_IMAGE_GRAY;
    ImgPtr conv;
    Pixels src;
    KxResult rc = asTypes(img, {KX_IMAGE_RGBA}, KX_IMAGE_RGBA, &conv, &src);
    if (rc != KX_OK)
        return rc;
    rc = newImage(w, h, KX_IMAGE_RGBA, holder, canvas);
    if (rc != KX_OK)
        return rc;
    for (int y = 0; y < h; ++y)
        memset(canvas->row(y), 255, size_t(w) * 4);
    const int ox = (w - src.info.width) / 2, oy = (h - src.info.height) / 2;
    for (int y = 0; y < src.info.height; ++y) {
        const int cy = oy + y;
        if (cy < 0 || cy >= h)
            continue;
        const unsigned char* s = src.row(y);
        unsigned char* o = canvas->row(cy);
        for (int x = 0; x < src.info.width; ++x) {
            const int cx = ox + x;
            if (cx < 0 || cx >= w)
                continue;
            // Transparent parts become white, as on paper.
            const unsigned a = s[x * 4 + 3];
            for (int c = 0; c < 3; ++c)
                o[cx * 4 + c] = uint8_t((s[x * 4 + c] * a + 255 * (255 - a) + 127) / 255);
            o[cx * 4 + 3] = 255;
        }
    }
    return KX_OK;
}

} // namespace

std::unique_ptr<PageSource> makeGifSource(std::vector<unsigned char>&& bytes, KxResult* rc)
{
    auto src = std::make_unique<GifSource>(std::move(bytes));
    *rc = src->open();
    if (*rc != KX_OK)
        return nullptr;
    return src;
}

class GifSink {
public:
    ~GifSink()
    {
        if (m_gif) {
            int err;
            EGifCloseFile(m_gif, &err);
        }
    }
    KxResult open(const std::string& path, uint32_t w, uint32_t h)
    {
        if (w > 65535 || h > 65535)
            return KX_E_INVALIDARG;
        m_w = int(w), m_h = int(h);
        m_path = path;
        return m_file.open(path);
    }
    KxResult append(KxImage img, uint32_t delay, uint32_t loop);
    KxResult finish();

private:
    KxResult start(uint32_t loop);

    std::string m_path;
    AtomicFile m_file;
    std::unique_ptr<FdSink> m_sink;
    GifFileType* m_gif = nullptr;
    int m_w = 0, m_h = 0;
    int m_frames = 0;
    KxResult m_failed = KX_OK;
};

KxResult GifSink::start(uint32_t loop)
{
    m_sink = std::make_unique<FdSink>(m_file.fd());
    int err = 0;
    m_gif = EGifOpen(m_sink.get(), gifWrite, &err);
    if (!m_gif)
        return KX_E_IMAGEFORMAT;
    EGifSetGifVersion(m_gif, true);
    if (EGifPutScreenDesc(m_gif, m_w, m_h, 8, 0, nullptr) != GIF_OK)
        return KX_E_FILEDATA;
    // NETSCAPE2.0: a count of 0 repeats for ever. Without the extension
    // (loop 0, a still picture) the frames play once.
    if (loop == 0)
        return KX_OK;
    const unsigned count = loop == 0xFFFFFFFFu ? 0 : std::min<uint32_t>(loop, 65535);
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType sub[] = {1, GifByteType(count & 0xFF), GifByteType(count >> 8)};
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(m_gif, sizeof app, app) != GIF_OK
        || EGifPutExtensionBlock(m_gif, sizeof sub, sub) != GIF_OK || EGifPutExtensionTrailer(m_gif) != GIF_OK)
        return KX_E_FILEDATA;
    return KX_OK;
}

KxResult GifSink::append(KxImage img, uint32_t delay, uint32_t loop)
{
    if (m_failed)
        return m_failed;
    KxImageInfo info;
    if (!img || KxBase_GetImageInfo(img, &info) != KX_OK)
        return KX_E_INVALIDARG;
    if (m_w <= 0 || m_h <= 0) {
        // No canvas given: the first page sets it.
        if (info.width > 65535 || info.height > 65535)
            return KX_E_INVALIDARG;
        m_w = info.width, m_h = info.height;
    }
    KxResult rc = KX_OK;
    if (!m_gif)
        rc = start(loop);
    ImgPtr holder;
    Pixels canvas;
    bool grey = false;
    Indexed ix;
    if (rc == KX_OK)
        rc = onCanvas(img, m_w, m_h, &holder, &canvas, &grey);
    if (rc == KX_OK)
        rc = toIndexed(canvas, grey, &ix);
    holder.reset();
    if (rc == KX_OK) {
        int bits = 1;
        while ((1 << bits) < int(ix.palette.size()))
            ++bits;
        ix.palette.resize(size_t(1) << bits, GifColorType{0, 0, 0});
        ColorMapObject* map = GifMakeMapObject(1 << bits, ix.palette.data());
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = int(std::min<uint32_t>(delay, 65535));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        bool ok = map && EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK
            && EGifPutImageDesc(m_gif, 0, 0, m_w, m_h, false, map) == GIF_OK;
        for (int y = 0; ok && y < m_h; ++y)
            ok = EGifPutLine(m_gif, &ix.index[size_t(y) * size_t(m_w)], m_w) == GIF_OK;
        if (map)
            GifFreeMapObject(map);
        if (!ok)
            rc = m_sink && m_sink->failed() ? errnoResult(m_sink->error()) : KX_E_FILEDATA;
    }
    if (rc != KX_OK) {
        m_failed = rc;
        return rc;
    }
    ++m_frames;
    return KX_OK;
}

KxResult GifSink::finish()
{
    if (m_frames == 0 && !m_failed) {
        // Nothing was appended: leave nothing behind.
        if (m_gif) {
            int err;
            EGifCloseFile(m_gif, &err);
            m_gif = nullptr;
        }
        m_file.discard();
        return KX_OK;
    }
    int err = 0;
    bool ok = m_gif && EGifCloseFile(m_gif, &err) == GIF_OK;
    m_gif = nullptr;
    ok = ok && m_sink->flush() && !m_failed;
    if (!ok) {
        KxResult rc = m_failed ? m_failed : m_sink && m_sink->failed() ? errnoResult(m_sink->error()) : KX_E_FILEDATA;
        m_file.discard();
        return rc;
    }
    return m_file.commit();
}

GifSink* makeGifSink(const std::string& path, uint32_t width, uint32_t height, KxResult* rc)
{
    auto sink = std::make_unique<GifSink>();
    *rc = sink->open(path, width, height);
    if (*rc != KX_OK)
        return nullptr;
    return sink.release();
}

KxResult gifAppend(GifSink* sink, KxImage img, uint32_t delay, uint32_t loop)
{
    return sink->append(img, delay, loop);
}

KxResult gifFinish(GifSink* sink)
{
    return sink->finish();
}

void gifDelete(GifSink* sink)
{
    delete sink;
}

} // namespace kxfmt
