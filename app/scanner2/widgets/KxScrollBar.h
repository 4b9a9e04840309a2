// SPDX-License-Identifier: GPL-3.0-or-later
// The self-drawn scroll bars shared by the thumbnail strip and the viewer:
// their skin (images with nine-slice centres), geometry, hit test, drawing and
// the slider-drag arithmetic. The widgets keep their own pointer state and
// decide when the bars show; everything else about the bars lives here so both
// widgets look and behave the same.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include "KxBase.h"

class QPainter;

// The scroll-bar part under a point.
enum MouseStatus : int32_t {
    MouseStatus_None = 0,          // not on a scroll bar
    MouseStatus_HScroll = 1,       // horizontal track
    MouseStatus_HScrollSlider = 2,
    MouseStatus_HScrollLeft = 3,   // left button
    MouseStatus_HScrollRight = 4,
    MouseStatus_VScroll = 5,       // vertical track
    MouseStatus_VScrollSlider = 6,
    MouseStatus_VScrollTop = 7,
    MouseStatus_VScrollBottom = 8,
    MouseStatus_NullScroll = 9,    // the corner square when both bars show
};

// Everything the geometry depends on. The content rectangle is in widget
// coordinates (left/top are negative once the content is scrolled).
struct KxScrollLayout {
    int width = 0;          // widget width W
    int height = 0;         // widget height H
    int barSize = 10;       // bar thickness and button side B
    int minSliderSize = 8;  // minimum slider length
    double left = 0, top = 0, right = 0, bottom = 0; // content rectangle
    bool hScroll = false;   // horizontal bar shows
    bool vScroll = false;   // vertical bar shows
};

// The scroll-bar skin and the bar arithmetic. Owns copies of its images.
class KxScrollBars
{
public:
    KxScrollBars();
    ~KxScrollBars();
    KxScrollBars(const KxScrollBars&) = delete;
    KxScrollBars& operator=(const KxScrollBars&) = delete;

    // Image setters. For every image argument: null deletes the stored image,
    // a non-null one is copied, and a copy that is a null QImage is dropped
    // (the stored image stays). A centre rectangle (right and bottom
    // exclusive) must lie inside its image and be non-empty; otherwise the
    // centre is the whole image. These never refuse: the widgets check their
    // own busy state first. Always 0.
    KxResult setHScrollLeftImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setHScrollRightImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setVScrollTopImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setVScrollBottomImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setHScrollImage(const QImage* image, const KxRect* centre);
    KxResult setHScrollSliderImage(const QImage* normal, const KxRect* normalCentre,
                                   const QImage* hot, const KxRect* hotCentre,
                                   const QImage* push, const KxRect* pushCentre);
    KxResult setVScrollImage(const QImage* image, const KxRect* centre);
    KxResult setVScrollSliderImage(const QImage* normal, const KxRect* normalCentre,
                                   const QImage* hot, const KxRect* hotCentre,
                                   const QImage* push, const KxRect* pushCentre);
    KxResult setNullScrollImage(const QImage* image);
    // Drops every image.
    void clearImages();

    // Geometry, (x, y, width, height). Each needs its bar to be shown (the
    // corner needs both); callers check first.
    static QRect getHScrollPos(const KxScrollLayout& l);
    static QRect getHScrollLeftPos(const KxScrollLayout& l);
    static QRect getHScrollRightPos(const KxScrollLayout& l);
    static QRect getHScrollSliderPos(const KxScrollLayout& l);
    static QRect getVScrollPos(const KxScrollLayout& l);
    static QRect getVScrollTopPos(const KxScrollLayout& l);
    static QRect getVScrollBottomPos(const KxScrollLayout& l);
    static QRect getVScrollSliderPos(const KxScrollLayout& l);
    static QRect getNullScrollPos(const KxScrollLayout& l);

