// SPDX-License-Identifier: GPL-3.0-or-later
#include "ofd_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTransform>

namespace kxfmt {

namespace {

// Renders pages of an XML-described document package into RGB images with QPainter. All package
// files come through a caller-supplied read callback, and every reference is resolved to a
// package-relative path first. OfdResources::addFile parses resource files into ID maps: media
// paths, fonts, colour spaces, composite units and draw parameters. OfdRenderer::render copies
// those maps into a per-page State, adds the page's own resource files, and draws background
// templates, the page content and foreground templates in that order. drawLayers and drawObjects
// walk the layers and nested objects, handing each object to the image, path, text or composite
// drawer; State carries the painter, the resources, an image cache and an object counter through
// every call.
constexpr uint64_t kMaxXml = 16u << 20;
constexpr uint64_t kMaxMedia = 512u << 20;
constexpr uint64_t kMaxFont = 64u << 20;
// Page blocks and composite objects inside each other.
constexpr int kMaxDepth = 16;
// Objects drawn on one page, path operators in one path.
constexpr int kMaxObjects = 200000;
constexpr int kMaxPathTokens = 2000000;
// Rendered pages stay below this many pixels (as PDF pages do).
constexpr uint64_t kMaxRenderPixels = uint64_t(1) << 28;
// Text is drawn with a font of this pixel size, scaled to the wanted size.
constexpr int kFontUnits = 100;

// simplified() collapses runs of spaces, tabs and newlines into single spaces, so any whitespace
// separates tokens; blank text gives an empty list.
QStringList numbers(const QString& text)
{
    return text.simplified().split(' ', Qt::SkipEmptyParts);
}

// Needs exactly count tokens, so "1 2 3" fails when count is 4; a non-numeric, infinite or NaN
// token also fails, and out may already be partly written when it does.
bool parseNumbers(const QString& text, int count, double* out)
{
    const QStringList v = numbers(text);
    if (v.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = v[i].toDouble(&ok);
        if (!ok || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Reads "x y w h"; a negative width or height is refused, but zero is accepted. Callers skip an
// object whose boundary fails to parse.
bool parseBoundary(const QString& text, QRectF* r)
{
    double b[4];
    if (!parseNumbers(text, 4, b) || b[2] < 0 || b[3] < 0)
        return false;
    *r = QRectF(b[0], b[1], b[2], b[3]);
    return true;
}

// The six values become QTransform(m11, m12, m21, m22, dx, dy). A singular matrix returns false
// even though *t has already been assigned; callers treat false as "no CTM".
bool parseCtm(const QString& text, QTransform* t)
{
    double m[6];
    if (!parseNumbers(text, 6, m))
        return false;
    *t = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    return t->isInvertible();
}

// Matching ignores case: "TRUE" and "1" are true, while any other non-empty value, such as "yes",
// is false. A missing or blank attribute gives def.
bool boolAttr(const QDomElement& e, const char* name, bool def)
{
    const QString v = e.attribute(name).trimmed().toLower();
    if (v.isEmpty())
        return def;
    return v == QLatin1String("true") || v == QLatin1String("1");
}

// A missing, unparseable, infinite or NaN value gives def.
double numAttr(const QDomElement& e, const char* name, double def)
{
    bool ok = false;
    const double v = e.attribute(name).toDouble(&ok);
    return ok && std::isfinite(v) ? v : def;
}

// Matches on the local name, so a prefixed element such as "ofd:Area" is found as "Area". Returns
// a null element when there is no match, and callers read its empty text.
QDomElement firstChild(const QDomElement& parent, const char* name)
{
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (ofdName(c) == QLatin1String(name))
            return c;
    return {};
}

// "1 2 g 3 4 5" -> 1 2 4 4 4 5 ("g N v" repeats v N times).
std::vector<double> deltas(const QString& text, int limit)
{
    // Output never exceeds limit entries; with limit 3 the example above yields 1 2 4. Reading
    // stops at the first unreadable token, keeping the values before it.
    std::vector<double> out;
    const QStringList v = numbers(text);
    for (int i = 0; i < v.size() && int(out.size()) < limit; ++i) {
        if (v[i] == QLatin1String("g")) {
            // A "g" needs both its count and value tokens; a truncated or negative repeat ends the
            // list.
            if (i + 2 >= v.size())
                break;
            bool ok1 = false, ok2 = false;
            const int n = v[i + 1].toInt(&ok1);
            const double d = v[i + 2].toDouble(&ok2);
            if (!ok1 || !ok2 || n < 0)
                break;
            for (int k = 0; k < n && int(out.size()) < limit; ++k)
                out.push_back(d);
            // Skips the count and the value, which have already been consumed.
            i += 2;
            continue;
        }
        bool ok = false;
        const double d = v[i].toDouble(&ok);
        if (!ok || !std::isfinite(d))
            break;
        out.push_back(d);
    }
    return out;
}

// An SVG-style elliptical arc from the current point, as line segments.
void arcTo(QPainterPath& path, double rx, double ry, double angleDeg, bool large, bool sweep, double x2, double y2)
{
    // A zero radius, or an end point equal to the start, is drawn as a straight line.
    const QPointF p1 = path.currentPosition();
    if (rx == 0 || ry == 0 || (p1.x() == x2 && p1.y() == y2)) {
        path.lineTo(x2, y2);
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double phi = angleDeg * M_PI / 180.0, cphi = std::cos(phi), sphi = std::sin(phi);
    const double dx = (p1.x() - x2) / 2, dy = (p1.y() - y2) / 2;
    // Half the chord is rotated into the ellipse's own axes; the centre is then found in that
    // frame.
    const double x1p = cphi * dx + sphi * dy, y1p = -sphi * dx + cphi * dy;
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // lambda above 1 means the radii are too small to reach the end point, so both are scaled up
    // by the same factor. Example: rx=ry=1 from (0,0) to (4,0) gives x1p=-2, lambda=4, and radii
    // of 2.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // Clamping num/den at zero absorbs rounding that would otherwise give the square root of a
    // tiny negative number.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Of the two possible centres, the flags pick one: equal large and sweep flags take the
    // negative root.
    if (large == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    const double cx = cphi * cxp - sphi * cyp + (p1.x() + x2) / 2;
    const double cy = sphi * cxp + cphi * cyp + (p1.y() + y2) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        const double a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        return a;
    };
    // t1 is the start angle on the unit circle; dt is the signed sweep to the end point.
    const double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // The sweep flag forces the direction: with sweep set, dt becomes positive (for example -pi/2
    // becomes 3pi/2), and with it clear, dt becomes negative.
    if (!sweep && dt > 0)
        dt -= 2 * M_PI;
    else if (sweep && dt < 0)
        dt += 2 * M_PI;
    // One segment per pi/32 of sweep, and never fewer than 4; a half circle (dt = pi) gives 32
    // segments.
    const int steps = std::max(4, int(std::ceil(std::fabs(dt) / (M_PI / 32))));
    for (int i = 1; i <= steps; ++i) {
        const double t = t1 + dt * i / steps;
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        // Each point is mapped back through the rotation and shifted by the centre; the last one
        // lands on the end point up to rounding.
        path.lineTo(cphi * x - sphi * y + cx, sphi * x + cphi * y + cy);
    }
}

// AbbreviatedData: S/M x y, L x y, Q x1 y1 x y, B x1 y1 x2 y2 x y,
// A rx ry angle large sweep x y, C (and Z) close. Stops at the first token
// it cannot read, keeping what came before.
QPainterPath parsePath(const QString& data)
{
    // Operators are case-sensitive. Tokens past kMaxPathTokens are ignored. Example: "M 0 0 L 10 0
    // X 5" yields one line segment and stops at "X".
    QPainterPath path;
    const QStringList t = numbers(data);
    const int n = std::min<int>(t.size(), kMaxPathTokens);
    int i = 0;
    // Advances i only when all count operands read as finite numbers; on failure the loop breaks
    // without consuming anything.
    auto num = [&](double* out, int count) {
        if (i + count > n)
            return false;
        for (int k = 0; k < count; ++k) {
            bool ok = false;
            out[k] = t[i + k].toDouble(&ok);
            if (!ok || !std::isfinite(out[k]))
                return false;
        }
        i += count;
        return true;
    };
    // Seven slots cover the longest operator, "A".
    double v[7];
    while (i < n) {
        const QString op = t[i++];
        if (op == QLatin1String("S") || op == QLatin1String("M")) {
            if (!num(v, 2))
                break;
            path.moveTo(v[0], v[1]);
        } else if (op == QLatin1String("L")) {
            if (!num(v, 2))
                break;
            path.lineTo(v[0], v[1]);
        } else if (op == QLatin1String("Q")) {
            if (!num(v, 4))
                break;
            path.quadTo(v[0], v[1], v[2], v[3]);
        } else if (op == QLatin1String("B")) {
            if (!num(v, 6))
                break;
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (op == QLatin1String("A")) {
            if (!num(v, 7))
                break;
            // Any non-zero number sets the large or sweep flag.
            arcTo(path, v[0], v[1], v[2], v[3] != 0, v[4] != 0, v[5], v[6]);
        } else if (op == QLatin1String("C") || op == QLatin1String("Z")) {
            path.closeSubpath();
        } else {
            break;
        }
    }
    return path;
}

// Wraps the decoder's pixel buffer without copying it, then returns a deep copy, so the result
// stays valid after the decoded image is freed. Unsupported pixel types give a null QImage.
QImage toQImage(KxImage img)
{
    Pixels px;
    if (viewOf(img, &px) != KX_OK)
        return {};
    const int w = px.info.width, h = px.info.height;
    QImage::Format f;
    switch (px.info.type) {
    case KX_IMAGE_BW:
        f = QImage::Format_Mono;
        break;
    case KX_IMAGE_GRAY:
        f = QImage::Format_Grayscale8;
        break;
    case KX_IMAGE_RGB:
        f = QImage::Format_RGB888;
        break;
    case KX_IMAGE_RGBA:
        f = QImage::Format_RGBA8888;
        break;
    default:
        return {};
    }
    QImage view(px.data, w, h, px.info.widthStep, f);
    if (f == QImage::Format_Mono)
        view.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return view.copy();
}

} // namespace

// Package paths: "/" separated, relative to the package root, no "." or ".."
// left, never above the root. Empty on a path that leaves the package.
std::string ofdJoinPath(const std::string& baseDir, const std::string& refIn)
{
    // Backslashes count as slashes. A leading "/" starts from the package root and ignores
    // baseDir. Empty and "." segments are dropped, and ".." removes the previous segment. Example:
    // base "Doc_0/Pages/Page_0" with "../../Res/a.png" gives "Doc_0/Res/a.png"; "/a/../../b" gives
    // empty. A ref that reduces to nothing, such as ".", also returns empty, which callers treat
    // as a failure.
    std::string ref = refIn;
    for (char& c : ref)
        if (c == '\\')
            c = '/';
    if (ref.empty() || ref.find('\0') != std::string::npos)
        return {};
    std::string full = ref[0] == '/' ? ref : (baseDir.empty() ? ref : baseDir + "/" + ref);
    std::vector<std::string> parts;
    size_t i = 0;
    // Using <= lets the segment after the last slash be processed; a trailing slash only adds an
    // empty segment, which is skipped.
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        std::string seg = full.substr(i, j - i);
        if (seg == "..") {
            if (parts.empty())
                return {};
            parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// "a/b/c.xml" gives "a/b"; a path without a slash gives empty, meaning the package root.
std::string ofdDirOf(const std::string& path)
{
    size_t s = path.rfind('/');
    return s == std::string::npos ? std::string() : path.substr(0, s);
}

// localName is set when the document was parsed with namespace processing; otherwise the prefix is
// stripped from the tag, so "ofd:Page" becomes "Page".
QString ofdName(const QDomElement& e)
{
    const QString local = e.localName();
    if (!local.isEmpty())
        return local;
    const QString tag = e.tagName();
    const int colon = tag.indexOf(':');
    return colon >= 0 ? tag.mid(colon + 1) : tag;
}

KxResult parseOfdXml(const std::vector<unsigned char>& bytes, const std::string& name, QDomDocument* doc)
{
    // fromRawData does not copy, so data is valid only while bytes is; both live only for this
    // call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    // Any occurrence of these sequences is refused before parsing, even inside a comment or text.
    // This keeps the parser from reading document type declarations and entity definitions.
    if (data.contains("<!DOCTYPE") || data.contains("<!ENTITY")) {
        logf("ofd: %s declares a document type; refused", name.c_str());
        return KX_E_FILEDATA;
    }
    QString error;
    int line = 0;
    // The true argument turns on namespace processing, which ofdName relies on.
    if (!doc->setContent(data, true, &error, &line)) {
        logf("ofd: %s: %s (line %d)", name.c_str(), error.toUtf8().constData(), line);
        return KX_E_FILEDATA;
    }
    return KX_OK;
}

// Resources sit two levels below the root: root, then a group element, then the resource. Elements
// without an ID are skipped, and a repeated ID overwrites the earlier entry. A bad reference fails
// the whole file, but entries stored before it remain in the maps.
KxResult OfdResources::addFile(const std::string& name, const OfdReadFn& read)
{
    std::vector<unsigned char> xml;
    KxResult rc = read(name, kMaxXml, &xml);
    if (rc != KX_OK)
        return rc;
    QDomDocument doc;
    if ((rc = parseOfdXml(xml, name, &doc)) != KX_OK)
        return rc;
    const QDomElement root = doc.documentElement();
    std::string base = ofdDirOf(name);
    const QString loc = root.attribute("BaseLoc");
    if (!loc.isEmpty()) {
        // BaseLoc is resolved against the file's own directory and becomes the base for every
        // reference in the file.
        base = ofdJoinPath(ofdDirOf(name), loc.toStdString());
        if (base.empty()) {
            logf("ofd: %s: resource folder leaves the package", name.c_str());
            return KX_E_FILEDATA;
        }
    }
    // Trims the reference and resolves it against base; an empty result means the path left the
    // package.
    auto resolve = [&](const QString& ref, std::string* out) {
        *out = ofdJoinPath(base, ref.trimmed().toStdString());
        if (out->empty()) {
            logf("ofd: %s: bad reference %s", name.c_str(), ref.toUtf8().constData());
            return false;
        }
        return true;
    };
    for (QDomElement group = root.firstChildElement(); !group.isNull(); group = group.nextSiblingElement()) {
        for (QDomElement e = group.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString kind = ofdName(e);
            const QString id = e.attribute("ID");
            if (id.isEmpty())
                continue;
            if (kind == QLatin1String("MultiMedia")) {
                std::string file;
                // A MultiMedia without a MediaFile has empty text, so resolve fails and the file
                // is refused.
                if (!resolve(firstChild(e, "MediaFile").text(), &file))
                    return KX_E_FILEDATA;
                media[id] = file;
            } else if (kind == QLatin1String("Font")) {
                Font f;
                f.fontName = e.attribute("FontName");
                f.familyName = e.attribute("FamilyName");
                f.bold = boolAttr(e, "Bold", false);
                f.italic = boolAttr(e, "Italic", false);
                const QDomElement file = firstChild(e, "FontFile");
                // A font without a FontFile keeps an empty file path, and fontFamily then looks
                // only at installed fonts.
                if (!file.isNull() && !resolve(file.text(), &f.file))
                    return KX_E_FILEDATA;
                fonts[id] = f;
            } else if (kind == QLatin1String("ColorSpace")) {
                // Stored elements are read later by colorOf, drawComposite and the draw-parameter
                // lookups.
                colorSpaces[id] = e;
            } else if (kind == QLatin1String("CompositeGraphicUnit")) {
                composites[id] = e;
            } else if (kind == QLatin1String("DrawParam")) {
                drawParams[id] = e;
            }
        }
    }
    // Keeps each parsed document alongside the elements stored from it.
    owners.push_back(doc);
    return KX_OK;
}

// Exists for a single render call. res holds the document resources plus the page's own, images
// caches decoded media by resource ID, objects counts objects across all nesting levels and
// templates, and textWarned limits the missing-GUI warning to once per page.
struct OfdRenderer::State {
    QPainter* painter = nullptr;
    OfdResources res;
    std::map<QString, QImage> images; // decoded media of this page
    int objects = 0;
    bool textWarned = false;
};

OfdRenderer::OfdRenderer(const OfdReadFn& read, const std::map<QString, OfdTemplate>& templates)
    : m_read(read)
    , m_templates(templates)
{
}

// Removes the embedded fonts fontFamily added to the application font database; a font that failed
// to load has ID -1 and is skipped.
OfdRenderer::~OfdRenderer()
{
    for (const auto& f : m_loadedFonts)
        if (f.second.second >= 0)
            QFontDatabase::removeApplicationFont(f.second.second);
}

// Reads Area/PhysicalBox as "x y w h" in millimetres; width and height must be positive, and box
// is left untouched on failure.
bool OfdRenderer::pageBox(const QDomElement& page, double box[4])
{
    const QDomElement area = firstChild(page, "Area");
    if (area.isNull())
        return false;
    const QDomElement phys = firstChild(area, "PhysicalBox");
    double b[4];
    if (phys.isNull() || !parseNumbers(phys.text(), 4, b) || b[2] <= 0 || b[3] <= 0)
        return false;
    std::memcpy(box, b, sizeof b);
    return true;
}

namespace {

// A colour element (FillColor, StrokeColor) in its colour space.
QColor colorOf(const QDomElement& e, const OfdResources& res, const QColor& def)
{
    if (e.isNull())
        return def;
    QString type = QStringLiteral("RGB");
    int bits = 8;
    const QString csId = e.attribute("ColorSpace");
    if (!csId.isEmpty()) {
        const auto it = res.colorSpaces.find(csId);
        if (it != res.colorSpaces.end()) {
            type = it->second.attribute("Type", "RGB").toUpper();
            bits = int(numAttr(it->second, "BitsPerComponent", 8));
        }
    }
    const double maxv = bits >= 1 && bits <= 16 ? double((1 << bits) - 1) : 255.0;
    std::vector<double> c;
    for (const QString& s : numbers(e.attribute("Value"))) {
        bool ok = false;
        const double v = s.startsWith('#') ? double(s.mid(1).toUInt(&ok, 16)) : s.toDouble(&ok);
        if (!ok)
            return def;
        c.push_back(std::max(0.0, std::min(maxv, v)) / maxv);
    }
    QColor out = def;
    if (type == QLatin1String("GRAY") && c.size() >= 1)
        out = QColor::fromRgbF(c[0], c[0], c[0]);
    else if (type == QLatin1String("CMYK") && c.size() >= 4)
        out = QColor::fromRgbF((1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3]));
    else if (c.size() >= 3)
        out = QColor::fromRgbF(c[0], c[1], c[2]);
    else if (c.size() == 1) // a grey value without a colour space
        out = QColor::fromRgbF(c[0], c[0], c[0]);
    out.setAlpha(int(std::max(0.0, std::min(255.0, numAttr(e, "Alpha", 255)))));
    return out;
}

// Attributes a graphic unit may take from its draw parameter.
QString paramAttr(const QDomElement& e, const OfdResources& res, const char* name)
{
    if (e.hasAttribute(name))
        return e.attribute(name);
    const auto it = res.drawParams.find(e.attribute("DrawParam"));
    return it == res.drawParams.end() ? QString() : it->second.attribute(name);
}

QDomElement paramChild(const QDomElement& e, const OfdResources& res, const char* name)
{
    const QDomElement own = firstChild(e, name);
    if (!own.isNull())
        return own;
    const auto it = res.drawParams.find(e.attribute("DrawParam"));
    return it == res.drawParams.end() ? QDomElement() : firstChild(it->second, name);
}

// Enters an object's space: its boundary (clipped) and its CTM.
void enterObject(QPainter& p, const QDomElement& e, const QRectF& bound)
{
    p.translate(bound.x(), bound.y());
    p.setClipRect(QRectF(0, 0, bound.width(), bound.height()), Qt::IntersectClip);
}

void applyClips(QPainter& p, const QDomElement& e)
{
    const QDomElement clips = firstChild(e, "Clips");
    if (clips.isNull())
        return;
    for (QDomElement clip = clips.firstChildElement(); !clip.isNull(); clip = clip.nextSiblingElement()) {
        QPainterPath region;
        for (QDomElement area = clip.firstChildElement(); !area.isNull(); area = area.nextSiblingElement()) {
            QTransform ctm;
            const bool haveCtm = parseCtm(area.attribute("CTM"), &ctm);
            for (QDomElement shape = area.firstChildElement(); !shape.isNull(); shape = shape.nextSiblingElement()) {
                if (ofdName(shape) != QLatin1String("Path"))
                    continue;
                QRectF b;
                QPainterPath path = parsePath(firstChild(shape, "AbbreviatedData").text());
                QTransform t;
                if (parseBoundary(shape.attribute("Boundary"), &b))
                    t.translate(b.x(), b.y());
                QTransform shapeCtm;
                if (parseCtm(shape.attribute("CTM"), &shapeCtm))
                    t = shapeCtm * t;
                if (haveCtm)
                    t = t * ctm;
                region.addPath(t.map(path));
            }
        }
        if (!region.isEmpty())
            p.setClipPath(region, Qt::IntersectClip);
    }
}

} // namespace

KxResult OfdRenderer::render(const QDomElement& page, const std::string& pageName, const OfdResources& docRes,
                             const double box[4], int dpi, QImage* out)
{
    // Pixels per millimetre. Example: 210 x 297 at 96 dpi gives 3.7795, so the image is
    // ceil(793.7)=794 by ceil(1122.5)=1123 pixels.
    const double scale = dpi / 25.4;
    const double w = std::ceil(box[2] * scale), h = std::ceil(box[3] * scale);
    // Written as a negation so that NaN sizes are refused too.
    if (!(w >= 1 && h >= 1))
        return KX_E_FILEDATA;
    // Both checks must pass; kMaxRenderPixels is 2^28 pixels, for example 16384 x 16384.
    if (checkSize(int64_t(w), int64_t(h)) != KX_OK || uint64_t(w) * uint64_t(h) > kMaxRenderPixels) {
        logf("ofd: page of %.1f x %.1f mm is too large to render", box[2], box[3]);
        return KX_E_TOOLARGE;
    }
    State st;
    // Copied, so the page's own resources never reach docRes.
    st.res = docRes;
    // Resources of the page itself.
    for (QDomElement e = page.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (ofdName(e) != QLatin1String("PageRes"))
            continue;
        // PageRes paths are relative to the page file's directory; one that leaves the package
        // fails the page.
        const std::string file = ofdJoinPath(ofdDirOf(pageName), e.text().trimmed().toStdString());
        if (file.empty())
            return KX_E_FILEDATA;
        const KxResult rc = st.res.addFile(file, m_read);
        if (rc != KX_OK)
            return rc;
    }

    // The image has no alpha; the white fill is the paper under every object.
    QImage image(int(w), int(h), QImage::Format_RGB888);
    if (image.isNull())
        return KX_E_NOMEMORY;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // Scaling first and then translating keeps the offset in millimetres, so the box origin lands
    // on pixel (0,0).
    painter.scale(scale, scale);
    painter.translate(-box[0], -box[1]);
    st.painter = &painter;

    // Templates behind the page body, then the body, then those in front.
    std::vector<std::pair<std::string, bool>> templates;
    // Templates are resolved before anything is drawn, so an unknown TemplateID fails the page
    // without partial output.
    for (QDomElement e = page.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (ofdName(e) != QLatin1String("Template"))
            continue;
        const auto it = m_templates.find(e.attribute("TemplateID"));
        if (it == m_templates.end()) {
            logf("ofd: %s refers to unknown template %s", pageName.c_str(),
                 e.attribute("TemplateID").toUtf8().constData());
            return KX_E_FILEDATA;
        }
        const QString order = e.attribute("ZOrder");
        // The page's ZOrder overrides the template's own flag; any value other than "Foreground"
        // puts the template behind.
        const bool front = order.isEmpty() ? it->second.foreground : order == QLatin1String("Foreground");
        templates.emplace_back(it->second.content, front);
    }
    KxResult rc = KX_OK;
    // Pass 0 draws background templates, pass 1 the page content and pass 2 foreground templates;
    // the first failure stops the remaining passes. Template files are read and parsed again on
    // every page.
    for (int pass = 0; pass < 3 && rc == KX_OK; ++pass) {
        if (pass == 1) {
            rc = drawLayers(st, firstChild(page, "Content"), 0);
            continue;
        }
        for (const auto& t : templates) {
            if (t.second != (pass == 2))
                continue;
            std::vector<unsigned char> xml;
            QDomDocument doc;
            if ((rc = m_read(t.first, kMaxXml, &xml)) != KX_OK || (rc = parseOfdXml(xml, t.first, &doc)) != KX_OK)
                break;
            // save/restore keeps any painter change made while drawing a template from reaching
            // the next one.
            painter.save();
            rc = drawLayers(st, firstChild(doc.documentElement(), "Content"), 0);
            painter.restore();
            if (rc != KX_OK)
                break;
        }
    }
    // The painter has to finish with the image before the image is moved out.
    painter.end();
    if (rc != KX_OK)
        return rc;
    *out = std::move(image);
    return KX_OK;
}

KxResult OfdRenderer::drawLayers(State& st, const QDomElement& content, int depth)
{
    // A page or template without Content draws nothing and succeeds.
    if (content.isNull())
        return KX_OK;
    // Background layers first, then the body, then foreground layers.
    static const char* const kOrder[] = {"Background", "Body", "Foreground"};
    // The children are scanned once per layer type; a layer without Type counts as Body, a Type
    // outside the three names is never drawn, and layers of one type keep document order.
    for (const char* type : kOrder) {
        for (QDomElement layer = content.firstChildElement(); !layer.isNull(); layer = layer.nextSiblingElement()) {
            if (ofdName(layer) != QLatin1String("Layer"))
                continue;
            QString t = layer.attribute("Type");
            if (t.isEmpty())
                t = QStringLiteral("Body");
            if (t != QLatin1String(type))
                continue;
            const KxResult rc = drawObjects(st, layer, depth);
            if (rc != KX_OK)
                return rc;
        }
    }
    return KX_OK;
}

KxResult OfdRenderer::drawObjects(State& st, const QDomElement& parent, int depth)
{
    // Too-deep nesting is logged and skipped; it does not fail the page.
    if (depth > kMaxDepth) {
        logf("ofd: objects nested more than %d deep; the rest is not drawn", kMaxDepth);
        return KX_OK;
    }
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Every child element counts, including invisible and unknown ones, and the message is
        // logged only when the limit is first passed.
        if (++st.objects > kMaxObjects) {
            if (st.objects == kMaxObjects + 1)
                logf("ofd: more than %d objects on a page; the rest is not drawn", kMaxObjects);
            return KX_OK;
        }
        if (!boolAttr(e, "Visible", true))
            continue;
        const QString kind = ofdName(e);
        KxResult rc = KX_OK;
        // save/restore around each object keeps its translation, clips and opacity from reaching
        // its siblings.
        st.painter->save();
        if (kind == QLatin1String("PageBlock"))
            rc = drawObjects(st, e, depth + 1);
        else if (kind == QLatin1String("ImageObject"))
            rc = drawImage(st, e);
        else if (kind == QLatin1String("PathObject"))
            drawPath(st, e);
        else if (kind == QLatin1String("TextObject"))
            drawText(st, e);
        else if (kind == QLatin1String("CompositeObject"))
            rc = drawComposite(st, e, depth + 1);
        st.painter->restore();
        if (rc != KX_OK)
            return rc;
    }
    return KX_OK;
}

KxResult OfdRenderer::drawImage(State& st, const QDomElement& e)
{
    const QString id = e.attribute("ResourceID");
    // An unknown resource ID fails the page.
    const auto m = st.res.media.find(id);
    if (m == st.res.media.end()) {
        logf("ofd: image refers to unknown resource %s", id.toUtf8().constData());
        return KX_E_FILEDATA;
    }
    auto cached = st.images.find(id);
    // Each media resource is read and decoded at most once per page, even when several objects use
    // it.
    if (cached == st.images.end()) {
        std::vector<unsigned char> bytes;
        KxResult rc = m_read(m->second, kMaxMedia, &bytes);
        if (rc != KX_OK)
            return rc;
        KxImgFmtLoadInfo li{};
        ImgPtr img;
        rc = decodeAny(bytes.data(), bytes.size(), &li, &img);
        if (rc != KX_OK) {
            logf("ofd: image %s could not be decoded", m->second.c_str());
            // Every decode failure except running out of memory is reported as bad file data.
            return rc == KX_E_NOMEMORY ? rc : KX_E_FILEDATA;
        }
        cached = st.images.emplace(id, toQImage(img.get())).first;
    }
    QRectF bound;
    // The image is decoded and cached even when the boundary is unreadable and the object is
    // skipped.
    if (!parseBoundary(e.attribute("Boundary"), &bound))
        return KX_OK;
    QPainter& p = *st.painter;
    enterObject(p, e, bound);
    applyClips(p, e);
    QTransform ctm;
    if (!parseCtm(e.attribute("CTM"), &ctm))
        ctm = QTransform::fromScale(bound.width(), bound.height()); // fill the boundary
    p.setTransform(ctm, true);
    const double alpha = numAttr(e, "Alpha", 255);
    // Alpha runs from 0 to 255 and is clamped into opacity, so 128 gives about 0.5.
    p.setOpacity(std::max(0.0, std::min(1.0, alpha / 255.0)));
    // The image fills the unit square of its space.
    p.drawImage(QRectF(0, 0, 1, 1), cached->second);
    return KX_OK;
}

void OfdRenderer::drawPath(State& st, const QDomElement& e)
{
    QRectF bound;
    // Path coordinates are relative to the boundary origin, then go through the object's CTM.
    if (!parseBoundary(e.attribute("Boundary"), &bound))
        return;
    const OfdResources& res = st.res;
    QPainter& p = *st.painter;
    enterObject(p, e, bound);
    applyClips(p, e);
    QTransform ctm;
    if (parseCtm(e.attribute("CTM"), &ctm))
        p.setTransform(ctm, true);
    QPainterPath path = parsePath(firstChild(e, "AbbreviatedData").text());
    if (e.attribute("Rule") == QLatin1String("Even-Odd"))
        path.setFillRule(Qt::OddEvenFill);
    else
        path.setFillRule(Qt::WindingFill);
    const double alpha = numAttr(e, "Alpha", 255);
    p.setOpacity(std::max(0.0, std::min(1.0, alpha / 255.0)));
    // Fill defaults to off and Stroke to on; with no FillColor the fill is transparent.
    const bool fill = boolAttr(e, "Fill", false);
    const bool stroke = boolAttr(e, "Stroke", true);
    if (fill) {
        const QColor c = colorOf(paramChild(e, res, "FillColor"), res, Qt::transparent);
        p.fillPath(path, c);
    }
    if (stroke) {
        bool ok = false;
        double width = paramAttr(e, res, "LineWidth").toDouble(&ok);
        // A missing, unreadable or negative LineWidth falls back to 0.353; zero is kept, and in Qt
        // a zero-width pen is a one-pixel cosmetic pen.
        if (!ok || !std::isfinite(width) || width < 0)
            width = 0.353;
        QPen pen(colorOf(paramChild(e, res, "StrokeColor"), res, Qt::black));
        pen.setWidthF(width);
        const QString join = paramAttr(e, res, "Join");
        pen.setJoinStyle(join == QLatin1String("Round")   ? Qt::RoundJoin
                         : join == QLatin1String("Bevel") ? Qt::BevelJoin
                                                          : Qt::MiterJoin);
        const QString cap = paramAttr(e, res, "Cap");
        pen.setCapStyle(cap == QLatin1String("Round")    ? Qt::RoundCap
                        : cap == QLatin1String("Square") ? Qt::SquareCap
                                                         : Qt::FlatCap);
        bool okMiter = false;
        const double miter = paramAttr(e, res, "MiterLimit").toDouble(&okMiter);
        // A missing value, or one outside (0, 1000), falls back to 3.528.
        pen.setMiterLimit(okMiter && miter > 0 && miter < 1000 ? miter : 3.528);
        // At most 64 dash entries are read, including "g" repeats; dashes are skipped for a zero
        // width, since they are divided by it.
        const std::vector<double> dash = deltas(paramAttr(e, res, "DashPattern"), 64);
        if (!dash.empty() && width > 0) {
            // Qt measures dashes in pen widths.
            QVector<qreal> pattern;
            // Example: width 0.5 with dashes "2 1" gives the Qt pattern 4 2; the 0.001 floor keeps
            // zero-length entries positive.
            for (double d : dash)
                pattern << std::max(0.001, d / width);
            if (pattern.size() % 2)
                pattern += pattern; // an odd list repeats, as in PDF
            pen.setDashPattern(pattern);
            bool okOff = false;
            const double off = paramAttr(e, res, "DashOffset").toDouble(&okOff);
            // The offset is also converted to pen widths.
            if (okOff && std::isfinite(off))
                pen.setDashOffset(off / width);
        }
        p.strokePath(path, pen);
    }
}

// Returns a family to use, or empty for the fallback list; bold and italic are written only when
// the font ID is known. The order is the embedded file, then FontName, then FamilyName among
// installed fonts, compared without case.
QString OfdRenderer::fontFamily(const OfdResources& res, const QString& id, bool* bold, bool* italic)
{
    const auto it = res.fonts.find(id);
    if (it == res.fonts.end()) {
        logf("ofd: text refers to unknown font %s; a fallback font is used", id.toUtf8().constData());
        return {};
    }
    const OfdResources::Font& f = it->second;
    *bold = f.bold;
    *italic = f.italic;
    if (!f.file.empty()) {
        auto loaded = m_loadedFonts.find(f.file);
        // Each embedded file is tried once per renderer, and failures are recorded too, so a
        // broken font is not read again on later pages.
        if (loaded == m_loadedFonts.end()) {
            std::vector<unsigned char> bytes;
            QString family;
            int fid = -1;
            if (m_read(f.file, kMaxFont, &bytes) == KX_OK) {
                // The QByteArray copies the bytes, so the buffer can be dropped once this call
                // returns.
                fid = QFontDatabase::addApplicationFontFromData(
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
                if (fid >= 0) {
                    const QStringList families = QFontDatabase::applicationFontFamilies(fid);
                    if (!families.isEmpty())
                        family = families.front();
                }
            }
            if (family.isEmpty())
                logf("ofd: embedded font %s could not be loaded; a system font is used", f.file.c_str());
            loaded = m_loadedFonts.emplace(f.file, std::make_pair(family, fid)).first;
        }
        if (!loaded->second.first.isEmpty())
            return loaded->second.first;
    }
    const QStringList installed = QFontDatabase().families();
    for (const QString& name : {f.fontName, f.familyName}) {
        if (!name.isEmpty() && installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    logf("ofd: font %s (%s) is not installed; a fallback font is used", f.fontName.toUtf8().constData(),
         f.familyName.toUtf8().constData());
    return {};
}

void OfdRenderer::drawText(State& st, const QDomElement& e)
{
    // Without a QGuiApplication, text objects are skipped, and State logs the warning only once
    // per page.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (!st.textWarned)
            logf("ofd: text is drawn only inside a graphical application; text skipped");
        st.textWarned = true;
        return;
    }
    QRectF bound;
    if (!parseBoundary(e.attribute("Boundary"), &bound))
        return;
    const OfdResources& res = st.res;
    QPainter& p = *st.painter;
    enterObject(p, e, bound);
    applyClips(p, e);
    QTransform ctm;
    if (parseCtm(e.attribute("CTM"), &ctm))
        p.setTransform(ctm, true);
    const double alpha = numAttr(e, "Alpha", 255);
    p.setOpacity(std::max(0.0, std::min(1.0, alpha / 255.0)));

    bool bold = false, italic = false;
    QString family = fontFamily(res, e.attribute("Font"), &bold, &italic);
    // Weight 600 or more forces bold; the Italic attribute can only turn italic on.
    if (numAttr(e, "Weight", 400) >= 600)
        bold = true;
    if (boolAttr(e, "Italic", false))
        italic = true;
    QFont font;
    // Families tried in order: the document's font, then fonts that cover
    // Chinese, then the default.
    QStringList families;
    if (!family.isEmpty())
        families << family;
    families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Serif CJK SC")
             << QStringLiteral("WenQuanYi Zen Hei") << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    // Glyphs are laid out at kFontUnits pixels and scaled by k = Size/100, for example 0.035 for
    // Size 3.5. Hinting and kerning are off so that advances scale linearly.
    font.setPixelSize(kFontUnits);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    const QFontMetricsF metrics(font);

    double size = numAttr(e, "Size", 0);
    // Size must lie in (0, 10000]; otherwise the object is skipped after the state changes above,
    // which the caller's restore undoes.
    if (!(size > 0) || size > 10000)
        return;
    const double hscale = numAttr(e, "HScale", 1.0);
    const int readDir = int(numAttr(e, "ReadDirection", 0));
    const int charDir = int(numAttr(e, "CharDirection", 0));
    const bool fill = boolAttr(e, "Fill", true);
    const bool stroke = boolAttr(e, "Stroke", false);
    const QColor fillColor = colorOf(paramChild(e, res, "FillColor"), res, Qt::black);
    const QColor strokeColor = colorOf(paramChild(e, res, "StrokeColor"), res, Qt::black);
    bool okWidth = false;
    double lineWidth = paramAttr(e, res, "LineWidth").toDouble(&okWidth);
    if (!okWidth || !(lineWidth >= 0))
        lineWidth = 0.353;
    const double k = size / kFontUnits;
    // ReadDirection turns the advance vector; with y pointing down, 90 degrees sends successive
    // characters downward.
    const QTransform readRot = QTransform().rotate(readDir);

    double x = 0, y = 0;
    // Each TextCode's X and Y set its start point; a missing or unreadable coordinate keeps the
    // previous value.
    for (QDomElement code = e.firstChildElement(); !code.isNull(); code = code.nextSiblingElement()) {
        if (ofdName(code) != QLatin1String("TextCode"))
            continue;
        bool okx = false, oky = false;
        const double cx = code.attribute("X").toDouble(&okx), cy = code.attribute("Y").toDouble(&oky);
        if (okx && std::isfinite(cx))
            x = cx;
        if (oky && std::isfinite(cy))
            y = cy;
        const QVector<uint> chars = code.text().toUcs4();
        // Entry i-1 is the step from character i-1 to character i. Missing DeltaX entries fall
        // back to the font's advance times k*hscale, and missing DeltaY entries add nothing.
        // Example: "AB" at X 10 with DeltaX "5" puts B at 15.
        const std::vector<double> dx = deltas(code.attribute("DeltaX"), chars.size());
        const std::vector<double> dy = deltas(code.attribute("DeltaY"), chars.size());
        double ax = 0, ay = 0; // advance along the reading direction
        for (int i = 0; i < chars.size(); ++i) {
            if (i > 0) {
                if (size_t(i - 1) < dx.size())
                    ax += dx[size_t(i - 1)];
                else
                    ax += metrics.horizontalAdvance(QString::fromUcs4(&chars[i - 1], 1)) * k * hscale;
                if (size_t(i - 1) < dy.size())
                    ay += dy[size_t(i - 1)];
            }
            const QPointF at = QPointF(x, y) + readRot.map(QPointF(ax, ay));
            const QString glyph = QString::fromUcs4(&chars[i], 1);
            p.save();
            p.translate(at);
            // CharDirection turns each glyph about its own origin, not the line.
            if (charDir)
                p.rotate(charDir);
            // The glyph is drawn at its baseline origin in font units; hscale stretches only the
            // width.
            p.scale(k * hscale, k);
            // Fill alone uses drawText; stroking, or neither flag, goes through an outline path,
            // and with neither flag nothing is painted.
            if (fill && !stroke) {
                p.setPen(fillColor);
                p.setFont(font);
                p.drawText(QPointF(0, 0), glyph);
            } else {
                QPainterPath path;
                path.addText(QPointF(0, 0), font, glyph);
                if (fill)
                    p.fillPath(path, fillColor);
                if (stroke) {
                    QPen pen(strokeColor);
                    // Divided by k because the painter is scaled; 0.353 at k 0.035 gives about
                    // 10.09 font units.
                    pen.setWidthF(lineWidth / k);
                    p.strokePath(path, pen);
                }
            }
            p.restore();
        }
        // The end point is the origin of the last character drawn, before its own advance is
        // added.
        if (chars.size() > 0) {
            // A following TextCode without X or Y goes on from here.
            const QPointF end = QPointF(x, y) + readRot.map(QPointF(ax, ay));
            x = end.x();
            y = end.y();
        }
    }
}

KxResult OfdRenderer::drawComposite(State& st, const QDomElement& e, int depth)
{
    const QString id = e.attribute("ResourceID");
    const auto it = st.res.composites.find(id);
    // An unknown composite ID fails the page.
    if (it == st.res.composites.end()) {
        logf("ofd: composite object refers to unknown resource %s", id.toUtf8().constData());
        return KX_E_FILEDATA;
    }
    QRectF bound;
    // Without a readable boundary the object is skipped without error.
    if (!parseBoundary(e.attribute("Boundary"), &bound))
        return KX_OK;
    QPainter& p = *st.painter;
    enterObject(p, e, bound);
    QTransform ctm;
    if (parseCtm(e.attribute("CTM"), &ctm))
        p.setTransform(ctm, true);
    const double alpha = numAttr(e, "Alpha", 255);
    // Opacity multiplies with the enclosing one, so two nested levels at alpha 128 give about
    // 0.25.
    p.setOpacity(p.opacity() * std::max(0.0, std::min(1.0, alpha / 255.0)));
    // The unit's Content children are drawn directly as objects, not through layers, and depth
    // keeps counting toward kMaxDepth.
    return drawObjects(st, firstChild(it->second, "Content"), depth);
}

} // namespace kxfmt
