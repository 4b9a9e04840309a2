// SPDX-License-Identifier: GPL-3.0-or-later
// PDF pages. A page that is nothing but one full-page image (what scanners
// and this program write) is decoded from that image at its own resolution;
// any other page is rendered by poppler at 300 dpi. Writing goes through
// PoDoFo's streamed document, one page to disk at a time, with JPEG for grey
// and colour and CCITT G4 for black and white.
#include "common.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <streambuf>
#include <unistd.h>
#include <ostream>

#include <QImage>
#include <QVariant>
#include <poppler-qt5.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <stdexcept>

#include <podofo/podofo.h>

namespace kxfmt {
namespace {

// Pages that are not one plain image are drawn at this resolution, and it becomes the image's dpi.
// A US Letter page of 612 by 792 points comes out as ceil(612 × 300 / 72) = 2550 by 3300 pixels.
constexpr int kRenderDpi = 300;
// Pixels poppler renders at a time (64 MB as its ARGB bitmap).
constexpr uint64_t kRenderBandPixels = uint64_t(16) << 20;

// Sends poppler's diagnostics through the program's own log, with the message as UTF-8; the
// QVariant closure is not used.
void popplerMessage(const QString& message, const QVariant&)
{
    logf("poppler: %s", message.toUtf8().constData());
}

// PoDoFo dates the document with localtime(), whose result is shared by the
// whole process: writers on different threads take turns there.
std::mutex& podofoDateLock()
{
    // A function-local static is built once, even when several threads arrive together, so every
    // PdfSink in the process shares this one mutex.
    static std::mutex lock;
    return lock;
}

// Both PdfSource::open and PdfSink::open call this. The handler and the PoDoFo switches belong to
// the whole process, so call_once installs them only on the first call.
void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::setDebugErrorFunction(popplerMessage, QVariant());
        PoDoFo::PdfError::EnableLogging(false);
        PoDoFo::PdfError::EnableDebug(false);
    });
}

// ---- the one-image page ------------------------------------------------------

struct Matrix {
    // The PDF matrix [a b c d e f] maps (x, y) to (a·x + c·y + e, b·x + d·y + f). The defaults are
    // the identity, which is the CTM when a content stream begins.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // this = m × this (PDF's cm pre-multiplies the current matrix)
    void concat(const Matrix& m)
    {
        // Works on a copy because each entry of the product reads the old values. Example:
        // starting from identity, cm 612 0 0 792 0 0 leaves a = 612, d = 792 and zero offsets.
        Matrix r;
        r.a = m.a * a + m.b * c;
        r.b = m.a * b + m.b * d;
        r.c = m.c * a + m.d * c;
        r.d = m.c * b + m.d * d;
        r.e = m.e * a + m.f * c + e;
        r.f = m.e * b + m.f * d + f;
        *this = r;
    }
};

// Accepts a content stream made only of q, Q, cm and a single Do.
class OneImageScan : public QPDFObjectHandle::ParserCallbacks {
public:
    // Becomes false at the first thing outside the accepted grammar and stays false, because every
    // later call returns at once.
    bool ok = true;
    // Can only reach 1: a second Do fails the drawn == 0 test, falls to the last branch and clears
    // ok.
    int drawn = 0;
    // Resource name of the drawn XObject as qpdf reports it, which is the form used for the keys
    // of getImages().
    std::string name;
    // CTM in force at the Do. It maps the image's unit square onto the page.
    Matrix at;

    void handleObject(QPDFObjectHandle obj) override
    {
        if (!ok)
            return;
        // Operands pile up until their operator arrives; the operator consumes them and they are
        // cleared at the end.
        if (!obj.isOperator()) {
            m_operands.push_back(obj);
            return;
        }
        const std::string op = obj.getOperatorValue();
        // q saves a copy of the CTM and Q restores it, so a cm inside q…Q does not reach a Do that
        // comes after the Q.
        if (op == "q") {
            m_stack.push_back(m_ctm);
        } else if (op == "Q") {
            // A Q with no matching q makes the stream unbalanced, and the page is refused.
            if (m_stack.empty()) {
                ok = false;
            } else {
                m_ctm = m_stack.back();
                m_stack.pop_back();
            }
        } else if (op == "cm" && m_operands.size() == 6) {
            double v[6];
            for (int i = 0; i < 6; ++i) {
                if (!m_operands[size_t(i)].isNumber()) {
                    ok = false;
                    return;
                }
                v[i] = m_operands[size_t(i)].getNumericValue();
            }
            m_ctm.concat(Matrix{v[0], v[1], v[2], v[3], v[4], v[5]});
        } else if (op == "Do" && m_operands.size() == 1 && m_operands[0].isName() && drawn == 0) {
            ++drawn;
            name = m_operands[0].getName();
            at = m_ctm;
        } else {
            // Any other operator (paths, text, colour, clipping) means the page is more than one
            // image.
            ok = false;
        }
        m_operands.clear();
    }
    // Nothing is checked at the end of the stream, so a q left without its Q is accepted.
    void handleEOF() override {}

private:
    std::vector<QPDFObjectHandle> m_operands;
    std::vector<Matrix> m_stack;
    Matrix m_ctm;
};

