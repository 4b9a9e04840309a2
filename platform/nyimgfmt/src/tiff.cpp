// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff: multi-page reading of strips and tiles in any codec
// libtiff has, multi-page writing (none, LZW, CCITT G4, JPEG, Deflate,
// PackBits), and CCITT coding in memory for PDF pages.
#include "common.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <tiffio.h>

namespace kxfmt {
namespace {

// Wraps libtiff for three jobs: reading any page of a TIFF file on demand, writing pages one by
// one into a new TIFF file, and coding raw CCITT data in memory. makeTiffSource opens the file and
// counts its directories. TiffSource::load then selects a directory, picks an output type from
// photometric, samples and depth, and reads pixels either directly or through libtiff's RGBA
// conversion. makeTiffSink opens an AtomicFile and a libtiff handle on its descriptor; each append
// writes one directory, and finish either commits the file or discards it. The CCITT helpers write
// a one-strip TIFF into a MemStream and reopen it for reading, all under an Options block that
// routes messages and caps allocations.
int onTiffMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    char buf[768];
    vsnprintf(buf, sizeof buf, fmt, ap);
    // The user pointer is null for errors and 1 for warnings, as set in Options, and only labels
    // the message; text longer than the buffer is truncated.
    logf("tiff %s%s: %s", user ? "warning " : "", module ? module : "", buf);
    return 1;
}

// Process-wide handler, installed once by Options, for errors and warnings alike; these messages
// carry no warning label.
void globalHandler(const char* module, const char* fmt, va_list ap)
{
    char buf[768];
    vsnprintf(buf, sizeof buf, fmt, ap);
    logf("tiff %s: %s", module ? module : "", buf);
}

// Options that route libtiff's messages to our log and bound its allocations.
struct Options {
    TIFFOpenOptions* opts;
    Options()
    {
        // call_once installs the process-wide handlers a single time, even when several threads
        // build Options at once; the per-handle settings below are made for every instance.
        static std::once_flag once;
        std::call_once(once, [] {
            TIFFSetErrorHandler(globalHandler);
            TIFFSetWarningHandler(globalHandler);
        });
        opts = TIFFOpenOptionsAlloc();
        // Caps any single libtiff allocation at 1 GiB, so a header that claims huge strips or
        // tiles fails rather than exhausting memory.
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 30);
        TIFFOpenOptionsSetErrorHandlerExtR(opts, onTiffMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, onTiffMessage, reinterpret_cast<void*>(1));
    }
    // Each opener keeps its Options as a local that is freed when it returns, while the handle it
    // opened may live on.
    ~Options() { TIFFOpenOptionsFree(opts); }
};

// ---- memory streams for libtiff -------------------------------------------

struct MemStream {
    // Growable in-memory file: pos may sit past the end after a seek, and memWrite grows the
    // vector to fill the gap.
    std::vector<unsigned char> bytes;
    uint64_t pos = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<MemStream*>(h);
    // Reads at or past the end return 0 bytes.
    if (m->pos >= m->bytes.size())
        return 0;
    uint64_t k = std::min<uint64_t>(uint64_t(n), m->bytes.size() - m->pos);
    memcpy(buf, m->bytes.data() + m->pos, size_t(k));
    m->pos += k;
    return tmsize_t(k);
}

tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<MemStream*>(h);
    // Writing past the end grows the vector to exactly pos + n; any bytes between the old end and
    // pos become zeros.
    if (m->pos + uint64_t(n) > m->bytes.size())
        m->bytes.resize(size_t(m->pos + uint64_t(n)));
    memcpy(m->bytes.data() + m->pos, buf, size_t(n));
    m->pos += uint64_t(n);
    return n;
}

toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemStream*>(h);
    // toff_t is unsigned, so a backwards move arrives as a wrapped value, and the modular addition
    // still lands on the right place: pos 10 with -4 gives 6.
    uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->bytes.size();
    m->pos = base + off;
    return m->pos;
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemStream*>(h)->bytes.size(); }
// Returning 0 declines mapping; the file sink passes this pair too, so both memory and descriptor
// I/O go through the read procedures.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// A file descriptor for libtiff that keeps the first error of a write.
struct FdIo {
    int fd = -1;
    int err = 0;
    // Retries only on EINTR; any other error returns -1, and end of file returns 0.
    static tmsize_t read(thandle_t h, void* buf, tmsize_t n)
    {
        auto* io = static_cast<FdIo*>(h);
        for (;;) {
            const ssize_t k = ::read(io->fd, buf, size_t(n));
            if (k >= 0 || errno != EINTR)
                return tmsize_t(k);
        }
    }
    // Loops because a write may accept fewer bytes than asked. Only the first error is kept in
    // err, and a write that returns 0 is recorded as ENOSPC.
    static tmsize_t write(thandle_t h, void* buf, tmsize_t n)
    {
        auto* io = static_cast<FdIo*>(h);
        const auto* p = static_cast<const unsigned char*>(buf);
        tmsize_t done = 0;
        while (done < n) {
            const ssize_t k = ::write(io->fd, p + done, size_t(n - done));
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0) {
                if (!io->err)
                    io->err = k < 0 ? errno : ENOSPC;
                return -1;
            }
            done += k;
        }
        return done;
    }
    static toff_t seek(thandle_t h, toff_t off, int whence)
    {
        const off_t at = lseek(static_cast<FdIo*>(h)->fd, off_t(off), whence);
        // An lseek failure comes back as all ones in toff_t.
        return at < 0 ? toff_t(-1) : toff_t(at);
    }
    static int close(thandle_t) { return 0; } // the descriptor is the output file's
    static toff_t size(thandle_t h)
    {
        struct stat st;
        // A failed fstat reports size 0.
        return fstat(static_cast<FdIo*>(h)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
    }
};

