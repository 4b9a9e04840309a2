// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a JPEG file on disk. Where the turn is exact for the file (its
// width and height are whole MCUs in the directions that move), the DCT data
// itself is turned by libjpeg-turbo's lossless transform, so not one pixel
// changes. Otherwise the page is decoded and encoded again, at the quality
// the file was written with and with its own chroma subsampling where the
// planes can be turned as they are; its markers (EXIF, ICC profile,
// comments) go along. A quarter turn swaps the JFIF densities so that the
// page keeps its size on paper.
#include "common.h"
#include "jpegquality.h"

#include <algorithm>
#include <cstring>

#include <turbojpeg.h>

namespace kxfmt {
namespace {

constexpr unsigned char kSOI = 0xD8, kSOS = 0xDA, kEOI = 0xD9, kAPP0 = 0xE0, kAPP14 = 0xEE, kCOM = 0xFE;

struct TjHandle {
    tjhandle h = nullptr;
    ~TjHandle()
    {
        if (h)
            tjDestroy(h);
    }
};

struct TjBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~TjBuffer() { tjFree(data); }
};

// One marker segment of a JPEG header: the marker and its bytes (marker
// and length included).
struct Segment {
    unsigned char marker;
    size_t pos, size;
};

// The segments between SOI and the first frame or scan; false when the
// data does not start like a JPEG stream.
bool headerSegments(const unsigned char* d, size_t n, std::vector<Segment>* out)
{
    if (n < 4 || d[0] != 0xFF || d[1] != kSOI)
        return false;
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF)
            return false;
        const unsigned char m = d[pos + 1];
        if (m == 0xFF) {
            ++pos;
            continue;
        }
        if (m == kSOS || m == kEOI)
            break;
        const size_t len = (size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (len < 2 || pos + 2 + len > n)
            return false;
        out->push_back({m, pos, 2 + len});
        pos += 2 + len;
    }
    return true;
}

bool isJfif(const unsigned char* d, const Segment& s)
{
    return s.marker == kAPP0 && s.size >= 16 && memcmp(d + s.pos + 4, "JFIF\0", 5) == 0;
}

// Swaps X and Y density in a JFIF segment at p.
void swapDensity(unsigned char* p)
{
    std::swap(p[12], p[14]);
    std::swap(p[13], p[15]);
}

// The turned stream of an exact transform: markers were copied by the
// transform; only the densities need turning with the page.
void turnDensity(std::vector<unsigned char>& out, bool quarter)
{
    if (!quarter)
        return;
    std::vector<Segment> segs;
    if (!headerSegments(out.data(), out.size(), &segs))
        return;
    for (const Segment& s : segs)
        if (isJfif(out.data(), s))
            swapDensity(out.data() + s.pos);
}

// A re-encoded stream given the original's header: its JFIF segment
// (densities turned) and its other application and comment segments, then
// the new stream's tables, frame and scans. The Adobe segment stays behind,
// since it describes the old stream's colour transform.
KxResult assemble(const std::vector<unsigned char>& orig, const unsigned char* fresh, size_t freshSize, bool quarter,
                  std::vector<unsigned char>* out)
{
    std::vector<Segment> o, f;
    if (!headerSegments(orig.data(), orig.size(), &o) || !headerSegments(fresh, freshSize, &f))
        return KX_E_FILEDATA;
    out->clear();
    out->reserve(freshSize + 4096);
    out->push_back(0xFF);
    out->push_back(kSOI);
    bool haveJfif = false;
    for (const Segment& s : o) {
        if (isJfif(orig.data(), s)) {
            const size_t at = out->size();
            out->insert(out->end(), orig.data() + s.pos, orig.data() + s.pos + s.size);
            if (quarter)
                swapDensity(out->data() + at);
            haveJfif = true;
            break;
        }
    }
    size_t rest = 2;
    for (const Segment& s : f) {
        if (s.marker != kAPP0)
            break;
        if (!haveJfif && isJfif(fresh, s))
            out->insert(out->end(), fresh + s.pos, fresh + s.pos + s.size);
        rest = s.pos + s.size;
    }
    for (const Segment& s : o) {
        const bool app = s.marker > kAPP0 && s.marker <= 0xEF && s.marker != kAPP14;
        const bool otherApp0 = s.marker == kAPP0 && !isJfif(orig.data(), s);
        if (app || otherApp0 || s.marker == kCOM)
            out->insert(out->end(), orig.data() + s.pos, orig.data() + s.pos + s.size);
    }
    out->insert(out->end(), fresh + rest, fresh + freshSize);
    return KX_OK;
}

