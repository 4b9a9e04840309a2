// SPDX-License-Identifier: GPL-3.0-or-later
// The image-processing library on made pages: tone table, text enhancement,
// crop with deskew and border filling, blank check; every image type,
// in place and into a separate target, and refused arguments.
#include "KxImgProc.h"
#include "pagemaker.h"
#include "testenv.h"

#include <QtTest>

#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace pagemaker;

namespace {

// Owns one KxImage and hands it to KxBase_DestroyImage when it goes out of scope; copying is
// deleted so that no two guards ever destroy the same image, and the conversion operator lets a
// guard be passed straight to any call that takes a KxImage.
struct ImageGuard {
    KxImage image = nullptr;
    ImageGuard(KxImage i = nullptr) : image(i) {}
    ~ImageGuard() { KxBase_DestroyImage(image); }
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    operator KxImage() const { return image; }
};

// The info is zero-initialised and the return code of KxBase_GetImageInfo is ignored, so a failed
// lookup yields zero width, height and type rather than stack garbage, and the comparison that
// follows fails visibly.
KxImageInfo infoOf(KxImage image)
{
    KxImageInfo info{};
    KxBase_GetImageInfo(image, &info);
    return info;
}

// A grey ramp 0..255 across, in RGB.
QImage ramp(int w, int h)
{
    // Green runs from 0 to 255 across the row (x * 255 / (w - 1), so w must be at least 2; for w =
    // 37, x = 18 gives 127 and x = 36 gives 255), blue is its mirror, and red is shifted by 0, 40
    // or 80 on successive rows and wrapped at 256, so the three channels and neighbouring rows all
    // differ.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = x * 255 / (w - 1);
            const int r = (v + 40 * (y % 3)) % 256;
            img.setPixelColor(x, y, QColor(r, v, 255 - v));
        }
    return img;
}

// Reference tone curve: contrast scales the distance from 128 by (128 + c) / (128 - c), brightness
// is added, the result is clamped and raised to 1 / gamma. Example: v = 200, brightness 60,
// contrast 40 gives 72 * 168 / 88 + 188 = 325.5, clamped to 255; v = 100 with only gamma 2.5 gives
// 255 * (100/255)^0.4, about 175.
int expectedTone(int v, int brightness, int contrast, double gamma)
{
    double x = (v - 128.0) * (128.0 + contrast) / (128.0 - contrast) + 128.0 + brightness;
    x = std::clamp(x, 0.0, 255.0);
    x = 255.0 * std::pow(x / 255.0, 1.0 / gamma);
    return int(std::lround(std::clamp(x, 0.0, 255.0)));
}

// One parameter block shared by every crop test; autoCropNothingAskedAndRefusals changes single
// fields of it (noise 0, threshold 300, indent -1) to check refusals, and the expected crop sizes
// below subtract twice the indent of 5.
KxImgProcAutoCropParam defaults()
{
    KxImgProcAutoCropParam p{};
    p.convex = 1;
    p.autoColor = 0;
    p.threshold = 40.0;
    p.noise = 8;
    p.indent = 5;
    p.margin = 0;
    p.smooth = 1;
    return p;
}

// Same integer weights as findMark and, like it, truncating rather than rounding, so pure black
// reads 0 and pure white 255 (255 * 1000 / 1000).
int greyAt(const QImage& img, int x, int y)
{
    const QColor c = img.pixelColor(x, y);
    return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000;
}

} // namespace

class TestNyImgProc : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once, before the first test function.
    void initTestCase() { orvotest::isolateEnvironment(); }

    void adjustColors_data();
    void adjustColors();
    void adjustColorsBlackAndWhite();
    void adjustColorsRefuses();
    void binarizationUnevenLight_data();
    void binarizationUnevenLight();
    void binarizationRefuses();
    void autoCropPageOnBlack_data();
    void autoCropPageOnBlack();
    void autoCropEveryType();
    void deskewTextPage_data();
    void deskewTextPage();
    void fillConvexConcaveAndColour();
    void autoCropNothingAskedAndRefusals();
    void autoCropWhitePageKeepsItsSize();
    void blankCheck_data();
    void blankCheck();
    void blankCheckRefuses();
    void nothingPrinted();
};