// A missing key or a non-integer value, a real such as 100.0 included, gives def.
int intKey(QPDFObjectHandle dict, const char* key, int def)
{
    QPDFObjectHandle v = dict.getKey(key);
    return v.isInteger() ? int(v.getIntValue()) : def;
}

// Same as intKey for booleans: a missing key or any non-bool value gives def.
bool boolKey(QPDFObjectHandle dict, const char* key, bool def)
{
    QPDFObjectHandle v = dict.getKey(key);
    return v.isBool() ? v.getBoolValue() : def;
}

// What we need to know of an embedded page image.
struct EmbeddedImage {
    // The image XObject stream; its raw or filtered data is read later by decodeEmbedded.
    QPDFObjectHandle stream;
    // components stays 0 when the colour space is not one of those recognised; a DCT image is then
    // treated as RGB.
    int width = 0, height = 0, bpc = 0, components = 0;
    std::string filter; // "", "/DCTDecode", "/FlateDecode", "/CCITTFaxDecode", ...
    QPDFObjectHandle parms;
    bool invert = false; // Decode [1 0] on a 1-bit image
    // Derived from the image's pixel count over the page box, not taken from the file.
    int xDpi = 0, yDpi = 0;
};

// Each test that fails returns false, and the caller then renders the page with poppler. True only
// for an unrotated page whose whole content is one unmasked image filling the box.
bool findPageImage(QPDFPageObjectHelper& page, EmbeddedImage* out)
{
    // Only rotations that are multiples of 360 pass: 90 is refused, while 0, 360 and -360 are
    // accepted.
    QPDFObjectHandle rot = page.getAttribute("/Rotate", false);
    if (rot.isInteger() && rot.getIntValue() % 360 != 0)
        return false;
    // The CropBox may be absent. When it is present it must match the MediaBox within half a point
    // on every edge.
    QPDFObjectHandle mb = page.getMediaBox(false);
    QPDFObjectHandle cb = page.getAttribute("/CropBox", false);
    if (!mb.isRectangle())
        return false;
    const auto box = mb.getArrayAsRectangle();
    if (cb.isRectangle()) {
        const auto c = cb.getArrayAsRectangle();
        if (std::fabs(c.llx - box.llx) > 0.5 || std::fabs(c.lly - box.lly) > 0.5 || std::fabs(c.urx - box.urx) > 0.5
            || std::fabs(c.ury - box.ury) > 0.5)
            return false;
    }
    // Box size in points. The negated test also refuses NaN and boxes of one point or less.
    const double bw = box.urx - box.llx, bh = box.ury - box.lly;
    if (!(bw > 1 && bh > 1))
        return false;
    OneImageScan scan;
    // qpdf parses the page content and passes each operand and operator to the scanner in order.
    page.parseContents(&scan);
    if (!scan.ok || scan.drawn != 1)
        return false;
    const Matrix& m = scan.at;
    // The CTM must be an unflipped, unrotated scale of the unit square onto the box, within one
    // point. Box [0 0 612 792] needs cm ≈ 612 0 0 792 0 0; a negative d, meaning the image is
    // drawn upside down, is refused.
    const double tol = 1.0;
    if (std::fabs(m.b) > 1e-3 || std::fabs(m.c) > 1e-3 || std::fabs(m.a - bw) > tol || std::fabs(m.d - bh) > tol
        || std::fabs(m.e - box.llx) > tol || std::fabs(m.f - box.lly) > tol)
        return false;
    // Images reachable from the page's resources, keyed by resource name; a Do naming a form
    // XObject finds nothing here.
    auto images = page.getImages();
    auto it = images.find(scan.name);
    if (it == images.end())
        return false;
    QPDFObjectHandle s = it->second;
    QPDFObjectHandle dict = s.getDict();
    // Masks and soft masks are refused, because only the base pixels would be decoded.
    if (boolKey(dict, "/ImageMask", false) || dict.hasKey("/SMask") || dict.hasKey("/Mask"))
        return false;
    EmbeddedImage img;
    img.stream = s;
    img.width = intKey(dict, "/Width", 0);
    img.height = intKey(dict, "/Height", 0);
    img.bpc = intKey(dict, "/BitsPerComponent", 0);
    // DeviceGray gives 1 component, DeviceRGB 3, and ICCBased with /N 1 or 3 gives that N;
    // anything else leaves 0.
    QPDFObjectHandle cs = dict.getKey("/ColorSpace");
    if (cs.isName() && cs.getName() == "/DeviceGray") {
        img.components = 1;
    } else if (cs.isName() && cs.getName() == "/DeviceRGB") {
        img.components = 3;
    } else if (cs.isArray() && cs.getArrayNItems() == 2 && cs.getArrayItem(0).isName()
               && cs.getArrayItem(0).getName() == "/ICCBased" && cs.getArrayItem(1).isStream()) {
        int n = intKey(cs.getArrayItem(1).getDict(), "/N", 0);
        if (n == 1 || n == 3)
            img.components = n;
    }
    QPDFObjectHandle filter = dict.getKey("/Filter");
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    // A filter array of one entry is unwrapped with its parameters; chains of two or more filters
    // are refused.
    if (filter.isArray()) {
        if (filter.getArrayNItems() != 1)
            return false;
        filter = filter.getArrayItem(0);
        if (parms.isArray())
            parms = parms.getArrayNItems() == 1 ? parms.getArrayItem(0) : QPDFObjectHandle::newNull();
    }
    // A filter that is neither a name nor absent is refused; absent leaves filter empty, meaning
    // raw pixels.
    if (filter.isName())
        img.filter = filter.getName();
    else if (!filter.isNull())
        return false;
    // Missing or malformed parameters become an empty dictionary, so intKey and boolKey fall back
    // to their defaults.
    img.parms = parms.isDictionary() ? parms : QPDFObjectHandle::newDictionary();
    // A CCITT image must be grey or have no colour space; with none it is taken as one bit of
    // grey.
    if (img.filter == "/CCITTFaxDecode" && img.components == 0 && !cs.isNull())
        return false;
    if (img.filter == "/CCITTFaxDecode") {
        img.components = 1;
        img.bpc = 1;
    }
    // Only JPEG may have an unknown colour space, since its data carries its own component count.
    if (img.components == 0 && img.filter != "/DCTDecode")
        return false;
    // Non-numeric entries become -1, so they can never look like the identity. [0 1 0 1 0 1]
    // passes for RGB; [1 0] on a 1-bit image sets invert; any other array refuses the page.
    QPDFObjectHandle decode = dict.getKey("/Decode");
    if (decode.isArray()) {
        std::vector<double> v;
        for (auto& x : decode.getArrayAsVector())
            v.push_back(x.isNumber() ? x.getNumericValue() : -1);
        bool identity = true;
        for (size_t i = 0; i < v.size(); ++i)
            identity = identity && v[i] == ((i % 2) ? 1.0 : 0.0);
        if (!identity) {
            if (img.bpc == 1 && v.size() == 2 && v[0] == 1 && v[1] == 0)
                img.invert = true;
            else
                return false;
        }
    }
    // Accepts 8 bits per component, or 1 bit for grey; JPEG is exempt because its depth is checked
    // when it is decoded.
    if (!(img.bpc == 8 || (img.bpc == 1 && img.components == 1)) && img.filter != "/DCTDecode")
        return false;
    if (checkSize(img.width, img.height) != KX_OK)
        return false;
    // Rounded pixels per inch. Example: 2480 pixels across 595.28 points gives 2480 × 72 / 595.28
    // ≈ 299.96, so 300 dpi.
    img.xDpi = int(img.width * 72.0 / bw + 0.5);
    img.yDpi = int(img.height * 72.0 / bh + 0.5);
    *out = img;
    return true;
}

