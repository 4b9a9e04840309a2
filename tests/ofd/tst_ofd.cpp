// SPDX-License-Identifier: GPL-3.0-or-later
// OFD pages made by other producers: packages written here by hand, each
// showing one kind of object, drawn and checked at a few pixels; damaged
// packages; and an invoice-like page against the same page as PDF drawn by
// poppler.
#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include "KxImgFmt.h"
#include "testenv.h"

namespace {

// The same DejaVu Sans bytes are embedded into packages and registered with Qt, so the OFD and PDF
// renderings in invoiceAgainstPdf use identical outlines. initTestCase fails if the file is
// absent.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Pages are expected back at this resolution, and every pixel position in the checks is derived
// from it through px.
const int kDpi = 300;

// Converts millimetres to the nearest pixel at kDpi. For example, 10 mm is 10*300/25.4 = 118.1,
// and adding 0.5 then truncating gives 118. This rounding holds for the non-negative values used
// here.
int px(double mm)
{
    return int(mm * kDpi / 25.4 + 0.5);
}

using Parts = QMap<QString, QByteArray>;

// Writes the parts as a zip, replacing any earlier file of that name, and adds entries in the
// map's key order. On a failed entry the half-built archive is discarded, so no file is written.
// Only zip_close actually writes the archive, so its result decides success.
bool writeZip(const QString& path, const Parts& parts)
{
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        // libzip keeps the pointer until the archive is closed; the map does too.
        zip_source_t* src = zip_source_buffer(z, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        if (!src || zip_file_add(z, it.key().toUtf8().constData(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// Prepends the XML declaration with UTF-8 encoding to a part body.
QByteArray ns(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

// A one-document package; pages are content parts, res is the body of the
// public resources, templates the CommonData template entries.
Parts package(const QList<QByteArray>& pages, const QByteArray& res = {}, const QByteArray& templates = {},
              const QByteArray& box = "0 0 100 50")
{
    Parts p;
    p["OFD.xml"] = ns("<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.0\" DocType=\"OFD\">"
                      "<ofd:DocBody><ofd:DocInfo><ofd:DocID>a</ofd:DocID></ofd:DocInfo>"
                      "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>");
    QByteArray pageList;
    for (int i = 0; i < pages.size(); ++i) {
        // Page IDs run 100, 101, ..., below the declared MaxUnitID of 999.
        pageList += "<ofd:Page ID=\"" + QByteArray::number(100 + i) + "\" BaseLoc=\"Pages/Page_" +
                    QByteArray::number(i) + "/Content.xml\"/>";
        p[QString("Doc_0/Pages/Page_%1/Content.xml").arg(i)] = ns(pages[i]);
    }
    p["Doc_0/Document.xml"] =
        ns("<ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:CommonData><ofd:MaxUnitID>999</ofd:MaxUnitID>"
           "<ofd:PageArea><ofd:PhysicalBox>" + box + "</ofd:PhysicalBox></ofd:PageArea>"
           "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>" + templates +
           "</ofd:CommonData><ofd:Pages>" + pageList + "</ofd:Pages></ofd:Document>");
    p["Doc_0/PublicRes.xml"] =
        ns("<ofd:Res xmlns:ofd=\"http://www.ofdspec.org/2016\" BaseLoc=\"Res\">" + res + "</ofd:Res>");
    return p;
}

// extra goes before Content, which is where the Template references in templatesBehindAndInFront
// sit. All objects share one layer with ID 1.
QByteArray page(const QByteArray& objects, const QByteArray& extra = {})
{
    return "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\">" + extra +
           "<ofd:Content><ofd:Layer ID=\"1\">" + objects + "</ofd:Layer></ofd:Content></ofd:Page>";
}

// Text objects select this font with Font="10". The file name is relative to the Res base, so the
// default expects its bytes at Doc_0/Res/font.ttf.
QByteArray fontRes(const QByteArray& file = "font.ttf")
{
    return "<ofd:Fonts><ofd:Font ID=\"10\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\">"
           "<ofd:FontFile>" + file + "</ofd:FontFile></ofd:Font></ofd:Fonts>";
}

// Returns an empty array when the file cannot be opened; initTestCase treats that as a missing
// font.
QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

// Wraps the library's pixels using widthStep as bytes per line, which honours any row padding.
// copy() detaches the result, because load destroys the KxImage right after. Any type other than
// RGB gives a null image.
QImage toQImage(KxImage img)
{
    KxImageInfo info{};
    unsigned char* data = nullptr;
    KxBase_GetImageInfo(img, &info);
    KxBase_GetImageData(img, &data);
    if (info.type != KX_IMAGE_RGB)
        return {};
    return QImage(data, info.width, info.height, info.widthStep, QImage::Format_RGB888).copy();
}

// Dark pixels (any channel under 128) in a rectangle of millimetres.
int inkIn(const QImage& img, double x, double y, double w, double h)
{
    // Counts pixels in the half-open millimetre rectangle, clipped to the image. For example,
    // inkIn(img, 0, 0, 100, 11) at 300 dpi scans rows 0 to 129 (px(11) = 130) and columns 0 to
    // 1180 (px(100) = 1181).
    int n = 0;
    for (int j = px(y); j < px(y + h) && j < img.height(); ++j)
        for (int i = px(x); i < px(x + w) && i < img.width(); ++i) {
            const QRgb c = img.pixel(i, j);
            if (qRed(c) < 128 || qGreen(c) < 128 || qBlue(c) < 128)
                ++n;
        }
    return n;
}

// Compares per channel within tol, default 8, which absorbs anti-aliasing and colour rounding.
bool near(QRgb a, QColor b, int tol = 8)
{
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

} // namespace

// m_dir holds every package and PDF written by the tests, and m_font holds the DejaVu bytes read
// once in initTestCase.
class TestOfd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_font;

    // Writes the package and loads its page; the result code.
    KxResult load(const Parts& parts, QImage* out, int pageIndex = 0, KxImgFmtLoadInfo* info = nullptr)
    {
        // The counter is static, so every call, data rows included, writes a new file and no
        // package overwrites an earlier one.
        static int n = 0;
        const QString name = m_dir.filePath(QString("doc%1.ofd").arg(++n));
        // A failed zip write returns a code that no test expects, so the caller's comparison
        // fails.
        if (!writeZip(name, parts))
            return 0xFFFF;
        KxImgFmtReader reader = nullptr;
        KxResult rc = KxImgFmt_OpenImageReader(name.toUtf8().constData(), 0, &reader);
        if (rc != KX_OK)
            return rc;
        KxImage img = nullptr;
        KxImgFmtLoadInfo li{};
        // The page is loaded as RGB with row 0 at the top, the layout toQImage assumes. li is
        // copied out even when loading fails.
        rc = KxImgFmt_LoadImageFromReader(reader, pageIndex, &li, KX_IMAGE_RGB, KX_ORIGIN_TOP, &img);
        if (rc == KX_OK && out)
            *out = toQImage(img);
        if (info)
            *info = li;
        // Image and reader are released on every path after a successful open, including when
        // loading failed and img may still be null.
        KxBase_DestroyImage(img);
        KxImgFmt_CloseImageReader(reader);
        return rc;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_font = readFile(kFontPath);
        QVERIFY2(!m_font.isEmpty(), "fonts-dejavu-core provides the embedded test font");
    }

    // Text with an embedded font: ink where the glyphs are, in the fill
    // colour, nothing elsewhere; the "g" shorthand spaces the glyphs.
    void textWithEmbeddedFont()
    {
        // The Boundary origin is (10, 10) mm and TextCode Y is 10, so the baseline lies at 20 mm.
        // With DeltaX "g 3 20", glyph i starts at x = 10 + 20i mm.
        Parts p = package({page("<ofd:TextObject ID=\"2\" Boundary=\"10 10 80 30\" Font=\"10\" Size=\"10\">"
                                "<ofd:FillColor Value=\"200 0 0\"/>"
                                "<ofd:TextCode X=\"0\" Y=\"10\" DeltaX=\"g 3 20\">HHHH</ofd:TextCode>"
                                "</ofd:TextObject>")},
                          fontRes());
        // The font bytes go where fontRes's default file name resolves.
        p["Doc_0/Res/font.ttf"] = m_font;
        QImage img;
        KxImgFmtLoadInfo info{};
        QCOMPARE(load(p, &img, 0, &info), KX_OK);
        // The page size follows its millimetres, rounded up.
        QCOMPARE(img.size(), QSize(int(std::ceil(100 * kDpi / 25.4)), int(std::ceil(50 * kDpi / 25.4))));
        // For example, 100 mm at 300 dpi is 1181.1 px, which gives 1182, and 50 mm is 590.6, which
        // gives 591.
        QCOMPARE(int(info.xDpi), kDpi);
        // Each H sits 20 mm after the last: ink in each cell, none between
        // the cells' gaps far right of the last glyph.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(inkIn(img, 10 + 20 * i, 12, 8, 8) > 50, qPrintable(QString("glyph %1").arg(i)));
        // The glyphs sit on the 20 mm baseline at 10 mm size, so no ink may appear above 11 mm or
        // below 21 mm across the whole width.
        QCOMPARE(inkIn(img, 0, 0, 100, 11), 0);  // above the cap height
        QCOMPARE(inkIn(img, 0, 21, 100, 29), 0); // below the baseline
        // The strokes of the first H are red.
        bool red = false;
        // Walks across the first glyph at 16 mm, about mid-height, for any pixel within 30 of the
        // fill colour. The wider tolerance allows for anti-aliased edges.
        for (int x = px(10); x < px(18) && !red; ++x)
            red = near(img.pixel(x, px(16)), QColor(200, 0, 0), 30);
        QVERIFY(red);
    }

    // A filled path in its colour; a stroked line as wide as asked; a dash.
    void pathsFillStrokeAndDash()
    {
        // AbbreviatedData coordinates are relative to each Boundary's origin. The blue rectangle
        // covers 10 to 40 by 10 to 30 mm. The 2 mm line runs at y = 15 mm from x = 50 to 90. The
        // dashed line runs at y = 35 mm. The arc joins (10, 40) and (20, 40) with radius 5.
        Parts p = package({page("<ofd:PathObject ID=\"2\" Boundary=\"10 10 30 20\" Fill=\"true\" Stroke=\"false\">"
                                "<ofd:FillColor Value=\"0 128 255\"/>"
                                "<ofd:AbbreviatedData>M 0 0 L 30 0 L 30 20 L 0 20 C</ofd:AbbreviatedData>"
                                "</ofd:PathObject>"
                                "<ofd:PathObject ID=\"3\" Boundary=\"50 10 40 10\" LineWidth=\"2\">"
                                "<ofd:AbbreviatedData>M 0 5 L 40 5</ofd:AbbreviatedData></ofd:PathObject>"
                                "<ofd:PathObject ID=\"4\" Boundary=\"50 30 40 10\" LineWidth=\"1\" DashPattern=\"5 5\">"
                                "<ofd:AbbreviatedData>S 0 5 L 40 5</ofd:AbbreviatedData></ofd:PathObject>"
                                "<ofd:PathObject ID=\"5\" Boundary=\"10 35 20 10\" Fill=\"true\" Stroke=\"false\">"
                                "<ofd:FillColor Value=\"0 0 0\"/>"
                                "<ofd:AbbreviatedData>M 0 5 A 5 5 0 1 1 10 5 C</ofd:AbbreviatedData>"
                                "</ofd:PathObject>")});
        QImage img;
        QCOMPARE(load(p, &img), KX_OK);
        // (25, 20) mm lies inside the blue rectangle, and (5, 5) lies outside every object.
        QVERIFY(near(img.pixel(px(25), px(20)), QColor(0, 128, 255)));
        QVERIFY(near(img.pixel(px(5), px(5)), Qt::white));
        // The line: 2 mm is about 24 pixels at 300 dpi.
        int thick = 0;
        // Counts dark pixels down the column at x = 70 mm across the band that holds the line at y
        // = 15 mm. px(2) is 24, since 2*300/25.4 = 23.6 rounds up, and the count may differ from
        // it by two.
        for (int y = px(10); y < px(20); ++y)
            if (qRed(img.pixel(px(70), y)) < 128)
                ++thick;
        QVERIFY2(std::abs(thick - px(2)) <= 2, qPrintable(QString::number(thick)));
        // The dash: ink in the first 5 mm, none in the next 5 mm.
        QVERIFY(qRed(img.pixel(px(52.5), px(35))) < 128);
        // 57.5 mm is the middle of the first 5 mm gap, so the pixel must be nearly white.
        QVERIFY(qRed(img.pixel(px(57.5), px(35))) > 200);
        // The arc closes a half disc below its chord from (10,40) to (20,40).
        QVERIFY(qRed(img.pixel(px(15), px(42))) < 128 || qRed(img.pixel(px(15), px(38))) < 128);
    }

    // A document template draws behind the body (and in front when asked).
    void templatesBehindAndInFront()
    {
        // The template page is a grey rectangle over the whole page, and the body holds a black
        // rectangle at 40 to 60 by 20 to 30 mm. (5, 5) is grey in both orders. (50, 25) is black
        // when the template is behind the body and grey when it is in front.
        const QByteArray grey = "<ofd:PathObject ID=\"7\" Boundary=\"0 0 100 50\" Fill=\"true\" Stroke=\"false\">"
                                "<ofd:FillColor Value=\"128 128 128\"/>"
                                "<ofd:AbbreviatedData>M 0 0 L 100 0 L 100 50 L 0 50 C</ofd:AbbreviatedData>"
                                "</ofd:PathObject>";
        const QByteArray black = "<ofd:PathObject ID=\"2\" Boundary=\"40 20 20 10\" Fill=\"true\" Stroke=\"false\">"
                                 "<ofd:FillColor Value=\"0 0 0\"/>"
                                 "<ofd:AbbreviatedData>M 0 0 L 20 0 L 20 10 L 0 10 C</ofd:AbbreviatedData>"
                                 "</ofd:PathObject>";
        for (const char* order : {"Background", "Foreground"}) {
            // The page refers to TemplateID 5, which CommonData declares as a TemplatePage stored
            // at Doc_0/Tpls/Tpl_0/Content.xml.
            Parts p = package({page(black, "<ofd:Template TemplateID=\"5\" ZOrder=\"" + QByteArray(order) + "\"/>")},
                              {}, "<ofd:TemplatePage ID=\"5\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/>");
            p["Doc_0/Tpls/Tpl_0/Content.xml"] = ns(page(grey));
            QImage img;
            QCOMPARE(load(p, &img), KX_OK);
            QVERIFY(near(img.pixel(px(5), px(5)), QColor(128, 128, 128)));
            const QColor centre = QByteArray(order) == "Background" ? QColor(0, 0, 0) : QColor(128, 128, 128);
            QVERIFY2(near(img.pixel(px(50), px(25)), centre), order);
        }
    }

    // An image placed by its CTM, cut by a clip to its left half; inside a
    // page block and a composite object the same.
    void imagesClippedAndNested()
    {
        // CTM 20 0 0 20 scales the image's unit square to 20 mm, so it covers 10 to 30 mm in both
        // axes. The clip path is 10 mm wide, so only 10 to 20 mm stays red. Composite unit 30 is a
        // 10 mm green square placed at (60, 10) from inside two nested page blocks.
        QImage red(20, 20, QImage::Format_RGB888);
        red.fill(QColor(255, 0, 0));
        const QByteArray res = "<ofd:MultiMedias><ofd:MultiMedia ID=\"20\" Type=\"Image\">"
                               "<ofd:MediaFile>red.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
                               "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"30\" Width=\"10\" Height=\"10\">"
                               "<ofd:Content><ofd:PathObject ID=\"31\" Boundary=\"0 0 10 10\" Fill=\"true\" Stroke=\"false\">"
                               "<ofd:FillColor Value=\"0 160 0\"/>"
                               "<ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C</ofd:AbbreviatedData>"
                               "</ofd:PathObject></ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>";
        Parts p = package({page("<ofd:ImageObject ID=\"2\" Boundary=\"10 10 20 20\" CTM=\"20 0 0 20 0 0\" ResourceID=\"20\">"
                                "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path Boundary=\"0 0 10 20\">"
                                "<ofd:AbbreviatedData>M 0 0 L 10 0 L 10 20 L 0 20 C</ofd:AbbreviatedData>"
                                "</ofd:Path></ofd:Area></ofd:Clip></ofd:Clips></ofd:ImageObject>"
                                "<ofd:PageBlock ID=\"3\"><ofd:PageBlock ID=\"4\">"
                                "<ofd:CompositeObject ID=\"5\" Boundary=\"60 10 10 10\" ResourceID=\"30\"/>"
                                "</ofd:PageBlock></ofd:PageBlock>")},
                          res);
        p["Doc_0/Res/red.png"] = pngOf(red);
        QImage img;
        QCOMPARE(load(p, &img), KX_OK);
        QVERIFY(near(img.pixel(px(15), px(20)), QColor(255, 0, 0)));
        QVERIFY(near(img.pixel(px(25), px(20)), Qt::white)); // clipped away
        QVERIFY(near(img.pixel(px(65), px(15)), QColor(0, 160, 0)));
    }

    // Only the first document of a package is read, its pages in order.
    void firstDocumentOnly()
    {
        // A second DocBody is added that names Doc_1, and no parts for Doc_1 exist in the package.
        // The page count must still be 2, both pages from Doc_0.
        Parts p = package({page(""), page("")});
        p["OFD.xml"].replace("</ofd:OFD>", "<ofd:DocBody><ofd:DocRoot>Doc_1/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>");
        const QString name = m_dir.filePath("twodocs.ofd");
        QVERIFY(writeZip(name, p));
        KxImgFmtReader reader = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(name.toUtf8().constData(), 0, &reader), KX_OK);
        int32_t count = 0;
        QCOMPARE(KxImgFmt_GetImagePageCount(reader, &count), KX_OK);
        QCOMPARE(int(count), 2);
        KxImgFmt_CloseImageReader(reader);
    }

    void damagedPackages_data()
    {
        QTest::addColumn<QByteArray>("objects");
        QTest::addColumn<QByteArray>("res");
        QTest::addColumn<QByteArray>("fontBytes");
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<uint>("result");
        QTest::addColumn<bool>("inked");
        // With an empty res, this text's font 10 has no resource, so it is drawn in a fallback
        // font.
        const QByteArray text = "<ofd:TextObject ID=\"2\" Boundary=\"10 10 80 30\" Font=\"10\" Size=\"10\">"
                                "<ofd:TextCode X=\"0\" Y=\"10\">HH</ofd:TextCode></ofd:TextObject>";
        // 200 nested page blocks wrap a path that has no Fill or Stroke attributes. The row
        // expects the page to load without ink.
        QByteArray deep;
        for (int i = 0; i < 200; ++i)
            deep += "<ofd:PageBlock>";
        deep += "<ofd:PathObject Boundary=\"0 0 10 10\"><ofd:AbbreviatedData>M 0 0 L 10 10</ofd:AbbreviatedData></ofd:PathObject>";
        for (int i = 0; i < 200; ++i)
            deep += "</ofd:PageBlock>";
        // 20000 line segments, ending in an "L" with only one coordinate. The page must still load
        // and draw ink.
        QByteArray endless = "<ofd:PathObject Boundary=\"0 0 100 50\"><ofd:AbbreviatedData>M 0 0";
        for (int i = 0; i < 20000; ++i)
            endless += " L " + QByteArray::number(i % 100) + " " + QByteArray::number(i % 50);
        endless += " L 5</ofd:AbbreviatedData></ofd:PathObject>";
        // A missing image resource fails the whole page with KX_E_FILEDATA, even though the text
        // could be drawn. The font path that climbs out of the package fails the same way. A
        // 100000 mm square page would be about 1.18 million pixels per side at 300 dpi and is
        // refused as too large.
        QTest::newRow("missing image resource")
            << QByteArray("<ofd:ImageObject Boundary=\"0 0 10 10\" CTM=\"10 0 0 10 0 0\" ResourceID=\"99\"/>" + text)
            << QByteArray() << QByteArray() << QByteArray("0 0 100 50") << uint(KX_E_FILEDATA) << false;
        QTest::newRow("font that does not load falls back") << text << fontRes() << QByteArray("not a font")
                                                             << QByteArray("0 0 100 50") << uint(KX_OK) << true;
        QTest::newRow("font file missing falls back") << text << fontRes("gone.ttf") << QByteArray()
                                                       << QByteArray("0 0 100 50") << uint(KX_OK) << true;
        QTest::newRow("font file leaving the package") << text << fontRes("../../../etc/passwd") << QByteArray()
                                                        << QByteArray("0 0 100 50") << uint(KX_E_FILEDATA) << false;
        QTest::newRow("deep nesting is bounded") << deep << QByteArray() << QByteArray() << QByteArray("0 0 100 50")
                                                 << uint(KX_OK) << false;
        QTest::newRow("path that never ends") << endless << QByteArray() << QByteArray() << QByteArray("0 0 100 50")
                                              << uint(KX_OK) << true;
        QTest::newRow("huge page") << text << QByteArray() << QByteArray() << QByteArray("0 0 100000 100000")
                                   << uint(KX_E_TOOLARGE) << false;
    }

    void damagedPackages()
    {
        QFETCH(QByteArray, objects);
        QFETCH(QByteArray, res);
        QFETCH(QByteArray, fontBytes);
        QFETCH(QByteArray, box);
        QFETCH(uint, result);
        QFETCH(bool, inked);
        Parts p = package({page(objects)}, res, {}, box);
        // Font bytes are stored only when given, so the "missing" and "leaving the package" rows
        // have no file at the named path.
        if (!fontBytes.isEmpty())
            p["Doc_0/Res/font.ttf"] = fontBytes;
        QImage img;
        QCOMPARE(uint(load(p, &img)), result);
        // Ink is checked only on rows where the page loaded.
        if (result == KX_OK)
            QCOMPARE(inkIn(img, 0, 0, 100, 50) > 0, inked);
    }

    // Chinese text in a font that is not installed and not embedded is
    // drawn in a font that has the characters, not left out.
    void cjkTextFallsBack()
    {
        // Font 11 is declared with a name and no FontFile. The two characters are 12 mm apart, so
        // the first falls within 10 to 20 mm and the second within 22 to 32 mm. Each must have
        // more than 100 dark pixels.
        Parts p = package({page("<ofd:TextObject ID=\"2\" Boundary=\"10 10 80 30\" Font=\"11\" Size=\"10\">"
                                "<ofd:TextCode X=\"0\" Y=\"10\" DeltaX=\"12\">\xe5\x8f\x91\xe7\xa5\xa8</ofd:TextCode>"
                                "</ofd:TextObject>")},
                          "<ofd:Fonts><ofd:Font ID=\"11\" FontName=\"SimSun\" FamilyName=\"SimSun\"/></ofd:Fonts>");
        QImage img;
        QCOMPARE(load(p, &img), KX_OK);
        QVERIFY(inkIn(img, 10, 11, 10, 10) > 100);
        QVERIFY(inkIn(img, 22, 11, 10, 10) > 100);
    }

    void doctypeRefused()
    {
        Parts p = package({page("")});
        // This part carries a DOCTYPE with an entity declaration; the load must refuse it with
        // KX_E_FILEDATA.
        p["Doc_0/Pages/Page_0/Content.xml"] =
            "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"/>";
        QCOMPARE(load(p, nullptr), KX_E_FILEDATA);
    }

    // An invoice-like page (ruled lines, text, a stamp image) as OFD and as
    // the same page in PDF drawn by poppler: the two renderings agree.
    void invoiceAgainstPdf()
    {
        // The embedded font is registered with Qt, so the PDF side draws the same outlines.
        const int fontId = QFontDatabase::addApplicationFontFromData(m_font);
        QVERIFY(fontId >= 0);
        const QString family = QFontDatabase::applicationFontFamilies(fontId).value(0);
        // The stamp is a red ring on white. It is converted to RGB888 once, and both renderings
        // embed those same opaque pixels.
        QImage stamp(200, 200, QImage::Format_ARGB32);
        stamp.fill(Qt::white);
        {
            QPainter sp(&stamp);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setPen(QPen(QColor(220, 0, 0), 16));
            sp.drawEllipse(QRectF(10, 10, 180, 180));
        }
        const QImage stampRgb = stamp.convertToFormat(QImage::Format_RGB888);
        struct Line {
            double x1, y1, x2, y2;
        };
        // Millimetres on a 148 by 105 mm page: three rules and one vertical divider.
        const QList<Line> lines = {{10, 20, 138, 20}, {10, 40, 138, 40}, {10, 60, 138, 60}, {74, 20, 74, 60}};
        const QStringList words = {"INVOICE", "Total 1024.00"};
        const double wordY[] = {15, 35};
        const double size = 6; // mm

        // OFD: glyphs placed by DeltaX from the font's own advances.
        QFont f(family);
        // At pixel size 100, with hinting and kerning off, advances scale linearly. An advance of
        // a px becomes a*6/100 mm at the 6 mm text size, for example 70 px gives 4.2 mm.
        f.setPixelSize(100);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        const QFontMetricsF fm(f);
        QByteArray objects;
        int id = 2;
        // The Boundary covers the whole page at origin 0, so path coordinates are page
        // millimetres.
        for (const Line& l : lines)
            objects += QString("<ofd:PathObject ID=\"%1\" Boundary=\"0 0 148 105\" LineWidth=\"0.5\">"
                               "<ofd:AbbreviatedData>M %2 %3 L %4 %5</ofd:AbbreviatedData></ofd:PathObject>")
                           .arg(id++).arg(l.x1).arg(l.y1).arg(l.x2).arg(l.y2).toUtf8();
        for (int w = 0; w < words.size(); ++w) {
            QStringList dx;
            // DeltaX holds one gap per pair of neighbouring glyphs, so n characters give n-1
            // values, each to four decimals.
            for (int i = 0; i + 1 < words[w].size(); ++i)
                dx << QString::number(fm.horizontalAdvance(words[w][i]) * size / 100, 'f', 4);
            objects += QString("<ofd:TextObject ID=\"%1\" Boundary=\"0 0 148 105\" Font=\"10\" Size=\"%2\">"
                               "<ofd:TextCode X=\"12\" Y=\"%3\" DeltaX=\"%4\">%5</ofd:TextCode></ofd:TextObject>")
                           .arg(id++).arg(size).arg(wordY[w]).arg(dx.join(' '), words[w]).toUtf8();
        }
        // ResourceID 20 matches the MultiMedia entry. CTM 30 0 0 30 stretches the unit square over
        // the 30 mm Boundary at (95, 62).
        objects += "<ofd:ImageObject ID=\"50\" Boundary=\"95 62 30 30\" CTM=\"30 0 0 30 0 0\" ResourceID=\"20\"/>";
        Parts p = package({page(objects)},
                          fontRes() + "<ofd:MultiMedias><ofd:MultiMedia ID=\"20\" Type=\"Image\">"
                                      "<ofd:MediaFile>stamp.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>",
                          {}, "0 0 148 105");
        p["Doc_0/Res/font.ttf"] = m_font;
        p["Doc_0/Res/stamp.png"] = pngOf(stampRgb);
        QImage ofd;
        QCOMPARE(load(p, &ofd), KX_OK);

        // The same page as PDF, in millimetres.
        const QString pdfName = m_dir.filePath("invoice.pdf");
        {
            // The PDF is written at 1200 dpi and scaled to millimetres, so the same coordinates
            // serve both pages.
            QPdfWriter writer(pdfName);
            writer.setPageSize(QPageSize(QSizeF(148, 105), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(1200);
            QPainter pp(&writer);
            pp.scale(1200 / 25.4, 1200 / 25.4);
            pp.setRenderHint(QPainter::Antialiasing);
            QPen pen(Qt::black);
            pen.setWidthF(0.5);
            // Flat caps end each line exactly at its end points.
            pen.setCapStyle(Qt::FlatCap);
            pp.setPen(pen);
            for (const Line& l : lines)
                pp.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
            for (int w = 0; w < words.size(); ++w) {
                double x = 12;
                for (int i = 0; i < words[w].size(); ++i) {
                    // Each glyph is filled as a path at the same scale and then advanced by the
                    // same amount that went into DeltaX. Glyph positions therefore match the OFD
                    // page.
                    pp.save();
                    pp.translate(x, wordY[w]);
                    pp.scale(size / 100, size / 100);
                    QPainterPath glyph;
                    glyph.addText(QPointF(0, 0), f, QString(words[w][i]));
                    pp.fillPath(glyph, Qt::black);
                    pp.restore();
                    x += fm.horizontalAdvance(words[w][i]) * size / 100;
                }
            }
            pp.drawImage(QRectF(95, 62, 30, 30), stampRgb);
        }
        KxImage pdfImage = nullptr;
        QCOMPARE(KxImgFmt_LoadImage(pdfName.toUtf8().constData(), 0, nullptr, KX_IMAGE_RGB, KX_ORIGIN_TOP, &pdfImage),
                 KX_OK);
        const QImage pdf = toQImage(pdfImage);
        KxBase_DestroyImage(pdfImage);
        // The PDF is rasterised by the same library; the sizes may differ by rounding, so only the
        // overlapping cells are compared.
        QVERIFY(std::abs(pdf.width() - ofd.width()) <= 2 && std::abs(pdf.height() - ofd.height()) <= 2);

        // Compared on 1 mm cells (anti-aliasing differs pixel by pixel): the
        // mean difference stays small, and the ink lies in the same places.
        const int cell = px(1);
        // A cell is px(1) = 12 pixels square. For each cell, the summed grey of both images is
        // compared.
        double total = 0;
        int cells = 0, worst = 0;
        for (int cy = 0; cy + cell <= std::min(pdf.height(), ofd.height()); cy += cell)
            for (int cx = 0; cx + cell <= std::min(pdf.width(), ofd.width()); cx += cell) {
                long a = 0, b = 0;
                for (int y = cy; y < cy + cell; ++y)
                    for (int x = cx; x < cx + cell; ++x) {
                        a += qGray(pdf.pixel(x, y));
                        b += qGray(ofd.pixel(x, y));
                    }
                // Dividing the summed difference by 144 gives the difference of the cell averages
                // in grey levels, from 0 to 255.
                const int d = int(std::abs(a - b) / (cell * cell));
                total += d;
                worst = std::max(worst, d);
                ++cells;
            }
        const double mean = total / cells;
        QVERIFY2(mean < 2.0, qPrintable(QString("mean cell difference %1").arg(mean)));
        QVERIFY2(worst < 64, qPrintable(QString("worst cell difference %1").arg(worst)));
        QVERIFY(inkIn(ofd, 12, 8, 40, 8) > 100); // the heading is there at all
        // When the variable names a folder, both renders are saved there as ofd.png and pdf.png.
        if (qEnvironmentVariableIsSet("ORVO_KEEP_RENDER")) {
            ofd.save(qEnvironmentVariable("ORVO_KEEP_RENDER") + "/ofd.png");
            pdf.save(qEnvironmentVariable("ORVO_KEEP_RENDER") + "/pdf.png");
        }
    }
};

ORVO_TEST_MAIN(TestOfd)
#include "tst_ofd.moc"