// Uses the caller's Options, so in-memory handles get the same handlers and allocation cap; m must
// outlive the handle.
TIFF* openMem(MemStream* m, const char* mode, Options& o)
{
    return TIFFClientOpenExt("memory", mode, m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap,
                             o.opts);
}

int resToDpi(float res, uint16_t unit)
{
    // !(res > 0) also catches NaN; 0 means unknown resolution.
    if (!(res > 0) || !std::isfinite(res))
        return 0;
    // Centimetre resolution is scaled by 2.54, so 118.11 per cm gives 299.99 and rounds to 300.
    // RESUNIT_NONE gives only an aspect ratio, so it yields 0.
    double dpi = unit == RESUNIT_CENTIMETER ? res * 2.54 : unit == RESUNIT_NONE ? 0 : res;
    if (dpi > 100000)
        return 0;
    return int(dpi + 0.5);
}

// Reads the current directory's decoded samples, strip by strip or tile by
// tile, into the image rows (`rowBytes` bytes of each).
bool readContig(TIFF* tif, const Pixels& px, size_t rowBytes)
{
    const uint32_t w = uint32_t(px.info.width), h = uint32_t(px.info.height);
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileBytes = TIFFTileSize(tif);
        const tmsize_t tileRow = TIFFTileRowSize(tif);
        if (tw == 0 || th == 0 || tileBytes <= 0 || tileRow <= 0)
            return false;
        std::vector<unsigned char> buf(static_cast<size_t>(tileBytes));
        // Example: an RGB page 100 wide has rowBytes 300, giving 24; a 1-bit page 16 wide has
        // rowBytes 2, giving 1.
        const size_t bitsPerPixel = rowBytes * 8 / w; // 1, 8, 24 or 32
        for (uint32_t ty = 0; ty < h; ty += th) {
            for (uint32_t tx = 0; tx < w; tx += tw) {
                if (TIFFReadTile(tif, buf.data(), tx, ty, 0, 0) < 0)
                    return false;
                const uint32_t cols = std::min(tw, w - tx);
                // Tile origins step by tw, which the TIFF standard requires to be a multiple of
                // 16, so a 1-bit tile starts on a whole byte.
                const size_t startByte = size_t(tx) * bitsPerPixel / 8;
                // Edge tiles are cut at the page width: with w = 100 and tw = 64 the second tile
                // copies only 36 pixels' bytes, further clamped to the room left in the row.
                const size_t nBytes = std::min(size_t(tileRow), (size_t(cols) * bitsPerPixel + 7) / 8);
                // Rows of the bottom tile that lie past h are padding and are skipped.
                for (uint32_t r = 0; r < th && ty + r < h; ++r)
                    memcpy(px.row(int(ty + r)) + startByte, buf.data() + size_t(r) * size_t(tileRow),
                           std::min(nBytes, rowBytes - startByte));
            }
        }
        return true;
    }
    uint32_t rps = 0;
    // A missing or out-of-range RowsPerStrip is read as one strip that holds the whole page.
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps) || rps == 0 || rps > h)
        rps = h;
    const tmsize_t stripBytes = TIFFStripSize(tif);
    const tmsize_t scan = TIFFScanlineSize(tif);
    // A scanline shorter than rowBytes would make the copy below read into the next row's data, so
    // such pages are refused.
    if (stripBytes <= 0 || scan <= 0 || size_t(scan) < rowBytes)
        return false;
    std::vector<unsigned char> buf(static_cast<size_t>(stripBytes));
    const uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t y0 = s * rps;
        if (y0 >= h)
            break;
        const uint32_t rows = std::min(rps, h - y0);
        // Only rows * scan bytes are asked for, so the last, shorter strip stays within its size.
        // Example: h = 100 and rps = 16 give 7 strips, the last with 4 rows; a short result means
        // a damaged strip.
        tmsize_t got = TIFFReadEncodedStrip(tif, s, buf.data(), tmsize_t(size_t(rows) * size_t(scan)));
        if (got < tmsize_t(size_t(rows) * size_t(scan)))
            return false;
        // Each decoded scanline is scan bytes long, but only rowBytes of it go into the image.
        for (uint32_t r = 0; r < rows; ++r)
            memcpy(px.row(int(y0 + r)), buf.data() + size_t(r) * size_t(scan), rowBytes);
    }
    return true;
}

