// SPDX-License-Identifier: GPL-3.0-or-later
// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits in (bottom-up and top-down),
// 1, 8 and 24 bits out, resolution in pixels per metre.
#include "common.h"

#include <cstring>

namespace kxfmt {
namespace {

// Little-endian readers and writers for header fields; callers must first check that every byte
// touched lies inside the buffer.
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void put16(unsigned char* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put32(unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Converts pixels per metre to dots per inch by multiplying by 0.0254 metres per inch and
// rounding: 2835 ppm gives 72.009 + 0.5, truncated to 72. Zero or implausibly large values return
// 0, which the caller passes on as an unknown resolution.
int ppmToDpi(uint32_t ppm)
{
    if (ppm == 0 || ppm > 4000000)
        return 0;
    return int(ppm * 0.0254 + 0.5);
}

// Value of a masked channel scaled to 8 bits.
unsigned maskValue(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    // Finds the lowest set bit of the mask; the loop always ends because a zero mask has already
    // returned.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const uint64_t m = mask >> shift;
    const uint64_t v = (pixel & mask) >> shift;
    // Scales the channel's full range onto 0..255. For the 5-bit mask 0x7C00, shift is 10 and m is
    // 31, so 31 maps to 255 and 16 maps to 16*255/31 = 131. The 64-bit arithmetic keeps v*255 from
    // overflowing when the mask covers all 32 bits.
    return unsigned(v * 255 / m);
}

// Expands RLE8 (bits 8) or RLE4 (bits 4) data into palette indices, one
// byte per pixel, rows bottom-up as stored. False on data that runs out.
bool expandRle(const unsigned char* d, size_t n, int bits, int64_t w, int64_t h, std::vector<unsigned char>* idx)
{
    // The buffer starts zeroed, so pixels skipped by a delta or an early end of line keep palette
    // index 0.
    idx->assign(size_t(w) * size_t(h), 0);
    int64_t x = 0, y = 0;
    size_t i = 0;
    // Pixels past the right edge or the last row are dropped but still advance x, so an overlong
    // run never writes outside the buffer.
    auto put = [&](unsigned v) {
        if (x < w && y < h)
            (*idx)[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v);
        ++x;
    };
    // Every instruction is at least two bytes, and the loop stops when fewer than two remain.
    while (i + 1 < n) {
        const unsigned count = d[i], value = d[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(bits == 8 ? value : (k & 1) ? (value & 0xF) : (value >> 4));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            if (i + 1 >= n)
                return false;
            x += d[i];
            y += d[i + 1];
            i += 2;
        } else { // literal run
            // In an RLE4 literal run, two pixels share a byte, so 5 pixels take 3 bytes.
            const size_t bytes = bits == 8 ? value : (value + 1) / 2;
            if (i + bytes > n)
                return false;
            for (unsigned k = 0; k < value; ++k)
                put(bits == 8 ? d[i + k] : (k & 1) ? (d[i + k / 2] & 0xF) : (d[i + k / 2] >> 4));
            // Literal data is padded to an even length: 3 bytes advance i by 4.
            i += (bytes + 1) & ~size_t(1);
        }
        // y may equal h after a final end of line that comes before the end mark; a row beyond
        // that, for example after a large delta, is rejected.
        if (y > h)
            return false;
    }
    return false; // no end-of-bitmap mark: truncated
}

} // namespace

// Parses the headers and palette, and fills info. When img is null it stops there without touching
// the pixel data. Malformed data gives KX_E_FILEDATA and an unsupported compression gives
// KX_E_IMAGEFORMAT.
KxResult bmpDecode(const unsigned char* d, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    // 26 bytes cover the 14-byte file header plus the 12-byte core header. Longer headers are
    // checked against size separately below.
    if (size < 26 || d[0] != 'B' || d[1] != 'M')
        return KX_E_FILEDATA;
    const uint32_t dataOffset = le32(d + 10);
    const uint32_t hdrSize = le32(d + 14);
    int64_t w, h;
    int bpp;
    uint32_t compression = 0, colours = 0, xppm = 0, yppm = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t paletteAt, paletteEntry;
    // Core header: unsigned 16-bit width, signed 16-bit height, and 3-byte BGR palette entries
    // right after the header.
    if (hdrSize == 12) {
        w = le16(d + 18);
        h = int16_t(le16(d + 20));
        bpp = le16(d + 24);
        paletteAt = 14 + 12;
        paletteEntry = 3;
    } else if (hdrSize >= 40 && hdrSize <= 124 && size >= 14 + size_t(hdrSize)) {
        w = int32_t(le32(d + 18));
        h = int32_t(le32(d + 22));
        bpp = le16(d + 28);
        compression = le32(d + 30);
        xppm = le32(d + 38);
        yppm = le32(d + 42);
        colours = le32(d + 46);
        paletteAt = 14 + hdrSize;
        paletteEntry = 4;
        // Bit-field compressions 3 and 6 carry channel masks at file offset 54. Behind a bare
        // 40-byte header these masks are extra bytes, so the palette moves past them.
        if (compression == 3 || compression == 6) {
            // Masks follow a 40-byte header, or sit inside a larger one.
            size_t at = 14 + 40;
            int n = compression == 6 ? 4 : 3;
            if (size < at + size_t(n) * 4)
                return KX_E_FILEDATA;
            for (int i = 0; i < n; ++i)
                masks[i] = le32(d + at + size_t(i) * 4);
            if (hdrSize == 40)
                paletteAt += size_t(n) * 4;
        }
        // Headers of 56 bytes or more also hold an alpha mask at header offset 52, which is read
        // here even for compression 3.
        if (hdrSize >= 56 && compression == 3)
            masks[3] = le32(d + 14 + 52);
    } else {
        logf("bmp: unsupported header size %u", hdrSize);
        return KX_E_FILEDATA;
    }
    // A negative height marks rows stored top to bottom.
    const bool topDown = h < 0;
    if (topDown)
        h = -h;
    // Also rejects a negative 32-bit width and a zero height.
    if (KxResult sized = checkSize(w, h))
        return sized;
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return KX_E_FILEDATA;
    // RLE8 is accepted only with 8 bits per pixel and RLE4 only with 4.
    const bool rle = (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4);
    if (compression != 0 && !rle && !((compression == 3 || compression == 6) && (bpp == 16 || bpp == 32))) {
        logf("bmp: compression %u is not supported", compression);
        return KX_E_IMAGEFORMAT;
    }
    // Uncompressed 16-bit pixels use the 5-5-5 layout.
    if (compression == 0 && bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
    // Palette.
    std::vector<unsigned char> pal; // RGB triples
    if (bpp <= 8) {
        // A colour count of zero means a full 2^bpp palette; larger counts are clamped to it.
        uint32_t n = colours ? colours : (1u << bpp);
        if (n > (1u << bpp))
            n = 1u << bpp;
        if (paletteAt + size_t(n) * paletteEntry > size)
            return KX_E_FILEDATA;
        // The palette always has 2^bpp entries, so any index in the pixel data reads a defined
        // entry, and entries the file omits are black. File entries are stored B, G, R and are
        // swapped here.
        pal.resize(size_t(1u << bpp) * 3, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const unsigned char* e = d + paletteAt + size_t(i) * paletteEntry;
            pal[i * 3] = e[2];
            pal[i * 3 + 1] = e[1];
            pal[i * 3 + 2] = e[0];
        }
    }
    bool paletteGrey = true;
    for (size_t i = 0; i + 2 < pal.size(); i += 3)
        if (pal[i] != pal[i + 1] || pal[i] != pal[i + 2])
            paletteGrey = false;
    int type;
    bool invertBits = false;
    const bool alpha = (bpp == 32 || bpp == 16) && masks[3] != 0;
    // A black-and-white 1-bit palette keeps the packed bits. They are inverted when entry 0 is
    // white, so that in the output a set bit means white.
    if (bpp == 1 && paletteGrey && ((pal[0] == 0 && pal[3] == 255) || (pal[0] == 255 && pal[3] == 0))) {
        type = KX_IMAGE_BW;
        invertBits = pal[0] == 255;
    } else if (bpp <= 8) {
        type = paletteGrey ? KX_IMAGE_GRAY : KX_IMAGE_RGB;
    } else {
        type = alpha ? KX_IMAGE_RGBA : KX_IMAGE_RGB;
    }
    const int dx = ppmToDpi(xppm), dy = ppmToDpi(yppm);
    // Bits per sample is bpp for palette images and 8 otherwise; samples per pixel is 1 for
    // palette images, 4 with alpha and 3 otherwise.
    fillInfo(info, int(w), int(h), dx, dy, type, bpp <= 8 ? bpp : 8, bpp <= 8 ? 1 : (alpha ? 4 : 3), 0, KX_FMT_BMP);
    if (!img)
        return KX_OK;
    std::vector<unsigned char> rleIdx;
    if (rle) {
        // Run-length data is decoded only for bottom-up files, into one index per pixel before the
        // rows are converted.
        if (topDown || dataOffset > size || !expandRle(d + dataOffset, size - dataOffset, bpp, w, h, &rleIdx)) {
            logf("bmp: run-length data is damaged or truncated");
            return KX_E_FILEDATA;
        }
    }
    // Rows are padded to whole 32-bit words: a width of 10 at 24 bpp gives (240+31)/32 = 8 words,
    // or 32 bytes. RLE sets the stride to 0, so the check below passes and s is never read.
    const uint64_t stride = rle ? 0 : ((uint64_t(w) * uint64_t(bpp) + 31) / 32) * 4;
    // dataOffset is compared first, so size - dataOffset cannot wrap.
    if (dataOffset > size || stride * uint64_t(h) > size - dataOffset) {
        logf("bmp: pixel data is truncated");
        return KX_E_FILEDATA;
    }
    ImgPtr out;
    Pixels px;
    KxResult rc = newImage(int(w), int(h), type, &out, &px);
    if (rc != KX_OK)
        return rc;
    for (int64_t y = 0; y < h; ++y) {
        // Bottom-up files store the last image row first.
        const unsigned char* s = d + dataOffset + stride * uint64_t(topDown ? y : h - 1 - y);
        unsigned char* o = px.row(int(y));
        // Black-and-white rows are copied as packed, most significant bit first, bytes.
        if (type == KX_IMAGE_BW) {
            size_t n = size_t((w + 7) / 8);
            for (size_t i = 0; i < n; ++i)
                o[i] = invertBits ? uint8_t(~s[i]) : s[i];
            continue;
        }
        for (int64_t x = 0; x < w; ++x) {
            unsigned r, g, b, a = 255;
            if (rle) {
                // rleIdx keeps the file's bottom-up row order, so the row is flipped here.
                const unsigned idx = rleIdx[size_t(h - 1 - y) * size_t(w) + size_t(x)];
                r = pal[idx * 3], g = pal[idx * 3 + 1], b = pal[idx * 3 + 2];
            } else if (bpp <= 8) {
                unsigned idx;
                if (bpp == 8)
                    idx = s[x];
                else if (bpp == 4)
                    idx = (s[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
                else
                    idx = (s[x / 8] >> (7 - (x & 7))) & 1;
                r = pal[idx * 3], g = pal[idx * 3 + 1], b = pal[idx * 3 + 2];
            } else if (bpp == 24) {
                b = s[x * 3], g = s[x * 3 + 1], r = s[x * 3 + 2];
            } else if (compression == 0 && bpp == 32) {
                b = s[x * 4], g = s[x * 4 + 1], r = s[x * 4 + 2];
            } else {
                uint32_t p = bpp == 32 ? le32(s + x * 4) : le16(s + x * 2);
                r = maskValue(p, masks[0]), g = maskValue(p, masks[1]), b = maskValue(p, masks[2]);
                if (alpha)
                    a = maskValue(p, masks[3]);
            }
            // Grey palettes have equal channels, so red alone is stored.
            if (type == KX_IMAGE_GRAY) {
                o[x] = uint8_t(r);
            } else if (type == KX_IMAGE_RGB) {
                o[x * 3] = uint8_t(r), o[x * 3 + 1] = uint8_t(g), o[x * 3 + 2] = uint8_t(b);
            } else {
                o[x * 4] = uint8_t(r), o[x * 4 + 1] = uint8_t(g), o[x * 4 + 2] = uint8_t(b), o[x * 4 + 3] = uint8_t(a);
            }
        }
    }
    KxBase_SetImageDpi(out.get(), dx, dy);
    *img = std::move(out);
    return KX_OK;
}

// Writes black-and-white images as 1 bit, grey as 8 bits, and every other type converted to 24-bit
// RGB. Rows are written bottom-up behind a 40-byte info header.
KxResult bmpEncode(KxImage img, ByteSink* sink)
{
    ImgPtr holder;
    Pixels px;
    // asTypes may return a converted top-origin copy, which holder keeps alive while px points
    // into it.
    KxResult rc = asTypes(img, {KX_IMAGE_BW, KX_IMAGE_GRAY, KX_IMAGE_RGB}, KX_IMAGE_RGB, &holder, &px);
    if (rc != KX_OK)
        return rc;
    const int w = px.info.width, h = px.info.height;
    const int bpp = px.info.type == KX_IMAGE_BW ? 1 : px.info.type == KX_IMAGE_GRAY ? 8 : 24;
    // 1-bit images get a two-entry palette and 8-bit images a 256-entry grey ramp.
    const uint32_t colours = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
    const uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
    // Pixel data starts after the 54 header bytes and the palette: 54 + 256*4 = 1078 for grey.
    const uint64_t offset = 14 + 40 + uint64_t(colours) * 4;
    const uint64_t total = offset + stride * uint64_t(h);
    // The file size field is 32 bits.
    if (total > 0xFFFFFFFFull)
        return KX_E_IMAGEFORMAT;
    int xDpi, yDpi;
    imageDpi(img, &xDpi, &yDpi);
    std::vector<unsigned char> head(size_t(offset), 0);
    unsigned char* p = head.data();
    p[0] = 'B', p[1] = 'M';
    put32(p + 2, uint32_t(total));
    put32(p + 10, uint32_t(offset));
    put32(p + 14, 40);
    put32(p + 18, uint32_t(w));
    put32(p + 22, uint32_t(h)); // bottom-up, as most readers expect
    put16(p + 26, 1);
    put16(p + 28, uint32_t(bpp));
    put32(p + 34, uint32_t(stride * uint64_t(h)));
    // DPI is converted back to pixels per metre: 300 / 0.0254 = 11811.02, stored as 11811. An
    // unknown resolution writes 0.
    put32(p + 38, uint32_t(xDpi / 0.0254 + 0.5));
    put32(p + 42, uint32_t(yDpi / 0.0254 + 0.5));
    put32(p + 46, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        // Entry 0 is black and entry 1 is white, matching the decoder's rule that a set bit is
        // white.
        uint8_t v = bpp == 1 ? uint8_t(i ? 255 : 0) : uint8_t(i);
        p[54 + i * 4] = p[54 + i * 4 + 1] = p[54 + i * 4 + 2] = v;
    }
    if (!sink->write(head.data(), head.size()))
        return KX_E_FILEDATA;
    // The row is zeroed once; each row overwrites only the pixel bytes, so the padding stays zero.
    std::vector<unsigned char> row(size_t(stride), 0);
    for (int y = h - 1; y >= 0; --y) {
        const unsigned char* s = px.row(y);
        if (bpp == 24) {
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3] = s[x * 3 + 2];
                row[size_t(x) * 3 + 1] = s[x * 3 + 1];
                row[size_t(x) * 3 + 2] = s[x * 3];
            }
        } else {
            // Black-and-white and grey rows already have the file's layout and are copied
            // unchanged.
            memcpy(row.data(), s, bpp == 8 ? size_t(w) : size_t((w + 7) / 8));
        }
        if (!sink->write(row.data(), row.size()))
            return KX_E_FILEDATA;
    }
    return KX_OK;
}

} // namespace kxfmt
