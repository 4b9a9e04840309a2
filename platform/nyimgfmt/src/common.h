// SPDX-License-Identifier: GPL-3.0-or-later
// Shared plumbing of the image-file library: image handles, byte sinks,
// atomic output files, the page source and page sink interfaces every
// format implements.
#pragma once

#include "KxImgFmt.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kxfmt {

// The decoding budget: decoders refuse a page of more pixels before they
// allocate anything for it. A 1200-dpi A3 colour page (14032 x 19843, 278
// million pixels, 835 MB as RGB) still opens; a few hundred bytes declaring
// more never cost gigabytes.
constexpr uint64_t kMaxPixels = 300000000;
constexpr int64_t kMaxSide = int64_t(1) << 20;
// Whole-file reads (JPEG, PNG, BMP, PNM, GIF) stop here.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 31;

void logf(const char* fmt, ...) KX_PRINTF(1, 2);

// FILEDATA for sizes no page can have (zero or negative), TOOLARGE for pages
// over the decoding budget.
KxResult checkSize(int64_t width, int64_t height);
// Result code for a failed system call (DISKFULL for a full disk or quota).
KxResult errnoResult(int err);
// The file a save to `path` has to replace: symbolic links are followed, so
// that saving through a link rewrites what it points to and keeps the link.
std::string resolveTarget(const std::string& path);

struct ImageDeleter {
    void operator()(KxImage_* img) const { KxBase_DestroyImage(img); }
};
using ImgPtr = std::unique_ptr<KxImage_, ImageDeleter>;

// A view of an image's pixels with origin 1 (row 0 at the top).
struct Pixels {
    KxImageInfo info{};
    unsigned char* data = nullptr;
    unsigned char* row(int y) const { return data + size_t(y) * size_t(info.widthStep); }
};
KxResult viewOf(KxImage img, Pixels* px);

// A new zero-filled image of the given type, origin 1.
KxResult newImage(int width, int height, int type, ImgPtr* out, Pixels* px);

// The image as one of the types in `accepted` with origin 1; `fallback` is the
// type it is converted to when its own type is not accepted. `holder` keeps
// the converted copy alive (empty when no copy was needed).
KxResult asTypes(KxImage img, std::initializer_list<int> accepted, int fallback, ImgPtr* holder, Pixels* px);

// Pixel density of an image, clamped to something sensible (0 = unknown).
void imageDpi(KxImage img, int* xDpi, int* yDpi);

// Where encoders put their bytes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(const void* data, size_t size) = 0;
};

class MemSink : public ByteSink {
public:
    std::vector<unsigned char> bytes;
    bool write(const void* data, size_t size) override
    {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
};

// A buffered sink on a file descriptor that remembers the first failure.
class FdSink : public ByteSink {
public:
    explicit FdSink(int fd) : m_fd(fd) { m_buf.reserve(kBuf); }
    bool write(const void* data, size_t size) override;
    bool flush();
    bool failed() const { return m_err != 0; }
    int error() const { return m_err; }
    uint64_t written() const { return m_total; }

private:
    static constexpr size_t kBuf = 1 << 16;
    int m_fd;
    int m_err = 0;
    uint64_t m_total = 0;
    std::vector<unsigned char> m_buf;
};

// An output file that takes the target's name only when it is complete: the
// bytes go to a hidden temporary file in the target's folder, which is
// synced and renamed over the target on commit, and removed otherwise.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    KxResult open(const std::string& target);
    int fd() const { return m_fd; }
    const std::string& tempPath() const { return m_temp; }
    const std::string& target() const { return m_target; }
    // Sync, close and rename. On failure the temporary file is gone and the
    // target untouched.
    KxResult commit();
    // Close (if still open) without renaming, for writers whose library
    // closes the descriptor itself.
    void forgetFd() { m_fd = -1; }
    void discard();

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

// A temporary folder beside a target, removed with its content.
class TempDir {
public:
    ~TempDir();
    KxResult create(const std::string& target);
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

KxResult readWholeFile(const std::string& path, std::vector<unsigned char>* bytes);
// Checks the file is there and readable: 9 or 4 otherwise.
KxResult probeFile(const std::string& path);

// ---- page sources and sinks ----------------------------------------------

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // Fills info; with img non-null also decodes the page (types 1, 2, 4 or
    // 6, origin 1, resolution set).
    virtual KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) = 0;
    // As load, but a format that can decode a smaller picture cheaply may do
    // so while the longer side stays at least minSide.
    virtual KxResult loadReduced(int page, KxImgFmtLoadInfo* info, ImgPtr* img, int minSide)
    {
        (void)minSide;
        return load(page, info, img);
    }
    // The page's JPEG data as stored, when the page is a JPEG file read as
    // it is (see pagecopy.cpp). The bytes live as long as the source.
    virtual bool storedJpeg(int page, const unsigned char** data, size_t* size)
    {
        (void)page, (void)data, (void)size;
        return false;
    }
};

struct JpegStream;

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual KxResult append(KxImage img, const KxImgFmtSaveInfo* save) = 0;
    // Completes the file and moves it to its name.
    virtual KxResult finish() = 0;
    // Whether a JPEG stream can go into the file as it is, under these save
    // options; appendJpeg then embeds it without decoding.
    virtual bool takesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save) const
    {
        (void)jpeg, (void)save;
        return false;
    }
    virtual KxResult appendJpeg(const JpegStream& jpeg)
    {
        (void)jpeg;
        return KX_E_REFUSED;
    }
};