// Types 2 to 6 get three rows each: a neutral copy into a separate target, a brighter and harder
// change in place, and a gamma change into a target whose origin differs from the source's. The
// last two rows use exactly the limits adjustColorsRefuses accepts; with gamma 0.01 the curve
// raises x / 255 to the power 100, so nearly every level below 255 ends at 0.
void TestNyImgProc::adjustColors_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("targetOrigin");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<double>("gamma");
    for (int type = 2; type <= 6; ++type) {
        const QByteArray t = QByteArray::number(type);
        QTest::newRow("neutral type " + t) << type << false << 1 << 0 << 0 << 1.0;
        QTest::newRow("brightness+contrast in place, type " + t) << type << true << 1 << 60 << 40 << 1.0;
        QTest::newRow("gamma into bottom-up target, type " + t) << type << false << 0 << -30 << -50 << 2.5;
    }
    QTest::newRow("extremes") << 4 << false << 1 << 255 << 127 << 5.0;
    QTest::newRow("darkest") << 4 << true << 1 << -255 << -127 << 0.01;
}

// The expected values come from before, read back from the source, not from src, so whatever toKx
// lost (colour in a grey image) is already part of the baseline. before must be taken ahead of the
// call because an in-place call overwrites the source. For a grey image r, g and b are equal, so
// the three checks compare the same value.
void TestNyImgProc::adjustColors()
{
    QFETCH(int, type);
    QFETCH(bool, inPlace);
    QFETCH(int, targetOrigin);
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(double, gamma);
    const QImage src = ramp(37, 5); // odd width: rows carry padding
    ImageGuard source(toKx(src, type));
    ImageGuard separate;
    KxImage target = source;
    if (!inPlace) {
        KxImage t = nullptr;
        QCOMPARE(KxBase_CreateImage(37, 5, type, targetOrigin, &t), KX_OK);
        separate.image = t;
        target = t;
    }
    const QImage before = fromKx(source);
    QCOMPARE(KxImgProc_ImageAdjustColors(source, target, brightness, contrast, float(gamma)), KX_OK);
    const QImage after = fromKx(target);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QColor b = before.pixelColor(x, y), a = after.pixelColor(x, y);
            QCOMPARE(a.red(), expectedTone(b.red(), brightness, contrast, gamma));
            QCOMPARE(a.green(), expectedTone(b.green(), brightness, contrast, gamma));
            QCOMPARE(a.blue(), expectedTone(b.blue(), brightness, contrast, gamma));
        }
    // Alpha stays as it was.
    if (type == KX_IMAGE_BGRA || type == KX_IMAGE_RGBA) {
        // Only byte 3 of the buffer is read: in both four-channel layouts written by toKx that is
        // the alpha of the first pixel in memory order.
        unsigned char* data = nullptr;
        KxBase_GetImageData(target, &data);
        QCOMPARE(int(data[3]), 255);
    }
}