// Reads the current directory's 16-bit contiguous samples strip by strip or
// tile by tile and hands every row piece to `put` (row, first column,
// columns, samples).
template <typename Put>
bool readSamples16(TIFF* tif, uint32_t w, uint32_t h, uint16_t spp, Put put)
{
    const size_t pixelBytes = size_t(spp) * 2;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileBytes = TIFFTileSize(tif);
        // The tile must hold tw * th whole pixels, because rows below are addressed tw * spp
        // samples apart.
        if (tw == 0 || th == 0 || tileBytes <= 0 || size_t(tileBytes) < size_t(tw) * th * pixelBytes)
            return false;
        // uint16_t storage keeps the samples aligned; the extra element covers an odd tileBytes.
        std::vector<uint16_t> buf(size_t(tileBytes) / 2 + 1);
        for (uint32_t ty = 0; ty < h; ty += th)
            for (uint32_t tx = 0; tx < w; tx += tw) {
                if (TIFFReadTile(tif, buf.data(), tx, ty, 0, 0) < 0)
                    return false;
                const uint32_t cols = std::min(tw, w - tx);
                // Rows past h in the bottom tile are skipped, and cols stops each piece at the
                // right edge.
                for (uint32_t r = 0; r < th && ty + r < h; ++r)
                    put(ty + r, tx, cols, buf.data() + size_t(r) * tw * spp);
            }
        return true;
    }
    uint32_t rps = 0;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps) || rps == 0 || rps > h)
        rps = h;
    const tmsize_t stripBytes = TIFFStripSize(tif);
    const size_t rowBytes = size_t(w) * pixelBytes;
    // The scanline must be exactly w * spp * 2 bytes, so rows can be addressed from the width
    // alone.
    if (stripBytes <= 0 || TIFFScanlineSize(tif) != tmsize_t(rowBytes))
        return false;
    std::vector<uint16_t> buf(size_t(stripBytes) / 2 + 1);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t y0 = s * rps;
        if (y0 >= h)
            break;
        const uint32_t rows = std::min(rps, h - y0);
        // Example: w = 50 and spp = 3 give 300-byte rows, so a 10-row strip must yield 3000 bytes.
        if (TIFFReadEncodedStrip(tif, s, buf.data(), tmsize_t(rows * rowBytes)) < tmsize_t(rows * rowBytes))
            return false;
        for (uint32_t r = 0; r < rows; ++r)
            put(y0 + r, 0, w, buf.data() + size_t(r) * w * spp);
    }
    return true;
}

// 16-bit grey, RGB (each with or without alpha) and CMYK pages, brought to
// 8 bits here: libtiff's RGBA interface has no 16-bit CMYK and stumbles on
// some 16-bit tiles.
bool readSixteen(TIFF* tif, const Pixels& px, uint16_t photo, uint16_t spp, bool assocAlpha)
{
    const uint32_t w = uint32_t(px.info.width), h = uint32_t(px.info.height);
    const int type = px.info.type;
    // Rounds to the nearest value: 65535 gives 255, and 32768 gives (8355840 + 32767) / 65535 =
    // 128.
    const auto to8 = [](uint32_t v) { return uint8_t((v * 255 + 32767) / 65535); };
    // Associated alpha: colours were multiplied by it.
    const auto colour = [&](uint16_t c, uint16_t a) {
        // Divides associated alpha out before narrowing, capped at 65535, and zero alpha gives 0:
        // c = 16384 with a = 32768 becomes 32767.
        return to8(assocAlpha ? (a ? std::min<uint32_t>(65535, uint32_t(c) * 65535 / a) : 0) : c);
    };
    return readSamples16(tif, w, h, spp, [&](uint32_t y, uint32_t x0, uint32_t cols, const uint16_t* s) {
        unsigned char* o = px.row(int(y));
        for (uint32_t i = 0; i < cols; ++i, s += spp) {
            const uint32_t x = x0 + i;
            // Each ink is inverted and scaled by the inverse of black, so full K gives 0 in all
            // three channels whatever C, M and Y hold; samples past the fourth are skipped by the
            // spp stride.
            if (photo == PHOTOMETRIC_SEPARATED) {
                const uint32_t k = 255 - to8(s[3]);
                o[x * 3] = uint8_t(k * (255 - to8(s[0])) / 255);
                o[x * 3 + 1] = uint8_t(k * (255 - to8(s[1])) / 255);
                o[x * 3 + 2] = uint8_t(k * (255 - to8(s[2])) / 255);
            } else if (photo == PHOTOMETRIC_RGB) {
                // Without alpha, a is 65535, so colour returns the narrowed sample unchanged even
                // when assocAlpha is set.
                const uint16_t a = type == KX_IMAGE_RGBA ? s[3] : 65535;
                unsigned char* p = o + x * (type == KX_IMAGE_RGBA ? 4 : 3);
                p[0] = colour(s[0], a), p[1] = colour(s[1], a), p[2] = colour(s[2], a);
                if (type == KX_IMAGE_RGBA)
                    p[3] = to8(a);
            } else {
                // Grey with alpha comes as grey then alpha; for RGBA output the grey value goes
                // into all three colour channels.
                const uint16_t a = type == KX_IMAGE_RGBA ? s[1] : 65535;
                uint8_t g = colour(s[0], a);
                // MinIsWhite is inverted after narrowing, so 0 becomes 255.
                if (photo == PHOTOMETRIC_MINISWHITE)
                    g = uint8_t(255 - g);
                if (type == KX_IMAGE_GRAY) {
                    o[x] = g;
                } else {
                    o[x * 4] = o[x * 4 + 1] = o[x * 4 + 2] = g;
                    o[x * 4 + 3] = to8(a);
                }
            }
        }
    });
}