// One 8-bit plane turned: 90 clockwise, 180, or 270 (anticlockwise). The
// target is walked in tiles so that both planes stay in the cache.
void turnPlane(const unsigned char* src, int sw, int sh, int sstride, unsigned char* dst, int dstride, int angle)
{
    if (angle == 180) {
        for (int y = 0; y < sh; ++y) {
            const unsigned char* s = src + size_t(sh - 1 - y) * sstride + (sw - 1);
            unsigned char* d = dst + size_t(y) * dstride;
            for (int x = 0; x < sw; ++x)
                d[x] = *(s - x);
        }
        return;
    }
    const int dw = sh, dh = sw;
    enum { TILE = 32 };
    for (int by = 0; by < dh; by += TILE) {
        const int ey = std::min(by + TILE, dh);
        for (int bx = 0; bx < dw; bx += TILE) {
            const int ex = std::min(bx + TILE, dw);
            for (int y = by; y < ey; ++y) {
                unsigned char* d = dst + size_t(y) * dstride;
                if (angle == 90) {
                    // target (x, y) is source (y, sh - 1 - x)
                    const unsigned char* s = src + y;
                    for (int x = bx; x < ex; ++x)
                        d[x] = s[size_t(sh - 1 - x) * sstride];
                } else {
                    // target (x, y) is source (sw - 1 - y, x)
                    const unsigned char* s = src + (sw - 1 - y);
                    for (int x = bx; x < ex; ++x)
                        d[x] = s[size_t(x) * sstride];
                }
            }
        }
    }
}

int turnedSubsamp(int subsamp, bool quarter)
{
    if (!quarter)
        return subsamp;
    if (subsamp == TJSAMP_422)
        return TJSAMP_440;
    if (subsamp == TJSAMP_440)
        return TJSAMP_422;
    return subsamp;
}

// Decoded to its Y, Cb and Cr planes, turned and encoded from them: no
// colour conversion and no resampling of the chroma, which keeps both its
// detail and its subsampling. Only where the chroma samples line up with
// the turned page (sizes that are whole multiples of the subsampling).
bool planesFit(int w, int h, int subsamp, int colorspace)
{
    if (colorspace != TJCS_YCbCr && colorspace != TJCS_GRAY)
        return false;
    switch (subsamp) {
    case TJSAMP_444:
    case TJSAMP_GRAY:
        return true;
    case TJSAMP_422:
        return w % 2 == 0;
    case TJSAMP_440:
        return h % 2 == 0;
    case TJSAMP_420:
        return w % 2 == 0 && h % 2 == 0;
    default:
        return false;
    }
}

KxResult reencodePlanes(const std::vector<unsigned char>& src, int w, int h, int subsamp, int angle, int quality,
                        TjBuffer* out)
{
    TjHandle dec;
    dec.h = tjInitDecompress();
    if (!dec.h)
        return KX_E_NOMEMORY;
    const int planes = subsamp == TJSAMP_GRAY ? 1 : 3;
    std::vector<unsigned char> in[3], turned[3];
    unsigned char* inPtr[3] = {nullptr, nullptr, nullptr};
    int inStride[3] = {0, 0, 0};
    for (int c = 0; c < planes; ++c) {
        inStride[c] = tjPlaneWidth(c, w, subsamp);
        in[c].resize(size_t(inStride[c]) * size_t(tjPlaneHeight(c, h, subsamp)));
        inPtr[c] = in[c].data();
    }
    if (tjDecompressToYUVPlanes(dec.h, src.data(), (unsigned long)src.size(), inPtr, w, inStride, h,
                                TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING)
        != 0) {
        logf("jpeg rotate: %s", tjGetErrorStr2(dec.h));
        return KX_E_FILEDATA;
    }
    const bool quarter = angle != 180;
    const int tw = quarter ? h : w, th = quarter ? w : h;
    const int tsub = turnedSubsamp(subsamp, quarter);
    const unsigned char* outPtr[3] = {nullptr, nullptr, nullptr};
    int outStride[3] = {0, 0, 0};
    for (int c = 0; c < planes; ++c) {
        const int pw = tjPlaneWidth(c, w, subsamp), ph = tjPlaneHeight(c, h, subsamp);
        outStride[c] = tjPlaneWidth(c, tw, tsub);
        if (outStride[c] != (quarter ? ph : pw) || tjPlaneHeight(c, th, tsub) != (quarter ? pw : ph))
            return KX_E_REFUSED; // not a plane layout that turns as it is
        turned[c].resize(size_t(outStride[c]) * size_t(quarter ? pw : ph));
        turnPlane(in[c].data(), pw, ph, inStride[c], turned[c].data(), outStride[c], angle);
        in[c] = std::vector<unsigned char>();
        outPtr[c] = turned[c].data();
    }
    TjHandle enc;
    enc.h = tjInitCompress();
    if (!enc.h)
        return KX_E_NOMEMORY;
    if (tjCompressFromYUVPlanes(enc.h, outPtr, tw, outStride, th, tsub, &out->data, &out->size, quality,
                                TJFLAG_ACCURATEDCT)
        != 0) {
        logf("jpeg rotate: %s", tjGetErrorStr2(enc.h));
        return KX_E_FILEDATA;
    }
    return KX_OK;
}