// Width 19 makes each 1-bit row span three bytes with the last only partly used. Row 1 has black
// at every even x. With brightness 20, contrast 10 and gamma 1.2, black maps to -128 * 138 / 118 +
// 148, about -1.7, clamped to 0, and white to about 296, clamped to 255, so the pattern survives
// unchanged.
void TestNyImgProc::adjustColorsBlackAndWhite()
{
    QImage src(19, 3, QImage::Format_RGB888);
    src.fill(Qt::white);
    for (int x = 0; x < 19; x += 2)
        src.setPixelColor(x, 1, Qt::black);
    ImageGuard img(toKx(src, KX_IMAGE_BW));
    // Neutral and mild changes keep the pattern.
    QCOMPARE(KxImgProc_ImageAdjustColors(img, img, 20, 10, 1.2f), KX_OK);
    // The temporary guard lives until the end of this statement, after fromKx has copied its
    // pixels into a QImage.
    QCOMPARE(fromKx(img), fromKx(ImageGuard(toKx(src, KX_IMAGE_BW))));
    // Full brightness makes everything white, full darkness black.
    QCOMPARE(KxImgProc_ImageAdjustColors(img, img, 255, 0, 1.0f), KX_OK);
    // Pixel (0, 1) was black: -128 + 128 + 255 = 255, so it turns white; the next call maps 255 to
    // 127 + 128 - 255 = 0, so the white row 0 becomes black.
    QCOMPARE(greyAt(fromKx(img), 0, 1), 255);
    QCOMPARE(KxImgProc_ImageAdjustColors(img, img, -255, 0, 1.0f), KX_OK);
    const QImage black = fromKx(img);
    for (int x = 0; x < 19; ++x)
        QCOMPARE(greyAt(black, x, 0), 0);
}

// small differs from a only in width, grey only in type; both are refused as targets. The calls
// map out the accepted ranges: brightness within plus or minus 255, contrast within plus or minus
// 127 (128 would make the divisor in the tone curve zero), and gamma above 0 up to 5, with NaN
// refused.
void TestNyImgProc::adjustColorsRefuses()
{
    ImageGuard a(toKx(ramp(8, 8), KX_IMAGE_RGB));
    ImageGuard grey(toKx(ramp(8, 8), KX_IMAGE_GRAY));
    ImageGuard small(toKx(ramp(7, 8), KX_IMAGE_RGB));
    QCOMPARE(KxImgProc_ImageAdjustColors(nullptr, a, 0, 0, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, nullptr, 0, 0, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 256, 0, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, -256, 0, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 0, 128, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 0, -128, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 0, 0, 0.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 0, 0, 5.5f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 0, 0, std::nanf("")), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, grey, 0, 0, 1.0f), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, small, 0, 0, 1.0f), KX_E_INVALIDARG);
    // The limits themselves are fine.
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, 255, 127, 5.0f), KX_OK);
    QCOMPARE(KxImgProc_ImageAdjustColors(a, a, -255, -127, 0.01f), KX_OK);
}

// The rows cover a colour image in place, a four-channel source into a 1-bit target, grey into
// grey, and BGR in place.
void TestNyImgProc::binarizationUnevenLight_data()
{
    QTest::addColumn<int>("sourceType");
    QTest::addColumn<int>("targetType"); // 0: in place
    QTest::newRow("colour in place") << int(KX_IMAGE_RGB) << 0;
    QTest::newRow("BGRA into 1-bit") << int(KX_IMAGE_BGRA) << int(KX_IMAGE_BW);
    QTest::newRow("grey into grey") << int(KX_IMAGE_GRAY) << int(KX_IMAGE_GRAY);
    QTest::newRow("BGR in place") << int(KX_IMAGE_BGR) << 0;
}

