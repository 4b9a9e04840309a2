// SPDX-License-Identifier: GPL-3.0-or-later
// OFD (GB/T 33190) packages: a zip of XML parts and media. Reading resolves
// every reference; a page that is one image (as scanned documents and this
// library's own files are) is that image at its own resolution, any other
// page is drawn from its content at 300 dpi (ofd_render.cpp); writing stages each page's files beside the target as the page
// comes, and zips them when the document is closed.
#include "common.h"
#include "ofd_render.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

namespace kxfmt {
namespace {

// Namespace URI given to every element the writer emits, bound to the "ofd" prefix.
constexpr const char* kNs = "http://www.ofdspec.org/2016";
// Upper bound of 16 MiB for any XML part (OFD.xml, the document root, page content), checked
// against the size the zip reports before anything is allocated.
constexpr uint64_t kMaxXml = 16u << 20;
// Upper bound of 512 MiB for the media entry read for a single-image page.
constexpr uint64_t kMaxMedia = 512u << 20;
// Pages drawn from their content, like PDF pages.
constexpr int kOfdRenderDpi = 300;

// Reads "x y w h" into box, collapsing runs of whitespace first so newlines or double spaces still
// give four fields. Any other field count, a non-numeric or infinite field, or a width or height
// that is not positive fails: "0 0 210 297" succeeds, "0 0 210 0" fails. box may be partly written
// when it fails.
bool parseBox(const QString& text, double box[4])
{
    const QStringList v = text.simplified().split(' ');
    if (v.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        box[i] = v[i].toDouble(&ok);
        if (!ok || !std::isfinite(box[i]))
            return false;
    }
    return box[2] > 0 && box[3] > 0;
}

// Opens an OFD package for reading. open checks the structure and gathers page parts, templates
// and resources. load then turns one page into an image, by decoding its only image or by
// rendering it. Every later read goes through readEntry on the archive held open here.
class OfdSource : public PageSource {
public:
    // Closes the read-only archive without writing anything back; open leaves m_zip set even when
    // it fails later, so this is the only place it is released.
    ~OfdSource() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    KxResult open(const std::string& path);
    int pageCount() const override { return int(m_pages.size()); }
    KxResult load(int page, KxImgFmtLoadInfo* info, ImgPtr* img) override;

private:
    KxResult readEntry(const std::string& name, uint64_t limit, std::vector<unsigned char>* out);
    KxResult renderPage(int page, const QDomElement& root, KxImgFmtLoadInfo* info, ImgPtr* img);