// Collects a decoded stream, refusing to grow past what the image can hold
// (a small image over a deflate bomb must not fill the memory).
class BoundedSink : public Pipeline {
public:
    // The Pipeline has no next stage: this is the end of qpdf's chain.
    explicit BoundedSink(size_t limit) : Pipeline("bounded", nullptr), m_limit(limit) {}
    void write(unsigned char const* data, size_t len) override
    {
        // If the chunk would pass the limit, the part that fits is kept and qpdf is stopped with a
        // length_error. Example: limit 1000 with 900 held and 200 arriving keeps 100 and throws.
        // The min keeps the subtraction from wrapping.
        if (len > m_limit - std::min(m_limit, bytes.size())) {
            const size_t room = m_limit - std::min(m_limit, bytes.size());
            bytes.insert(bytes.end(), data, data + room);
            throw std::length_error("image stream larger than its image");
        }
        bytes.insert(bytes.end(), data, data + len);
    }
    // Nothing is buffered here, so finish has nothing left to flush.
    void finish() override {}
    std::vector<unsigned char> bytes;

private:
    size_t m_limit;
};

// Decodes the embedded image; false lets the caller render the page instead.
KxResult decodeEmbedded(const EmbeddedImage& e, ImgPtr* img)
{
    // A non-OK result makes the caller render the page instead, except for JPEG, where the caller
    // reports the error.
    QPDFObjectHandle stream = e.stream;
    ImgPtr out;
    // JPEG data is taken raw from the stream and decoded by the program's own decoder. Its size
    // must match /Width and /Height.
    if (e.filter == "/DCTDecode") {
        std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        KxImgFmtLoadInfo li{};
        KxResult rc = jpegDecode(raw->getBuffer(), raw->getSize(), &li, &out);
        if (rc != KX_OK)
            return rc;
        if (li.width != e.width || li.height != e.height)
            return KX_E_FILEDATA;
    } else if (e.filter == "/CCITTFaxDecode") {
        std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        // Parameter defaults follow the PDF standard: K 0, and Columns 1728. A missing or
        // non-positive Rows takes the image height; both must then equal the dictionary's size.
        const int k = intKey(e.parms, "/K", 0);
        const int columns = intKey(e.parms, "/Columns", 1728);
        int rows = intKey(e.parms, "/Rows", 0);
        if (rows <= 0)
            rows = e.height;
        if (columns != e.width || rows != e.height)
            return KX_E_FILEDATA;
        KxResult rc = ccittDecode(raw->getBuffer(), raw->getSize(), k, columns, rows, boolKey(e.parms, "/BlackIs1", false),
                                  boolKey(e.parms, "/EncodedByteAlign", false), &out);
        if (rc != KX_OK)
            return rc;
        // Flips every packed byte of each row, padding bits included. Example: width 1700 gives
        // (1700 + 7) / 8 = 213 bytes per row.
        if (e.invert) {
            Pixels px;
            viewOf(out.get(), &px);
            for (int y = 0; y < px.info.height; ++y)
                for (int i = 0; i < (px.info.width + 7) / 8; ++i)
                    px.row(y)[i] = uint8_t(~px.row(y)[i]);
        }
    } else {
        // Flate, LZW, RunLength, ASCII filters or none: qpdf undoes them,
        // predictors included.
        const int type = e.bpc == 1 ? KX_IMAGE_BW : e.components == 1 ? KX_IMAGE_GRAY : KX_IMAGE_RGB;
        // Packed source row. Example: 1 bit at width 1700 is 213 bytes; RGB at width 2480 is 7440
        // bytes.
        const size_t rowBytes = e.bpc == 1 ? size_t((e.width + 7) / 8) : size_t(e.width) * size_t(e.components);
        // The limit is exactly the pixel data, so a highly compressed stream cannot expand past
        // the size of the image.
        BoundedSink data(rowBytes * size_t(e.height));
        bool filtered = false;
        try {
            // Fails if qpdf reports failure, or if a filter is named but qpdf did not apply it,
            // which would leave the bytes still encoded.
            if (!stream.pipeStreamData(&data, &filtered, 0, qpdf_dl_specialized, true) || (!filtered && !e.filter.empty()))
                return KX_E_FILEDATA;
        } catch (const std::length_error&) {
            // Trailing bytes past the image are harmless; the image is complete.
        }
        // A stream that ends early cannot fill every row and is refused.
        if (data.bytes.size() < rowBytes * size_t(e.height))
            return KX_E_FILEDATA;
        Pixels px;
        KxResult rc = newImage(e.width, e.height, type, &out, &px);
        if (rc != KX_OK)
            return rc;
        // Source rows are packed back to back, but the image's rows may be spaced differently, so
        // rows are copied one at a time.
        for (int y = 0; y < e.height; ++y) {
            const unsigned char* s = data.bytes.data() + size_t(y) * rowBytes;
            unsigned char* o = px.row(y);
            if (e.bpc == 1)
                for (size_t i = 0; i < rowBytes; ++i)
                    o[i] = e.invert ? uint8_t(~s[i]) : s[i];
            else
                memcpy(o, s, rowBytes);
        }
    }
    // Uses the dpi derived from the page box, whatever the decoder may have found in the data.
    KxBase_SetImageDpi(out.get(), e.xDpi, e.yDpi);
    *img = std::move(out);
    return KX_OK;
}

