// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib: every frame of an animation is a page, composited with
// its disposal mode and decoded only when asked for; single images and
// animations out, palettes made by libimagequant.
#include "common.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <gif_lib.h>
#include <libimagequant.h>

namespace kxfmt {
namespace {

// Read position over the whole file held in memory; giflib's read callback advances it, and open
// and draw each make their own, starting at 0.
struct ReadCursor {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

// Copies at most n bytes from the current position and returns how many it copied, so a short
// count at the end of the data is how giflib sees the file end; with size 100, pos 98 and n 10 it
// copies 2.
int gifRead(GifFileType* gif, GifByteType* out, int n)
{
    auto* c = static_cast<ReadCursor*>(gif->UserData);
    size_t k = std::min(size_t(n), c->size - c->pos);
    memcpy(out, c->data + c->pos, k);
    c->pos += k;
    return int(k);
}

// One frame as found in the file: where its image descriptor starts, where
// it goes and how it is drawn. Pixels are decoded only when a page needs them.
struct Frame {
    // Taken before the record type byte is read, so draw can move the cursor here and read an
    // image descriptor record straight away.
    size_t offset = 0; // of the image separator
    int left = 0, top = 0, width = 0, height = 0;
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    int start = 0; // the frame to composite from to show this one
};

// Holds the whole file; open indexes the frames once, and load composites pages on one shared
// canvas, resuming from m_next when it can.
class GifSource : public PageSource {
public:
    GifSource(std::vector<unsigned char>&& bytes) : m_bytes(std::move(bytes)) {}
    KxResult open();
    // One page per image record, including frames that lie wholly off the canvas.
    int pageCount() const override { return int(m_frames.size()); }
    KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) override;

private:
    KxResult index(GifFileType* gif);
    void reset();
    KxResult draw(int frame);
    void dispose(int frame);
    // Must match the image type load creates (RGBA when m_alpha, else RGB) so canvas rows copy
    // into the page unchanged.
    size_t bpp() const { return m_alpha ? 4 : 3; }
    // No bounds check: callers clip x and y to the canvas before calling.
    unsigned char* at(int x, int y) { return &m_canvas[(size_t(y) * size_t(m_w) + size_t(x)) * bpp()]; }