    // content is the zip path of the page's content XML, already joined with the document
    // directory.
    struct Page {
        std::string content;
    };
    zip_t* m_zip = nullptr;
    std::vector<Page> m_pages;
    // Filled by open from the PublicRes and DocumentRes files; media maps a resource ID to the zip
    // path of its file.
    OfdResources m_res;
    // Keyed by template ID, holding the part path and whether ZOrder is Foreground; handed to the
    // renderer when it is created.
    std::map<QString, OfdTemplate> m_templates;
    // Created on the first page that needs rendering, then reused for later pages.
    std::unique_ptr<OfdRenderer> m_renderer;
    // Fallback page box in millimetres (A4, 210 x 297), used when a page gives no box of its own;
    // overwritten by the document's PageArea PhysicalBox.
    double m_defaultBox[4] = {0, 0, 210, 297};
    bool m_haveDefaultBox = false;
};

// Reads a whole entry into out. An empty name, an absent entry or an unknown size gives
// KX_E_FILEDATA, and so does a size over limit, refused before resize. A zero-length entry
// succeeds with out empty. A short read is an error.
KxResult OfdSource::readEntry(const std::string& name, uint64_t limit, std::vector<unsigned char>* out)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (name.empty() || zip_stat(m_zip, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        logf("ofd: missing part %s", name.c_str());
        return KX_E_FILEDATA;
    }
    if (st.size > limit) {
        logf("ofd: part %s is too large", name.c_str());
        return KX_E_FILEDATA;
    }
    zip_file_t* f = zip_fopen(m_zip, name.c_str(), 0);
    if (!f)
        return KX_E_FILEDATA;
    out->resize(size_t(st.size));
    // zip_fread is skipped for an empty entry, so data() of an empty vector is never passed.
    zip_int64_t got = out->empty() ? 0 : zip_fread(f, out->data(), st.size);
    zip_fclose(f);
    if (got < 0 || uint64_t(got) != st.size) {
        logf("ofd: part %s could not be read", name.c_str());
        return KX_E_FILEDATA;
    }
    return KX_OK;
}

// Order matters: OFD.xml names the document root; the root lists pages, templates and resource
// files; resources are parsed once the root is fully scanned; last, every page and media path is
// checked to exist, so a broken package fails here rather than in load.
KxResult OfdSource::open(const std::string& path)
{
    KxResult rc = probeFile(path);
    if (rc != KX_OK)
        return rc;
    int err = 0;
    m_zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!m_zip) {
        logf("ofd: %s is not a readable package (zip error %d)", path.c_str(), err);
        return KX_E_FILEDATA;
    }
    std::vector<unsigned char> xml;
    if ((rc = readEntry("OFD.xml", kMaxXml, &xml)) != KX_OK)
        return rc;
    std::string docRoot;
    {
        // fromRawData wraps xml without copying, so xml must not change while r is alive; the
        // scope ends before xml is reused for the document root.
        QXmlStreamReader r(QByteArray::fromRawData(reinterpret_cast<const char*>(xml.data()), int(xml.size())));
        // Stops at the first DocRoot; any later DocBody is ignored.
        while (!r.atEnd() && docRoot.empty()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("DocRoot"))
                docRoot = ofdJoinPath("", r.readElementText().trimmed().toStdString());
        }
        // Also empty when ofdJoinPath gives nothing for the stated location.
        if (docRoot.empty()) {
            logf("ofd: no document root");
            return KX_E_FILEDATA;
        }
    }
    if ((rc = readEntry(docRoot, kMaxXml, &xml)) != KX_OK)
        return rc;
    // Relative references in the root resolve against its directory, so for the writer's
    // Doc_0/Document.xml the page BaseLoc Pages/Page_0/Content.xml must join to the
    // Doc_0/Pages/Page_0/Content.xml entry checked below.
    const std::string docDir = ofdDirOf(docRoot);
    std::vector<std::string> resFiles;
    {
        QXmlStreamReader r(QByteArray::fromRawData(reinterpret_cast<const char*>(xml.data()), int(xml.size())));
        // PhysicalBox can appear in other elements too; only the one inside PageArea sets the
        // default box.
        bool inPageArea = false;
        while (!r.atEnd()) {
            r.readNext();
            // The end tag is tested before non-start tokens are skipped; otherwise the flag would
            // never be cleared.
            if (r.isEndElement() && r.name() == QLatin1String("PageArea"))
                inPageArea = false;
            if (!r.isStartElement())
                continue;
            const auto n = r.name();
            if (n == QLatin1String("PageArea")) {
                inPageArea = true;
            } else if (n == QLatin1String("PhysicalBox") && inPageArea) {
                m_haveDefaultBox = parseBox(r.readElementText(), m_defaultBox);
            } else if (n == QLatin1String("TemplatePage")) {
                const auto a = r.attributes();
                const std::string f = ofdJoinPath(docDir, a.value("BaseLoc").toString().toStdString());
                if (f.empty()) {
                    logf("ofd: template without a valid location");
                    return KX_E_FILEDATA;
                }
                // A repeated template ID replaces the earlier entry.
                m_templates[a.value("ID").toString()] = {f, a.value("ZOrder") == QLatin1String("Foreground")};
            } else if (n == QLatin1String("PublicRes") || n == QLatin1String("DocumentRes")) {
                std::string f = ofdJoinPath(docDir, r.readElementText().trimmed().toStdString());
                if (f.empty())
                    return KX_E_FILEDATA;
                resFiles.push_back(f);
            } else if (n == QLatin1String("Page")) {
                std::string f = ofdJoinPath(docDir, r.attributes().value("BaseLoc").toString().toStdString());
                if (f.empty()) {
                    logf("ofd: page without a valid location");
                    return KX_E_FILEDATA;
                }
                // Pages are kept in document order, which is the index load and renderPage use.
                m_pages.push_back({f});
            }
        }
        // A malformed root fails open even if some pages were already collected.
        if (r.hasError()) {
            logf("ofd: %s: %s", docRoot.c_str(), r.errorString().toUtf8().constData());
            return KX_E_FILEDATA;
        }
    }
    // A document with no pages is rejected.
    if (m_pages.empty())
        return KX_E_FILEDATA;
    // Resource parsing reads its parts through this callback, so it gets the same size limits and
    // missing-part errors as readEntry.
    const OfdReadFn read = [this](const std::string& name, uint64_t limit, std::vector<unsigned char>* out) {
        return readEntry(name, limit, out);
    };
    for (const auto& f : resFiles)
        if ((rc = m_res.addFile(f, read)) != KX_OK)
            return rc;
    // Every reference must lead somewhere.
    for (const auto& p : m_pages)
        if (zip_name_locate(m_zip, p.content.c_str(), 0) < 0) {
            logf("ofd: page part %s is missing", p.content.c_str());
            return KX_E_FILEDATA;
        }
    // Media is checked now so a missing file fails open instead of a later load.
    for (const auto& m : m_res.media)
        if (zip_name_locate(m_zip, m.second.c_str(), 0) < 0) {
            logf("ofd: media %s is missing", m.second.c_str());
            return KX_E_FILEDATA;
        }
    return KX_OK;
}