// Owns one libtiff handle and closes it on destruction; every load moves that single handle to the
// requested directory.
class TiffSource : public PageSource {
public:
    TiffSource(TIFF* tif, int pages) : m_tif(tif), m_pages(pages) {}
    ~TiffSource() override { TIFFClose(m_tif); }
    int pageCount() const override { return m_pages; }
    KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) override;

private:
    TIFF* m_tif;
    int m_pages;
};

KxResult TiffSource::load(int page, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    if (page < 0 || page >= m_pages)
        return KX_E_INVALIDARG;
    TIFF* tif = m_tif;
    // Selecting the directory makes every field read below refer to this page.
    if (!TIFFSetDirectory(tif, tdir_t(page)))
        return KX_E_FILEDATA;
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photo = 0, comp = 1, planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH;
    float xr = 0, yr = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &comp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // With no Photometric tag, three or more samples are taken as RGB and fewer as min-is-black.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo))
        photo = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr);
    if (KxResult sized = checkSize(w, h))
        return sized;
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    const bool grey = photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE;
    // Alpha counts only when an extra sample exists and the layout is grey plus one or RGB plus
    // one; CMYK's fourth sample is ink.
    const bool alpha = extra > 0 && ((grey && spp == 2) || (!grey && spp == 4 && photo != PHOTOMETRIC_SEPARATED));
    int type;
    // Example: an 8-bit palette page is neither grey nor alpha, so it becomes RGB and, matching no
    // direct case, is decoded through the RGBA path.
    if (grey && spp == 1 && bps == 1)
        type = KX_IMAGE_BW;
    else if (grey && !alpha)
        type = KX_IMAGE_GRAY;
    else
        type = alpha ? KX_IMAGE_RGBA : KX_IMAGE_RGB;
    const int dx = resToDpi(xr, unit), dy = resToDpi(yr, unit);
    // The load info reports the file's own depth, samples and compression, not those of the output
    // type.
    fillInfo(info, int(w), int(h), dx, dy, type, bps, spp, comp, KX_FMT_TIFF);
    if (!img)
        return KX_OK;

    ImgPtr out;
    Pixels px;
    KxResult rc = newImage(int(w), int(h), type, &out, &px);
    if (rc != KX_OK)
        return rc;
    // A single-sample page is contiguous whatever PlanarConfig says.
    const bool contig = planar == PLANARCONFIG_CONTIG || spp == 1;
    bool ok = false;
    bool direct = false;
    if (contig && bps == 1 && type == KX_IMAGE_BW) {
        direct = true;
        // MinIsBlack bits already match the image's 0-for-black polarity; MinIsWhite bytes are
        // inverted after the read.
        ok = readContig(tif, px, (w + 7) / 8);
        if (ok && photo == PHOTOMETRIC_MINISWHITE)
            for (uint32_t y = 0; y < h; ++y)
                for (size_t i = 0; i < (w + 7) / 8; ++i)
                    px.row(int(y))[i] = uint8_t(~px.row(int(y))[i]);
    } else if (contig && bps == 8 && type == KX_IMAGE_GRAY && spp == 1) {
        direct = true;
        ok = readContig(tif, px, w);
        if (ok && photo == PHOTOMETRIC_MINISWHITE)
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    px.row(int(y))[x] = uint8_t(255 - px.row(int(y))[x]);
    } else if (contig && bps == 8 && (photo == PHOTOMETRIC_RGB || (photo == PHOTOMETRIC_YCBCR && comp == COMPRESSION_JPEG))
               && ((type == KX_IMAGE_RGB && spp == 3) || (type == KX_IMAGE_RGBA && spp == 4))) {
        direct = true;
        // For JPEG-compressed YCbCr, libtiff's JPEG codec is told to convert to RGB itself, so the
        // strips come out as plain RGB.
        if (photo == PHOTOMETRIC_YCBCR)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        ok = readContig(tif, px, size_t(w) * spp);
    } else if (contig && bps == 16) {
        uint16_t inkset = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
        // Only the CMYK ink set with at least four samples, and only for RGB output.
        const bool cmyk = photo == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && spp >= 4 && type == KX_IMAGE_RGB;
        const bool rgb = photo == PHOTOMETRIC_RGB && ((type == KX_IMAGE_RGB && spp >= 3) || (type == KX_IMAGE_RGBA && spp == 4));
        const bool grey = (photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE)
            && ((type == KX_IMAGE_GRAY && spp >= 1) || (type == KX_IMAGE_RGBA && spp == 2));
        if (cmyk || rgb || grey) {
            direct = true;
            // Whether alpha is associated is taken from the first extra-sample type.
            ok = readSixteen(tif, px, photo, spp, alpha && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA);
        }
    }
    if (!direct) {
        // Palettes, 2/4/16-bit samples, CMYK, Lab, separate planes: let
        // libtiff convert to RGBA.
        char emsg[1024] = "";
        // TIFFRGBAImageOK writes the reason for a refusal into emsg.
        if (!TIFFRGBAImageOK(tif, emsg)) {
            logf("tiff: page %d cannot be decoded: %s", page, emsg);
            return KX_E_IMAGEFORMAT;
        }
        std::vector<uint32_t> rgba;
        // A w * h buffer of 32-bit pixels can be large, so an allocation failure becomes an error
        // code rather than an exception.
        try {
            rgba.resize(size_t(w) * h);
        } catch (...) {
            return KX_E_NOMEMORY;
        }
        // ORIENTATION_TOPLEFT puts row 0 at the top, matching the image's row order.
        ok = TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0) != 0;
        if (ok) {
            for (uint32_t y = 0; y < h; ++y) {
                unsigned char* o = px.row(int(y));
                const uint32_t* s = rgba.data() + size_t(y) * w;
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t p = s[x];
                    // For GRAY output only the red channel is kept; libtiff's RGBA output of a
                    // grey page holds equal channels.
                    if (type == KX_IMAGE_GRAY) {
                        o[x] = uint8_t(TIFFGetR(p));
                    } else if (type == KX_IMAGE_RGB) {
                        o[x * 3] = uint8_t(TIFFGetR(p)), o[x * 3 + 1] = uint8_t(TIFFGetG(p)), o[x * 3 + 2] = uint8_t(TIFFGetB(p));
                    } else {
                        o[x * 4] = uint8_t(TIFFGetR(p)), o[x * 4 + 1] = uint8_t(TIFFGetG(p));
                        o[x * 4 + 2] = uint8_t(TIFFGetB(p)), o[x * 4 + 3] = uint8_t(TIFFGetA(p));
                    }
                }
            }
        }
    }
    if (!ok) {
        logf("tiff: page %d could not be read", page);
        return KX_E_FILEDATA;
    }
    KxBase_SetImageDpi(out.get(), dx, dy);
    *img = std::move(out);
    return KX_OK;
}

} // namespace

