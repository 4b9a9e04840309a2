// SPDX-License-Identifier: GPL-3.0-or-later
// The exported KxImgFmt_ calls: format detection, page sources and sinks by
// format, and the conversion of loaded pages to the type the caller asks for.
#include "common.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace kxfmt;

// Each exported handle owns one page source or sink, and deleting the handle destroys what it
// owns.
struct KxImgFmtReader_ {
    std::unique_ptr<PageSource> source;
};
struct KxImgFmtWriter_ {
    std::unique_ptr<PageSink> sink;
};
struct KxImgFmtTiffReader_ {
    std::unique_ptr<PageSource> source;
};
struct KxImgFmtTiffWriter_ {
    std::unique_ptr<PageSink> sink;
};
struct KxImgFmtGifWriter_ {
    // The GIF sink comes from makeGifSink as a plain pointer and is released through gifDelete.
    std::unique_ptr<GifSink, void (*)(GifSink*)> sink{nullptr, gifDelete};
};

namespace kxfmt {
namespace {

// JPEG, PNG, BMP and PNM: one page, kept as the file's bytes.
class SingleSource : public PageSource {
public:
    // Takes over the whole file's bytes; every load decodes them again from the start.
    explicit SingleSource(std::vector<unsigned char>&& bytes) : m_bytes(std::move(bytes)) {}
    int pageCount() const override { return 1; }
    KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) override
    {
        if (page != 0)
            return KX_E_INVALIDARG;
        // Only page 0 exists, so any other index is refused.
        return decodeAny(m_bytes.data(), m_bytes.size(), info, img);
    }
    KxResult loadReduced(int page, KxImgFmtLoadInfo* info, ImgPtr* img, int minSide) override
    {
        if (page != 0)
            return KX_E_INVALIDARG;
        // minSide is passed to the decoder, which may return a smaller picture.
        return decodeAny(m_bytes.data(), m_bytes.size(), info, img, minSide);
    }
    bool storedJpeg(int page, const unsigned char** data, size_t* size) override
    {
        // Offers the bytes as a stored JPEG only when there are at least four of them and they
        // begin with the two bytes that open a JPEG stream. Other single-page formats return false
        // and must be decoded.
        if (page != 0 || m_bytes.size() < 4 || m_bytes[0] != 0xFF || m_bytes[1] != 0xD8)
            return false;
        *data = m_bytes.data();
        *size = m_bytes.size();
        return true;
    }
    // Checks the header so that a reader opens only on something readable.
    KxResult probe()
    {
        KxImgFmtLoadInfo li{};
        // With no image out, only the load info is asked for, so the pixels are not decoded here.
        return decodeAny(m_bytes.data(), m_bytes.size(), &li, nullptr);
    }

private:
    std::vector<unsigned char> m_bytes;
};

// JPEG, PNG, BMP, PNM and single GIF pages: one page into a temporary file.
class SingleSink : public PageSink {
public:
    // type picks the encoder in append: every type other than JPEG, PNG and BMP goes to the PNM
    // encoder, which is given the type itself.
    SingleSink(int32_t type) : m_type(type) {}
    // The page goes into the temporary file of the AtomicFile; the target name is touched only by
    // commit in finish.
    KxResult open(const std::string& path) { return m_file.open(path); }
    KxResult append(KxImage img, const KxImgFmtSaveInfo* save) override
    {
        if (m_done)
            return KX_E_REFUSED; // one page only in these formats
        KxImageInfo info;
        if (!img || KxBase_GetImageInfo(img, &info) != KX_OK)
            return KX_E_INVALIDARG;
        FdSink sink(m_file.fd());
        KxResult rc;
        switch (m_type) {
        case KX_FMT_JPEG:
            rc = jpegEncode(img, jpegQualityOf(save), &sink);
            break;
        case KX_FMT_PNG:
            rc = pngEncode(img, &sink);
            break;
        case KX_FMT_BMP:
            rc = bmpEncode(img, &sink);
            break;
        default:
            rc = pnmEncode(img, m_type, &sink);
            break;
        }
        // Even when the encoder succeeds, the buffered bytes still have to be flushed to the file.
        if (rc == KX_OK && !sink.flush())
            rc = errnoResult(sink.error());
        // When the descriptor itself failed, its errno result replaces the encoder's code, so a
        // full disk is reported as such.
        if (rc != KX_OK && sink.failed())
            rc = errnoResult(sink.error());
        if (rc != KX_OK) {
            // The failure is kept so that finish discards the file and returns this code instead
            // of committing half a page.
            m_failed = rc;
            return rc;
        }
        m_done = true;
        return KX_OK;
    }
    // A JPEG file is copied as it is when the stream is good enough.
    bool takesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save) const override
    {
        // Example: a stream estimated at 80 is copied when jpegQuality asks for 85, and decoded
        // and encoded again when it asks for 75. Quality 0 means no estimate, and such a stream is
        // never copied.
        return m_type == KX_FMT_JPEG && jpeg.quality > 0 && jpeg.quality <= jpegQualityOf(save);
    }
    KxResult appendJpeg(const JpegStream& jpeg) override
    {
        if (m_done)
            return KX_E_REFUSED;
        FdSink sink(m_file.fd());
        // The stream is copied byte for byte, with no decoding.
        if (!sink.write(jpeg.data, jpeg.size) || !sink.flush()) {
            m_failed = errnoResult(sink.error());
            return m_failed;
        }
        m_done = true;
        return KX_OK;
    }
    KxResult finish() override
    {
        // With no page or a failed one, the temporary file is discarded and any existing file
        // stays as it was.
        if (!m_done || m_failed) {
            m_file.discard();
            return m_failed ? m_failed : KX_E_REFUSED;
        }
        return m_file.commit();
    }

private:
    int32_t m_type;
    AtomicFile m_file;
    bool m_done = false;
    KxResult m_failed = KX_OK;
};