namespace {

// What a page holds, looked for through page blocks: the image objects and
// whether anything else is drawn.
void surveyObjects(const QDomElement& parent, std::vector<QDomElement>* images, bool* other, int depth)
{
    // The loop stops as soon as other is set, since the page will then be rendered and further
    // images do not matter. PageBlocks nested down to depth 16 are searched; one deeper falls
    // through to the last test and counts as other content. Unknown element kinds are ignored.
    for (QDomElement e = parent.firstChildElement(); !e.isNull() && !*other; e = e.nextSiblingElement()) {
        const QString kind = ofdName(e);
        if (kind == QLatin1String("ImageObject"))
            images->push_back(e);
        else if (kind == QLatin1String("PageBlock") && depth < 16)
            surveyObjects(e, images, other, depth + 1);
        else if (kind == QLatin1String("PathObject") || kind == QLatin1String("TextObject") ||
                 kind == QLatin1String("CompositeObject") || kind == QLatin1String("PageBlock"))
            *other = true;
    }
}

} // namespace

// info is filled on every successful path; img may be null to ask for info only, in which case the
// single-image path still reads the media but decodes without output, and the render path stops
// before drawing.
KxResult OfdSource::load(int page, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    if (page < 0 || page >= pageCount())
        return KX_E_INVALIDARG;
    const std::string& name = m_pages[size_t(page)].content;
    std::vector<unsigned char> xml;
    KxResult rc = readEntry(name, kMaxXml, &xml);
    if (rc != KX_OK)
        return rc;
    QDomDocument doc;
    if ((rc = parseOfdXml(xml, name, &doc)) != KX_OK)
        return rc;
    const QDomElement root = doc.documentElement();

    // A page that is one image and nothing else is that image, at its own
    // resolution: no resampling, nothing lost.
    std::vector<QDomElement> images;
    bool other = false;
    // A Template or PageRes child of the page root makes the page go through the renderer.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString kind = ofdName(e);
        if (kind == QLatin1String("Template") || kind == QLatin1String("PageRes"))
            other = true;
        else if (kind == QLatin1String("Content"))
            for (QDomElement layer = e.firstChildElement(); !layer.isNull(); layer = layer.nextSiblingElement())
                surveyObjects(layer, &images, &other, 0);
    }
    double bound[4];
    // Renders when anything besides images is drawn, when there are zero or several images, or
    // when the image's Boundary does not parse; images[0] is only touched when the size is exactly
    // 1.
    if (other || images.size() != 1 || !parseBox(images[0].attribute("Boundary"), bound))
        return renderPage(page, root, info, img);
    const QString resource = images[0].attribute("ResourceID");
    // find is used first so an unknown ID is never inserted by the operator[] below.
    if (m_res.media.find(resource) == m_res.media.end()) {
        logf("ofd: page %d refers to unknown resource %s", page, resource.toUtf8().constData());
        return KX_E_FILEDATA;
    }
    std::vector<unsigned char> media;
    if ((rc = readEntry(m_res.media[resource], kMaxMedia, &media)) != KX_OK)
        return rc;
    KxImgFmtLoadInfo li{};
    ImgPtr out;
    rc = decodeAny(media.data(), media.size(), &li, img ? &out : nullptr);
    if (rc != KX_OK)
        return rc == KX_E_IMAGEFORMAT ? KX_E_FILEDATA : rc;
    // The image's own density follows from its size on the page (millimetres).
    const int dx = int(li.width * 25.4 / bound[2] + 0.5), dy = int(li.height * 25.4 / bound[3] + 0.5);
    fillInfo(info, li.width, li.height, dx, dy, li.imageType, li.bitsPerSample, li.samplesPerPixel, 0, KX_FMT_OFD);
    if (img) {
        KxBase_SetImageDpi(out.get(), dx, dy);
        *img = std::move(out);
    }
    return KX_OK;
}