std::unique_ptr<PageSource> makeTiffSource(const std::string& path, KxResult* rc)
{
    *rc = probeFile(path);
    if (*rc != KX_OK)
        return nullptr;
    Options o;
    // The "m" flag turns off memory-mapping, so reads go through ordinary file calls.
    TIFF* tif = TIFFOpenExt(path.c_str(), "rm", o.opts);
    if (!tif) {
        *rc = KX_E_FILEDATA;
        return nullptr;
    }
    // Counting walks the chain of directories; libtiff stops at loops.
    tdir_t n = TIFFNumberOfDirectories(tif);
    // A file with no directory is refused; the handle is closed here because no source has taken
    // it over.
    if (n == 0) {
        TIFFClose(tif);
        *rc = KX_E_FILEDATA;
        return nullptr;
    }
    *rc = KX_OK;
    // From here the source owns the handle and closes it in its destructor.
    return std::make_unique<TiffSource>(tif, int(n));
}

// ---- writing --------------------------------------------------------------------

class TiffSink : public PageSink {
public:
    ~TiffSink() override
    {
        if (m_tif)
            TIFFClose(m_tif);
    }
    KxResult open(const std::string& path)
    {
        KxResult rc = m_file.open(path);
        if (rc != KX_OK)
            return rc;
        // libtiff writes through our descriptor, which remembers why a write
        // failed (a full disk is not bad data); it stays open for the sync.
        m_io.fd = m_file.fd();
        Options o;
        // The path only names the handle in libtiff's messages; all I/O goes through m_io on the
        // AtomicFile's descriptor, and memMap declines mapping.
        m_tif = TIFFClientOpenExt(path.c_str(), "w", &m_io, FdIo::read, FdIo::write, FdIo::seek, FdIo::close,
                                  FdIo::size, memMap, memUnmap, o.opts);
        if (!m_tif)
            return m_io.err ? errnoResult(m_io.err) : KX_E_FILEDATA;
        return KX_OK;
    }
    KxResult append(KxImage img, const KxImgFmtSaveInfo* save) override
    {
        TiffPageOptions opt;
        KxImageInfo info;
        if (KxBase_GetImageInfo(img, &info) != KX_OK)
            return KX_E_INVALIDARG;
        if (save) {
            opt.compression = save->tiffCompression;
            opt.jpegQuality = save->tiffJpegQuality;
        } else {
            // With no save options, bilevel pages use G4 and all others LZW, and jpegQuality keeps
            // its default-constructed value.
            opt.compression = info.type == KX_IMAGE_BW ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
        }
        return appendPage(img, opt);
    }
    KxResult appendPage(KxImage img, const TiffPageOptions& opt);
    bool takesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save) const override
    {
        return tiffTakesJpeg(jpeg, save);
    }
    KxResult appendJpeg(const JpegStream& jpeg) override;
    KxResult finish() override
    {
        if (!m_tif)
            return KX_E_INVALIDARG;
        if (m_failed || m_pages == 0) {
            // A document without pages is not a TIFF; and a write that
            // failed half-way must not replace anything.
            TIFFClose(m_tif);
            m_tif = nullptr;
            m_file.discard();
            return m_failed ? m_failed : KX_E_REFUSED;
        }
        // TIFFClose returns nothing, so the flush is done first to learn whether the last writes
        // succeeded.
        bool ok = TIFFFlush(m_tif) != 0;
        TIFFClose(m_tif);
        m_tif = nullptr;
        if (!ok) {
            m_file.discard();
            return failure();
        }
        // Only a file written in full reaches commit, whose result becomes finish's result.
        return m_file.commit();
    }

