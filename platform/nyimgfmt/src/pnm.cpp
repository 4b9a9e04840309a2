// SPDX-License-Identifier: GPL-3.0-or-later
// Netpbm: P1 to P6 in (maxval up to 65535), P4, P5 and P6 out.
#include "common.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace kxfmt {
namespace {

// Reads all six Netpbm variants from memory and writes the binary PBM, PGM and PPM forms to a byte
// sink. Scanner walks the header and the plain-text samples, skipping whitespace and '#' comments
// before each token. pnmDecode uses it for width, height and maxval, checks that enough bytes
// remain, and then fills each row, either from raw bytes or from ASCII tokens, scaling every
// sample to 8 bits. pnmEncode converts the image to the target type and writes a header, using
// maxval 255 for grey and colour. It then writes one packed row at a time.
struct Scanner {
    const unsigned char* d;
    size_t n;
    size_t pos = 0;

    // A comment runs up to the next CR or LF; that line break is then eaten as whitespace on the
    // next pass of the loop.
    void skipSpace()
    {
        while (pos < n) {
            if (d[pos] == '#') {
                while (pos < n && d[pos] != '\n' && d[pos] != '\r')
                    ++pos;
            } else if (isspace(d[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }
    // Fails on a missing digit, or as soon as the running value passes limit, which also stops the
    // multiplication long before it could overflow: with limit 65535, "65536" fails at its last
    // digit.
    bool number(uint64_t* v, uint64_t limit)
    {
        skipSpace();
        if (pos >= n || !isdigit(d[pos]))
            return false;
        uint64_t x = 0;
        while (pos < n && isdigit(d[pos])) {
            x = x * 10 + uint64_t(d[pos++] - '0');
            if (x > limit)
                return false;
        }
        *v = x;
        return true;
    }
    // A plain PBM digit: '0' or '1', separators optional.
    bool bit(int* b)
    {
        // Reads a single character, so "0110" gives four pixels where number would read one value.
        skipSpace();
        if (pos >= n || (d[pos] != '0' && d[pos] != '1'))
            return false;
        *b = d[pos++] - '0';
        return true;
    }
};

} // namespace

KxResult pnmDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    // Only 'P' and a digit from 1 to 6 are checked here; the header tokens start at offset 2.
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6')
        return KX_E_FILEDATA;
    const int kind = data[1] - '0';
    Scanner s{data, size, 2};
    // maxval starts at 1 because bitmaps have no maxval field; this keeps sampleBytes at 1 for
    // them.
    uint64_t w, h, maxval = 1;
    if (!s.number(&w, uint64_t(kMaxSide)) || !s.number(&h, uint64_t(kMaxSide)))
        return KX_E_FILEDATA;
    const bool bitmap = kind == 1 || kind == 4;
    // maxval 0 would divide by zero in the scaling below, so it is refused.
    if (!bitmap && (!s.number(&maxval, 65535) || maxval == 0))
        return KX_E_FILEDATA;
    if (checkSize(int64_t(w), int64_t(h)) != KX_OK)
        return KX_E_FILEDATA;
    const bool colour = kind == 3 || kind == 6;
    const int type = bitmap ? KX_IMAGE_BW : colour ? KX_IMAGE_RGB : KX_IMAGE_GRAY;
    const int32_t fmt = bitmap ? KX_FMT_PBM : colour ? KX_FMT_PPM : KX_FMT_PGM;
    // The reported depth is 16 once maxval exceeds 255, although the pixels are always stored as 8
    // bits.
    fillInfo(info, int(w), int(h), 0, 0, type, bitmap ? 1 : (maxval > 255 ? 16 : 8), colour ? 3 : 1, 0, fmt);
    if (!img)
        return KX_OK;
    const int channels = colour ? 3 : 1;
    const bool raw = kind >= 4;
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    if (raw) {
        // Exactly one whitespace byte separates the header from the samples.
        if (s.pos >= size || !isspace(s.d[s.pos]))
            return KX_E_FILEDATA;
        ++s.pos;
    }
    // Raw samples have their exact size; a plain sample takes at least one
    // byte. Either way a short file is refused before the page is allocated.
    const uint64_t need = !raw ? w * h * uint64_t(channels)
        : bitmap ? uint64_t((w + 7) / 8) * h : w * h * uint64_t(channels) * sampleBytes;
    // Example: a raw 10x2 PBM needs (10+7)/8 = 2 bytes per row, 4 in all, and a plain 10x2 PGM
    // needs at least 20 bytes; min stops the subtraction wrapping if pos is past size.
    if (need > size - std::min(s.pos, size)) {
        logf("pnm: pixel data is truncated");
        return KX_E_FILEDATA;
    }
    ImgPtr out;
    Pixels px;
    KxResult rc = newImage(int(w), int(h), type, &out, &px);
    if (rc != KX_OK)
        return rc;
    // Raw reads below make no bounds checks of their own; the need test above has already shown
    // that the bytes are present.
    for (uint64_t y = 0; y < h; ++y) {
        unsigned char* o = px.row(int(y));
        if (bitmap) {
            if (raw) {
                const size_t rb = size_t((w + 7) / 8);
                // PBM writes 1 for black; ours is 0 for black.
                for (size_t i = 0; i < rb; ++i)
                    o[i] = uint8_t(~data[s.pos + i]);
                s.pos += rb;
            } else {
                for (uint64_t x = 0; x < w; ++x) {
                    int b;
                    if (!s.bit(&b))
                        return KX_E_FILEDATA;
                    // Only white pixels set a bit, most significant bit first: x = 10 sets 0x20 in
                    // byte 1.
                    if (!b)
                        o[x / 8] |= uint8_t(0x80 >> (x & 7));
                }
            }
            continue;
        }
        for (uint64_t i = 0; i < w * uint64_t(channels); ++i) {
            uint64_t v;
            if (raw) {
                // Two-byte samples are big-endian, high byte first.
                v = sampleBytes == 2 ? (uint64_t(data[s.pos]) << 8) | data[s.pos + 1] : data[s.pos];
                s.pos += sampleBytes;
            } else if (!s.number(&v, 65535)) {
                return KX_E_FILEDATA;
            }
            // A sample above maxval is clamped rather than refused.
            if (v > maxval)
                v = maxval;
            // Scales to 0..255 with rounding; with maxval 15, v = 7 gives (1785 + 7) / 15 = 119. A
            // maxval of 255 is copied as is.
            o[i] = uint8_t(maxval == 255 ? v : (v * 255 + maxval / 2) / maxval);
        }
    }
    *img = std::move(out);
    return KX_OK;
}

KxResult pnmEncode(KxImage img, int32_t formatType, ByteSink* sink)
{
    // Any format code other than PBM or PGM writes PPM.
    const int type = formatType == KX_FMT_PBM ? KX_IMAGE_BW : formatType == KX_FMT_PGM ? KX_IMAGE_GRAY : KX_IMAGE_RGB;
    ImgPtr holder;
    Pixels px;
    KxResult rc = asTypes(img, {type}, type, &holder, &px);
    if (rc != KX_OK)
        return rc;
    const int w = px.info.width, h = px.info.height;
    // Example: a 640x480 grey image gets "P5\n640 480\n255\n"; P4 has no maxval line.
    std::string head = std::string(type == KX_IMAGE_BW ? "P4" : type == KX_IMAGE_GRAY ? "P5" : "P6") + "\n"
        + std::to_string(w) + " " + std::to_string(h) + "\n" + (type == KX_IMAGE_BW ? "" : "255\n");
    if (!sink->write(head.data(), head.size()))
        return KX_E_FILEDATA;
    // Output rows are packed with no padding: a 10-pixel row takes 2 bytes in PBM and 30 in PPM.
    const size_t rb = type == KX_IMAGE_BW ? size_t((w + 7) / 8) : size_t(w) * (type == KX_IMAGE_GRAY ? 1 : 3);
    std::vector<unsigned char> row(rb);
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = px.row(y);
        if (type == KX_IMAGE_BW) {
            for (size_t i = 0; i < rb; ++i)
                row[i] = uint8_t(~s[i]);
            // After inversion, the padding bits past the last pixel would be 1; they are cleared.
            // For w = 10, w & 7 = 2, so the mask 0xC0 keeps only the top two bits.
            if (w & 7)
                row[rb - 1] &= uint8_t(0xFF << (8 - (w & 7)));
        } else {
            // Copies only rb bytes, so any padding at the end of the image's stored rows is not
            // written.
            memcpy(row.data(), s, rb);
        }
        if (!sink->write(row.data(), rb))
            return KX_E_FILEDATA;
    }
    return KX_OK;
}

} // namespace kxfmt