// Pixel size comes from the page's own box, or the default box, at 300/25.4 (about 11.81) px per
// mm, rounded up: A4 gives ceil(2480.3) = 2481 by ceil(3507.9) = 3508.
KxResult OfdSource::renderPage(int page, const QDomElement& root, KxImgFmtLoadInfo* info, ImgPtr* img)
{
    double box[4];
    if (!OfdRenderer::pageBox(root, box))
        std::memcpy(box, m_defaultBox, sizeof box);
    const double scale = kOfdRenderDpi / 25.4;
    const double w = std::ceil(box[2] * scale), h = std::ceil(box[3] * scale);
    // Written as a negation so a NaN width or height also fails, since every comparison with NaN
    // is false.
    if (!(w >= 1 && h >= 1))
        return KX_E_FILEDATA;
    // Besides checkSize, the pixel count is capped at 2^28 (268,435,456); A4 at 300 dpi is about
    // 8.7 million.
    if (checkSize(int64_t(w), int64_t(h)) != KX_OK || uint64_t(w) * uint64_t(h) > (uint64_t(1) << 28)) {
        logf("ofd: page %d of %.1f x %.1f mm is too large", page, box[2], box[3]);
        return KX_E_TOOLARGE;
    }
    // Filled before rendering so an info-only call returns here without drawing anything.
    fillInfo(info, int(w), int(h), kOfdRenderDpi, kOfdRenderDpi, KX_IMAGE_RGB, 8, 3, 0, KX_FMT_OFD);
    if (!img)
        return KX_OK;
    if (!m_renderer) {
        const OfdReadFn read = [this](const std::string& name, uint64_t limit, std::vector<unsigned char>* out) {
            return readEntry(name, limit, out);
        };
        // The renderer reads through the same callback; it captures this, and the renderer is
        // owned by this source, so it never outlives it.
        m_renderer.reset(new OfdRenderer(read, m_templates));
    }
    QImage q;
    KxResult rc = m_renderer->render(root, m_pages[size_t(page)].content, m_res, box, kOfdRenderDpi, &q);
    if (rc != KX_OK)
        return rc;
    ImgPtr out;
    Pixels px;
    if ((rc = newImage(q.width(), q.height(), KX_IMAGE_RGB, &out, &px)) != KX_OK)
        return rc;
    // Copies 3 bytes per pixel, row by row, because QImage scanlines can carry padding at their
    // ends.
    for (int y = 0; y < q.height(); ++y)
        memcpy(px.row(y), q.constScanLine(y), size_t(q.width()) * 3);
    // Filled again from the rendered image, so info reports the size of the image actually
    // returned.
    fillInfo(info, q.width(), q.height(), kOfdRenderDpi, kOfdRenderDpi, KX_IMAGE_RGB, 8, 3, 0, KX_FMT_OFD);
    KxBase_SetImageDpi(out.get(), kOfdRenderDpi, kOfdRenderDpi);
    *img = std::move(out);
    return KX_OK;
}