private:
    // What a failed libtiff call comes from.
    KxResult failure() const { return m_io.err ? errnoResult(m_io.err) : KX_E_FILEDATA; }

    AtomicFile m_file;
    FdIo m_io;
    TIFF* m_tif = nullptr;
    // Pages written so far, which is also the zero-based PageNumber of the next page.
    int m_pages = 0;
    // The first error of any append; once set, every later append and finish return it without
    // writing, and finish discards the file.
    KxResult m_failed = KX_OK;
};

KxResult TiffSink::appendPage(KxImage img, const TiffPageOptions& optIn)
{
    if (!m_tif)
        return KX_E_INVALIDARG;
    if (m_failed)
        return m_failed;
    KxImageInfo orig;
    if (KxBase_GetImageInfo(img, &orig) != KX_OK)
        return KX_E_INVALIDARG;
    ImgPtr holder;
    Pixels px;
    // BGRA sources convert to RGBA so their alpha survives; other types outside the four convert
    // to RGB.
    KxResult rc = asTypes(img, {KX_IMAGE_BW, KX_IMAGE_GRAY, KX_IMAGE_RGB, KX_IMAGE_RGBA},
                          orig.type == KX_IMAGE_BGRA ? KX_IMAGE_RGBA : KX_IMAGE_RGB, &holder, &px);
    if (rc != KX_OK)
        return rc;
    const int type = px.info.type;
    const uint32_t w = uint32_t(px.info.width), h = uint32_t(px.info.height);

    // Each codec only where it fits: G4 is bilevel only, JPEG needs grey or
    // colour without alpha. Anything else falls back to a lossless codec.
    uint32_t comp = optIn.compression;
    switch (comp) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_PACKBITS:
        break;
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        if (type != KX_IMAGE_BW)
            comp = COMPRESSION_LZW;
        break;
    case COMPRESSION_JPEG:
    case 6: // old-style JPEG, never written
        // Example: a JPEG request writes G4 for a BW page and LZW for an RGBA page.
        if (type == KX_IMAGE_BW)
            comp = COMPRESSION_CCITTFAX4;
        else if (type == KX_IMAGE_RGBA)
            comp = COMPRESSION_LZW;
        else
            comp = COMPRESSION_JPEG;
        break;
    default:
        // Unknown codes fall back to the same choice as the defaults in append.
        comp = type == KX_IMAGE_BW ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
        break;
    }

    TIFF* tif = m_tif;
    const uint16_t spp = type == KX_IMAGE_RGBA ? 4 : type == KX_IMAGE_RGB ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(type == KX_IMAGE_BW ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(comp));
    // The PageNumber tag is (index, 0); the total-pages field is written as 0.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(m_pages), uint16_t(0));
    if (type == KX_IMAGE_RGBA) {
        uint16_t es = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &es);
    }
    // BW is written MinIsWhite, which is why the rows below are inverted: the image stores 0 for
    // black, and MinIsWhite stores 1 for black.
    uint16_t photo = type == KX_IMAGE_BW ? PHOTOMETRIC_MINISWHITE
        : type == KX_IMAGE_GRAY          ? PHOTOMETRIC_MINISBLACK
                                         : PHOTOMETRIC_RGB;
    // Aims at about 64 KiB per strip: an RGB page 1000 wide has 3000-byte rows, so 65536 / 3000
    // gives 21 rows.
    uint32_t rps = std::max<uint32_t>(1, uint32_t((64 * 1024) / std::max<tmsize_t>(1, (tmsize_t(w) * spp * (type == KX_IMAGE_BW ? 1 : 8) + 7) / 8)));
    if (comp == COMPRESSION_JPEG) {
        const uint32_t q = optIn.jpegQuality;
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, q < 1 ? 1 : q > 100 ? 100 : int(q));
        if (type == KX_IMAGE_RGB) {
            photo = PHOTOMETRIC_YCBCR;
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(2), uint16_t(2));
        }
        // JPEG strips are kept to whole 16-row blocks, rounding up, so 21 becomes 32.
        rps = std::max<uint32_t>(16, (rps + 15) / 16 * 16);
    } else if (comp == COMPRESSION_CCITTFAX4 || comp == COMPRESSION_CCITTFAX3) {
        rps = h; // one strip per page, as fax readers expect
    } else if (comp == COMPRESSION_LZW || comp == COMPRESSION_ADOBE_DEFLATE) {
        // The horizontal predictor is set only for 8-bit samples, never for 1-bit data.
        if (type != KX_IMAGE_BW)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photo);
    // RGB scanlines go in, and libtiff's JPEG codec does the YCbCr conversion and 2x2 subsampling.
    if (comp == COMPRESSION_JPEG && photo == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // min keeps RowsPerStrip within the page height; for fax pages it is already h.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::min(rps, h));

    float xr, yr;
    uint16_t unit;
    // An explicit resolution wins over the image's dpi; units outside 1 to 3 (none, inch,
    // centimetre) become inch.
    if (optIn.resolutionGiven) {
        xr = optIn.xResolution, yr = optIn.yResolution, unit = optIn.resolutionUnit;
        if (unit < 1 || unit > 3)
            unit = RESUNIT_INCH;
    } else {
        int xDpi, yDpi;
        imageDpi(img, &xDpi, &yDpi);
        xr = float(xDpi), yr = float(yDpi), unit = RESUNIT_INCH;
    }
    // The tags are written only when both values are positive and finite, so an image with 0 dpi
    // gets no resolution tags.
    if (xr > 0 && yr > 0 && std::isfinite(xr) && std::isfinite(yr)) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, xr);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, yr);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    }

    const size_t rowBytes = type == KX_IMAGE_BW ? (w + 7) / 8 : size_t(w) * spp;
    std::vector<unsigned char> row(rowBytes);
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char* s = px.row(int(y));
        if (type == KX_IMAGE_BW) {
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(~s[i]);
        } else {
            memcpy(row.data(), s, rowBytes);
        }
        // Rows go in order from 0; a failure marks the whole sink as failed, so finish will
        // discard the file.
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
            m_failed = failure();
            return m_failed;
        }
    }
    // Writing the directory closes this page; the next append starts a new one on the same handle.
    if (!TIFFWriteDirectory(tif)) {
        m_failed = failure();
        return m_failed;
    }
    ++m_pages;
    return KX_OK;
}