// GIF through the page-writer interface: an animation whose canvas grows to
// the largest page, so that no page is cut to an earlier one's size.
class GifPageSink : public PageSink {
public:
    // With animated false only one frame is accepted, and it carries no delay and no loop
    // extension.
    KxResult open(const std::string& path, bool animated)
    {
        m_animated = animated;
        KxResult rc;
        // A 0 x 0 canvas is passed, which leaves the size to the pages.
        m_gif.reset(makeGifSink(path, 0, 0, &rc));
        return rc;
    }
    KxResult append(KxImage img, const KxImgFmtSaveInfo*) override
    {
        if (!m_animated && m_pages > 0)
            return KX_E_REFUSED;
        // In an animation each frame shows for 200 hundredths of a second, and the animation loops
        // for ever.
        KxResult rc = gifAppend(m_gif.get(), img, m_animated ? 200 : 0, m_animated ? 0xFFFFFFFFu : 0);
        if (rc == KX_OK)
            ++m_pages;
        return rc;
    }
    KxResult finish() override
    {
        // gifFinish still runs to close the sink, but its result is replaced by KX_E_REFUSED, as
        // with the other page writers that received no page.
        if (m_pages == 0) {
            gifFinish(m_gif.get());
            return KX_E_REFUSED;
        }
        return gifFinish(m_gif.get());
    }

private:
    std::unique_ptr<GifSink, void (*)(GifSink*)> m_gif{nullptr, gifDelete};
    bool m_animated = false;
    int m_pages = 0;
};

// Reads up to 16 bytes from the start of the file and matches them against known signatures. A
// missing, unreadable or empty file gives KX_FMT_UNKNOWN.
int32_t contentType(const std::string& path)
{
    unsigned char head[16] = {0};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return KX_FMT_UNKNOWN;
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    const int32_t type = n > 0 ? typeFromContent(head, size_t(n)) : KX_FMT_UNKNOWN;
    // Other zip packages (office documents, archives) are not pages.
    if (type == KX_FMT_OFD && !isOfdPackage(path))
        return KX_FMT_UNKNOWN;
    return type;
}

