// SPDX-License-Identifier: GPL-3.0-or-later
// The scroll bars shared by the strip and the viewer: geometry, hit test,
// slider drag, skin rules, fallback colours and nine-slice drawing.
#include <QPainter>
#include <QtTest>

#include "KxScrollBar.h"
#include "testenv.h"

namespace {

// Builds a layout with 10-pixel bars and an 8-pixel minimum slider; left, top, right and bottom
// are the content's edges in widget coordinates, so content wider or taller than the widget is
// what gives the sliders room to move.
KxScrollLayout layout(int w, int h, double left, double top, double right, double bottom, bool hs, bool vs)
{
    KxScrollLayout l;
    l.width = w;
    l.height = h;
    l.barSize = 10;
    l.minSliderSize = 8;
    l.left = left;
    l.top = top;
    l.right = right;
    l.bottom = bottom;
    l.hScroll = hs;
    l.vScroll = vs;
    return l;
}

// A one-colour image, used as a skin piece whose pixels are easy to check.
QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

class TestScrollBar : public QObject
{
    Q_OBJECT

private slots:
    // With both bars, each stops 10 pixels short so that the corner square at (190, 90) belongs to
    // neither; with only the horizontal bar it spans the full 200 pixels.
    void geometryOfBothBars()
    {
        const KxScrollLayout l = layout(200, 100, 0, 0, 400, 300, true, true);
        QCOMPARE(KxScrollBars::getHScrollPos(l), QRect(0, 90, 190, 10));
        QCOMPARE(KxScrollBars::getHScrollLeftPos(l), QRect(0, 90, 10, 10));
        QCOMPARE(KxScrollBars::getHScrollRightPos(l), QRect(180, 90, 10, 10));
        QCOMPARE(KxScrollBars::getVScrollPos(l), QRect(190, 0, 10, 90));
        QCOMPARE(KxScrollBars::getVScrollTopPos(l), QRect(190, 0, 10, 10));
        QCOMPARE(KxScrollBars::getVScrollBottomPos(l), QRect(190, 80, 10, 10));
        QCOMPARE(KxScrollBars::getNullScrollPos(l), QRect(190, 90, 10, 10));

        const KxScrollLayout one = layout(200, 100, 0, 0, 400, 90, true, false);
        QCOMPARE(KxScrollBars::getHScrollPos(one), QRect(0, 90, 200, 10));
        QCOMPARE(KxScrollBars::getHScrollRightPos(one), QRect(190, 90, 10, 10));
    }

    // Slider positions include the 10-pixel button before the track, so start 23 in track terms is
    // x = 33 in the widget.
    void sliderRoundsHalvesAwayAndKeepsMinimum()
    {
        // Lt = 180, cw = 400, left = -50: start round(22.5) = 23,
        // length round(112.5) - 23 = 90.
        KxScrollLayout l = layout(200, 100, -50, 0, 350, 90, true, false);
        QCOMPARE(KxScrollBars::getHScrollSliderPos(l), QRect(33, 90, 90, 10));
        // Dragging converts pixels moved on the track into content pixels in the ratio content
        // width to track length, here 9 × 400 / 180 = 20.
        QCOMPARE(KxScrollBars::sliderDragOffset(l, true, 9), 9.0 * 400 / 180);

        // Very long content: the natural length 4 is below the minimum 8;
        // start = round(172 * 5000 / 9800) = 88.
        l = layout(200, 100, -5000, 0, 5000, 90, true, false);
        // Once the minimum length is enforced, the track left for positioning shrinks to 180 − 8 =
        // 172, which is why that divisor appears in both the start and the drag ratio; 10 + 88
        // gives x = 98.
        QCOMPARE(KxScrollBars::getHScrollSliderPos(l), QRect(98, 90, 8, 10));
        QCOMPARE(KxScrollBars::sliderDragOffset(l, true, 10), 10.0 * 9800 / 172);

        // Vertical bar beside a horizontal one: track 100 - 30 = 70 long.
        l = layout(200, 100, 0, -90, 190, 190, true, true);
        // cw = 280, Hv = 90: start round(70*90/280) = round(22.5) = 23,
        // length round(180*70/280) - 23 = 45 - 23 = 22.
        QCOMPARE(KxScrollBars::getVScrollSliderPos(l), QRect(190, 33, 10, 22));
    }