// addShadow with factor 0.35 leaves about 0.352 of the light at x = 799, so paper of 246 drops to
// about 87 there while text of about 25 drops below 10; a single cut near the middle of the range
// would blacken that paper, so the call has to judge each place by its surroundings. The bottom-up
// target is read back by fromKx in top-down order, so positions line up with clean.
void TestNyImgProc::binarizationUnevenLight()
{
    QFETCH(int, sourceType);
    QFETCH(int, targetType);
    const int dpi = 150;
    const QImage clean = textPage(800, 1000, dpi, 7);
    QImage shaded = clean;
    addShadow(shaded, 0.35); // the right edge gets a third of the light
    ImageGuard source(toKx(shaded, sourceType, KX_ORIGIN_TOP, dpi));
    ImageGuard separate;
    KxImage target = source;
    if (targetType) {
        KxImage t = nullptr;
        QCOMPARE(KxBase_CreateImage(800, 1000, targetType, KX_ORIGIN_BOTTOM, &t), KX_OK);
        separate.image = t;
        target = t;
    }
    // binarizationRefuses shows which of these values are checked: 0 in either of the first two,
    // an even 50 in the third or 101 in the fourth is refused.
    QCOMPARE(KxImgProc_ImageBinarization(source, target, 4, 120, 51, 41), KX_OK);
    const QImage out = fromKx(target);
    long textPixels = 0, textHit = 0, paperPixels = 0, paperWrong = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const int g = greyAt(out, x, y);
            QVERIFY2(g == 0 || g == 255, "only black and white");
            // The truth comes from the unshaded page; pixels between 80 and 240 are antialiased
            // letter edges and are counted in neither class.
            const int truth = greyAt(clean, x, y);
            if (truth < 80) {
                ++textPixels;
                textHit += g == 0;
            } else if (truth > 240) {
                // Paper away from letters must stay white, also in the shadow.
                ++paperPixels;
                paperWrong += g == 0;
            }
        }
    QVERIFY(textPixels > 1000);
    QVERIFY2(textHit > textPixels * 0.85, qPrintable(QString("text kept %1 of %2").arg(textHit).arg(textPixels)));
    QVERIFY2(paperWrong < paperPixels * 0.01,
             qPrintable(QString("paper turned black %1 of %2").arg(paperWrong).arg(paperPixels)));
}

// b is one column wider than a, so a separate target of another size is refused; 40 by 40 is
// smaller than the 51 window yet is accepted.
void TestNyImgProc::binarizationRefuses()
{
    ImageGuard a(toKx(ramp(40, 40), KX_IMAGE_RGB));
    ImageGuard b(toKx(ramp(41, 40), KX_IMAGE_RGB));
    QCOMPARE(KxImgProc_ImageBinarization(nullptr, a, 4, 120, 51, 41), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBinarization(a, b, 4, 120, 51, 41), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBinarization(a, a, 0, 120, 51, 41), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBinarization(a, a, 4, 0, 51, 41), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBinarization(a, a, 4, 120, 50, 41), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBinarization(a, a, 4, 120, 51, 101), KX_E_INVALIDARG);
    // An image smaller than the window still works.
    QCOMPARE(KxImgProc_ImageBinarization(a, a, 4, 120, 51, 41), KX_OK);
}

void TestNyImgProc::autoCropPageOnBlack_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("deskew");
    QTest::newRow("straight") << 0.0 << false;
    QTest::newRow("2 deg, deskew") << 2.0 << true;
    QTest::newRow("-4 deg, deskew") << -4.0 << true;
    QTest::newRow("25 deg, deskew") << 25.0 << true;
}

