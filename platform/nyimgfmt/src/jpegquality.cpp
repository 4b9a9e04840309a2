// SPDX-License-Identifier: GPL-3.0-or-later
#include "jpegquality.h"

#include "common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kxfmt {
namespace {

// The example tables of the JPEG standard (Annex K), which libjpeg scales by
// the quality setting. Only sums of differences are compared, so the order
// (natural or zig-zag) does not matter as long as both tables use the same:
// these are in zig-zag order, as DQT stores them.
const int kStdLuma[64] = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
    26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
    56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
    95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
const int kStdChroma[64] = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// libjpeg's jpeg_quality_scaling and jpeg_add_quant_table (baseline).
int scaledEntry(int stdValue, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    long v = (long(stdValue) * scale + 50) / 100;
    if (v < 1)
        v = 1;
    if (v > 255)
        v = 255;
    return int(v);
}

} // namespace

int estimateJpegQuality(const unsigned char* data, size_t size)
{
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    int tables[4][64];
    bool have[4] = {false, false, false, false};
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return 0;
        const unsigned char marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // start of scan / end of image
            break;
        const size_t len = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (len < 2 || pos + 2 + len > size)
            return 0;
        if (marker == 0xDB) {
            size_t p = pos + 4;
            const size_t end = pos + 2 + len;
            while (p < end) {
                const int precision = data[p] >> 4;
                const int id = data[p] & 0x0F;
                ++p;
                const size_t entryBytes = precision ? 2 : 1;
                if (id > 3 || p + 64 * entryBytes > end)
                    return 0;
                for (int i = 0; i < 64; ++i) {
                    tables[id][i] = precision ? (data[p + 2 * i] << 8) | data[p + 2 * i + 1] : data[p + i];
                }
                have[id] = true;
                p += 64 * entryBytes;
            }
        }
        pos += 2 + len;
    }
    if (!have[0])
        return 0;
    int best = 0;
    long bestDiff = -1;
    for (int q = 1; q <= 100; ++q) {
        long diff = 0;
        for (int i = 0; i < 64; ++i) {
            diff += std::labs(long(tables[0][i]) - scaledEntry(kStdLuma[i], q));
            if (have[1])
                diff += std::labs(long(tables[1][i]) - scaledEntry(kStdChroma[i], q));
        }
        // On a tie the higher quality wins: never claim a file is worse than it is.
        if (bestDiff < 0 || diff <= bestDiff) {
            bestDiff = diff;
            best = q;
        }
    }
    return best;
}

} // namespace kxfmt

extern "C" KxResult KxImgFmt_GetJpegQuality(const char* fileName, int32_t* quality)
{
    if (!fileName || !quality)
        return KX_E_INVALIDARG;
    *quality = 0;
    const KxResult probe = kxfmt::probeFile(fileName);
    if (probe != KX_OK)
        return probe;
    FILE* f = std::fopen(fileName, "rb");
    if (!f)
        return kxfmt::errnoResult(errno);
    // The tables sit in the header; 256 KiB covers any header with room for
    // large EXIF and ICC segments.
    std::vector<unsigned char> head(256 * 1024);
    const size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    const int q = kxfmt::estimateJpegQuality(head.data(), n);
    if (q <= 0)
        return KX_E_IMAGEFORMAT;
    *quality = q;
    return KX_OK;
}