// Opens the same file twice: poppler renders pages and gives the page count, and qpdf reads page
// structure to find one-image pages.
class PdfSource : public PageSource {
public:
    KxResult open(const std::string& path)
    {
        quietLibraries();
        m_path = path;
        m_doc.reset(Poppler::Document::load(QString::fromUtf8(path.c_str())));
        // A locked document needs a password and cannot be opened, so it is reported as bad data.
        if (!m_doc || m_doc->isLocked()) {
            logf("pdf: %s cannot be opened", path.c_str());
            return KX_E_FILEDATA;
        }
        m_pages = m_doc->numPages();
        if (m_pages <= 0)
            return KX_E_FILEDATA;
        try {
            // Warnings are suppressed and recovery is on, so a slightly damaged file still yields
            // its pages.
            m_qpdf.setSuppressWarnings(true);
            m_qpdf.setAttemptRecovery(true);
            m_qpdf.processFile(path.c_str());
            m_qpages = QPDFPageDocumentHelper(m_qpdf).getAllPages();
            // Page indices are shared between the two libraries, so they must agree on the count;
            // otherwise every page goes through poppler.
            if (int(m_qpages.size()) != m_pages)
                m_qpages.clear(); // the two disagree: render everything
        } catch (const std::exception& e) {
            logf("pdf: %s", e.what());
            m_qpages.clear();
        }
        return KX_OK;
    }
    int pageCount() const override { return m_pages; }
    KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) override;