// ---- writing -------------------------------------------------------------------

QString mm(double v)
{
    // Millimetres with exactly three decimals: 210 gives "210.000".
    return QString::number(v, 'f', 3);
}

// Creates or truncates path with mode 0600 and writes size bytes. True only when write, flush and
// close all succeed; close runs even after a failed write so the descriptor is not leaked.
bool writeFileChecked(const std::string& path, const void* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FdSink sink(fd);
    bool ok = sink.write(data, size) && sink.flush();
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// Writes an OFD package page by page. Each page's media and content XML go at once into the
// staging directory as m<i> and p<i>, and only a small entry per page stays in memory. finish
// writes the three document-level parts and zips everything beside the reserved target, then
// renames it into place. After a write failure m_failed holds the error, every call returns it and
// finish discards the output.
class OfdSink : public PageSink {
public:
    KxResult open(const std::string& path)
    {
        // Reserved first; if staging cannot be created, the reservation is left to AtomicFile's
        // own cleanup.
        KxResult rc = m_file.open(path); // reserves the output name
        if (rc != KX_OK)
            return rc;
        rc = m_stage.create(path);
        if (rc != KX_OK)
            return rc;
        return KX_OK;
    }
    KxResult append(KxImage img, const KxImgFmtSaveInfo* save) override;
    bool takesJpeg(const JpegStream& jpeg, const KxImgFmtSaveInfo* save) const override
    {
        // An existing JPEG is taken as is only when its quality is known (above 0) and no higher
        // than the quality the save settings ask for: 85 against a request of 90 is taken, 95 is
        // not.
        return jpeg.quality > 0 && jpeg.quality <= jpegQualityOf(save);
    }
    KxResult appendJpeg(const JpegStream& jpeg) override;
    KxResult finish() override;

private:
    // Stages one page whose media writeMedia puts into the file it is given.
    KxResult stagePage(bool bw, int width, int height, int xDpi, int yDpi,
                       const std::function<KxResult(FdSink*)>& writeMedia);
    // All IDs come from the shared counter; mediaName is both the file name under Doc_0/Res and
    // the MultiMedia's MediaFile.
    struct PageEntry {
        int pageId;
        int mediaId;
        std::string mediaName; // in Doc_0/Res/
    };
    AtomicFile m_file;
    TempDir m_stage;
    std::vector<PageEntry> m_pages;
    // One counter for all unit IDs, four per page (page, media, layer, object), so the first page
    // uses 1 to 4; finish writes m_nextId - 1 as MaxUnitID.
    int m_nextId = 1;
    KxResult m_failed = KX_OK;
};

// Bilevel images are staged as PNG, every other type as JPEG at the save quality.
KxResult OfdSink::append(KxImage img, const KxImgFmtSaveInfo* save)
{
    if (m_failed)
        return m_failed;
    KxImageInfo info;
    if (!img || KxBase_GetImageInfo(img, &info) != KX_OK)
        return KX_E_INVALIDARG;
    const bool bw = info.type == KX_IMAGE_BW;
    int xDpi, yDpi;
    imageDpi(img, &xDpi, &yDpi);
    return stagePage(bw, info.width, info.height, xDpi, yDpi, [&](FdSink* sink) {
        return bw ? pngEncode(img, sink) : jpegEncode(img, jpegQualityOf(save), sink);
    });
}

KxResult OfdSink::appendJpeg(const JpegStream& jpeg)
{
    if (m_failed)
        return m_failed;
    // The JPEG bytes are copied unchanged; a short write returns KX_E_FILEDATA, which stagePage
    // replaces with the sink's errno if the sink recorded one.
    return stagePage(false, jpeg.width, jpeg.height, jpeg.xDpi, jpeg.yDpi, [&](FdSink* sink) {
        return sink->write(jpeg.data, jpeg.size) ? KX_OK : KX_E_FILEDATA;
    });
}

KxResult OfdSink::stagePage(bool bw, int width, int height, int xDpi, int yDpi,
                            const std::function<KxResult(FdSink*)>& writeMedia)
{
    // A missing or invalid density on either axis resets both to 72: 612 x 792 px then gives a
    // 215.9 x 279.4 mm page.
    if (xDpi <= 0 || yDpi <= 0)
        xDpi = yDpi = 72;
    const double wMm = width * 25.4 / xDpi, hMm = height * 25.4 / yDpi;
    // index is the count of pages staged so far; a failed page is not pushed, so the next page
    // reuses its index and staged names stay aligned with m_pages, which finish depends on.
    const int index = int(m_pages.size());
    PageEntry e;
    e.pageId = m_nextId++;
    e.mediaId = m_nextId++;
    const int layerId = m_nextId++, objectId = m_nextId++;
    e.mediaName = "image_" + std::to_string(index) + (bw ? ".png" : ".jpg");

    // The media is encoded straight into its staged file.
    const std::string mediaPath = m_stage.path() + "/m" + std::to_string(index);
    const std::string contentPath = m_stage.path() + "/p" + std::to_string(index);
    int fd = ::open(mediaPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_failed = errnoResult(errno);
        return m_failed;
    }
    KxResult rc;
    {
        FdSink sink(fd);
        rc = writeMedia(&sink);
        // When the sink failed, its errno wins over the encoder's code, so a write error is never
        // mistaken for a refused image.
        if (rc == KX_OK && !sink.flush())
            rc = errnoResult(sink.error());
        else if (rc != KX_OK && sink.failed())
            rc = errnoResult(sink.error());
    }
    // A close error counts only if nothing failed before it.
    if (::close(fd) != 0 && rc == KX_OK)
        rc = errnoResult(errno);
    if (rc != KX_OK) {
        // The partial media file is removed; its index is reused by the next page, though the four
        // IDs already taken are not.
        unlink(mediaPath.c_str());
        logf("ofd: cannot stage page %d", index + 1);
        // An image the encoders refuse leaves the document usable; a write
        // failure does not.
        if (rc != KX_E_INVALIDARG && rc != KX_E_IMAGEFORMAT)
            m_failed = rc;
        return rc;
    }

    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(kNs, "ofd");
    w.writeStartElement(kNs, "Page");
    w.writeStartElement(kNs, "Area");
    // The page box and the image's Boundary both span the whole page at its millimetre size, and
    // the CTM scales by that width and height with no offset.
    w.writeTextElement(kNs, "PhysicalBox", "0 0 " + mm(wMm) + " " + mm(hMm));
    w.writeEndElement();
    w.writeStartElement(kNs, "Content");
    w.writeStartElement(kNs, "Layer");
    w.writeAttribute("ID", QString::number(layerId));
    w.writeAttribute("Type", "Body");
    w.writeStartElement(kNs, "ImageObject");
    w.writeAttribute("ID", QString::number(objectId));
    w.writeAttribute("ResourceID", QString::number(e.mediaId));
    w.writeAttribute("Boundary", "0 0 " + mm(wMm) + " " + mm(hMm));
    w.writeAttribute("CTM", mm(wMm) + " 0 0 " + mm(hMm) + " 0 0");
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // The media file already staged is left behind, but the page is not recorded and the sink is
    // marked failed.
    if (!writeFileChecked(contentPath, xml.constData(), size_t(xml.size()))) {
        const int err = errno;
        logf("ofd: cannot stage page %d: %s", index + 1, strerror(err));
        m_failed = errnoResult(err);
        return m_failed;
    }
    // Recorded only after both of its files are staged.
    m_pages.push_back(e);
    return KX_OK;
}

KxResult OfdSink::finish()
{
    // With no pages nothing is written and KX_E_REFUSED is returned; either way the reserved name
    // is given up.
    if (m_failed || m_pages.empty()) {
        m_file.discard();
        return m_failed ? m_failed : KX_E_REFUSED;
    }
    const int maxId = m_nextId - 1;
    QByteArray ofd, doc, res;
    {
        QXmlStreamWriter w(&ofd);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeNamespace(kNs, "ofd");
        w.writeStartElement(kNs, "OFD");
        w.writeAttribute("Version", "1.0");
        w.writeAttribute("DocType", "OFD");
        w.writeStartElement(kNs, "DocBody");
        w.writeStartElement(kNs, "DocInfo");
        // A new DocID is generated on each finish.
        w.writeTextElement(kNs, "DocID", QUuid::createUuid().toString(QUuid::Id128));
        w.writeTextElement(kNs, "CreationDate", QDate::currentDate().toString(Qt::ISODate));
        w.writeTextElement(kNs, "Creator", "orvoscan");
        w.writeEndElement();
        w.writeTextElement(kNs, "DocRoot", "Doc_0/Document.xml");
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
    }
    {
        QXmlStreamWriter w(&doc);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeNamespace(kNs, "ofd");
        w.writeStartElement(kNs, "Document");
        w.writeStartElement(kNs, "CommonData");
        w.writeTextElement(kNs, "MaxUnitID", QString::number(maxId));
        w.writeStartElement(kNs, "PageArea");
        // The document box is only a default; every page carries its own PhysicalBox.
        w.writeTextElement(kNs, "PhysicalBox", "0 0 210 297");
        w.writeEndElement();
        w.writeTextElement(kNs, "DocumentRes", "DocumentRes.xml");
        w.writeEndElement();
        w.writeStartElement(kNs, "Pages");
        for (size_t i = 0; i < m_pages.size(); ++i) {
            w.writeStartElement(kNs, "Page");
            w.writeAttribute("ID", QString::number(m_pages[i].pageId));
            // Page i's BaseLoc resolves under Doc_0 to the same name addFile gives the staged p<i>
            // below.
            w.writeAttribute("BaseLoc", QString("Pages/Page_%1/Content.xml").arg(i));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
    }
    {
        QXmlStreamWriter w(&res);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeNamespace(kNs, "ofd");
        w.writeStartElement(kNs, "Res");
        // BaseLoc "Res" puts the MediaFile names under Doc_0/Res, where addFile stores the media.
        w.writeAttribute("BaseLoc", "Res");
        w.writeStartElement(kNs, "MultiMedias");
        for (const auto& p : m_pages) {
            w.writeStartElement(kNs, "MultiMedia");
            w.writeAttribute("ID", QString::number(p.mediaId));
            w.writeAttribute("Type", "Image");
            w.writeTextElement(kNs, "MediaFile", QString::fromStdString(p.mediaName));
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
    }

    // libzip writes the archive at close, into its own temporary file beside
    // the reserved name, reading the staged files one after another.
    const std::string zipPath = m_file.tempPath();
    // libzip's file does not have the mode and group the reserved one was
    // given (those of the file it replaces): they are put back before the rename.
    struct stat reserved;
    // Taken before discard, while the reserved descriptor can still be queried.
    const bool haveMode = fstat(m_file.fd(), &reserved) == 0;
    m_file.discard();
    int err = 0;
    // ZIP_TRUNCATE replaces anything already at the temporary path.
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        logf("ofd: cannot create the package (zip error %d)", err);
        return KX_E_FILEDATA;
    }
    bool ok = true;
    // A source that zip_file_add did not take is freed here; a failure clears ok, which stops the
    // page loop and fails the close below.
    auto addBuffer = [&](const char* name, const QByteArray& data) {
        // The data must outlive the archive until zip_close; the three
        // buffers here do.
        zip_source_t* s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s || zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                zip_source_free(s);
            ok = false;
        }
    };
    // Offset 0 and length -1 take the whole staged file, read only when zip_close runs. With store
    // set the entry is written uncompressed; media is PNG or JPEG, whose data is already
    // compressed.
    auto addFile = [&](const std::string& name, const std::string& file, bool store) {
        zip_source_t* s = zip_source_file(z, file.c_str(), 0, -1);
        zip_int64_t idx = s ? zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (s)
                zip_source_free(s);
            ok = false;
            return;
        }
        if (store)
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    };
    addBuffer("OFD.xml", ofd);
    addBuffer("Doc_0/Document.xml", doc);
    addBuffer("Doc_0/DocumentRes.xml", res);
    // Stops at the first failed add.
    for (size_t i = 0; i < m_pages.size() && ok; ++i) {
        addFile("Doc_0/Res/" + m_pages[i].mediaName, m_stage.path() + "/m" + std::to_string(i), true);
        // Stored too: a page's XML is a few hundred bytes, and a deflate
        // state per entry would make the close grow with the page count.
        addFile("Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml", m_stage.path() + "/p" + std::to_string(i), true);
    }
    // The message and system error are taken from z before zip_discard frees it; a system error
    // becomes its errno result, anything else KX_E_FILEDATA.
    if (!ok || zip_close(z) != 0) {
        logf("ofd: writing the package failed: %s", zip_strerror(z));
        const int zerr = zip_error_code_system(zip_get_error(z));
        zip_discard(z);
        unlink(zipPath.c_str());
        return zerr ? errnoResult(zerr) : KX_E_FILEDATA;
    }
    // Sync and move into place.
    int fd = ::open(zipPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && haveMode) {
        struct stat now;
        // The group is restored only when it differs; failing that is logged, not fatal, and the
        // permission bits are copied masked to 07777.
        if (fstat(fd, &now) == 0 && now.st_gid != reserved.st_gid && fchown(fd, uid_t(-1), reserved.st_gid) != 0)
            logf("ofd: the new file cannot keep its group: %s", strerror(errno));
        fchmod(fd, reserved.st_mode & 07777);
    }
    // fsync before rename so the file that takes the target's name has its data on disk.
    bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    // errno is whatever failed last: open, fsync or rename.
    if (!synced || rename(zipPath.c_str(), m_file.target().c_str()) != 0) {
        const int e = errno;
        unlink(zipPath.c_str());
        return errnoResult(e);
    }
    return KX_OK;
}

} // namespace

// Any zip with an OFD.xml entry at its root counts; nothing else is checked.
bool isOfdPackage(const std::string& path)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return false;
    const bool found = zip_name_locate(z, "OFD.xml", 0) >= 0;
    zip_discard(z);
    return found;
}

// On failure rc holds the error and null is returned; the partly opened source is destroyed, which
// discards its archive.
std::unique_ptr<PageSource> makeOfdSource(const std::string& path, KxResult* rc)
{
    auto src = std::make_unique<OfdSource>();
    *rc = src->open(path);
    if (*rc != KX_OK)
        return nullptr;
    return src;
}

// On failure rc holds the error and null is returned, destroying the partly opened sink.
std::unique_ptr<PageSink> makeOfdSink(const std::string& path, KxResult* rc)
{
    auto sink = std::make_unique<OfdSink>();
    *rc = sink->open(path);
    if (*rc != KX_OK)
        return nullptr;
    return sink;
}

} // namespace kxfmt