    // The part under p, tested in the fixed order slider, buttons, track for
    // the horizontal bar, then the vertical bar, then the corner. None when p
    // is on no shown part. (Busy and mouse-outside checks are the widget's.)
    static MouseStatus hitTest(const KxScrollLayout& l, const QPoint& p);

    static bool isHorizontalPart(MouseStatus s) { return s >= MouseStatus_HScroll && s <= MouseStatus_HScrollRight; }
    static bool isVerticalPart(MouseStatus s) { return s >= MouseStatus_VScroll && s <= MouseStatus_VScrollBottom; }
    static bool isButton(MouseStatus s)
    {
        return s == MouseStatus_HScrollLeft || s == MouseStatus_HScrollRight || s == MouseStatus_VScrollTop ||
               s == MouseStatus_VScrollBottom;
    }

    // How far the content moves when a slider is dragged by d pixels along its
    // bar (positive d: the content's left/top decrease by the result). Follows
    // the slider's own proportion, including the stretch while the slider is
    // held at its minimum length. 0 when the bar cannot move.
    static double sliderDragOffset(const KxScrollLayout& l, bool horizontal, double d);

    // Draws the shown bars: horizontal (track, left, right, slider), then
    // vertical (track, top, bottom, slider), then the corner. hover is the part
    // under the mouse, held the part pressed with the left button. A missing
    // image falls back to a plain colour.
    void draw(QPainter& painter, const KxScrollLayout& l, MouseStatus hover, MouseStatus held) const;

    // Nine-slice: draws image into target keeping the borders outside the
    // inclusive centre rectangle at their own size; stretches the whole image
    // when the borders do not fit. Null image draws nothing.
    static void DrawImage(QPainter& painter, const QRect& target, const QImage* image, const QRect& centre);

    // Read access for the widgets' own needs and tests.
    enum State { Normal = 0, Hot = 1, Push = 2 };
    const QImage* hScrollLeftImage(State s) const { return m_hLeft[s]; }
    const QImage* hScrollRightImage(State s) const { return m_hRight[s]; }
    const QImage* vScrollTopImage(State s) const { return m_vTop[s]; }
    const QImage* vScrollBottomImage(State s) const { return m_vBottom[s]; }
    const QImage* hScrollImage() const { return m_hTrack; }
    QRect hScrollCentre() const { return m_hTrackCentre; }
    const QImage* hScrollSliderImage(State s) const { return m_hSlider[s]; }
    QRect hScrollSliderCentre(State s) const { return m_hSliderCentre[s]; }
    const QImage* vScrollImage() const { return m_vTrack; }
    QRect vScrollCentre() const { return m_vTrackCentre; }
    const QImage* vScrollSliderImage(State s) const { return m_vSlider[s]; }
    QRect vScrollSliderCentre(State s) const { return m_vSliderCentre[s]; }
    const QImage* nullScrollImage() const { return m_corner; }

private:
    static void storeImage(QImage*& slot, const QImage* image);
    static void storeImage(QImage*& slot, QRect& centre, const QImage* image, const KxRect* rect);

    void drawBar(QPainter& painter, const KxScrollLayout& l, bool horizontal, MouseStatus hover,
                 MouseStatus held) const;

    QImage* m_hLeft[3] = {nullptr, nullptr, nullptr};
    QImage* m_hRight[3] = {nullptr, nullptr, nullptr};
    QImage* m_vTop[3] = {nullptr, nullptr, nullptr};
    QImage* m_vBottom[3] = {nullptr, nullptr, nullptr};
    QImage* m_hTrack = nullptr;
    QRect m_hTrackCentre;
    QImage* m_hSlider[3] = {nullptr, nullptr, nullptr};
    QRect m_hSliderCentre[3];
    QImage* m_vTrack = nullptr;
    QRect m_vTrackCentre;
    QImage* m_vSlider[3] = {nullptr, nullptr, nullptr};
    QRect m_vSliderCentre[3];
    QImage* m_corner = nullptr;
};