private:
    std::string m_path;
    std::unique_ptr<Poppler::Document> m_doc;
    QPDF m_qpdf;
    std::vector<QPDFPageObjectHelper> m_qpages;
    int m_pages = 0;
};

// With img null only info is filled, and nothing is decoded or rendered.
KxResult PdfSource::load(int page, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    if (page < 0 || page >= m_pages)
        return KX_E_INVALIDARG;
    if (!m_qpages.empty()) {
        try {
            EmbeddedImage e;
            if (findPageImage(m_qpages[size_t(page)], &e)) {
                int type = e.bpc == 1 ? KX_IMAGE_BW : e.components == 1 ? KX_IMAGE_GRAY : KX_IMAGE_RGB;
                // A JPEG with an unrecognised colour space is reported as RGB with 3 samples.
                if (e.filter == "/DCTDecode" && e.components == 0)
                    type = KX_IMAGE_RGB;
                // For the info-only case the dictionary's figures are used; after decoding, the
                // type and size come from the image itself.
                if (!img) {
                    fillInfo(info, e.width, e.height, e.xDpi, e.yDpi, type, e.bpc, type == KX_IMAGE_RGB ? 3 : 1, 0, KX_FMT_PDF);
                    return KX_OK;
                }
                ImgPtr out;
                const KxResult rc = decodeEmbedded(e, &out);
                // A decode failure in any other filter falls through to rendering; a memory
                // failure keeps its own code.
                if (rc != KX_OK && e.filter == "/DCTDecode") {
                    // A damaged JPEG is an error, not a page to render: poppler
                    // would show it padded with grey (and its JPEG decoder
                    // writes its complaints to the terminal).
                    logf("pdf: page %d image is damaged", page);
                    return rc == KX_E_NOMEMORY ? rc : KX_E_FILEDATA;
                }
                if (rc == KX_OK) {
                    KxImageInfo ii;
                    KxBase_GetImageInfo(out.get(), &ii);
                    fillInfo(info, ii.width, ii.height, e.xDpi, e.yDpi, ii.type, ii.type == KX_IMAGE_BW ? 1 : 8,
                             ii.type == KX_IMAGE_RGB ? 3 : 1, 0, KX_FMT_PDF);
                    *img = std::move(out);
                    return KX_OK;
                }
                logf("pdf: page %d image could not be decoded; rendering it", page);
            }
        } catch (const std::exception& ex) {
            logf("pdf: page %d: %s", page, ex.what());
        }
    }
    std::unique_ptr<Poppler::Page> p(m_doc->page(page));
    if (!p)
        return KX_E_FILEDATA;
    const QSizeF size = p->pageSizeF();
    // Points to pixels, rounded up so that a part-pixel edge is kept.
    const double w = std::ceil(size.width() * kRenderDpi / 72.0), h = std::ceil(size.height() * kRenderDpi / 72.0);
    // The negated test also catches NaN from an odd page size.
    if (!(w >= 1 && h >= 1))
        return KX_E_FILEDATA;
    // Checked in 64 bits, before the values are narrowed to int.
    if (KxResult sized = checkSize(int64_t(w), int64_t(h)))
        return sized;
    const int width = int(w), height = int(h);
    fillInfo(info, width, height, kRenderDpi, kRenderDpi, KX_IMAGE_RGB, 8, 3, 0, KX_FMT_PDF);
    if (!img)
        return KX_OK;
    ImgPtr out;
    Pixels px;
    KxResult rc = newImage(width, height, KX_IMAGE_RGB, &out, &px);
    if (rc != KX_OK)
        return rc;
    // Starts white, so any strip poppler leaves uncovered stays white.
    for (int y = 0; y < height; ++y)
        memset(px.row(y), 255, size_t(width) * 3);
    // A large page is rendered in bands: poppler's own bitmap and its copy
    // then stay small beside the page itself.
    const int band = std::max(1, int(kRenderBandPixels / uint64_t(width)));
    for (int y0 = 0; y0 < height; y0 += band) {
        const int rows = std::min(band, height - y0);
        // Renders only the band's rectangle of the page at 300 dpi with no rotation, taking
        // top-left pixel coordinates.
        QImage q = p->renderToImage(kRenderDpi, kRenderDpi, 0, y0, width, rows);
        if (q.isNull())
            return KX_E_FILEDATA;
        // Converted so that each row is 3 bytes per pixel, the same layout as the RGB page.
        q = q.convertToFormat(QImage::Format_RGB888);
        // Clamped to what poppler returned, in case its image is smaller than asked.
        const int cols = std::min(q.width(), width);
        for (int y = 0; y < std::min(q.height(), rows); ++y)
            memcpy(px.row(y0 + y), q.constScanLine(y), size_t(cols) * 3);
    }
    KxBase_SetImageDpi(out.get(), kRenderDpi, kRenderDpi);
    *img = std::move(out);
    return KX_OK;
}