// Hands the page over as the caller wants it: type 0 keeps it, origin 1 is
// how pages are decoded.
KxResult deliver(ImgPtr img, int32_t imageType, int32_t origin, KxImage* out)
{
    KxImageInfo info;
    KxResult rc = KxBase_GetImageInfo(img.get(), &info);
    if (rc != KX_OK)
        return rc;
    // When no conversion is needed, the decoded image goes to the caller as it is, without a copy.
    if ((imageType == 0 || imageType == info.type) && origin == info.origin) {
        *out = img.release();
        return KX_OK;
    }
    KxImage copy = nullptr;
    // For the clone, 0 means "keep"; bottom-up has its own code there.
    rc = KxBase_CloneImage(img.get(), imageType, origin == KX_ORIGIN_BOTTOM ? KX_CLONE_ORIGIN_BOTTOM : origin, &copy);
    // A clone reported as a success but with no image counts as out of memory. The decoded
    // original is freed when img goes out of scope.
    if (rc != KX_OK || !copy)
        return rc != KX_OK ? rc : KX_E_NOMEMORY;
    *out = copy;
    return KX_OK;
}

// Accepts image types 0 to 6 and origins 0 and 1 only, and is checked before any file is opened.
bool validRequest(int32_t imageType, int32_t origin)
{
    return imageType >= 0 && imageType <= 6 && (origin == 0 || origin == 1);
}

// Shared by every load call. It checks the page index against the source, fills the caller's
// loadInfo or a local one, and turns decoder exceptions into result codes.
KxResult loadFrom(PageSource* src, int32_t page, KxImgFmtLoadInfo* info, int32_t imageType, int32_t origin, KxImage* image,
                  int minSide = 0)
{
    if (!src || (!info && !image) || !validRequest(imageType, origin))
        return KX_E_INVALIDARG;
    if (page < 0 || page >= src->pageCount())
        return KX_E_INVALIDARG;
    KxImgFmtLoadInfo local{};
    // A local record lets a source always write info, even when the caller passed none.
    KxImgFmtLoadInfo* li = info ? info : &local;
    try {
        // When no image is wanted, the source is asked for the info only.
        if (!image)
            return src->load(page, li, nullptr);
        *image = nullptr;
        ImgPtr img;
        // A minSide of 0 asks for the full picture.
        KxResult rc = minSide > 0 ? src->loadReduced(page, li, &img, minSide) : src->load(page, li, &img);
        if (rc != KX_OK)
            return rc;
        return deliver(std::move(img), imageType, origin, image);
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    } catch (const std::exception& e) {
        // Any other exception from a decoder is logged and reported as damaged data.
        logf("loading page %d: %s", page, e.what());
        return KX_E_FILEDATA;
    }
}

} // namespace

// Opens a page source for a file. *out is set only when the source opened, and the result codes
// are the loading codes listed in the header.
KxResult openSource(const std::string& path, int32_t formatType, std::unique_ptr<PageSource>* out)
{
    // Missing or unreadable files are reported before the content is examined.
    KxResult rc = probeFile(path);
    if (rc != KX_OK)
        return rc;
    // What the file holds decides; the name (or the caller's type) only
    // tells a damaged file from one of no known format.
    int32_t type = contentType(path);
    if (type == KX_FMT_UNKNOWN) {
        const int32_t named = formatType ? formatType : typeFromName(path);
        logf("%s is not a readable image", path.c_str());
        // Example: a file named scan.tif that holds text gives KX_E_FILEDATA, while one named
        // notes.txt gives KX_E_IMAGEFORMAT.
        return named != KX_FMT_UNKNOWN ? KX_E_FILEDATA : KX_E_IMAGEFORMAT;
    }
    try {
        // TIFF, PDF and OFD sources work from the path; every other format is read into memory
        // whole.
        switch (type) {
        case KX_FMT_TIFF:
            *out = makeTiffSource(path, &rc);
            return rc;
        case KX_FMT_PDF:
            *out = makePdfSource(path, &rc);
            return rc;
        case KX_FMT_OFD:
            *out = makeOfdSource(path, &rc);
            return rc;
        default:
            break;
        }
        std::vector<unsigned char> bytes;
        rc = readWholeFile(path, &bytes);
        if (rc != KX_OK)
            return rc;
        // GIF files may hold several frames, so they get their own source.
        if (type == KX_FMT_GIF) {
            *out = makeGifSource(std::move(bytes), &rc);
            return rc;
        }
        auto single = std::make_unique<SingleSource>(std::move(bytes));
        rc = single->probe();
        // The signature already matched a known format, so a decoder that finds no format means
        // the data is damaged.
        if (rc != KX_OK)
            return rc == KX_E_IMAGEFORMAT ? KX_E_FILEDATA : rc;
        *out = std::move(single);
        return KX_OK;
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    } catch (const std::exception& e) {
        logf("opening %s: %s", path.c_str(), e.what());
        return KX_E_FILEDATA;
    }
}