KxResult openSource(const std::string& path, int32_t formatType, std::unique_ptr<PageSource>* out);
KxResult openSink(const std::string& path, int32_t formatType, std::unique_ptr<PageSink>* out);

int32_t typeFromName(const std::string& path);
int32_t typeFromContent(const unsigned char* head, size_t n);

// ---- codecs (one file each) -------------------------------------------------

void fillInfo(KxImgFmtLoadInfo* info, int w, int h, int xDpi, int yDpi, int type, int bps, int spp,
              uint32_t compression, int32_t formatType);

// Memory decoders: info is filled first; pixels only when img is non-null.
// minSide > 0 allows a reduced decode whose longer side stays at least minSide;
// info still gives the full size.
KxResult jpegDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img, int minSide = 0);
KxResult pngDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img);
KxResult bmpDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img);
KxResult pnmDecode(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img);
// Any single-image format found by its content.
KxResult decodeAny(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img, int minSide = 0);

// Encoders. JPEG takes grey or RGB (others are converted); components gives
// the number of channels written (1 or 3) back to the caller.
KxResult jpegEncode(KxImage img, int quality, ByteSink* out, int* components = nullptr);
// PNG keeps type 1 as 1-bit, 2 as grey, 6 with alpha, everything else RGB.
KxResult pngEncode(KxImage img, ByteSink* out);
KxResult bmpEncode(KxImage img, ByteSink* out);
KxResult pnmEncode(KxImage img, int32_t formatType, ByteSink* out);

// CCITT Group 4 for 1-bit pages, through libtiff in memory: the raw T.6
// stream where 1 bits are black.
KxResult g4Encode(KxImage img, std::vector<unsigned char>* out);
// Decodes a CCITT fax stream (k < 0: G4; 0: G3 1-D; > 0: G3 2-D) of the
// given size into a type-1 image; blackIs1 as in the PDF filter.
KxResult ccittDecode(const unsigned char* data, size_t size, int k, int columns, int rows, bool blackIs1,
                     bool byteAlign, ImgPtr* img);

std::unique_ptr<PageSource> makeTiffSource(const std::string& path, KxResult* rc);
std::unique_ptr<PageSource> makeGifSource(std::vector<unsigned char>&& bytes, KxResult* rc);
std::unique_ptr<PageSource> makePdfSource(const std::string& path, KxResult* rc);
std::unique_ptr<PageSource> makeOfdSource(const std::string& path, KxResult* rc);
// A zip package with OFD.xml at its root.
bool isOfdPackage(const std::string& path);

std::unique_ptr<PageSink> makeTiffSink(const std::string& path, KxResult* rc);
std::unique_ptr<PageSink> makePdfSink(const std::string& path, KxResult* rc);
std::unique_ptr<PageSink> makeOfdSink(const std::string& path, KxResult* rc);

// TIFF page with an explicit compression, resolution and JPEG quality.
struct TiffPageOptions {
    uint32_t compression = 5;
    uint32_t jpegQuality = 80;
    uint16_t resolutionUnit = 2;
    float xResolution = 0;
    float yResolution = 0;
    bool resolutionGiven = false;
};
KxResult tiffAppend(PageSink* tiffSink, KxImage img, const TiffPageOptions& opt);

// GIF pages are frames composited on one canvas: a page costs the whole
// canvas whatever the frame's size, and showing a page may take the frames
// before it. Reader and writer share these bounds, so what one writes the
// other opens.
constexpr size_t kMaxGifFrames = 65535;
constexpr uint64_t kMaxGifCanvasFrames = uint64_t(1) << 32;
inline bool gifWithinBudget(uint32_t width, uint32_t height, size_t frames)
{
    const uint64_t canvas = uint64_t(width) * height;
    return frames <= kMaxGifFrames && canvas <= kMaxPixels && canvas * frames <= kMaxGifCanvasFrames;
}

// Animated GIF writer. With a canvas size the frames are that size, pages
// centred on white; without one (0 x 0) the canvas grows to the largest
// page, each page at the top left.
class GifSink;
// Null on failure; release with gifDelete.
GifSink* makeGifSink(const std::string& path, uint32_t width, uint32_t height, KxResult* rc);
KxResult gifAppend(GifSink* sink, KxImage img, uint32_t delay, uint32_t loop);
KxResult gifFinish(GifSink* sink);
void gifDelete(GifSink* sink);

// ---- JPEG data embedded as it is (pagecopy.cpp) -----------------------------

// A JPEG stream with what a container needs to describe it.
struct JpegStream {
    const unsigned char* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    int components = 0;      // 1 grey, 3 YCbCr
    int hSub = 1, vSub = 1;  // chroma subsampling (luma factor / chroma factor)
    bool progressive = false;
    int xDpi = 0, yDpi = 0;  // 0 when the stream carries none
    int quality = 0;         // estimated from the quantisation tables
};

// Fills js from the stream's headers; false when it is not a complete
// baseline, extended or progressive 8-bit grey or YCbCr JPEG.
bool inspectJpeg(const unsigned char* data, size_t size, JpegStream* js);
// The JPEG quality a page of these save options is written at.
int jpegQualityOf(const KxImgFmtSaveInfo* save);
// The page source and sink behind the exported handles (api.cpp).
PageSource* sourceOf(KxImgFmtReader reader);
PageSink* sinkOf(KxImgFmtWriter writer);
void deleteWriter(KxImgFmtWriter writer);
void deleteGifWriter(KxImgFmtGifWriter writer);

bool tiffTakesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save);

} // namespace kxfmt