// ---- writing -------------------------------------------------------------------

// A std::streambuf over our checked file sink, for PoDoFo's output device.
class SinkBuf : public std::streambuf {
public:
    // No put area is ever set, so every byte goes straight through xsputn or overflow to the sink;
    // nothing is held here.
    SinkBuf(FdSink* sink, int fd) : m_sink(sink), m_fd(fd) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // All or nothing: 0 makes the ostream mark itself bad, which placeImage and finish detect
        // with good().
        return m_sink->write(s, size_t(n)) ? n : 0;
    }
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        char ch = char(c);
        return m_sink->write(&ch, 1) ? c : traits_type::eof();
    }
    int sync() override { return m_sink->flush() ? 0 : -1; }
    // PoDoFo asks where it is (and may seek): flush, then ask the file.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        if (!m_sink->flush())
            return pos_type(off_type(-1));
        // lseek's result is used directly, so its -1 on error becomes the stream's failure
        // position.
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        return pos_type(off_type(lseek(m_fd, off, whence)));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }

private:
    FdSink* m_sink;
    int m_fd;
};

class PdfSink : public PageSink {
public:
    // The catch keeps any exception out of the destructor.
    ~PdfSink() override
    {
        // An unfinished document is dropped with its temporary file.
        try {
            m_doc.reset();
        } catch (...) {
        }
    }
    KxResult open(const std::string& path)
    {
        quietLibraries();
        KxResult rc = m_file.open(path);
        if (rc != KX_OK)
            return rc;
        // Built in this chain (file, sink, streambuf, ostream, device, document), each holding a
        // raw pointer to the one before it.
        m_sink = std::make_unique<FdSink>(m_file.fd());
        m_buf = std::make_unique<SinkBuf>(m_sink.get(), m_file.fd());
        m_os = std::make_unique<std::ostream>(m_buf.get());
        try {
            m_dev = std::make_unique<PoDoFo::PdfOutputDevice>(m_os.get());
            // The lock is held while the document is built, since that step dates it.
            std::lock_guard<std::mutex> dated(podofoDateLock());
            m_doc = std::make_unique<PoDoFo::PdfStreamedDocument>(m_dev.get(), PoDoFo::ePdfVersion_1_4);
            m_doc->GetInfo()->SetCreator(PoDoFo::PdfString("orvoscan"));
        } catch (const PoDoFo::PdfError& e) {
            logf("pdf: cannot start the document: %s", PoDoFo::PdfError::ErrorMessage(e.GetError()));
            return KX_E_IMAGEFORMAT;
        }
        return KX_OK;
    }
    KxResult append(KxImage img, const KxImgFmtSaveInfo* save) override;
    // Copies a JPEG only when its estimated quality is known and no higher than requested.
    // Example: with 85 asked, a 75 file is copied, a 95 file is re-encoded at 85, and an unknown 0
    // is always re-encoded.
    bool takesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save) const override
    {
        return jpeg.quality > 0 && jpeg.quality <= jpegQualityOf(save);
    }
    KxResult appendJpeg(const JpegStream& jpeg) override;
    KxResult finish() override
    {
        // Also true after a first finish, which resets the document, so a second finish fails.
        if (!m_doc)
            return KX_E_INVALIDARG;
        // A document with no pages, or one whose writing has failed, is discarded and never
        // committed.
        if (m_failed || m_pages == 0) {
            m_doc.reset();
            m_file.discard();
            return m_failed ? m_failed : KX_E_REFUSED;
        }
        try {
            std::lock_guard<std::mutex> dated(podofoDateLock());
            // Close writes the document's closing structures, and takes the date lock like the
            // constructor.
            m_doc->Close();
        } catch (const PoDoFo::PdfError& e) {
            logf("pdf: closing: %s", PoDoFo::PdfError::ErrorMessage(e.GetError()));
            // A write error from the sink is preferred to a generic data error, so the caller sees
            // the real cause.
            m_failed = m_sink->failed() ? errnoResult(m_sink->error()) : KX_E_FILEDATA;
        }
        // Document and device go first, so anything they write while closing is counted before the
        // stream state is checked.
        m_doc.reset();
        m_dev.reset();
        if (!m_failed && (!m_os->good() || !m_sink->flush() || m_sink->failed()))
            m_failed = m_sink->failed() ? errnoResult(m_sink->error()) : KX_E_FILEDATA;
        if (m_failed) {
            m_file.discard();
            return m_failed;
        }
        return m_file.commit();
    }