// The 600 by 800 page sits on a 1000 by 1150 black canvas, 30 px right and 20 px up from the
// centre, with grain of sigma 4. From the later comment "Fill alone: no crop, no deskew", the
// three flags after the source are crop, deskew and fill; the canvas size and type passed must
// match the source, as the refusal test shows.
void TestNyImgProc::autoCropPageOnBlack()
{
    QFETCH(double, angle);
    QFETCH(bool, deskew);
    const int dpi = 100;
    const QImage page = textPage(600, 800, dpi, 11);
    QImage scan = onBackground(page, QSize(1000, 1150), angle, QPointF(30, -20));
    addNoise(scan, 4, 3);
    ImageGuard source(toKx(scan, KX_IMAGE_RGB, KX_ORIGIN_TOP, dpi));
    KxImgProcAutoCropParam p = defaults();
    KxImage result = nullptr;
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, deskew, 0, &p, 1000, 1150, KX_IMAGE_RGB, 1, &result), KX_OK);
    QVERIFY(result);
    ImageGuard out(result);
    const KxImageInfo info = infoOf(out);
    QCOMPARE(info.type, int(KX_IMAGE_RGB));
    QCOMPARE(info.origin, 1);
    int32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(out, &xDpi, &yDpi);
    QCOMPARE(xDpi, dpi);
    // The crop is the page less the indent, within 1% of its size.
    QVERIFY2(std::abs(info.width - (600 - 10)) <= 6, qPrintable(QString::number(info.width)));
    QVERIFY2(std::abs(info.height - (800 - 10)) <= 8, qPrintable(QString::number(info.height)));
    // Straight again: the marks lie level.
    const QImage rgb = fromKx(out);
    // The crop starts about 5 px inside the page on each side, so the marks are sought 5 px up and
    // left of where marksFor puts them on the page, within 25 px.
    const double residual = markAngle(rgb, marksFor(600, 800, dpi), QPointF(-5, -5), 25);
    QVERIFY2(std::fabs(residual) < 0.15, qPrintable(QString("left skewed by %1").arg(residual)));
    // No dark border along the middle of the edges.
    QVERIFY(greyAt(rgb, info.width / 2, 1) > 150);
    QVERIFY(greyAt(rgb, 1, info.height / 2) > 150);
}

// Twelve runs, every type with both origins, each asking for the opposite origin in the result so
// that the conversion between layouts is exercised. All sizes must agree within 2 px with the
// first run, and the width must be near 300 - 2 * 5 = 290.
void TestNyImgProc::autoCropEveryType()
{
    const int dpi = 100;
    const QImage page = textPage(300, 400, dpi, 5);
    const QImage scan = onBackground(page, QSize(500, 560), 3.0);
    QSize first;
    for (int type = 1; type <= 6; ++type) {
        for (int origin = 0; origin <= 1; ++origin) {
            ImageGuard source(toKx(scan, type, origin, dpi));
            KxImgProcAutoCropParam p = defaults();
            KxImage result = nullptr;
            QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 1, 1, &p, 500, 560, type, 1 - origin, &result), KX_OK);
            QVERIFY(result);
            ImageGuard out(result);
            const KxImageInfo info = infoOf(out);
            QCOMPARE(info.type, type);
            QCOMPARE(info.origin, 1 - origin);
            if (first.isEmpty())
                first = QSize(info.width, info.height);
            QVERIFY2(std::abs(info.width - first.width()) <= 2 && std::abs(info.height - first.height()) <= 2,
                     qPrintable(QString("type %1: %2x%3").arg(type).arg(info.width).arg(info.height)));
            QVERIFY(std::abs(info.width - 290) <= 4);
        }
    }
}

// Up to 15 degrees the check is tight (0.1); the 30-degree row gets 0.5.
void TestNyImgProc::deskewTextPage_data()
{
    QTest::addColumn<double>("angle");
    for (double a : {0.7, -2.0, 5.0, -15.0, 30.0})
        QTest::newRow(qPrintable(QString::number(a))) << a;
}

// The page is drawn at (150, 100) on a 1300 by 1500 lid, which puts its centre (650, 750) on the
// lid's centre; rotated() turns about that point, so once deskewed the marks return close to their
// unturned places, found with the shift (150, 100). The background has the paper's colour, so only
// the text lines show the skew; crop and fill are off and the width stays 1300.
void TestNyImgProc::deskewTextPage()
{
    QFETCH(double, angle);
    // No dark background: the text lines alone tell the skew.
    const int dpi = 150;
    // The page lies on a larger white lid so that its corners stay in sight.
    QImage lid(1300, 1500, QImage::Format_RGB888);
    lid.fill(QColor(246, 246, 244));
    QPainter(&lid).drawImage(150, 100, textPage(1000, 1300, dpi, 21));
    const QImage scan = rotated(lid, angle, QColor(246, 246, 244));
    ImageGuard source(toKx(scan, KX_IMAGE_GRAY, KX_ORIGIN_TOP, dpi));
    KxImgProcAutoCropParam p = defaults();
    KxImage result = nullptr;
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 0, 1, 0, &p, 1300, 1500, KX_IMAGE_GRAY, 1, &result), KX_OK);
    QVERIFY(result);
    ImageGuard out(result);
    QCOMPARE(infoOf(out).width, 1300);
    const double residual = markAngle(fromKx(out), marksFor(1000, 1300, dpi), QPointF(150, 100), 30);
    QVERIFY2(!std::isnan(residual), "marks found");
    const double allowed = std::fabs(angle) <= 15 ? 0.1 : 0.5;
    QVERIFY2(std::fabs(residual) <= allowed, qPrintable(QString("left skewed by %1").arg(residual)));
}