    // Each point falls inside one part of the bars: (15, 95) is on the slider just past the left
    // button, (150, 95) is on the bare track, and (195, 95) is the corner between the bars.
    void hitTestOrder()
    {
        const KxScrollLayout both = layout(200, 100, 0, 0, 400, 300, true, true);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(5, 95)), MouseStatus_HScrollLeft);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(185, 95)), MouseStatus_HScrollRight);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(15, 95)), MouseStatus_HScrollSlider);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(150, 95)), MouseStatus_HScroll);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(195, 5)), MouseStatus_VScrollTop);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(195, 85)), MouseStatus_VScrollBottom);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(195, 15)), MouseStatus_VScrollSlider);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(195, 60)), MouseStatus_VScroll);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(195, 95)), MouseStatus_NullScroll);
        QCOMPARE(KxScrollBars::hitTest(both, QPoint(50, 50)), MouseStatus_None);
        // Without bars nothing is a scroll part, not even the bar's place.
        const KxScrollLayout none = layout(200, 100, 0, 0, 100, 50, false, false);
        QCOMPARE(KxScrollBars::hitTest(none, QPoint(195, 95)), MouseStatus_None);
    }

    // Each state gets its own image and centre rectangle; the Hot and Push expectations show that
    // a centre wider than the image, or one with zero width, is replaced by the whole image
    // rectangle, while a valid one keeps its inclusive right edge of 195.
    void setterRules()
    {
        KxScrollBars bars;
        const QImage slider = solid(200, 16, Qt::red);
        const KxRect good{4, 0, 196, 16};
        const KxRect tooWide{0, 0, 201, 16};
        const KxRect empty{5, 0, 5, 16};
        QCOMPARE(bars.setHScrollSliderImage(&slider, &good, &slider, &tooWide, &slider, &empty), KX_OK);
        QCOMPARE(bars.hScrollSliderCentre(KxScrollBars::Normal), QRect(QPoint(4, 0), QPoint(195, 15)));
        QCOMPARE(bars.hScrollSliderCentre(KxScrollBars::Hot), QRect(0, 0, 200, 16));
        QCOMPARE(bars.hScrollSliderCentre(KxScrollBars::Push), QRect(0, 0, 200, 16));
        QCOMPARE(bars.hScrollSliderImage(KxScrollBars::Normal)->size(), QSize(200, 16));

        // A null QImage leaves the stored one; a null pointer deletes it.
        const QImage nullImage;
        const QImage corner = solid(4, 4, Qt::blue);
        bars.setNullScrollImage(&corner);
        bars.setNullScrollImage(&nullImage);
        QVERIFY(bars.nullScrollImage() && bars.nullScrollImage()->size() == QSize(4, 4));
        bars.setNullScrollImage(nullptr);
        QVERIFY(!bars.nullScrollImage());

        // The stored image is a copy.
        QImage left = solid(10, 10, Qt::green);
        // The Hot and Push arguments are null here, so only the Normal image is stored and the Hot
        // lookup returns nothing.
        bars.setHScrollLeftImage(&left, nullptr, nullptr);
        left.fill(Qt::black);
        QCOMPARE(bars.hScrollLeftImage(KxScrollBars::Normal)->pixelColor(0, 0), QColor(Qt::green));
        QVERIFY(!bars.hScrollLeftImage(KxScrollBars::Hot));
    }

    // With no skin images the bars use grey shades; only the red channel is compared because the
    // fallback is neutral.
    void fallbackColoursFollowState()
    {
        KxScrollBars bars;
        const KxScrollLayout l = layout(200, 100, 0, 0, 400, 90, true, false); // slider at 10..100
        // Each render starts from a white image so that any pixel the bars leave untouched stays
        // pure white.
        auto render = [&](MouseStatus hover, MouseStatus held) {
            QImage img(200, 100, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            bars.draw(p, l, hover, held);
            return img;
        };
        struct Case {
            MouseStatus hover, held;
            int track, button, slider;
        } cases[] = {
            {MouseStatus_None, MouseStatus_None, 220, 220, 180},
            {MouseStatus_HScrollLeft, MouseStatus_None, 220, 180, 140},
            {MouseStatus_None, MouseStatus_HScrollSlider, 220, 180, 100},
            {MouseStatus_None, MouseStatus_HScrollRight, 220, 180, 140},
            {MouseStatus_VScroll, MouseStatus_None, 220, 220, 180}, // other bar: no effect
        };
        // Hovering over a button darkens both buttons to 180 and the slider to 140, and holding
        // the slider darkens it to 100; a status that belongs to the vertical bar leaves the
        // horizontal bar at its resting shades.
        for (const Case& c : cases) {
            const QImage img = render(c.hover, c.held);
            QCOMPARE(qRed(img.pixel(150, 95)), c.track);
            QCOMPARE(qRed(img.pixel(5, 95)), c.button);
            QCOMPARE(qRed(img.pixel(50, 95)), c.slider);
        }
        // The held right button itself drops to 140, darker than the 180 it gives the left button
        // in the same case.
        QCOMPARE(qRed(render(MouseStatus_None, MouseStatus_HScrollRight).pixel(195, 95)), 140);
        // Above the bar nothing is drawn.
        QCOMPARE(render(MouseStatus_None, MouseStatus_None).pixel(50, 50), qRgb(255, 255, 255));
    }

    // Nine-slice drawing keeps the 3-pixel frame at its source size in the corners and edges and
    // stretches only the centre, so at (5, 20) the 40-pixel target already shows blue.
    void nineSliceKeepsBorders()
    {
        // 10 × 10: a red frame 3 pixels wide around a blue centre (3..6).
        QImage src(10, 10, QImage::Format_RGB32);
        src.fill(Qt::red);
        for (int y = 3; y <= 6; ++y)
            for (int x = 3; x <= 6; ++x)
                src.setPixel(x, y, qRgb(0, 0, 255));
        const QRect centre(QPoint(3, 3), QPoint(6, 6));

        QImage out(40, 40, QImage::Format_RGB32);
        out.fill(Qt::white);
        {
            QPainter p(&out);
            KxScrollBars::DrawImage(p, QRect(0, 0, 40, 40), &src, centre);
        }
        QCOMPARE(out.pixel(1, 1), qRgb(255, 0, 0));
        QCOMPARE(out.pixel(38, 38), qRgb(255, 0, 0));
        QCOMPARE(out.pixel(20, 20), qRgb(0, 0, 255));
        // Just inside the 3-pixel border: centre colour when sliced; a plain
        // stretch would still show the frame here.
        QCOMPARE(out.pixel(5, 20), qRgb(0, 0, 255));
        QCOMPARE(out.pixel(35, 20), qRgb(0, 0, 255));
        QCOMPARE(out.pixel(20, 2), qRgb(255, 0, 0));

        // Borders (6 px) larger than the target (5 px): stretched whole.
        QImage small(5, 5, QImage::Format_RGB32);
        small.fill(Qt::white);
        {
            QPainter p(&small);
            KxScrollBars::DrawImage(p, QRect(0, 0, 5, 5), &src, centre);
        }
        QCOMPARE(small.pixel(2, 2), qRgb(0, 0, 255));
        QCOMPARE(small.pixel(0, 0), qRgb(255, 0, 0));
    }
};

// Isolates HOME and the XDG folders and defaults to the offscreen platform before the QApplication
// is created, then runs every slot above.
ORVO_TEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"