private:
    // Members are destroyed in reverse order, so the document always goes before the device,
    // stream and sink it writes through.
    AtomicFile m_file;
    std::unique_ptr<FdSink> m_sink;
    std::unique_ptr<SinkBuf> m_buf;
    std::unique_ptr<std::ostream> m_os;
    std::unique_ptr<PoDoFo::PdfOutputDevice> m_dev;
    std::unique_ptr<PoDoFo::PdfStreamedDocument> m_doc;
    // Counts pages placed successfully; log messages use it plus one as the failing page's number.
    int m_pages = 0;
    // Once set it sticks: each later append returns it, and finish discards the file.
    KxResult m_failed = KX_OK;

    // One page showing one image stream: G4 (bw) or DCT data of the given
    // number of components.
    KxResult placeImage(const unsigned char* data, size_t size, bool bw, int components, int width, int height,
                        int xDpi, int yDpi);
};

// Black and white goes out as G4; anything else goes out as JPEG at the requested quality, and the
// encoder reports how many components it wrote.
KxResult PdfSink::append(KxImage img, const KxImgFmtSaveInfo* save)
{
    using namespace PoDoFo;
    if (!m_doc)
        return KX_E_INVALIDARG;
    if (m_failed)
        return m_failed;
    KxImageInfo info;
    if (!img || KxBase_GetImageInfo(img, &info) != KX_OK)
        return KX_E_INVALIDARG;
    const bool bw = info.type == KX_IMAGE_BW;
    std::vector<unsigned char> g4;
    MemSink jpeg;
    int components = 1;
    KxResult rc = bw ? g4Encode(img, &g4) : jpegEncode(img, jpegQualityOf(save), &jpeg, &components);
    if (rc != KX_OK)
        return rc;
    const std::vector<unsigned char>& data = bw ? g4 : jpeg.bytes;
    int xDpi, yDpi;
    imageDpi(img, &xDpi, &yDpi);
    return placeImage(data.data(), data.size(), bw, components, info.width, info.height, xDpi, yDpi);
}