// Picks the sink from the caller's type or, when that is 0, from the suffix. A type with no sink
// gives KX_E_IMAGEFORMAT.
KxResult openSink(const std::string& path, int32_t formatType, std::unique_ptr<PageSink>* out)
{
    const int32_t type = formatType ? formatType : typeFromName(path);
    KxResult rc = KX_OK;
    try {
        switch (type) {
        case KX_FMT_TIFF:
            *out = makeTiffSink(path, &rc);
            return rc;
        case KX_FMT_PDF:
            *out = makePdfSink(path, &rc);
            return rc;
        case KX_FMT_OFD:
            *out = makeOfdSink(path, &rc);
            return rc;
        case KX_FMT_GIF: {
            auto gif = std::make_unique<GifPageSink>();
            // The page-writer path always makes an animation; KxImgFmt_SaveImage opens a still GIF
            // itself.
            rc = gif->open(path, true);
            if (rc == KX_OK)
                *out = std::move(gif);
            return rc;
        }
        case KX_FMT_JPEG:
        case KX_FMT_PNG:
        case KX_FMT_BMP:
        case KX_FMT_PBM:
        case KX_FMT_PGM:
        case KX_FMT_PPM: {
            auto single = std::make_unique<SingleSink>(type);
            rc = single->open(path);
            if (rc == KX_OK)
                *out = std::move(single);
            return rc;
        }
        default:
            return KX_E_IMAGEFORMAT;
        }
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

// These accessors return null for a null handle.
PageSource* sourceOf(KxImgFmtReader reader)
{
    return reader ? reader->source.get() : nullptr;
}

PageSink* sinkOf(KxImgFmtWriter writer)
{
    return writer ? writer->sink.get() : nullptr;
}

// Deleting a null handle does nothing.
void deleteWriter(KxImgFmtWriter writer)
{
    delete writer;
}

void deleteGifWriter(KxImgFmtGifWriter writer)
{
    delete writer;
}

} // namespace kxfmt

// ---- exported calls -------------------------------------------------------------

extern "C" {

// Looks only at the name, so the file need not exist.
KX_EXPORT KxResult KxImgFmt_GetImgFmtTypeFromFileName(const char* fileName, int32_t* formatType)
{
    if (!fileName || !formatType)
        return KX_E_INVALIDARG;
    *formatType = typeFromName(fileName);
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_GetImgFmtType(const char* fileName, int32_t* formatType)
{
    if (!fileName || !formatType)
        return KX_E_INVALIDARG;
    *formatType = KX_FMT_UNKNOWN;
    // *formatType stays KX_FMT_UNKNOWN on failure. Content that matches no signature returns KX_OK
    // with KX_FMT_UNKNOWN.
    KxResult rc = probeFile(fileName);
    if (rc != KX_OK)
        return rc;
    *formatType = contentType(fileName);
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_LoadImage(const char* fileName, int32_t formatType, KxImgFmtLoadInfo* loadInfo,
                                      int32_t imageType, int32_t origin, KxImage* image)
{
    // A minSide of 0 never reduces the picture.
    return KxImgFmt_LoadImageReduced(fileName, formatType, 0, loadInfo, imageType, origin, image);
}

KX_EXPORT KxResult KxImgFmt_LoadImageReduced(const char* fileName, int32_t formatType, int32_t minSide,
                                             KxImgFmtLoadInfo* loadInfo, int32_t imageType, int32_t origin,
                                             KxImage* image)
{
    // *image is cleared first so that every failure leaves it null.
    if (image)
        *image = nullptr;
    if (!fileName || (!image && !loadInfo) || minSide < 0 || !validRequest(imageType, origin))
        return KX_E_INVALIDARG;
    std::unique_ptr<PageSource> src;
    // The source lives only for this call, and page 0 is loaded from it.
    KxResult rc = openSource(fileName, formatType, &src);
    if (rc != KX_OK)
        return rc;
    return loadFrom(src.get(), 0, loadInfo, imageType, origin, image, minSide);
}

KX_EXPORT KxResult KxImgFmt_SaveImage(KxImage image, int32_t formatType, const KxImgFmtSaveInfo* saveInfo,
                                      const char* fileName)
{
    if (!image || !fileName)
        return KX_E_INVALIDARG;
    // GIF is handled separately so that the file is a still image of one frame. Every other type
    // goes through openSink, which also refuses unknown types.
    const int32_t type = formatType ? formatType : typeFromName(fileName);
    std::unique_ptr<PageSink> sink;
    KxResult rc;
    try {
        if (type == KX_FMT_GIF) {
            auto gif = std::make_unique<GifPageSink>();
            rc = gif->open(fileName, false);
            if (rc == KX_OK)
                sink = std::move(gif);
        } else {
            rc = openSink(fileName, type, &sink);
        }
        if (rc != KX_OK)
            return rc;
        rc = sink->append(image, saveInfo);
        if (rc != KX_OK)
            return rc; // the sink's destructor drops the temporary file
        // Only finish puts the file under its name, after the page is fully written.
        return sink->finish();
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

KX_EXPORT KxResult KxImgFmt_OpenImageReader(const char* fileName, int32_t formatType, KxImgFmtReader* reader)
{
    if (!reader)
        return KX_E_INVALIDARG;
    *reader = nullptr;
    if (!fileName)
        return KX_E_INVALIDARG;
    // r frees itself on failure, so no handle leaks when the source does not open.
    auto r = std::make_unique<KxImgFmtReader_>();
    KxResult rc = openSource(fileName, formatType, &r->source);
    if (rc != KX_OK)
        return rc;
    *reader = r.release();
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_GetImagePageCount(KxImgFmtReader reader, int32_t* count)
{
    if (!count)
        return KX_E_INVALIDARG;
    *count = 0;
    if (!reader || !reader->source)
        return KX_E_INVALIDARG;
    *count = reader->source->pageCount();
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_LoadImageFromReader(KxImgFmtReader reader, int32_t pageIndex, KxImgFmtLoadInfo* loadInfo,
                                                int32_t imageType, int32_t origin, KxImage* image)
{
    if (image)
        *image = nullptr;
    if (!reader)
        return KX_E_INVALIDARG;
    return loadFrom(reader->source.get(), pageIndex, loadInfo, imageType, origin, image);
}

KX_EXPORT KxResult KxImgFmt_CloseImageReader(KxImgFmtReader reader)
{
    // Deleting the handle destroys its source; a null reader is accepted.
    delete reader;
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_OpenImageWriter(const char* fileName, int32_t formatType, KxImgFmtWriter* writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    *writer = nullptr;
    if (!fileName)
        return KX_E_INVALIDARG;
    auto w = std::make_unique<KxImgFmtWriter_>();
    KxResult rc = openSink(fileName, formatType, &w->sink);
    if (rc != KX_OK)
        return rc;
    *writer = w.release();
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_SaveImageToWriter(KxImgFmtWriter writer, KxImage image, const KxImgFmtSaveInfo* saveInfo)
{
    if (!writer || !writer->sink || !image)
        return KX_E_INVALIDARG;
    try {
        return writer->sink->append(image, saveInfo);
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

KX_EXPORT KxResult KxImgFmt_CloseImageWriter(KxImgFmtWriter writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    // The handle is freed whatever finish returns, so it is gone whether or not the file was
    // committed.
    KxResult rc = writer->sink ? writer->sink->finish() : KX_E_INVALIDARG;
    delete writer;
    return rc;
}

KX_EXPORT KxResult KxImgFmt_OpenTiffReader(const char* fileName, KxImgFmtTiffReader* reader)
{
    if (!reader)
        return KX_E_INVALIDARG;
    *reader = nullptr;
    if (!fileName)
        return KX_E_INVALIDARG;
    KxResult rc = probeFile(fileName);
    if (rc != KX_OK)
        return rc;
    // Only TIFF content opens here; any other format, even a known one, is reported as damaged
    // data.
    if (contentType(fileName) != KX_FMT_TIFF)
        return KX_E_FILEDATA;
    auto r = std::make_unique<KxImgFmtTiffReader_>();
    r->source = makeTiffSource(fileName, &rc);
    if (rc != KX_OK)
        return rc;
    *reader = r.release();
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_LoadImageFromTiffReader(KxImgFmtTiffReader reader, int32_t pageIndex,
                                                    KxImgFmtTiffLoadInfo* loadInfo, int32_t imageType,
                                                    int32_t origin, KxImage* image)
{
    if (image)
        *image = nullptr;
    if (!reader)
        return KX_E_INVALIDARG;
    return loadFrom(reader->source.get(), pageIndex, loadInfo, imageType, origin, image);
}

KX_EXPORT KxResult KxImgFmt_CloseTiffReader(KxImgFmtTiffReader reader)
{
    delete reader;
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_OpenTiffWriter(const char* fileName, KxImgFmtTiffWriter* writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    *writer = nullptr;
    if (!fileName)
        return KX_E_INVALIDARG;
    auto w = std::make_unique<KxImgFmtTiffWriter_>();
    KxResult rc;
    w->sink = makeTiffSink(fileName, &rc);
    if (rc != KX_OK)
        return rc;
    *writer = w.release();
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_SaveImageToTiffWriter(KxImgFmtTiffWriter writer, KxImage image,
                                                  const KxImgFmtTiffSaveInfo* saveInfo)
{
    if (!writer || !writer->sink || !image)
        return KX_E_INVALIDARG;
    // Options that are not set below keep the defaults of TiffPageOptions.
    TiffPageOptions opt;
    KxImageInfo info;
    if (KxBase_GetImageInfo(image, &info) != KX_OK)
        return KX_E_INVALIDARG;
    if (saveInfo) {
        opt.compression = saveInfo->compression;
        opt.jpegQuality = saveInfo->jpegQuality;
        opt.resolutionUnit = saveInfo->resolutionUnit;
        opt.xResolution = saveInfo->xResolution;
        opt.yResolution = saveInfo->yResolution;
        // Resolution is used only when both values are positive; otherwise resolutionGiven is
        // false.
        opt.resolutionGiven = saveInfo->xResolution > 0 && saveInfo->yResolution > 0;
    } else {
        // TIFF Compression 4 (CCITT G4) for 1-bit pages and 5 (LZW) for all others.
        opt.compression = info.type == KX_IMAGE_BW ? 4 : 5;
    }
    try {
        return tiffAppend(writer->sink.get(), image, opt);
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

KX_EXPORT KxResult KxImgFmt_CloseTiffWriter(KxImgFmtTiffWriter writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    KxResult rc = writer->sink ? writer->sink->finish() : KX_E_INVALIDARG;
    delete writer;
    return rc;
}

KX_EXPORT KxResult KxImgFmt_OpenGifWriter(const char* fileName, const KxImgFmtGifSaveInfo* info, KxImgFmtGifWriter* writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    *writer = nullptr;
    if (!fileName)
        return KX_E_INVALIDARG;
    auto w = std::make_unique<KxImgFmtGifWriter_>();
    KxResult rc;
    // A null info gives a 0 x 0 canvas, which takes the first page's size.
    w->sink.reset(makeGifSink(fileName, info ? info->width : 0, info ? info->height : 0, &rc));
    if (rc != KX_OK)
        return rc;
    *writer = w.release();
    return KX_OK;
}

KX_EXPORT KxResult KxImgFmt_SaveImageToGifWriter(KxImgFmtGifWriter writer, uint32_t delay, uint32_t loop, KxImage image)
{
    if (!writer || !writer->sink || !image)
        return KX_E_INVALIDARG;
    try {
        // delay and loop go to gifAppend exactly as given.
        return gifAppend(writer->sink.get(), image, delay, loop);
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

KX_EXPORT KxResult KxImgFmt_CloseGifWriter(KxImgFmtGifWriter writer)
{
    if (!writer)
        return KX_E_INVALIDARG;
    // The writer is freed after gifFinish, whatever that returns.
    KxResult rc = writer->sink ? gifFinish(writer->sink.get()) : KX_E_INVALIDARG;
    delete writer;
    return rc;
}

} // extern "C"
