// SPDX-License-Identifier: GPL-3.0-or-later
// Brightness, contrast and gamma through one lookup table.
#include "common.h"

#include <cmath>
#include <thread>

using namespace nyimgproc;

namespace {

void buildTable(int brightness, int contrast, float gamma, unsigned char table[256])
{
    // Contrast c stretches around the middle by (128 + c) / (128 - c): 127
    // becomes a hard threshold, -127 a flat grey.
    const double factor = (128.0 + contrast) / (128.0 - contrast);
    const double inv = 1.0 / static_cast<double>(gamma);
    for (int v = 0; v < 256; ++v) {
        double x = (v - 128.0) * factor + 128.0 + brightness;
        x = x < 0 ? 0 : (x > 255 ? 255 : x);
        if (gamma != 1.0f)
            x = 255.0 * std::pow(x / 255.0, inv);
        const long r = std::lround(x);
        table[v] = static_cast<unsigned char>(r < 0 ? 0 : (r > 255 ? 255 : r));
    }
}

// Rows [y0, y1) of source mapped into target.
void mapRows(const ImageView& s, const ImageView& t, const unsigned char* table, int y0, int y1)
{
    const int w = s.info.width;
    const int ch = s.channels();
    if (s.info.type == KX_IMAGE_BW) {
        // Black and white go where the table sends them.
        const bool black = table[0] >= 128, white = table[255] >= 128;
        const int bytes = (w + 7) / 8;
        const int tail = w & 7;
        const unsigned char lastMask = tail ? static_cast<unsigned char>(0xff << (8 - tail)) : 0xff;
        for (int y = y0; y < y1; ++y) {
            const unsigned char* sr = s.row(y);
            unsigned char* tr = t.row(y);
            for (int i = 0; i < bytes; ++i) {
                const unsigned char b = sr[i];
                unsigned char o = static_cast<unsigned char>((white ? b : 0) | (black ? ~b : 0));
                if (i == bytes - 1)
                    o &= lastMask;
                tr[i] = o;
            }
        }
        return;
    }
    if (ch == 4) {
        for (int y = y0; y < y1; ++y) {
            const unsigned char* sr = s.row(y);
            unsigned char* tr = t.row(y);
            for (int x = 0; x < w; ++x, sr += 4, tr += 4) {
                const unsigned char a = sr[3];
                tr[0] = table[sr[0]];
                tr[1] = table[sr[1]];
                tr[2] = table[sr[2]];
                tr[3] = a;
            }
        }
        return;
    }
    const int n = w * ch;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* sr = s.row(y);
        unsigned char* tr = t.row(y);
        for (int i = 0; i < n; ++i)
            tr[i] = table[sr[i]];
    }
}

} // namespace

extern "C" KX_EXPORT KxResult KxImgProc_ImageAdjustColors(KxImage source, KxImage target, int32_t brightness,
                                                          int32_t contrast, float gamma)
{
    quietLeptonica();
    ImageView s, t;
    if (!viewOf(source, s) || !viewOf(target, t))
        return KX_E_INVALIDARG;
    if (brightness < -255 || brightness > 255 || contrast < -127 || contrast > 127)
        return KX_E_INVALIDARG;
    if (!(gamma >= 0.0099f && gamma <= 5.0001f))
        return KX_E_INVALIDARG;
    if (s.info.width != t.info.width || s.info.height != t.info.height || s.info.type != t.info.type)
        return KX_E_INVALIDARG;
    // An in-place call on an image of the other origin would read rows it
    // has already written; the same handle always has the same origin.
    if (s.data == t.data && s.info.origin != t.info.origin)
        return KX_E_INVALIDARG;

    unsigned char table[256];
    buildTable(brightness, contrast, gamma, table);

    const int h = s.info.height;
    const long long bytes = static_cast<long long>(s.info.widthStep) * h;
    // A full page is split over two threads; small images are not worth it.
    if (bytes >= 4ll * 1024 * 1024 && h >= 2 && std::thread::hardware_concurrency() > 1) {
        const int mid = h / 2;
        try {
            std::thread other(mapRows, std::cref(s), std::cref(t), table, mid, h);
            mapRows(s, t, table, 0, mid);
            other.join();
            return KX_OK;
        } catch (...) {
            // No thread to be had: do it all here.
            mapRows(s, t, table, mid, h);
            mapRows(s, t, table, 0, mid);
            return KX_OK;
        }
    }
    mapRows(s, t, table, 0, h);
    return KX_OK;
}