// A JPEG stream becomes the page's one strip as it is (a complete JPEG
// interchange stream per strip, tables included, as TIFF allows).
KxResult TiffSink::appendJpeg(const JpegStream& jpeg)
{
    if (!m_tif)
        return KX_E_INVALIDARG;
    if (m_failed)
        return m_failed;
    TIFF* tif = m_tif;
    const bool grey = jpeg.components == 1;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(jpeg.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(jpeg.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(jpeg.components));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_JPEG));
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(m_pages), uint16_t(0));
    // Colour streams are declared YCbCr with the stream's own subsampling, so readers decode them
    // as stored.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_YCBCR));
    if (!grey)
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(jpeg.hSub), uint16_t(jpeg.vSub));
    // One strip spanning the page, matching the single raw strip written below.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(jpeg.height));
    if (jpeg.xDpi > 0 && jpeg.yDpi > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(jpeg.xDpi));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(jpeg.yDpi));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    }
    // TIFFWriteRawStrip stores the bytes unchanged and bypasses the JPEG codec.
    if (TIFFWriteRawStrip(tif, 0, const_cast<unsigned char*>(jpeg.data), tmsize_t(jpeg.size)) < 0
        || !TIFFWriteDirectory(tif)) {
        m_failed = failure();
        return m_failed;
    }
    ++m_pages;
    return KX_OK;
}

bool tiffTakesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save)
{
    // Only where the user asked for JPEG inside TIFF, and only sequential
    // streams: TIFF readers expect baseline JPEG strips.
    if (!save || save->tiffCompression != COMPRESSION_JPEG || jpeg.progressive)
        return false;
    // The stream is reused only when its quality is within the requested level: with 80 requested,
    // a stream at 75 is taken and one at 90 is not. A stream whose quality is 0 never is.
    const uint32_t q = save->tiffJpegQuality;
    const int limit = q < 1 ? 1 : q > 100 ? 100 : int(q);
    return jpeg.quality > 0 && jpeg.quality <= limit;
}