// The copied stream goes in unchanged, with its own size, component count and dpi.
KxResult PdfSink::appendJpeg(const JpegStream& jpeg)
{
    if (!m_doc)
        return KX_E_INVALIDARG;
    if (m_failed)
        return m_failed;
    return placeImage(jpeg.data, jpeg.size, false, jpeg.components, jpeg.width, jpeg.height, jpeg.xDpi, jpeg.yDpi);
}

KxResult PdfSink::placeImage(const unsigned char* data, size_t size, bool bw, int components, int width, int height,
                             int xDpi, int yDpi)
{
    using namespace PoDoFo;
    // Unknown dpi becomes 72, so one pixel is one point.
    if (xDpi <= 0 || yDpi <= 0)
        xDpi = yDpi = 72;
    // Page size in points. Example: 2550 pixels at 300 dpi gives 612 points.
    const double wPt = width * 72.0 / xDpi, hPt = height * 72.0 / yDpi;
    try {
        PdfImage image(m_doc.get());
        PdfDictionary& dict = image.GetObject()->GetDictionary();
        // Everything about the stream must be known before its data: the
        // streamed writer sends the dictionary out first.
        if (bw) {
            image.SetImageColorSpace(ePdfColorSpace_DeviceGray);
            dict.AddKey(PdfName::KeyFilter, PdfName("CCITTFaxDecode"));
            PdfDictionary parms;
            // K -1 is pure two-dimensional coding (Group 4) in the PDF standard, which is what
            // g4Encode's data must be.
            parms.AddKey(PdfName("K"), PdfVariant(pdf_int64(-1)));
            parms.AddKey(PdfName("Columns"), PdfVariant(pdf_int64(width)));
            parms.AddKey(PdfName("Rows"), PdfVariant(pdf_int64(height)));
            dict.AddKey(PdfName("DecodeParms"), parms);
        } else {
            image.SetImageColorSpace(components == 1 ? ePdfColorSpace_DeviceGray : ePdfColorSpace_DeviceRGB);
            dict.AddKey(PdfName::KeyFilter, PdfName("DCTDecode"));
        }
        PdfMemoryInputStream in(reinterpret_cast<const char*>(data), pdf_long(size));
        // The data is stored raw, with no re-encoding, so the filter keys set above must describe
        // it exactly.
        image.SetImageDataRaw(unsigned(width), unsigned(height), bw ? 1 : 8, &in);
        // The page is exactly the image's size, with its origin at the lower left.
        PdfPage* page = m_doc->CreatePage(PdfRect(0, 0, wPt, hPt));
        PdfPainter painter;
        painter.SetPage(page);
        // The scale maps one pixel to 72/dpi points, for example 0.24 at 300 dpi, so the image
        // fills the page.
        painter.DrawImage(0, 0, &image, wPt / width, hPt / height);
        painter.FinishPage();
    } catch (const PdfError& e) {
        logf("pdf: page %d: %s", m_pages + 1, PdfError::ErrorMessage(e.GetError()));
        // A sink error takes precedence, as in finish.
        m_failed = m_sink->failed() ? errnoResult(m_sink->error()) : KX_E_IMAGEFORMAT;
    }
    // Checked even when PoDoFo threw nothing, since a failed write can go unnoticed by it.
    if (!m_failed && m_sink->failed())
        m_failed = errnoResult(m_sink->error());
    if (!m_failed && !m_os->good()) {
        logf("pdf: output stream failed on page %d", m_pages + 1);
        m_failed = KX_E_FILEDATA;
    }
    if (m_failed)
        return m_failed;
    // Only pages placed without error are counted, so finish can refuse a document that has none.
    ++m_pages;
    return KX_OK;
}

} // namespace

// The file is probed before either library opens it.
std::unique_ptr<PageSource> makePdfSource(const std::string& path, KxResult* rc)
{
    *rc = probeFile(path);
    if (*rc != KX_OK)
        return nullptr;
    auto src = std::make_unique<PdfSource>();
    *rc = src->open(path);
    if (*rc != KX_OK)
        return nullptr;
    return src;
}

// Nothing is probed here; open creates the output file and starts the document.
std::unique_ptr<PageSink> makePdfSink(const std::string& path, KxResult* rc)
{
    auto sink = std::make_unique<PdfSink>();
    *rc = sink->open(path);
    if (*rc != KX_OK)
        return nullptr;
    return sink;
}

} // namespace kxfmt