// The cream page is turned 6 degrees on a 600 by 700 black canvas. The three cases are convex with
// paper colour, concave with paper colour, and concave with white; the same source is used for
// every case. Pixel (3, 3) lies outside the turned page, so it shows the fill colour, checked
// within 6 levels per channel.
void TestNyImgProc::fillConvexConcaveAndColour()
{
    const int dpi = 100;
    QImage page = textPage(400, 500, dpi, 9, QColor(236, 226, 196)); // cream paper
    {
        // A torn notch in the right edge: a concave bite the black shows through.
        QPainter p(&page);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(12, 12, 14));
        // A black triangle from (400, 200) to (360, 250) to (400, 300) bites 40 px into the right
        // edge.
        p.drawPolygon(QPolygonF({QPointF(400, 200), QPointF(360, 250), QPointF(400, 300)}));
    }
    const QImage scan = onBackground(page, QSize(600, 700), 6.0);
    ImageGuard source(toKx(scan, KX_IMAGE_RGB, KX_ORIGIN_TOP, dpi));
    struct Case { int convex, autoColor; } cases[] = {{1, 1}, {0, 1}, {0, 0}};
    for (const Case& c : cases) {
        KxImgProcAutoCropParam p = defaults();
        p.convex = c.convex;
        p.autoColor = c.autoColor;
        KxImage result = nullptr;
        // Fill alone: no crop, no deskew; the page keeps its place.
        QCOMPARE(KxImgProc_ImageAutoCrop(source, 0, 0, 1, &p, 600, 700, KX_IMAGE_RGB, 1, &result), KX_OK);
        ImageGuard out(result);
        const QImage rgb = fromKx(out);
        QCOMPARE(rgb.size(), QSize(600, 700));
        const QColor corner = rgb.pixelColor(3, 3);
        const QColor expect = c.autoColor ? QColor(236, 226, 196) : QColor(255, 255, 255);
        QVERIFY2(std::abs(corner.red() - expect.red()) <= 6 && std::abs(corner.green() - expect.green()) <= 6
                     && std::abs(corner.blue() - expect.blue()) <= 6,
                 qPrintable(corner.name()));
        // The notch's deepest part, inside the page's convex outline.
        const QPointF notch = QTransform()
                                  .translate(300, 350)
                                  .rotate(6.0)
                                  .translate(-200, -250)
                                  .map(QPointF(385, 250));
        const int g = greyAt(rgb, int(notch.x()), int(notch.y()));
        if (c.convex)
            QVERIFY2(g < 60, qPrintable(QString("convex fills the notch: %1").arg(g)));
        else
            QVERIFY2(g > 180, qPrintable(QString("concave leaves the notch: %1").arg(g)));
    }
}