std::unique_ptr<PageSink> makeTiffSink(const std::string& path, KxResult* rc)
{
    // On failure the partly opened sink is destroyed here, and rc holds the reason.
    auto sink = std::make_unique<TiffSink>();
    *rc = sink->open(path);
    if (*rc != KX_OK)
        return nullptr;
    return sink;
}

// Casts without a check, so sink must have come from makeTiffSink.
KxResult tiffAppend(PageSink* sink, KxImage img, const TiffPageOptions& opt)
{
    return static_cast<TiffSink*>(sink)->appendPage(img, opt);
}

// ---- CCITT in memory ------------------------------------------------------------

KxResult g4Encode(KxImage img, std::vector<unsigned char>* out)
{
    ImgPtr holder;
    Pixels px;
    KxResult rc = asTypes(img, {KX_IMAGE_BW}, KX_IMAGE_BW, &holder, &px);
    if (rc != KX_OK)
        return rc;
    const uint32_t w = uint32_t(px.info.width), h = uint32_t(px.info.height);
    Options o;
    MemStream m;
    // Writes a one-strip G4 TIFF to memory, then reopens it to pull out just the compressed strip
    // bytes, without any TIFF structure around them.
    TIFF* tif = openMem(&m, "w", o);
    if (!tif)
        return KX_E_IMAGEFORMAT;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    const size_t rowBytes = (w + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
        const unsigned char* s = px.row(int(y));
        // Inverted as for MinIsWhite pages: the image's 0 for black becomes 1.
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = uint8_t(~s[i]);
        ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok)
        return KX_E_IMAGEFORMAT;
    // Rewinds the shared stream so the reopened handle starts from the header just written.
    m.pos = 0;
    tif = openMem(&m, "r", o);
    if (!tif)
        return KX_E_IMAGEFORMAT;
    // Reads strip 0 exactly as stored; a size of zero or less means no data was produced.
    tmsize_t n = TIFFRawStripSize(tif, 0);
    if (n > 0) {
        out->resize(size_t(n));
        n = TIFFReadRawStrip(tif, 0, out->data(), n);
    }
    TIFFClose(tif);
    if (n <= 0)
        return KX_E_IMAGEFORMAT;
    // Trims the output to the number of bytes actually read.
    out->resize(size_t(n));
    return KX_OK;
}

KxResult ccittDecode(const unsigned char* data, size_t size, int k, int columns, int rows, bool blackIs1,
                     bool byteAlign, ImgPtr* img)
{
    // An empty stream is refused before libtiff sees it, along with any columns and rows that
    // checkSize rejects.
    if (checkSize(columns, rows) != KX_OK || size == 0)
        return KX_E_FILEDATA;
    // Wrap the stream in a one-strip TIFF in memory and let libtiff decode it.
    Options o;
    MemStream m;
    TIFF* tif = openMem(&m, "w", o);
    if (!tif)
        return KX_E_IMAGEFORMAT;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(columns));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rows));
    // k follows the PDF CCITT filter's K: negative means G4, zero pure one-dimensional G3, and
    // positive mixed G3.
    if (k < 0) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        // Example: k = 4 with byteAlign sets both 2-D coding and fill bits.
        uint32_t t4 = (k > 0 ? GROUP3OPT_2DENCODING : 0) | (byteAlign ? GROUP3OPT_FILLBITS : 0);
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, t4);
    }
    // The caller's stream becomes strip 0 unchanged; libtiff decodes it only when the strip is
    // read back below.
    bool ok = TIFFWriteRawStrip(tif, 0, const_cast<unsigned char*>(data), tmsize_t(size)) >= 0 && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok)
        return KX_E_IMAGEFORMAT;
    m.pos = 0;
    tif = openMem(&m, "r", o);
    if (!tif)
        return KX_E_IMAGEFORMAT;
    ImgPtr out;
    Pixels px;
    KxResult rc = newImage(columns, rows, KX_IMAGE_BW, &out, &px);
    if (rc != KX_OK) {
        TIFFClose(tif);
        return rc;
    }
    const size_t rowBytes = size_t((columns + 7) / 8);
    std::vector<unsigned char> buf(rowBytes * size_t(rows));
    // The whole page is decoded in one call; a short result means the data ran out before rows
    // lines were produced.
    tmsize_t got = TIFFReadEncodedStrip(tif, 0, buf.data(), tmsize_t(buf.size()));
    TIFFClose(tif);
    if (got < tmsize_t(buf.size()))
        return KX_E_FILEDATA;
    // libtiff gives 1 for black; the filter's samples are 0 for black
    // unless BlackIs1.
    for (int y = 0; y < rows; ++y) {
        const unsigned char* s = buf.data() + size_t(y) * rowBytes;
        unsigned char* o = px.row(y);
        for (size_t i = 0; i < rowBytes; ++i)
            o[i] = blackIs1 ? s[i] : uint8_t(~s[i]);
    }
    *img = std::move(out);
    return KX_OK;
}

} // namespace kxfmt