    std::vector<unsigned char> m_bytes;
    std::vector<Frame> m_frames;
    int m_w = 0, m_h = 0;
    bool m_alpha = false;
    // The canvas (RGB, or RGBA when any frame has a transparent colour) as it
    // is before frame m_next is drawn; only this one state is kept. m_saved
    // holds what a restore-to-previous frame covers.
    std::vector<unsigned char> m_canvas, m_saved;
    // -1 means the canvas holds no usable state, so the next load starts again with reset.
    int m_next = -1;
};

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int err;
        DGifCloseFile(gif, &err);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// The cursor is declared before the handle so it outlives it: giflib keeps a pointer to it as
// UserData, and index reads its position.
KxResult GifSource::open()
{
    ReadCursor cursor{m_bytes.data(), m_bytes.size(), 0};
    int err = 0;
    GifPtr gif(DGifOpen(&cursor, gifRead, &err));
    if (!gif) {
        logf("gif: %s", GifErrorString(err));
        return KX_E_FILEDATA;
    }
    m_w = gif->SWidth;
    m_h = gif->SHeight;
    // The screen size is checked before any frame is read, so an absurd canvas fails at once.
    if (KxResult sized = checkSize(m_w, m_h))
        return sized;
    KxResult rc = index(gif.get());
    if (rc != KX_OK)
        return rc;
    if (m_frames.empty())
        return KX_E_FILEDATA;
    // Checked only after counting, since the budget is canvas area times the number of frames.
    if (!gifWithinBudget(uint32_t(m_w), uint32_t(m_h), m_frames.size())) {
        logf("gif: %zu frames of %d x %d are over the limit", m_frames.size(), m_w, m_h);
        return KX_E_TOOLARGE;
    }
    // A frame that is opaque and covers everything drawn before it shows
    // the same whatever came before: pages from there on need no earlier frame.
    int x0 = m_w, y0 = m_h, x1 = 0, y1 = 0; // what frames so far have touched
    // Example on a 100 x 100 canvas: frame 0 draws at 0,0 size 50 x 50; frame 1 is opaque at 0,0
    // size 100 x 100, covers that box and gets start 1; frame 2 has a transparent colour and
    // inherits start 1.
    for (size_t i = 0; i < m_frames.size(); ++i) {
        Frame& f = m_frames[i];
        // One transparent frame makes every page RGBA, not only that frame's page.
        m_alpha = m_alpha || f.transparent != NO_TRANSPARENT_COLOR;
        const int fx0 = std::max(0, f.left), fy0 = std::max(0, f.top);
        const int fx1 = int(std::min<int64_t>(m_w, int64_t(f.left) + f.width));
        const int fy1 = int(std::min<int64_t>(m_h, int64_t(f.top) + f.height));
        // An empty box (nothing touched yet) counts as covered; outside the box the canvas still
        // holds its reset value either way.
        const bool coversAll = x0 >= x1 || y0 >= y1 || (fx0 <= x0 && fy0 <= y0 && fx1 >= x1 && fy1 >= y1);
        f.start = i == 0 || (f.transparent == NO_TRANSPARENT_COLOR && coversAll) ? int(i) : m_frames[i - 1].start;
        // Frames with no visible part leave the box as it is.
        if (fx0 < fx1 && fy0 < fy1)
            x0 = std::min(x0, fx0), y0 = std::min(y0, fy0), x1 = std::max(x1, fx1), y1 = std::max(y1, fy1);
    }
    return KX_OK;
}

// Walks the records once: frame places, sizes and control blocks; the
// compressed pixel data is only stepped over.
KxResult GifSource::index(GifFileType* gif)
{
    // The cursor's position before each record becomes the frame's offset.
    auto* cursor = static_cast<ReadCursor*>(gif->UserData);
    // A control block applies to the next image only, so it is reset after each image and an image
    // without one gets these defaults.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        const size_t offset = cursor->pos;
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            break;
        if (type == TERMINATE_RECORD_TYPE)
            return KX_OK;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                break;
            // ext[0] is the block length; a graphics control block needs 4 bytes, and shorter ones
            // are ignored.
            if (ext && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4)
                DGifExtensionToGCB(ext[0], &ext[1], &gcb);
            // Remaining sub-blocks are drained so the next record type is read from the right
            // place.
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return KX_E_FILEDATA;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        // Checked before reading the descriptor, so a file of endless tiny frames stops at the
        // cap.
        if (m_frames.size() >= kMaxGifFrames) {
            logf("gif: more than %zu frames", kMaxGifFrames);
            return KX_E_TOOLARGE;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            break;
        // giflib keeps a copy of every frame's palette; it is read again
        // when the frame is drawn.
        SavedImage* sp = &gif->SavedImages[gif->ImageCount - 1];
        // Freed here so memory does not grow with the frame count; draw reads the palette again
        // from the file.
        if (sp->ImageDesc.ColorMap) {
            GifFreeMapObject(sp->ImageDesc.ColorMap);
            sp->ImageDesc.ColorMap = nullptr;
        }
        Frame f;
        f.offset = offset;
        f.left = gif->Image.Left, f.top = gif->Image.Top;
        f.width = gif->Image.Width, f.height = gif->Image.Height;
        f.disposal = gcb.DisposalMode;
        f.transparent = gcb.TransparentColor;
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        // The frame's own size is checked too, since draw allocates a line of f.width entries.
        if (KxResult sized = checkSize(f.width, f.height)) {
            logf("gif: frame %zu is %d x %d", m_frames.size() + 1, f.width, f.height);
            return sized;
        }
        int codeSize = 0;
        GifByteType* block = nullptr;
        // The compressed data is stepped over block by block without decoding.
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
            break;
        while (block)
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                return KX_E_FILEDATA;
        m_frames.push_back(f);
    }
    // Reached only through a break on a giflib error; any such error, such as a truncated file
    // without the trailer, fails the whole file even when frames were found.
    logf("gif: %s", GifErrorString(gif->Error));
    return KX_E_FILEDATA;
}

// load sets m_next to the frame it starts from right after this.
void GifSource::reset()
{
    // Start transparent where frames may leave holes, white otherwise.
    m_canvas.assign(size_t(m_w) * size_t(m_h) * bpp(), m_alpha ? 0 : 255);
    m_next = 0;
}

KxResult GifSource::draw(int i)
{
    const Frame& f = m_frames[size_t(i)];
    const int x0 = std::max(0, f.left), y0 = std::max(0, f.top);
    const int x1 = int(std::min<int64_t>(m_w, int64_t(f.left) + f.width));
    const int y1 = int(std::min<int64_t>(m_h, int64_t(f.top) + f.height));
    // The clipped rectangle under the frame is saved before drawing, so dispose can put it back.
    if (f.disposal == DISPOSE_PREVIOUS) {
        m_saved.clear();
        for (int y = y0; y < y1; ++y)
            m_saved.insert(m_saved.end(), at(x0, y), at(x0, y) + size_t(x1 - x0) * bpp());
    }
    ReadCursor cursor{m_bytes.data(), m_bytes.size(), 0};
    int err = 0;
    // A fresh handle per frame: DGifOpen reads the header and global palette, then the cursor
    // jumps to this frame's separator.
    GifPtr gif(DGifOpen(&cursor, gifRead, &err));
    if (!gif)
        return KX_E_FILEDATA;
    cursor.pos = f.offset;
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type != IMAGE_DESC_RECORD_TYPE
        || DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return KX_E_FILEDATA;
    // The frame's local palette wins over the global one; with neither, every drawn pixel is
    // black.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    std::vector<GifPixelType> line(size_t(f.width));
    // Rows in the order they are stored: four passes when interlaced.
    static const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
    const bool interlaced = gif->Image.Interlace;
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        for (int r = interlaced ? offsets[pass] : 0; r < f.height; r += interlaced ? jumps[pass] : 1) {
            // Every row is read, even off-canvas ones, to keep the decoder in step with the data.
            if (DGifGetLine(gif.get(), line.data(), f.width) == GIF_ERROR) {
                logf("gif: frame %d: %s", i + 1, GifErrorString(gif->Error));
                return KX_E_FILEDATA;
            }
            const int cy = f.top + r;
            if (cy < y0 || cy >= y1)
                continue;
            for (int cx = x0; cx < x1; ++cx) {
                // cx is at least f.left and below f.left + f.width, so the index lies within the
                // line.
                const int idx = line[size_t(cx - f.left)];
                // The transparent index leaves whatever the canvas holds there.
                if (idx == f.transparent)
                    continue;
                unsigned char* p = at(cx, cy);
                // An index past the palette's end is drawn black.
                if (map && idx < map->ColorCount)
                    p[0] = map->Colors[idx].Red, p[1] = map->Colors[idx].Green, p[2] = map->Colors[idx].Blue;
                else
                    p[0] = p[1] = p[2] = 0;
                if (m_alpha)
                    p[3] = 255;
            }
        }
    }
    return KX_OK;
}

// Runs after a frame has been shown; frames whose disposal is neither background nor previous stay
// on the canvas.
void GifSource::dispose(int i)
{
    const Frame& f = m_frames[size_t(i)];
    const int x0 = std::max(0, f.left), y0 = std::max(0, f.top);
    const int x1 = int(std::min<int64_t>(m_w, int64_t(f.left) + f.width));
    const int y1 = int(std::min<int64_t>(m_h, int64_t(f.top) + f.height));
    if (x0 >= x1 || y0 >= y1)
        return;
    const size_t rowBytes = size_t(x1 - x0) * bpp();
    if (f.disposal == DISPOSE_BACKGROUND) {
        for (int y = y0; y < y1; ++y)
            memset(at(x0, y), m_alpha ? 0 : 255, rowBytes);
    } else if (f.disposal == DISPOSE_PREVIOUS && m_saved.size() == rowBytes * size_t(y1 - y0)) {
        for (int y = y0; y < y1; ++y)
            memcpy(at(x0, y), &m_saved[size_t(y - y0) * rowBytes], rowBytes);
    }
}

KxResult GifSource::load(int page, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    // pageCount is the number of indexed frames.
    if (page < 0 || page >= pageCount())
        return KX_E_INVALIDARG;
    const int type = m_alpha ? KX_IMAGE_RGBA : KX_IMAGE_RGB;
    // No resolution (0) and compression 0 are reported for GIF pages.
    fillInfo(info, m_w, m_h, 0, 0, type, 8, m_alpha ? 4 : 3, 0, KX_FMT_GIF);
    if (!img)
        return KX_OK;
    ImgPtr out;
    Pixels px;
    // The output image is allocated before any compositing, so running out of memory leaves the
    // canvas state intact.
    KxResult rc = newImage(m_w, m_h, type, &out, &px);
    if (rc != KX_OK)
        return rc;
    try {
        // Reading on keeps the canvas; going back (or past the last frame
        // that hides all before it) starts again from that frame.
        const int start = m_frames[size_t(page)].start;
        // Example: m_next 3 and page 5 with start 2 keeps going from frame 3; page 10 with start 8
        // resets and draws only frames 8 and 9 before 10; page 1 resets because it is behind.
        if (m_next < 0 || page < m_next || start > m_next) {
            reset();
            m_next = start;
        }
        // Frames before the page are drawn and then disposed, as a viewer would have shown them.
        for (; rc == KX_OK && m_next < page; ++m_next) {
            rc = draw(m_next);
            dispose(m_next);
        }
        if (rc == KX_OK)
            rc = draw(page);
    } catch (const std::bad_alloc&) {
        rc = KX_E_NOMEMORY;
    }
    // A failed draw may leave a half-drawn canvas, so it is marked unusable.
    if (rc != KX_OK) {
        m_next = -1;
        return rc;
    }
    // Copied before dispose so the page shows the frame as drawn; disposing afterwards leaves the
    // canvas ready for page + 1.
    for (int y = 0; y < m_h; ++y)
        memcpy(px.row(y), &m_canvas[size_t(y) * size_t(m_w) * bpp()], size_t(m_w) * bpp());
    dispose(page);
    m_next = page + 1;
    *img = std::move(out);
    return KX_OK;
}

// ---- writing ---------------------------------------------------------------

int gifWrite(GifFileType* gif, const GifByteType* data, int n)
{
    // A failed sink write reports 0 bytes, so giflib fails the call; the FdSink keeps the error
    // code.
    auto* sink = static_cast<ByteSink*>(gif->UserData);
    return sink->write(data, size_t(n)) ? n : 0;
}

// An 8-bit indexed frame with its palette.
struct Indexed {
    // One byte per pixel, row by row, width times height.
    std::vector<unsigned char> index;
    std::vector<GifColorType> palette;
};

// Palettes: grey pages get the grey ramp as it is, colour pages go through
// libimagequant.
KxResult toIndexed(const Pixels& rgb, bool greyOnly, Indexed* out)
{
    // rgb must be RGBA: grey pages use the red byte of each 4-byte pixel as the index into an
    // identity grey palette.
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
    // Any quantisation failure gives IMAGEFORMAT.
    KxResult rc = KX_E_IMAGEFORMAT;
    if (limg && liq_image_quantize(limg, attr, &res) == LIQ_OK) {
        liq_set_dithering_level(res, 1.0f);
        if (liq_write_remapped_image(res, limg, out->index.data(), out->index.size()) == LIQ_OK) {
            const liq_palette* pal = liq_get_palette(res);
            // The palette takes libimagequant's count; append pads it to a power of two.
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

// The page on a white RGBA canvas of w × h, centred (and clipped when
// larger) or at the top left.
KxResult onCanvas(KxImage img, int w, int h, bool centred, ImgPtr* holder, Pixels* canvas, bool* grey)
{
    KxImageInfo orig;
    if (KxBase_GetImageInfo(img, &orig) != KX_OK)
        return KX_E_INVALIDARG;
    *grey = orig.type == KX_IMAGE_BW || orig.type == KX_IMAGE_GRAY;
    ImgPtr conv;
    Pixels src;
    // Converted to RGBA because toIndexed and the blend below read 4 bytes per pixel.
    KxResult rc = asTypes(img, {KX_IMAGE_RGBA}, KX_IMAGE_RGBA, &conv, &src);
    if (rc != KX_OK)
        return rc;
    rc = newImage(w, h, KX_IMAGE_RGBA, holder, canvas);
    if (rc != KX_OK)
        return rc;
    for (int y = 0; y < h; ++y)
        memset(canvas->row(y), 255, size_t(w) * 4);
    // Example: a canvas 100 wide and a page 60 wide gives ox 20; a page 140 wide gives ox -20,
    // clipping 20 columns on each side.
    const int ox = centred ? (w - src.info.width) / 2 : 0, oy = centred ? (h - src.info.height) / 2 : 0;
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

// On failure rc carries open's result and no source is returned.
std::unique_ptr<PageSource> makeGifSource(std::vector<unsigned char>&& bytes, KxResult* rc)
{
    auto src = std::make_unique<GifSource>(std::move(bytes));
    *rc = src->open();
    if (*rc != KX_OK)
        return nullptr;
    return src;
}

// The destructor closes a giflib handle while m_sink and m_file still exist; the AtomicFile
// destructor then removes any uncommitted temporary file.
class GifSink {
public:
    ~GifSink()
    {
        if (m_gif) {
            int err;
            EGifCloseFile(m_gif, &err);
        }
    }
    // GIF stores sizes in 16 bits, hence the 65535 cap; the giflib handle itself is made at the
    // first append, which brings the loop count.
    KxResult open(const std::string& path, uint32_t w, uint32_t h)
    {
        if (w > 65535 || h > 65535)
            return KX_E_INVALIDARG;
        // A single zero side also means growing, and then both sides grow from 0.
        m_grow = w == 0 || h == 0;
        if (!m_grow) {
            if (!gifWithinBudget(w, h, 1)) {
                logf("gif: a canvas of %u x %u is over the limit", w, h);
                return KX_E_TOOLARGE;
            }
            m_w = int(w), m_h = int(h);
        }
        return m_file.open(path);
    }
    KxResult append(KxImage img, uint32_t delay, uint32_t loop);
    KxResult finish();

private:
    KxResult start(uint32_t loop);

    AtomicFile m_file;
    std::unique_ptr<FdSink> m_sink;
    GifFileType* m_gif = nullptr;
    bool m_grow = false;
    int m_w = 0, m_h = 0; // the canvas so far
    int m_frames = 0;
    // Sticky: after one failure every later append returns it, and finish discards the file.
    KxResult m_failed = KX_OK;
};

KxResult GifSink::start(uint32_t loop)
{
    // giflib writes through gifWrite into this buffered sink on the temporary file's descriptor.
    m_sink = std::make_unique<FdSink>(m_file.fd());
    int err = 0;
    m_gif = EGifOpen(m_sink.get(), gifWrite, &err);
    if (!m_gif)
        return KX_E_IMAGEFORMAT;
    EGifSetGifVersion(m_gif, true);
    // A growing canvas gets its final size written over this at the end.
    if (EGifPutScreenDesc(m_gif, m_w, m_h, 8, 0, nullptr) != GIF_OK)
        return KX_E_FILEDATA;
    // NETSCAPE2.0: a count of 0 repeats for ever. Without the extension
    // (loop 0, a still picture) the frames play once.
    if (loop == 0)
        return KX_OK;
    // 0xFFFFFFFF asks for endless looping (count 0); other counts are capped at 65535.
    const unsigned count = loop == 0xFFFFFFFFu ? 0 : std::min<uint32_t>(loop, 65535);
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block id 1, then the count as a little-endian 16-bit number.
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
    // The frame: the fixed canvas, or the canvas grown to take this page.
    // A grown frame covers every frame before it, so no page shows through.
    int fw = m_w, fh = m_h;
    // Example: a canvas of 800 x 600 and a page of 1000 x 500 give a 1000 x 600 frame, and the
    // canvas stays 1000 x 600 from then on.
    if (m_grow)
        fw = std::max(m_w, info.width), fh = std::max(m_h, info.height);
    // Checked against one frame more than written, using the same bounds the reader applies.
    if (fw > 65535 || fh > 65535 || !gifWithinBudget(uint32_t(fw), uint32_t(fh), size_t(m_frames) + 1)) {
        // Refused before anything is written: the file would not open again.
        logf("gif: frame %d of %d x %d is over the limit", m_frames + 1, fw, fh);
        return KX_E_TOOLARGE;
    }
    // Kept even if this frame then fails, since m_failed stops any further writing.
    m_w = fw, m_h = fh;
    KxResult rc = KX_OK;
    // Only the first append starts the file, so only its loop value is used.
    if (!m_gif)
        rc = start(loop);
    ImgPtr holder;
    Pixels canvas;
    bool grey = false;
    Indexed ix;
    if (rc == KX_OK)
        rc = onCanvas(img, fw, fh, !m_grow, &holder, &canvas, &grey);
    if (rc == KX_OK)
        rc = toIndexed(canvas, grey, &ix);
    // The RGBA canvas is released before writing, leaving only the indexed copy.
    holder.reset();
    if (rc == KX_OK) {
        // Palette size rounded up to a power of two, at least 2: 100 colours give 7 bits and 128
        // entries, the rest filled with black.
        int bits = 1;
        while ((1 << bits) < int(ix.palette.size()))
            ++bits;
        ix.palette.resize(size_t(1) << bits, GifColorType{0, 0, 0});
        ColorMapObject* map = GifMakeMapObject(1 << bits, ix.palette.data());
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        // GIF delays are 16-bit hundredths of a second; longer ones are capped.
        gcb.DelayTime = int(std::min<uint32_t>(delay, 65535));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        bool ok = map && EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK
            && EGifPutImageDesc(m_gif, 0, 0, fw, fh, false, map) == GIF_OK;
        for (int y = 0; ok && y < fh; ++y)
            ok = EGifPutLine(m_gif, &ix.index[size_t(y) * size_t(fw)], fw) == GIF_OK;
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
    // With no frames and no failure the temporary file is removed and the call succeeds.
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
    // Cleared so the destructor does not close the handle a second time.
    m_gif = nullptr;
    // Flushed before the size patch: the header may still sit in the sink's buffer, and a later
    // flush would overwrite the patched bytes.
    ok = ok && m_sink->flush() && !m_failed;
    if (ok && m_grow) {
        // The logical screen: width and height, little-endian, after "GIF89a".
        const unsigned char size[4] = {uint8_t(m_w & 0xFF), uint8_t(m_w >> 8), uint8_t(m_h & 0xFF), uint8_t(m_h >> 8)};
        // Offset 6 is just past the "GIF89a" signature, where the logical screen width and height
        // begin.
        if (pwrite(m_file.fd(), size, sizeof size, 6) != ssize_t(sizeof size)) {
            logf("gif: cannot write the canvas size: %s", strerror(errno));
            m_failed = errnoResult(errno);
            ok = false;
        }
    }
    if (!ok) {
        // The first recorded failure wins, then the sink's error, then a generic data error.
        KxResult rc = m_failed ? m_failed : m_sink && m_sink->failed() ? errnoResult(m_sink->error()) : KX_E_FILEDATA;
        m_file.discard();
        return rc;
    }
    // Only here does the finished file replace the target.
    return m_file.commit();
}

// On success the caller owns the sink and releases it with gifDelete.
GifSink* makeGifSink(const std::string& path, uint32_t width, uint32_t height, KxResult* rc)
{
    auto sink = std::make_unique<GifSink>();
    *rc = sink->open(path, width, height);
    if (*rc != KX_OK)
        return nullptr;
    return sink.release();
}

// sink must be one returned by makeGifSink; it is not checked for null.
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