// result starts as a non-null pointer so that the first call, with crop, deskew and fill all off,
// can be seen to set it to null. The refused calls then cover a canvas width or height other than
// the source's, BGR for an RGB source, origin 2, null parameters, null source and null result
// pointer, and the three bad fields; result must still be null at the end.
void TestNyImgProc::autoCropNothingAskedAndRefusals()
{
    const QImage scan = onBackground(textPage(100, 120, 50, 1), QSize(160, 180), 2.0);
    ImageGuard source(toKx(scan, KX_IMAGE_RGB));
    KxImgProcAutoCropParam p = defaults();
    KxImage result = reinterpret_cast<KxImage>(1);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 0, 0, 0, &p, 160, 180, KX_IMAGE_RGB, 1, &result), KX_OK);
    QVERIFY(!result);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &p, 161, 180, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &p, 160, 181, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &p, 160, 180, KX_IMAGE_BGR, 1, &result), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &p, 160, 180, KX_IMAGE_RGB, 2, &result), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, nullptr, 160, 180, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAutoCrop(nullptr, 1, 0, 0, &p, 160, 180, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &p, 160, 180, KX_IMAGE_RGB, 1, nullptr), KX_E_INVALIDARG);
    KxImgProcAutoCropParam bad = p;
    bad.noise = 0;
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &bad, 160, 180, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    bad = p;
    bad.threshold = 300;
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &bad, 160, 180, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    bad = p;
    bad.indent = -1;
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 0, &bad, 160, 180, KX_IMAGE_RGB, 1, &result), KX_E_INVALIDARG);
    QVERIFY(!result);
}

// A page with no dark surroundings, cropped and filled, must come back at 300 by 400 and pixel for
// pixel equal to the source.
void TestNyImgProc::autoCropWhitePageKeepsItsSize()
{
    // Nothing dark around the page: nothing to crop or fill.
    const QImage page = textPage(300, 400, 100, 4);
    ImageGuard source(toKx(page, KX_IMAGE_GRAY));
    KxImgProcAutoCropParam p = defaults();
    KxImage result = nullptr;
    QCOMPARE(KxImgProc_ImageAutoCrop(source, 1, 0, 1, &p, 300, 400, KX_IMAGE_GRAY, 1, &result), KX_OK);
    ImageGuard out(result);
    QVERIFY(result);
    QCOMPARE(infoOf(out).width, 300);
    QCOMPARE(infoOf(out).height, 400);
    QCOMPARE(fromKx(out), fromKx(source));
}

// Rows that must count as blank carry only scanning artefacts; rows that must not carry a single
// short line of text, a signature or a stamp. Types are spread so that each of the six appears.
void TestNyImgProc::blankCheck_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("blank");
    QTest::newRow("noise") << "noise" << int(KX_IMAGE_RGB) << true;
    QTest::newRow("dust, hole and border") << "dust" << int(KX_IMAGE_GRAY) << true;
    QTest::newRow("show-through") << "show" << int(KX_IMAGE_BGR) << true;
    QTest::newRow("shadow") << "shadow" << int(KX_IMAGE_RGBA) << true;
    QTest::newRow("noise, 1-bit") << "noise" << int(KX_IMAGE_BW) << true;
    QTest::newRow("one line") << "line" << int(KX_IMAGE_RGB) << false;
    QTest::newRow("one line, 1-bit") << "line" << int(KX_IMAGE_BW) << false;
    QTest::newRow("signature") << "signature" << int(KX_IMAGE_BGRA) << false;
    QTest::newRow("stamp") << "stamp" << int(KX_IMAGE_GRAY) << false;
}