// Anything else (CMYK, RGB-coded or oddly sampled streams, sizes the chroma
// does not line up with): decoded to pixels, turned, encoded again.
KxResult reencodePixels(const std::vector<unsigned char>& src, int angle, int quality, MemSink* out)
{
    ImgPtr img;
    KxResult rc = jpegDecode(src.data(), src.size(), nullptr, &img);
    if (rc != KX_OK)
        return rc;
    KxImageInfo info;
    rc = KxBase_GetImageInfo(img.get(), &info);
    if (rc != KX_OK)
        return rc;
    if (angle == 180) {
        rc = KxBase_ImageRotate180(img.get(), img.get());
    } else {
        ImgPtr turned;
        rc = newImage(info.height, info.width, info.type, &turned, nullptr);
        if (rc != KX_OK)
            return rc;
        rc = angle == 90 ? KxBase_ImageRotateRight(img.get(), turned.get())
                         : KxBase_ImageRotateLeft(img.get(), turned.get());
        img = std::move(turned);
    }
    if (rc != KX_OK)
        return rc;
    return jpegEncode(img.get(), quality, out);
}

KxResult writeFile(const std::string& path, const unsigned char* data, size_t size)
{
    AtomicFile file;
    KxResult rc = file.open(path);
    if (rc != KX_OK)
        return rc;
    FdSink sink(file.fd());
    if (!sink.write(data, size) || !sink.flush())
        return errnoResult(sink.error()); // the temporary file goes with `file`
    return file.commit();
}

KxResult rotateJpeg(const std::string& path, int angle, int32_t* lossless)
{
    std::vector<unsigned char> src;
    KxResult rc = probeFile(path);
    if (rc == KX_OK)
        rc = readWholeFile(path, &src);
    if (rc != KX_OK)
        return rc;
    if (typeFromContent(src.data(), src.size()) != KX_FMT_JPEG)
        return KX_E_IMAGEFORMAT;
    const bool quarter = angle != 180;

    TjHandle tj;
    tj.h = tjInitTransform();
    if (!tj.h)
        return KX_E_NOMEMORY;
    int w = 0, h = 0, subsamp = -1, colorspace = -1;
    const bool header = tjDecompressHeader3(tj.h, src.data(), (unsigned long)src.size(), &w, &h, &subsamp,
                                            &colorspace)
                        == 0;
    if (header && checkSize(w, h) != KX_OK)
        return KX_E_FILEDATA;

    if (header && subsamp >= 0 && subsamp < TJ_NUMSAMP) {
        const int mw = tjMCUWidth[subsamp], mh = tjMCUHeight[subsamp];
        const bool exact = angle == 90 ? h % mh == 0 : angle == 270 ? w % mw == 0 : (w % mw == 0 && h % mh == 0);
        if (exact) {
            tjtransform xf;
            memset(&xf, 0, sizeof xf);
            xf.op = angle == 90 ? TJXOP_ROT90 : angle == 180 ? TJXOP_ROT180 : TJXOP_ROT270;
            xf.options = TJXOPT_PERFECT;
            TjBuffer out;
            if (tjTransform(tj.h, src.data(), (unsigned long)src.size(), 1, &out.data, &out.size, &xf,
                            TJFLAG_STOPONWARNING)
                != 0) {
                logf("jpeg rotate: %s", tjGetErrorStr2(tj.h));
                return KX_E_FILEDATA;
            }
            std::vector<unsigned char> bytes(out.data, out.data + out.size);
            turnDensity(bytes, quarter);
            rc = writeFile(path, bytes.data(), bytes.size());
            if (rc == KX_OK && lossless)
                *lossless = 1;
            return rc;
        }
    }

    // Not exact: encoded again, never below the quality the file has.
    int quality = estimateJpegQuality(src.data(), src.size());
    if (quality <= 0)
        quality = 95;
    rc = KX_E_REFUSED;
    std::vector<unsigned char> bytes;
    if (header && planesFit(w, h, subsamp, colorspace)) {
        TjBuffer out;
        rc = reencodePlanes(src, w, h, subsamp, angle, quality, &out);
        if (rc == KX_OK)
            rc = assemble(src, out.data, out.size, quarter, &bytes);
    }
    if (rc == KX_E_REFUSED) {
        MemSink out;
        rc = reencodePixels(src, angle, quality, &out);
        if (rc == KX_OK)
            rc = assemble(src, out.bytes.data(), out.bytes.size(), quarter, &bytes);
    }
    if (rc != KX_OK)
        return rc;
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace
} // namespace kxfmt

extern "C" KX_EXPORT KxResult KxImgFmt_RotateJpegFile(const char* fileName, int32_t angle, int32_t* lossless)
{
    if (lossless)
        *lossless = 0;
    if (!fileName || (angle != 90 && angle != 180 && angle != 270))
        return KX_E_INVALIDARG;
    try {
        return kxfmt::rotateJpeg(fileName, int(angle), lossless);
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}
