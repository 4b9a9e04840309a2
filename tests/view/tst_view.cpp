// SPDX-License-Identifier: GPL-3.0-or-later
// The image viewer: fitting and zoom arithmetic, the held copy and its
// display wrapper, rotations, mouse read-out and colour tooltip, scroll-bar
// input, drawing, and the small signals.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "KxImgView.h"
#include "testenv.h"

namespace {

using PixelFn = std::function<void(int x, int y, unsigned char* px)>;

// A base-library image of the given type; fill writes one pixel's bytes
// (for one-bit images: px[0] = 0 or 1).
KxImage makeKxImage(int w, int h, int type, const PixelFn& fill = {}, int origin = KX_ORIGIN_TOP)
{
    KxImage img = nullptr;
    // If the library does not return KX_OK, the helper returns nullptr, which the tests catch with
    // QVERIFY(src) or a failing addImage.
    if (KxBase_CreateImage(w, h, type, origin, &img) != KX_OK)
        return nullptr;
    // With no fill function the image is returned exactly as the library created it, and its pixel
    // values are not set here.
    if (!fill)
        return img;
    KxImageInfo info{};
    unsigned char* data = nullptr;
    // widthStep is the byte distance between memory rows and can be larger than the packed row, so
    // rows are found through it, never through w * bpp.
    KxBase_GetImageInfo(img, &info);
    KxBase_GetImageData(img, &data);
    // Bytes per pixel for the byte-addressed types: 1 for grey, 3 for either three-channel order,
    // 4 for the rest. One-bit images never use this value.
    const int bpp = type == KX_IMAGE_GRAY ? 1 : (type == KX_IMAGE_RGB || type == KX_IMAGE_BGR) ? 3 : 4;
    // fill always gets image coordinates with y counted from the top. For KX_ORIGIN_BOTTOM with h
    // = 5, image row 0 lands in memory row 4.
    for (int y = 0; y < h; ++y) {
        // Memory row of image row y.
        unsigned char* row = data + size_t(origin == KX_ORIGIN_TOP ? y : h - 1 - y) * info.widthStep;
        for (int x = 0; x < w; ++x) {
            // One-bit rows pack eight pixels per byte, most significant bit first: x = 10 is bit
            // 0x20 of byte 1. fill writes 0 or 1 into a local byte, and the bit is then set or
            // cleared, so whatever the buffer held before is overwritten either way.
            if (type == KX_IMAGE_BW) {
                unsigned char bit = 0;
                fill(x, y, &bit);
                if (bit)
                    row[x >> 3] |= 0x80 >> (x & 7);
                else
                    row[x >> 3] &= ~(0x80 >> (x & 7));
            } else {
                // The callback gets the pixel's bytes in memory order, so BGR and BGRA fills must
                // write blue first themselves.
                fill(x, y, row + size_t(x) * bpp);
            }
        }
    }
    return img;
}

// Lets std::unique_ptr release base-library images through KxBase_DestroyImage instead of delete.
struct ImageDeleter {
    void operator()(KxImage_* i) const { KxBase_DestroyImage(i); }
};
using ImagePtr = std::unique_ptr<KxImage_, ImageDeleter>;

// Returns a w x h RGB image of one colour, with the bytes in red, green, blue order.
KxImage solidRgb(int w, int h, QColor c)
{
    return makeKxImage(w, h, KX_IMAGE_RGB, [c](int, int, unsigned char* p) {
        p[0] = c.red();
        p[1] = c.green();
        p[2] = c.blue();
    });
}

QSizeF rectSize(const KxRectF& r)
{
    // Width and height from the edge coordinates. With exclusive right and bottom edges these are
    // exact pixel extents.
    return QSizeF(r.right - r.left, r.bottom - r.top);
}

bool fuzzy(double a, double b, double eps = 0.01)
{
    // Absolute-difference test. The default 0.01 suits widget coordinates, and callers pass 1e-6
    // when comparing scale values.
    return std::fabs(a - b) < eps;
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The global position is mapped from the widget so that handlers reading either one agree.
    // sendEvent delivers synchronously, so the viewer has handled the event when this returns.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

void move(QWidget* w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton)
{
    // A move changes no button. buttons tells which are held: LeftButton while dragging, none
    // while hovering.
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, buttons);
}

void press(QWidget* w, QPoint p)
{
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}

void release(QWidget* w, QPoint p)
{
    // After a release no button is held any more, so buttons is empty.
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void enter(QWidget* w)
{
    // A bare Enter event, sent before the tests' moves and wheels as a real pointer would produce
    // one.
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

void wheel(QWidget* w, QPoint p, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Only an angle delta is given, 120 per notch, with no pixel delta and no inversion. A delta
    // of 0 models a step-less touchpad event.
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Presses or releases Ctrl so that the application's queried modifiers follow.
void holdCtrl(QWidget* w, bool down)
{
    // The release carries NoModifier so that queryKeyboardModifiers() is empty again afterwards.
    // zoomSnapsWithinTheSamePercent checks both states.
    if (down)
        QTest::keyPress(w, Qt::Key_Control, Qt::ControlModifier);
    else
        QTest::keyRelease(w, Qt::Key_Control, Qt::NoModifier);
}

// A widget point over image pixel (x, y) of the viewer's current rectangle.
QPoint pointOnPixel(const KxImgView& v, int x, int y)
{
    const KxRectF r = v.showRect();
    const QImage* img = v.displayImage();
    // Widget pixels per image pixel on each axis. Multiplying the pixel centre (x + 0.5) by it and
    // flooring avoids landing on a shared edge: a 100 x 50 image at real size drawn from (150,
    // 125) gives pixel (10, 20) -> (160.5, 145.5) -> (160, 145).
    const double sx = (r.right - r.left) / img->width();
    const double sy = (r.bottom - r.top) / img->height();
    return QPoint(int(std::floor(r.left + (x + 0.5) * sx)), int(std::floor(r.top + (y + 0.5) * sy)));
}

} // namespace

// Each private slot is a test case that QtTest runs in declaration order. *_data slots supply rows
// to the slot of the same name, and cleanup runs after every case.
class TestView : public QObject
{
    Q_OBJECT

    std::unique_ptr<KxImgView> makeView(QSize size, bool scroll = false)
    {
        auto v = std::make_unique<KxImgView>();
        // Bars must be set up before any image is added, because the viewer refuses enableScroll
        // and setScrollSize while it holds one. The 16 px bar and 20 px slider minimum are the
        // values the bar arithmetic below assumes, for example 800 - 2 * 16 = 768.
        if (scroll) {
            v->enableScroll(true);
            v->setScrollSize(16);
            v->setMinScrollSliderSize(20);
        }
        v->resize(size);
        v->show();
        // Waiting for exposure makes resizes and grab() act on a shown window. A timeout only
        // warns, so the case still runs.
        if (!QTest::qWaitForWindowExposed(v.get()))
            qWarning("viewer not exposed");
        return v;
    }

    // Adds and takes back ownership of the source at once.
    static KxResult show(KxImgView& v, KxImage img)
    {
        // The source is destroyed as soon as show returns, so every later check depends on
        // addImage having made its own copy.
        ImagePtr owned(img);
        return v.addImage(img);
    }

private slots:
    // Hides any tooltip left by a case, so the next case's QToolTip::isVisible() checks start from
    // hidden.
    void cleanup() { QToolTip::hideText(); }

    // ---- the geometry helpers ----------------------------------------------------

    void fitRect_data()
    {
        QTest::addColumn<QRect>("wnd");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QRectF>("expected"); // left, top, width, height

        // A small image is never enlarged. It stays 100 x 50 and is centred: ((400 - 100) / 2,
        // (300 - 50) / 2) = (150, 125).
        QTest::newRow("fits: real size, centred") << QRect(0, 0, 400, 300) << QSize(100, 50) << true
                                                  << QRectF(150, 125, 100, 50);
        // Scale is min(800 / 4000, 600 / 1000) = 0.2, giving 800 x 200, centred vertically at (600
        // - 200) / 2 = 200.
        QTest::newRow("wide: takes the width") << QRect(0, 0, 800, 600) << QSize(4000, 1000) << true
                                               << QRectF(0, 200, 800, 200);
        // min(800 / 1000, 600 / 3000) = 0.2 gives 200 x 600 at left (800 - 200) / 2 = 300.
        QTest::newRow("tall: takes the height") << QRect(0, 0, 800, 600) << QSize(1000, 3000) << true
                                                << QRectF(300, 0, 200, 600);
        // The same fit as the first row, shifted by the window origin (10, 20).
        QTest::newRow("offset window") << QRect(10, 20, 400, 300) << QSize(100, 50) << true
                                       << QRectF(160, 145, 100, 50);
        // A zero window or image extent reports failure. The expected QRectF() is all zeros, so
        // the rectangle must be cleared too.
        QTest::newRow("empty window") << QRect(0, 0, 0, 300) << QSize(100, 50) << false << QRectF();
        QTest::newRow("empty image") << QRect(0, 0, 400, 300) << QSize(0, 50) << false << QRectF();
    }

    void fitRect()
    {
        QFETCH(QRect, wnd);
        QFETCH(QSize, image);
        QFETCH(bool, ok);
        QFETCH(QRectF, expected);
        // The right and bottom edges are exclusive (left + width), not QRect::right(), which is
        // one less.
        const KxRect k{wnd.left(), wnd.top(), wnd.left() + wnd.width(), wnd.top() + wnd.height()};
        // Both outputs start from values the call must overwrite, so a call that leaves got or r
        // untouched fails the comparison.
        bool got = !ok;
        KxRectF r{1, 2, 3, 4};
        KxImgView::GetMinShowImageRect(&k, image.width(), image.height(), got, r);
        QCOMPARE(got, ok);
        const QRectF actual(r.left, r.top, r.right - r.left, r.bottom - r.top);
        QVERIFY2(fuzzy(actual.x(), expected.x()) && fuzzy(actual.y(), expected.y()) &&
                     fuzzy(actual.width(), expected.width()) && fuzzy(actual.height(), expected.height()),
                 qPrintable(QString("got %1,%2 %3x%4").arg(actual.x()).arg(actual.y()).arg(actual.width())
                                .arg(actual.height())));
    }

    void resizeAndRecalc()
    {
        // About an anchor the image point under it stays put.
        bool ok = true;
        // The anchor sits 0.25 across ((150 - 100) / 200) and 0.2 down ((120 - 100) / 100). At 400
        // x 200 those fractions give left 150 - 100 = 50 and top 120 - 40 = 80, hence the edges
        // 50, 80, 450, 280.
        KxRectF r{100, 100, 300, 200};
        const KxPoint a{150, 120};
        KxImgView::ResizeShowImageRect(ok, r, 400, 200, &a);
        QVERIFY(ok);
        QVERIFY(fuzzy(r.left, 50) && fuzzy(r.top, 80) && fuzzy(r.right, 450) && fuzzy(r.bottom, 280));
        // Without one, the centre stays.
        KxImgView::ResizeShowImageRect(ok, r, 200, 100, nullptr);
        // The centre (250, 180) is kept, so 200 x 100 gives 150..350 by 130..230.
        QVERIFY(fuzzy(r.left, 150) && fuzzy(r.top, 130) && fuzzy(r.right, 350) && fuzzy(r.bottom, 230));
        // A non-positive size clears it; a cleared rectangle is left alone.
        KxImgView::ResizeShowImageRect(ok, r, 0, 100, nullptr);
        QVERIFY(!ok);
        // A zero width makes ok false and zeroes the rectangle. Once ok is false, a later valid
        // size does not bring it back.
        QCOMPARE(r.right, 0.f);
        KxImgView::ResizeShowImageRect(ok, r, 10, 10, nullptr);
        QVERIFY(!ok);

        // Small axes are centred in the visible extent (less the bar).
        KxRectF s{-50, 500, 50, 600};
        KxImgView::recalcShowRect(400, 300, 16, false, true, s);
        // With the first flag off and the second on, the width loses the 16 px bar: left = (400 -
        // 16 - 100) / 2 = 142. The height keeps all 300: top = (300 - 100) / 2 = 100.
        QVERIFY(fuzzy(s.left, 142) && fuzzy(s.top, 100));
        // A large image never leaves a gap: far edge pulled in, then near edge.
        KxRectF big{-900, 10, 100, 1010};
        KxImgView::recalcShowRect(400, 300, 16, true, true, big);
        // Both flags on leaves 384 x 284. Right edge 100 < 384 leaves a gap, so right becomes 384
        // and left -616. Top 10 > 0 leaves a gap above, so the 1000-high rectangle moves to
        // 0..1000.
        QVERIFY(fuzzy(big.left, -616) && fuzzy(big.right, 384));
        QVERIFY(fuzzy(big.top, 0) && fuzzy(big.bottom, 1000));
    }

    // ---- the held image ------------------------------------------------------------

    void addImageKeepsPrivateCopy_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("format");
        // Both three-channel orders map to RGB888 and both alpha orders to RGBA8888. Since the
        // display image shares the held bytes, the red 10 expected below for the BGR rows means
        // the held copy stores red first.
        QTest::newRow("1-bit") << int(KX_IMAGE_BW) << int(QImage::Format_Mono);
        QTest::newRow("grey") << int(KX_IMAGE_GRAY) << int(QImage::Format_Grayscale8);
        QTest::newRow("BGR") << int(KX_IMAGE_BGR) << int(QImage::Format_RGB888);
        QTest::newRow("RGB") << int(KX_IMAGE_RGB) << int(QImage::Format_RGB888);
        QTest::newRow("BGRA") << int(KX_IMAGE_BGRA) << int(QImage::Format_RGBA8888);
        QTest::newRow("RGBA") << int(KX_IMAGE_RGBA) << int(QImage::Format_RGBA8888);
    }

    void addImageKeepsPrivateCopy()
    {
        QFETCH(int, type);
        QFETCH(int, format);
        auto v = makeView(QSize(200, 200));
        // Bottom-up source: row 0 (the top) is white, everything else black;
        // the colour types carry red 10, green 20, blue 30 in their own order.
        KxImage src = makeKxImage(13, 5, type, [type](int, int y, unsigned char* p) {
            if (type == KX_IMAGE_BW) {
                p[0] = y == 0;
            } else if (type == KX_IMAGE_GRAY) {
                p[0] = y == 0 ? 255 : 0;
            } else {
                const bool bgr = type == KX_IMAGE_BGR || type == KX_IMAGE_BGRA;
                p[0] = bgr ? 30 : 10;
                p[1] = 20;
                p[2] = bgr ? 10 : 30;
                if (type == KX_IMAGE_BGRA || type == KX_IMAGE_RGBA)
                    p[3] = 200;
            }
        }, KX_ORIGIN_BOTTOM);
        // The source is built bottom-up, so the top row the viewer must show first is the last row
        // in memory.
        QVERIFY(src);
        QCOMPARE(show(*v, src), KX_OK); // source destroyed right after

        KxImage held = nullptr;
        QCOMPARE(v->getImage(&held), KX_OK);
        QVERIFY(held);
        KxImageInfo info{};
        QCOMPARE(KxBase_GetImageInfo(held, &info), KX_OK);
        // The held copy is turned to top origin whatever the source's origin, which a shared
        // top-down QImage needs.
        QCOMPARE(info.origin, int(KX_ORIGIN_TOP));
        const QImage* q = v->displayImage();
        QVERIFY(q);
        QCOMPARE(int(q->format()), format);
        QCOMPARE(q->size(), QSize(13, 5));
        // The display image shares the held pixels: one copy of the page.
        unsigned char* data = nullptr;
        KxBase_GetImageData(held, &data);
        // Pointer equality shows the QImage wraps the held buffer instead of copying it. rotate180
        // repeats this check after the pixels change.
        QCOMPARE(static_cast<const void*>(q->constBits()), static_cast<const void*>(data));

        int r, g, b;
        // pixelColor answers in RGB for every stored type. A one-bit 1 and a grey 255 both read as
        // white.
        QVERIFY(v->pixelColor(0, 0, r, g, b));
        if (type == KX_IMAGE_BW || type == KX_IMAGE_GRAY) {
            QCOMPARE(QColor(q->pixel(0, 0)), QColor(255, 255, 255));
            QCOMPARE(QColor(q->pixel(0, 4)), QColor(0, 0, 0));
            QCOMPARE(QList<int>({r, g, b}), QList<int>({255, 255, 255}));
        } else {
            QCOMPARE(QList<int>({r, g, b}), QList<int>({10, 20, 30}));
            QCOMPARE(qRed(q->pixel(3, 2)), 10);
            QCOMPARE(qBlue(q->pixel(3, 2)), 30);
        }
    }

    void addImageErrorsAndClear()
    {
        auto v = makeView(QSize(200, 200));
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);
        // Null arguments are rejected as invalid before any check on the viewer's state.
        QCOMPARE(v->addImage(nullptr), KX_E_INVALIDARG);
        QCOMPARE(v->getImage(nullptr), KX_E_INVALIDARG);
        // Nothing to work on yet.
        QCOMPARE(v->fitWndSize(), KX_E_REFUSED);
        QCOMPARE(v->realSize(), KX_E_REFUSED);
        QCOMPARE(v->fitWndWidth(), KX_E_REFUSED);
        QCOMPARE(v->zoomIn(nullptr), KX_E_REFUSED);
        QCOMPARE(v->zoomOut(nullptr), KX_E_REFUSED);
        QCOMPARE(v->rotateLeft(), KX_E_REFUSED);
        QCOMPARE(v->rotateRight(), KX_E_REFUSED);
        QCOMPARE(v->rotate180(), KX_E_REFUSED);
        QCOMPARE(scale.count(), 0);

        // Configuration: ranges, and refused while an image is held.
        QCOMPARE(v->setScrollSize(9), KX_E_INVALIDARG);
        QCOMPARE(v->setScrollSize(21), KX_E_INVALIDARG);
        QCOMPARE(v->setMinScrollSliderSize(7), KX_E_INVALIDARG);
        QCOMPARE(v->setMinScrollSliderSize(65), KX_E_INVALIDARG);
        QCOMPARE(v->setScrollSize(20), KX_OK);
        QCOMPARE(show(*v, solidRgb(10, 10, Qt::red)), KX_OK);
        // While an image is held, bar configuration is refused even for values that were accepted
        // before.
        QCOMPARE(v->setScrollSize(12), KX_E_REFUSED);
        QCOMPARE(v->enableScroll(true), KX_E_REFUSED);
        const QImage img(8, 8, QImage::Format_RGB32);
        QCOMPARE(v->setNullScrollImage(&img), KX_E_REFUSED);

        scale.clear();
        // clearImage reports exactly one scale of 0. After it, configuration is accepted again.
        QCOMPARE(v->clearImage(), KX_OK);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(scale.at(0).at(0).toDouble(), 0.0);
        // A non-null dummy that is never dereferenced: the null check below only passes if
        // getImage actually writes the empty result.
        KxImage held = reinterpret_cast<KxImage>(1);
        v->getImage(&held);
        QVERIFY(!held);
        QVERIFY(!v->displayImage());
        QCOMPARE(v->setScrollSize(12), KX_OK);
    }

    // ---- fitting and zooming ---------------------------------------------------------

    void smallImageFitsAtRealSize()
    {
        auto v = makeView(QSize(400, 300));
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);
        QCOMPARE(show(*v, solidRgb(100, 50, Qt::red)), KX_OK);
        QCOMPARE(v->fitWndSize(), KX_OK);
        // addImage and fitWndSize each emit once, and the small image ends centred at 100 %.
        QCOMPARE(scale.count(), 2);
        QCOMPARE(scale.last().at(0).toDouble(), 1.0);
        const KxRectF r = v->showRect();
        QCOMPARE(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), QRectF(150, 125, 100, 50));
    }

    void zoomStepsLimitsAndSnap()
    {
        auto v = makeView(QSize(800, 600));
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        // 4000 x 3000 in 800 x 600 fits at exactly 0.2, filling the view. addImage emits it once.
        QCOMPARE(scale.count(), 1);
        QVERIFY(fuzzy(scale.takeFirst().at(0).toDouble(), 0.2, 1e-6));
        QCOMPARE(rectSize(v->showRect()), QSizeF(800, 600));

        // Zooming out at the fit changes nothing and says nothing.
        QCOMPARE(v->zoomOut(nullptr), KX_OK);
        QCOMPARE(scale.count(), 0);
        QCOMPARE(rectSize(v->showRect()), QSizeF(800, 600));

        // One step in about an anchor: 960 x 720, the anchored point stays.
        const KxPoint anchor{200, 150};
        QCOMPARE(v->zoomIn(&anchor), KX_OK);
        QCOMPARE(rectSize(v->showRect()), QSizeF(960, 720));
        QVERIFY(fuzzy(v->showRect().left, -40) && fuzzy(v->showRect().top, -30));
        QCOMPARE(scale.count(), 1);
        QVERIFY(fuzzy(scale.takeFirst().at(0).toDouble(), 0.24, 1e-6));

        // Out again: 960 / 1.2 reaches the fit exactly.
        QCOMPARE(v->zoomOut(nullptr), KX_OK);
        QCOMPARE(rectSize(v->showRect()), QSizeF(800, 600));
        scale.clear();

        // In until the 20x ceiling; the last step snaps onto it.
        for (int i = 0; i < 60; ++i)
            QCOMPARE(v->zoomIn(nullptr), KX_OK);
        QCOMPARE(rectSize(v->showRect()), QSizeF(80000, 60000));
        const int steps = scale.count();
        QVERIFY(steps > 10 && steps < 60);
        // At the ceiling, zoomIn succeeds without a change and without a signal.
        QCOMPARE(v->zoomIn(nullptr), KX_OK);
        QCOMPARE(scale.count(), steps);
        // Out again all the way, ending exactly on the fit.
        for (int i = 0; i < 60; ++i)
            v->zoomOut(nullptr);
        QCOMPARE(rectSize(v->showRect()), QSizeF(800, 600));
    }

    void zoomSnapsWithinTheSamePercent()
    {
        // 1001 x 1001 in 800 x 600 fits at 600 (59.94 %). From real size, 28
        // Ctrl steps of 10.01 out give 720.72; one plain step out gives 600.6,
        // not past the fit but the same whole percent (60), so it snaps.
        auto v = makeView(QSize(800, 600));
        QCOMPARE(show(*v, makeKxImage(1001, 1001, KX_IMAGE_GRAY)), KX_OK);
        QCOMPARE(v->realSize(), KX_OK);
        // zoomOut takes no modifier argument and reads Ctrl from the application state. The
        // comparison confirms the key press really took effect there.
        holdCtrl(v.get(), true);
        QCOMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier));
        for (int i = 0; i < 28; ++i)
            QCOMPARE(v->zoomOut(nullptr), KX_OK);
        QVERIFY(fuzzy(rectSize(v->showRect()).width(), 720.72, 0.01));
        holdCtrl(v.get(), false);
        QCOMPARE(QGuiApplication::queryKeyboardModifiers(), Qt::KeyboardModifiers(Qt::NoModifier));
        QCOMPARE(v->zoomOut(nullptr), KX_OK);
        QCOMPARE(rectSize(v->showRect()), QSizeF(600, 600));
    }

    void ctrlWheelStepsByOnePercent()
    {
        auto v = makeView(QSize(800, 600));
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        enter(v.get());
        holdCtrl(v.get(), true);
        wheel(v.get(), QPoint(400, 300), 120, Qt::ControlModifier);
        // A Ctrl step adds 1 % of the real size, 40 x 30 for 4000 x 3000, on top of the fitted 800
        // x 600.
        QCOMPARE(rectSize(v->showRect()), QSizeF(840, 630));
        wheel(v.get(), QPoint(400, 300), 120, Qt::ControlModifier);
        QCOMPARE(rectSize(v->showRect()), QSizeF(880, 660));
        wheel(v.get(), QPoint(400, 300), -120, Qt::ControlModifier);
        QCOMPARE(rectSize(v->showRect()), QSizeF(840, 630));
        holdCtrl(v.get(), false);
        // Plain wheel: factor 1.2 about the mouse.
        wheel(v.get(), QPoint(0, 0), 120);
        // A plain notch multiplies by 1.2: 840 * 1.2 = 1008 and 630 * 1.2 = 756.
        QCOMPARE(rectSize(v->showRect()), QSizeF(1008, 756));
        // A wheel event without any step (a touchpad's) does nothing.
        const KxRectF before = v->showRect();
        wheel(v.get(), QPoint(400, 300), 0);
        QCOMPARE(v->showRect().right, before.right);
    }

    void replacementKeepsOrRefitsTheView()
    {
        auto v = makeView(QSize(800, 600));
        QCOMPARE(show(*v, solidRgb(4000, 3000, Qt::red)), KX_OK);
        const KxPoint a{100, 100};
        v->zoomIn(&a);
        v->zoomIn(&a);
        const KxRectF zoomed = v->showRect();
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);

        // Same size (an edited page): view kept, no signal.
        QCOMPARE(show(*v, solidRgb(4000, 3000, Qt::blue)), KX_OK);
        QCOMPARE(scale.count(), 0);
        QCOMPARE(v->showRect().left, zoomed.left);
        QCOMPARE(v->showRect().right, zoomed.right);
        int r, g, b;
        v->pixelColor(5, 5, r, g, b);
        // Blue 255 shows that the new pixels are displayed even though the view was kept.
        QCOMPARE(b, 255);

        // Another size refits and reports.
        QCOMPARE(show(*v, solidRgb(1600, 600, Qt::green)), KX_OK);
        QCOMPARE(scale.count(), 1);
        // 1600 x 600 fits at min(800 / 1600, 600 / 600) = 0.5, giving 800 x 300.
        QVERIFY(fuzzy(scale.at(0).at(0).toDouble(), 0.5, 1e-6));
        QCOMPARE(rectSize(v->showRect()), QSizeF(800, 300));
    }

    void realSizeAndFitWidth()
    {
        auto v = makeView(QSize(800, 600), true);
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        QCOMPARE(v->realSize(), KX_OK);
        QCOMPARE(scale.last().at(0).toDouble(), 1.0);
        // At 4000 x 3000 both bars appear.
        QVERIFY(v->hScrollShown() && v->vScrollShown());
        // About the old centre.
        QVERIFY(fuzzy(v->showRect().left, 400 - 2000));
        QVERIFY(fuzzy(v->showRect().top, 300 - 1500));

        // A tall page fills the width left beside the vertical bar and keeps
        // the vertical middle of the view.
        QCOMPARE(show(*v, makeKxImage(1000, 4000, KX_IMAGE_GRAY)), KX_OK);
        QCOMPARE(v->fitWndWidth(), KX_OK);
        QVERIFY(v->vScrollShown());
        QVERIFY(!v->hScrollShown());
        // The width left beside the bar is 800 - 16 = 784, so the scale is 0.784 and the height
        // 4000 * 0.784 = 3136. A top of 300 - 1568 keeps the page middle at the view middle.
        QCOMPARE(rectSize(v->showRect()), QSizeF(784, 3136));
        QVERIFY(fuzzy(scale.last().at(0).toDouble(), 0.784, 1e-6));
        QCOMPARE(v->showRect().left, 0.f);
        QVERIFY(fuzzy(v->showRect().top, 300 - 1568));

        // A wide page fits the width without any bar.
        QCOMPARE(show(*v, makeKxImage(4000, 1000, KX_IMAGE_GRAY)), KX_OK);
        QCOMPARE(v->fitWndWidth(), KX_OK);
        QVERIFY(!v->vScrollShown() && !v->hScrollShown());
        // At width 800 the page is 200 high, which fits, so no vertical bar takes space and the
        // full width is used.
        QCOMPARE(rectSize(v->showRect()), QSizeF(800, 200));

        // A tiny page is not blown up past 20x.
        QCOMPARE(show(*v, makeKxImage(20, 10, KX_IMAGE_GRAY)), KX_OK);
        QCOMPARE(v->fitWndWidth(), KX_OK);
        // Fitting 20 px to the width would need 40x. The 20x cap gives 400 x 200.
        QCOMPARE(rectSize(v->showRect()), QSizeF(400, 200));
    }

    void resizeReturnsToTheFit()
    {
        auto v = makeView(QSize(800, 600), true);
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        v->zoomIn(nullptr);
        v->zoomIn(nullptr);
        QVERIFY(v->hScrollShown());
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);
        // The resize event reaches the viewer through the event loop, hence QTRY. At 400 x 400 the
        // fit is min(0.1, 0.133) = 0.1, giving 400 x 300 at top (400 - 300) / 2 = 50, and both
        // bars go.
        v->resize(400, 400);
        QTRY_COMPARE(scale.count(), 1);
        QVERIFY(fuzzy(scale.at(0).at(0).toDouble(), 0.1, 1e-6));
        QCOMPARE(rectSize(v->showRect()), QSizeF(400, 300));
        QVERIFY(fuzzy(v->showRect().top, 50));
        QVERIFY(!v->hScrollShown() && !v->vScrollShown());
    }

    // ---- rotations -----------------------------------------------------------------

    void rotations()
    {
        auto v = makeView(QSize(400, 400));
        // 30 x 20 RGB, the pixel (2, 1) marked red.
        KxImage src = makeKxImage(30, 20, KX_IMAGE_RGB, [](int x, int y, unsigned char* p) {
            p[0] = (x == 2 && y == 1) ? 255 : 0;
        });
        // Different horizontal and vertical resolutions, so the swap on a quarter turn is visible.
        KxBase_SetImageDpi(src, 300, 150);
        QCOMPARE(show(*v, src), KX_OK);
        QSignalSpy scale(v.get(), &KxImgView::scaleChanged);

        auto heldInfo = [&](int& xDpi, int& yDpi) {
            KxImage held = nullptr;
            v->getImage(&held);
            KxImageInfo info{};
            KxBase_GetImageInfo(held, &info);
            KxBase_GetImageDpi(held, &xDpi, &yDpi);
            return QSize(info.width, info.height);
        };
        auto red = [&](int x, int y) {
            int r, g, b;
            return v->pixelColor(x, y, r, g, b) && r == 255;
        };
        int xd = 0, yd = 0;

        // Counter-clockwise: (x, y) goes to (y, width - 1 - x).
        QCOMPARE(v->rotateLeft(), KX_OK);
        // Pixel (2, 1) goes to (1, 30 - 1 - 2) = (1, 27).
        QCOMPARE(heldInfo(xd, yd), QSize(20, 30));
        // The resolutions turn with the page, which keeps its size in inches.
        QCOMPARE(QPoint(xd, yd), QPoint(150, 300));
        QVERIFY(red(1, 27));
        QCOMPARE(v->displayImage()->size(), QSize(20, 30));
        QCOMPARE(rectSize(v->showRect()), QSizeF(20, 30));
        // The spy starts after show, so this single signal comes from rotateLeft alone.
        QCOMPARE(scale.count(), 1);

        QCOMPARE(v->rotateRight(), KX_OK);
        QCOMPARE(heldInfo(xd, yd), QSize(30, 20));
        QCOMPARE(QPoint(xd, yd), QPoint(300, 150));
        QVERIFY(red(2, 1));

        // Half turn in place: rectangle and scale stay, no signal.
        v->zoomIn(nullptr);
        const KxRectF before = v->showRect();
        scale.clear();
        QCOMPARE(v->rotate180(), KX_OK);
        // A half turn sends (x, y) to (29 - x, 19 - y): (2, 1) -> (27, 18).
        QVERIFY(red(27, 18));
        QVERIFY(!red(2, 1));
        QCOMPARE(v->showRect().left, before.left);
        QCOMPARE(v->showRect().right, before.right);
        QCOMPARE(scale.count(), 0);
        KxImage held = nullptr;
        v->getImage(&held);
        unsigned char* data = nullptr;
        KxBase_GetImageData(held, &data);
        // The display image is a wrapper over the rotated held buffer, not the buffer from before
        // the turn.
        QCOMPARE(static_cast<const void*>(v->displayImage()->constBits()), static_cast<const void*>(data));
    }

    // ---- mouse read-out --------------------------------------------------------------

    void mousePositionOnImageOffImageAndOnBars()
    {
        auto v = makeView(QSize(800, 600), true);
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        QSignalSpy pos(v.get(), &KxImgView::mousePos);
        enter(v.get());

        // Fitted at 0.2: widget (100, 50) is pixel (500, 250).
        move(v.get(), QPoint(100, 50));
        QCOMPARE(pos.count(), 1);
        // Widget / 0.2 gives the pixel: (100, 50) -> (500, 250), and (799, 599) -> (3995, 2995).
        QCOMPARE(pos.at(0), QVariantList({500, 250}));
        move(v.get(), QPoint(799, 599));
        QCOMPARE(pos.last(), QVariantList({3995, 2995}));

        // Zoomed in, the bars show; the horizontal bar is not the image.
        const KxPoint a{0, 0};
        // Zooming about (0, 0) keeps the origin at the widget corner at 0.24, so (24, 12) / 0.24 =
        // (100, 50). Points in the bottom or right 16 px hit the bars instead and report (0, 0).
        QCOMPARE(v->zoomIn(&a), KX_OK);
        QVERIFY(v->hScrollShown() && v->vScrollShown());
        move(v.get(), QPoint(700, 595));
        QCOMPARE(v->mouseStatus(), MouseStatus_HScroll);
        QCOMPARE(pos.last(), QVariantList({0, 0}));
        move(v.get(), QPoint(795, 300));
        QCOMPARE(pos.last(), QVariantList({0, 0}));
        QVERIFY(KxScrollBars::isVerticalPart(v->mouseStatus()));
        move(v.get(), QPoint(24, 12));
        QCOMPARE(pos.last(), QVariantList({100, 50}));

        // Leaving reports (0, 0).
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(v.get(), &leave);
        QCOMPARE(pos.last(), QVariantList({0, 0}));

        // A small centred image: the margin is not the image.
        QCOMPARE(show(*v, makeKxImage(100, 50, KX_IMAGE_GRAY)), KX_OK);
        enter(v.get());
        move(v.get(), QPoint(349, 299));
        QCOMPARE(pos.last(), QVariantList({0, 0}));
        move(v.get(), QPoint(351, 276));
        QCOMPARE(pos.last(), QVariantList({1, 1}));
        move(v.get(), QPoint(449, 324));
        QCOMPARE(pos.last(), QVariantList({99, 49}));
        move(v.get(), QPoint(450, 325));
        QCOMPARE(pos.last(), QVariantList({0, 0}));
    }

    void colourTooltip()
    {
        auto v = makeView(QSize(400, 300));
        QCOMPARE(show(*v, makeKxImage(100, 50, KX_IMAGE_RGB, [](int x, int y, unsigned char* p) {
                     if (x == 10 && y == 20) {
                         p[0] = 255;
                         p[1] = 128;
                         p[2] = 0;
                     }
                 })),
                 KX_OK);
        enter(v.get());
        // At real size, centred at (150, 125), this is widget point (160, 145).
        const QPoint at = pointOnPixel(*v, 10, 20);
        move(v.get(), at);
        QVERIFY(!QToolTip::isVisible()); // off until asked for
        QCOMPARE(v->cursor().shape(), Qt::ArrowCursor);

        // Turning the read-out on switches to a cross cursor straight away, before any move.
        QCOMPARE(v->showColorInfo(true), KX_OK);
        QCOMPARE(v->cursor().shape(), Qt::CrossCursor);
        QSignalSpy pos(v.get(), &KxImgView::mousePos);
        move(v.get(), at);
        QCOMPARE(pos.last(), QVariantList({10, 20}));
        // The text is coordinates, then decimal RGB, then upper-case hex. The tip itself appears
        // through the event loop, hence QTRY.
        QCOMPARE(v->colorInfoText(10, 20), QString("X: 10, Y: 20\nRGB(255, 128, 0)\nHTML(#FF8000)"));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString("X: 10, Y: 20\nRGB(255, 128, 0)\nHTML(#FF8000)"));

        // Off the image the tip goes and the cursor is an arrow again.
        move(v.get(), QPoint(5, 5));
        QTRY_VERIFY(!QToolTip::isVisible()); // hidden after its short fade
        QCOMPARE(v->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(v->showColorInfo(false), KX_OK);
        move(v.get(), at);
        QVERIFY(!QToolTip::isVisible());
    }

    void colourReadOutStaysInsideTheBuffer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("rgb");
        // A one-bit 1 reads as white, grey 77 is repeated on all three channels, and RGBA reports
        // the first three bytes and leaves alpha 4 out.
        QTest::newRow("1-bit") << int(KX_IMAGE_BW) << "RGB(255, 255, 255)\nHTML(#FFFFFF)";
        QTest::newRow("grey") << int(KX_IMAGE_GRAY) << "RGB(77, 77, 77)\nHTML(#4D4D4D)";
        QTest::newRow("RGBA") << int(KX_IMAGE_RGBA) << "RGB(1, 2, 3)\nHTML(#010203)";
    }

    void colourReadOutStaysInsideTheBuffer()
    {
        // The last pixel of a 33 x 7 image: the one-bit row ends mid-byte, the
        // grey row has three bytes per pixel less than an RGB reading assumes.
        QFETCH(int, type);
        QFETCH(QString, rgb);
        auto v = makeView(QSize(400, 300));
        QCOMPARE(show(*v, makeKxImage(33, 7, type, [type](int x, int y, unsigned char* p) {
                     const bool last = x == 32 && y == 6;
                     if (type == KX_IMAGE_BW) {
                         // Only pixel (32, 6) is set. For one-bit that is the top bit of the fifth
                         // byte of the last row, whose other seven bits hold no pixel.
                         p[0] = last;
                     } else if (type == KX_IMAGE_GRAY) {
                         p[0] = last ? 77 : 0;
                     } else if (last) {
                         p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
                     }
                 })),
                 KX_OK);
        v->showColorInfo(true);
        enter(v.get());
        move(v.get(), pointOnPixel(*v, 32, 6));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), "X: 32, Y: 6\n" + rgb);
        int r, g, b;
        // x = 33 and y = 7 are one past the last column and row. Both fail, and a negative
        // coordinate gives an empty text.
        QVERIFY(!v->pixelColor(33, 6, r, g, b));
        QVERIFY(!v->pixelColor(0, 7, r, g, b));
        QVERIFY(v->colorInfoText(-1, 0).isEmpty());
    }

    // ---- panning and the bars --------------------------------------------------------

    void panningFollowsTheMouseAndMakesBusy()
    {
        auto v = makeView(QSize(800, 600));
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        v->realSize();
        enter(v.get());
        const KxRectF start = v->showRect();
        press(v.get(), QPoint(400, 300));
        // While panning the viewer is busy, so zooming and switching the read-out are refused.
        QVERIFY(v->isBusy());
        QCOMPARE(v->cursor().shape(), Qt::ClosedHandCursor);
        QCOMPARE(v->zoomIn(nullptr), KX_E_REFUSED);
        QCOMPARE(v->showColorInfo(true), KX_E_REFUSED);
        move(v.get(), QPoint(430, 280), Qt::LeftButton);
        // The rectangle follows the mouse one to one: (+30, -20) moves it by the same amount.
        QCOMPARE(v->showRect().left, start.left + 30);
        QCOMPARE(v->showRect().top, start.top - 20);
        release(v.get(), QPoint(430, 280));
        QVERIFY(!v->isBusy());
        QCOMPARE(v->cursor().shape(), Qt::ArrowCursor);

        // Panning stops at the edges.
        press(v.get(), QPoint(400, 300));
        move(v.get(), QPoint(2400, 1800), Qt::LeftButton);
        release(v.get(), QPoint(2400, 1800));
        // Dragging right and down by 2000 x 1500 would push the near edges inside the view. They
        // are clamped at 0.
        QCOMPARE(v->showRect().left, 0.f);
        QCOMPARE(v->showRect().top, 0.f);

        // Leaving ends a pan.
        press(v.get(), QPoint(400, 300));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(v.get(), &leave);
        QVERIFY(!v->isBusy());
    }

    void scrollBarButtonsSliderAndWheel()
    {
        auto v = makeView(QSize(800, 600), true);
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        v->realSize();
        enter(v.get());
        // Start at the top-left corner.
        press(v.get(), QPoint(300, 300));
        move(v.get(), QPoint(2300, 2300), Qt::LeftButton);
        release(v.get(), QPoint(2300, 2300));
        QCOMPARE(v->showRect().left, 0.f);
        QCOMPARE(v->showRect().top, 0.f);

        // Right button (W - 2B = 768): a tenth of the width (400) per click.
        const QPoint rightButton(775, 590);
        press(v.get(), rightButton);
        QVERIFY(v->isBusy());
        release(v.get(), rightButton);
        // 4000 / 10 = 400 per click. The step is taken on release over the same button, not on
        // press.
        QCOMPARE(v->showRect().left, -400.f);
        // Released elsewhere: no step.
        press(v.get(), rightButton);
        release(v.get(), QPoint(400, 300));
        QCOMPARE(v->showRect().left, -400.f);
        // Bottom button moves a tenth of the height up.
        press(v.get(), QPoint(790, 570));
        release(v.get(), QPoint(790, 570));
        QCOMPARE(v->showRect().top, -300.f);

        // Dragging the horizontal slider by 10 pixels moves the content by
        // 10 x content width / track length (4000 / 752).
        const QRect slider = KxScrollBars::getHScrollSliderPos([&] {
            // The layout mirrors the view's state and makeView's bar settings, so KxScrollBars
            // computes the same slider the viewer draws.
            KxScrollLayout l;
            l.width = 800;
            l.height = 600;
            l.barSize = 16;
            l.minSliderSize = 20;
            l.left = v->showRect().left;
            l.top = v->showRect().top;
            l.right = v->showRect().right;
            l.bottom = v->showRect().bottom;
            l.hScroll = l.vScroll = true;
            return l;
        }());
        const QPoint grip = slider.center();
        press(v.get(), grip);
        move(v.get(), grip + QPoint(10, 0), Qt::LeftButton);
        release(v.get(), grip + QPoint(10, 0));
        // The track is 800 - 16 (corner) - 2 * 16 (buttons) = 752 px standing for 4000 content px,
        // so 10 px of slider is about 53.19 px of page.
        QVERIFY(fuzzy(v->showRect().left, -400 - 10 * 4000.0 / 752, 0.01));

        // The wheel over a bar scrolls by a tenth; over the image it zooms.
        const float left = v->showRect().left;
        // A notch up over the horizontal bar adds a tenth of the width to left, and a notch down
        // over the vertical bar takes a tenth of the height from top.
        wheel(v.get(), QPoint(400, 592), 120);
        QVERIFY(fuzzy(v->showRect().left, left + 400));
        const float top = v->showRect().top;
        wheel(v.get(), QPoint(792, 300), -120);
        QVERIFY(fuzzy(v->showRect().top, top - 300));
        wheel(v.get(), QPoint(400, 300), -120);
        // Over the page the same notch zooms out by 1.2 instead of scrolling.
        QVERIFY(fuzzy(rectSize(v->showRect()).width(), 4000 / 1.2, 0.1));
    }

    // ---- drawing -------------------------------------------------------------------

    void paintsImageAndBackground()
    {
        auto v = makeView(QSize(400, 300));
        QCOMPARE(show(*v, solidRgb(100, 50, QColor(200, 30, 40))), KX_OK);
        QImage shot = v->grab().toImage();
        // The 100 x 50 page covers 150..250 by 125..175, so (5, 5) and (140, 150) show the 250
        // background.
        QCOMPARE(QColor(shot.pixel(200, 150)), QColor(200, 30, 40));
        QCOMPARE(QColor(shot.pixel(5, 5)), QColor(250, 250, 250));
        QCOMPARE(QColor(shot.pixel(140, 150)), QColor(250, 250, 250));

        // One-bit pages: 0 is black, 1 is white.
        QCOMPARE(show(*v, makeKxImage(100, 50, KX_IMAGE_BW, [](int x, int, unsigned char* p) { p[0] = x >= 50; })),
                 KX_OK);
        shot = v->grab().toImage();
        // Widget x 170 and 230 are page columns 20 and 80, on either side of the 50 split.
        QCOMPARE(QColor(shot.pixel(170, 150)), QColor(0, 0, 0));
        QCOMPARE(QColor(shot.pixel(230, 150)), QColor(255, 255, 255));
    }

    void farZoomedOutPageIsAveragedNotAliased_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("viewSide");
        QTest::addColumn<QColor>("mean");  // of the checkerboard on the left
        QTest::addColumn<QColor>("solid"); // the right half
        // 2000 x 2000 pages; 500 shows them at 1/4, 300 at 0.15, 800 at 0.4.
        const QColor grey(128, 128, 128), black(0, 0, 0), green(0, 255, 0);
        // The image fills the whole square view at scale side / 2000.
        QTest::newRow("1-bit at 1/4") << int(KX_IMAGE_BW) << 500 << grey << black;
        QTest::newRow("grey at 0.4") << int(KX_IMAGE_GRAY) << 800 << grey << black;
        QTest::newRow("grey at 0.15") << int(KX_IMAGE_GRAY) << 300 << grey << black;
        QTest::newRow("red/blue at 0.4") << int(KX_IMAGE_RGB) << 800 << QColor(128, 0, 128) << green;
        QTest::newRow("red/blue at 0.15") << int(KX_IMAGE_RGB) << 300 << QColor(128, 0, 128) << green;
        // White and fully transparent average to half-covering white over
        // the background, not to a grey.
        QTest::newRow("white/clear at 0.15") << int(KX_IMAGE_RGBA) << 300 << QColor(252, 252, 252) << green;
    }

    void farZoomedOutPageIsAveragedNotAliased()
    {
        // A one-pixel checkerboard on the left half, a solid colour on the
        // right, shown far zoomed out: the checkerboard must come out as its
        // mean, as a box filter gives (point sampling would show the one
        // colour or the other), and the halves must stay apart.
        QFETCH(int, type);
        QFETCH(int, viewSide);
        QFETCH(QColor, mean);
        QFETCH(QColor, solid);
        auto v = makeView(QSize(viewSide, viewSide));
        QCOMPARE(show(*v, makeKxImage(2000, 2000, type, [type, solid](int x, int y, unsigned char* p) {
                     const bool odd = (x + y) & 1;
                     const bool right = x >= 1000;
                     if (type == KX_IMAGE_BW || type == KX_IMAGE_GRAY) {
                         p[0] = odd && !right ? (type == KX_IMAGE_BW ? 1 : 255) : 0;
                     } else if (right) {
                         p[0] = solid.red();
                         p[1] = solid.green();
                         p[2] = solid.blue();
                         if (type == KX_IMAGE_RGBA)
                             p[3] = 255;
                     } else if (type == KX_IMAGE_RGB) {
                         p[0] = odd ? 255 : 0;
                         p[1] = 0;
                         p[2] = odd ? 0 : 255;
                     } else {
                         p[0] = p[1] = p[2] = p[3] = odd ? 255 : 0;
                     }
                 })),
                 KX_OK);
        auto near = [](QColor a, QColor b) {
            // Eight levels per channel allow for rounding in the filtering.
            return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
                   std::abs(a.blue() - b.blue()) <= 8;
        };
        auto check = [&] {
            const QImage shot = v->grab().toImage();
            const int s = viewSide;
            // Top, middle and bottom rows, 10 px in from each side: the left sample lies in the
            // checkerboard and the right one in the solid half.
            for (int y : {10, s / 2 + 1, s - 10}) {
                const QColor l = shot.pixelColor(10, y);
                const QColor r = shot.pixelColor(s - 10, y);
                QVERIFY2(near(l, mean) && near(r, solid),
                         qPrintable(QString("scale %1, row %2: %3 %4").arg(v->scale()).arg(y).arg(l.name(), r.name())));
            }
        };
        check();
        // Only the 0.15 rows go through this zoom path.
        if (viewSide == 300) {
            // 0.15 -> 0.26 (a half-size copy) -> back to 0.22, whose quarter-size
            // copy is now made from the half-size one.
            for (int i = 0; i < 3; ++i)
                v->zoomIn(nullptr);
            check();
            v->zoomOut(nullptr);
            check();
        }
    }

    void zoomedInDrawsTheVisiblePart()
    {
        // Left half black, right half white, shown at 4x around the middle:
        // the edge must sit where the arithmetic puts it.
        auto v = makeView(QSize(400, 300));
        QCOMPARE(show(*v, makeKxImage(2000, 1000, KX_IMAGE_GRAY,
                                      [](int x, int, unsigned char* p) { p[0] = x < 1000 ? 0 : 255; })),
                 KX_OK);
        // Zooms about the view centre until the scale reaches 4 (2000 * 4 = 8000 wide). The width
        // test stops the loop if the scale stalls below 4.
        while (v->scale() < 4.0 - 1e-6) {
            const KxPoint centre{200, 150};
            v->zoomIn(&centre);
            if (rectSize(v->showRect()).width() > 8001)
                break;
        }
        // Widget x of page column 1000, where black turns white. It must fall inside the view with
        // room for the 6 px probes on either side.
        const double edge = v->showRect().left + 1000 * v->scale();
        QVERIFY(edge > 20 && edge < 380);
        const QImage shot = v->grab().toImage();
        QCOMPARE(qGray(shot.pixel(int(edge) - 6, 150)), 0);
        QCOMPARE(qGray(shot.pixel(int(edge) + 6, 150)), 255);
    }

    void drawsScrollBarsInFallbackColours()
    {
        auto v = makeView(QSize(400, 300), true);
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY,
                                      [](int, int, unsigned char* p) { p[0] = 0; })),
                 KX_OK);
        v->realSize();
        const QImage shot = v->grab().toImage();
        // At real size both bars show: (392, 292) lies in the 16 px corner and (5, 292) in the
        // horizontal bar's left button.
        QCOMPARE(QColor(shot.pixel(392, 292)), QColor(255, 255, 255)); // corner
        QCOMPARE(QColor(shot.pixel(5, 292)), QColor(220, 220, 220));   // left button
        QCOMPARE(QColor(shot.pixel(200, 100)), QColor(0, 0, 0));       // the page
    }

    // ---- small signals ----------------------------------------------------------------

    void escapeDoubleClickAndDrops()
    {
        auto v = makeView(QSize(400, 300), true);
        QSignalSpy esc(v.get(), &KxImgView::escape);
        QSignalSpy dbl(v.get(), &KxImgView::doubleClicked);
        QList<QPair<const QObject*, QStringList>> dropped;
        connect(v.get(), &KxImgView::drop, this,
                [&](const QObject* source, const QStringList& names) { dropped.append({source, names}); });
        // Only Escape emits, so the A key leaves the count at 1.
        QTest::keyClick(v.get(), Qt::Key_Escape);
        QTest::keyClick(v.get(), Qt::Key_A);
        QCOMPARE(esc.count(), 1);

        enter(v.get());
        sendMouse(v.get(), QEvent::MouseButtonDblClick, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
        // A double-click over the page area emits even without an image.
        QCOMPARE(dbl.count(), 1);
        // Not on a scroll bar.
        QCOMPARE(show(*v, makeKxImage(4000, 3000, KX_IMAGE_GRAY)), KX_OK);
        v->realSize();
        // After realSize, x = 390 lies in the vertical bar, where a double-click emits nothing.
        // The release then clears the bar press before isBusy is checked.
        sendMouse(v.get(), QEvent::MouseButtonDblClick, QPoint(390, 150), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(dbl.count(), 1);
        release(v.get(), QPoint(390, 150));

        // A drag without URLs is refused; one with URLs makes the viewer busy
        // until it is dropped.
        QMimeData text;
        text.setText("hello");
        QDragEnterEvent noUrls(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &noUrls);
        // Text-only data is refused and does not make the viewer busy.
        QVERIFY(!noUrls.isAccepted());
        QVERIFY(!v->isBusy());

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl::fromLocalFile("/tmp/c.jpg")});
        QDragEnterEvent in(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &in);
        QVERIFY(in.isAccepted());
        QVERIFY(v->isBusy());
        // While a drag hovers, view operations are refused and Escape is not reported.
        QCOMPARE(v->zoomIn(nullptr), KX_E_REFUSED);
        QCOMPARE(v->rotateLeft(), KX_E_REFUSED);
        QTest::keyClick(v.get(), Qt::Key_Escape);
        QCOMPARE(esc.count(), 1); // not while busy
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &drop);
        QVERIFY(!v->isBusy());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).first, nullptr); // not from a drag of ours
        // The names are local paths, with the space kept as it is.
        QCOMPARE(dropped.at(0).second, QStringList({"/tmp/a b.png", "/tmp/c.jpg"}));

        QDragEnterEvent again(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &again);
        // Leaving without dropping also ends the busy state, and no drop is reported.
        QDragLeaveEvent leave;
        QApplication::sendEvent(v.get(), &leave);
        QVERIFY(!v->isBusy());
        QCOMPARE(dropped.count(), 1);
    }
};

ORVO_TEST_MAIN(TestView)
#include "tst_view.moc"