// 1240 by 1754 is A4 at 150 dpi. Grain of sigma 5 is added last to every kind, so even the content
// rows are judged through noise. isBlank starts at -1 so a call that leaves it unwritten cannot
// pass as 0 or 1.
void TestNyImgProc::blankCheck()
{
    QFETCH(QString, kind);
    QFETCH(int, type);
    QFETCH(bool, blank);
    const int dpi = 150;
    const int w = 1240, h = 1754; // A4
    QImage page(w, h, QImage::Format_RGB888);
    page.fill(QColor(242, 240, 236));
    if (kind == "dust") {
        addDust(page, dpi, 60, 5);
        addHole(page, dpi, 0.3);
        addHole(page, dpi, 0.7);
        addDarkBorder(page, dpi);
    } else if (kind == "show") {
        addShowThrough(page, dpi, 77);
    } else if (kind == "shadow") {
        addShadow(page, 0.45);
    } else if (kind == "line") {
        page = textPage(w, h, dpi, 3, QColor(242, 240, 236), 10, 1);
        // Only the text: the test marks are not part of it.
        QPainter p(&page);
        const Marks m = marksFor(w, h, dpi);
        for (const QPointF& c : m.centres)
            p.fillRect(QRectF(c.x() - m.side, c.y() - m.side, 2 * m.side, 2 * m.side), QColor(242, 240, 236));
        p.fillRect(QRectF(w * 0.4, 0, w, h), QColor(242, 240, 236)); // a short line
    } else if (kind == "signature") {
        addSignature(page, dpi);
    } else if (kind == "stamp") {
        addStamp(page, dpi);
    }
    addNoise(page, 5, 11);
    ImageGuard image(toKx(page, type, KX_ORIGIN_TOP, dpi));
    int32_t isBlank = -1;
    QCOMPARE(KxImgProc_ImageBlankCheck(image, 0, &isBlank), KX_OK);
    QCOMPARE(isBlank, blank ? 1 : 0);
}

// The second argument is accepted as 0 elsewhere and refused as 1 here; isBlank starts at 7 so
// that a refused call is not confused with a result.
void TestNyImgProc::blankCheckRefuses()
{
    ImageGuard a(toKx(ramp(20, 20), KX_IMAGE_RGB));
    int32_t isBlank = 7;
    QCOMPARE(KxImgProc_ImageBlankCheck(nullptr, 0, &isBlank), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBlankCheck(a, 1, &isBlank), KX_E_INVALIDARG);
    QCOMPARE(KxImgProc_ImageBlankCheck(a, 0, nullptr), KX_E_INVALIDARG);
}

// stderr is flushed before fd 2 is pointed at the capture file so earlier output does not land in
// it, and again before restoring so that anything still buffered from the calls does. No QVERIFY
// may sit between the two dup2 calls: a failed check returns at once and would leave stderr
// redirected.
void TestNyImgProc::nothingPrinted()
{
    // Tiny, empty and odd images make Leptonica's own checks fail inside the
    // calls; none of its messages may reach the terminal.
    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int saved = dup(2);
    QVERIFY(saved >= 0);
    dup2(capture.handle(), 2);
    {
        KxImgProcAutoCropParam p = defaults();
        // Black 1 by 1, 2 by 3 and 7 by 1 images in all six types; the return codes are ignored,
        // since only silence is checked. The crop result is not guarded and is destroyed by hand
        // on each pass; later calls run on the image already binarised in place.
        for (QSize size : {QSize(1, 1), QSize(2, 3), QSize(7, 1)}) {
            QImage black(size, QImage::Format_RGB888);
            black.fill(Qt::black);
            for (int type = 1; type <= 6; ++type) {
                ImageGuard image(toKx(black, type));
                KxImage result = nullptr;
                KxImgProc_ImageAutoCrop(image, 1, 1, 1, &p, size.width(), size.height(), type, 1, &result);
                KxBase_DestroyImage(result);
                KxImgProc_ImageBinarization(image, image, 4, 120, 51, 41);
                int32_t isBlank = 0;
                KxImgProc_ImageBlankCheck(image, 0, &isBlank);
                KxImgProc_ImageAdjustColors(image, image, 255, 127, 5.0f);
            }
        }
    }
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QFile written(capture.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(written.readAll()), QString());
}

// QTEST_MAIN creates the GUI application object when QtGui is linked, which the font drawing in
// textPage needs.
QTEST_MAIN(TestNyImgProc)
#include "tst_nyimgproc.moc"
