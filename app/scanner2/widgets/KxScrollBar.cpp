// SPDX-License-Identifier: GPL-3.0-or-later
#include "KxScrollBar.h"

#include <QPainter>

#include <cmath>

namespace {

// Rounds to the nearest integer with halves away from zero (std::lround). For example, 2.5 gives 3
// and -2.5 gives -3.
int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// Plain colours used where the skin has no image for a part and state.
const QColor kTrackColor(220, 220, 220);
// Indexed by the same state as the image slots: Normal, Hot, Push. Each state is darker than the
// one before.
const QColor kButtonColor[3] = {QColor(220, 220, 220), QColor(180, 180, 180), QColor(140, 140, 140)};
const QColor kSliderColor[3] = {QColor(180, 180, 180), QColor(140, 140, 140), QColor(100, 100, 100)};
const QColor kCornerColor(255, 255, 255);

// Stretches the whole image over the target. Without an image it fills the target with the
// fallback colour.
void drawStretched(QPainter& painter, const QRect& target, const QImage* image, const QColor& fallback)
{
    if (image)
        painter.drawImage(target, *image);
    else
        painter.fillRect(target, fallback);
}

void drawNineSlice(QPainter& painter, const QRect& target, const QImage* image, const QRect& centre,
                   const QColor& fallback)
{
    if (image)
        KxScrollBars::DrawImage(painter, target, image, centre);
    else
        painter.fillRect(target, fallback);
}

} // namespace

KxScrollBars::KxScrollBars() = default;

KxScrollBars::~KxScrollBars()
{
    // Frees every stored image copy, because all slots own their QImage.
    clearImages();
}

// Passing null empties the slot. Otherwise the slot takes ownership of a new heap copy of the
// image. A copy that comes out null is discarded and the previous image is kept, because the old
// one is deleted only after a usable copy exists.
void KxScrollBars::storeImage(QImage*& slot, const QImage* image)
{
    if (!image) {
        delete slot;
        slot = nullptr;
        return;
    }
    QImage* copy = new QImage(*image);
    if (copy->isNull()) {
        delete copy;
        return;
    }
    delete slot;
    slot = copy;
}

// Works like the plain overload, but also stores the nine-slice centre. The KxRect has exclusive
// right and bottom edges and is turned into an inclusive QRect: {4,4,12,12} on a 16x16 image gives
// the 8x8 rectangle at (4,4). A missing, empty or out-of-range rect makes the whole image the
// centre. Clearing the slot also clears the centre.
void KxScrollBars::storeImage(QImage*& slot, QRect& centre, const QImage* image, const KxRect* rect)
{
    if (!image) {
        delete slot;
        slot = nullptr;
        centre = QRect();
        return;
    }
    QImage* copy = new QImage(*image);
    if (copy->isNull()) {
        delete copy;
        return;
    }
    delete slot;
    slot = copy;
    const int w = copy->width();
    const int h = copy->height();
    if (rect && rect->left >= 0 && rect->top >= 0 && rect->right <= w && rect->bottom <= h &&
        rect->left < rect->right && rect->top < rect->bottom) {
        centre = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    } else {
        centre = QRect(0, 0, w, h);
    }
}

// Each state slot is set on its own. A null image for a state empties that slot, so that state is
// drawn in its fallback colour. The call always returns KX_OK.
KxResult KxScrollBars::setHScrollLeftImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    storeImage(m_hLeft[Normal], normal);
    storeImage(m_hLeft[Hot], hot);
    storeImage(m_hLeft[Push], push);
    return KX_OK;
}

KxResult KxScrollBars::setHScrollRightImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    storeImage(m_hRight[Normal], normal);
    storeImage(m_hRight[Hot], hot);
    storeImage(m_hRight[Push], push);
    return KX_OK;
}

KxResult KxScrollBars::setVScrollTopImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    storeImage(m_vTop[Normal], normal);
    storeImage(m_vTop[Hot], hot);
    storeImage(m_vTop[Push], push);
    return KX_OK;
}

KxResult KxScrollBars::setVScrollBottomImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    storeImage(m_vBottom[Normal], normal);
    storeImage(m_vBottom[Hot], hot);
    storeImage(m_vBottom[Push], push);
    return KX_OK;
}

// The track has a single image used for every state.
KxResult KxScrollBars::setHScrollImage(const QImage* image, const KxRect* centre)
{
    storeImage(m_hTrack, m_hTrackCentre, image, centre);
    return KX_OK;
}

KxResult KxScrollBars::setHScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                             const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre)
{
    storeImage(m_hSlider[Normal], m_hSliderCentre[Normal], normal, normalCentre);
    storeImage(m_hSlider[Hot], m_hSliderCentre[Hot], hot, hotCentre);
    storeImage(m_hSlider[Push], m_hSliderCentre[Push], push, pushCentre);
    return KX_OK;
}

KxResult KxScrollBars::setVScrollImage(const QImage* image, const KxRect* centre)
{
    storeImage(m_vTrack, m_vTrackCentre, image, centre);
    return KX_OK;
}

KxResult KxScrollBars::setVScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                             const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre)
{
    storeImage(m_vSlider[Normal], m_vSliderCentre[Normal], normal, normalCentre);
    storeImage(m_vSlider[Hot], m_vSliderCentre[Hot], hot, hotCentre);
    storeImage(m_vSlider[Push], m_vSliderCentre[Push], push, pushCentre);
    return KX_OK;
}

// The corner image fills the square where both bars meet.
KxResult KxScrollBars::setNullScrollImage(const QImage* image)
{
    storeImage(m_corner, image);
    return KX_OK;
}

void KxScrollBars::clearImages()
{
    // Passing null to every slot empties all images and resets the slider and track centres.
    for (int s = 0; s < 3; ++s) {
        storeImage(m_hLeft[s], nullptr);
        storeImage(m_hRight[s], nullptr);
        storeImage(m_vTop[s], nullptr);
        storeImage(m_vBottom[s], nullptr);
        storeImage(m_hSlider[s], m_hSliderCentre[s], nullptr, nullptr);
        storeImage(m_vSlider[s], m_vSliderCentre[s], nullptr, nullptr);
    }
    storeImage(m_hTrack, m_hTrackCentre, nullptr, nullptr);
    storeImage(m_vTrack, m_vTrackCentre, nullptr, nullptr);
    storeImage(m_corner, nullptr);
}

// ---- geometry ---------------------------------------------------------------

QRect KxScrollBars::getHScrollPos(const KxScrollLayout& l)
{
    // The horizontal bar runs along the bottom edge and stops short of the corner when a vertical
    // bar is shown. With width 400 and barSize 16, it is 384 pixels wide.
    const int B = l.barSize;
    return QRect(0, l.height - B, l.width - (l.vScroll ? B : 0), B);
}

QRect KxScrollBars::getHScrollLeftPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    return QRect(0, l.height - B, B, B);
}

QRect KxScrollBars::getHScrollRightPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    // The right button sits just left of the corner when a vertical bar is shown. With width 400
    // and barSize 16, its x is 368.
    return QRect(l.width - (l.vScroll ? 2 * B : B), l.height - B, B, B);
}

QRect KxScrollBars::getVScrollPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    return QRect(l.width - B, 0, B, l.height - (l.hScroll ? B : 0));
}

QRect KxScrollBars::getVScrollTopPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    return QRect(l.width - B, 0, B, B);
}

QRect KxScrollBars::getVScrollBottomPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    // The bottom button sits just above the corner when a horizontal bar is shown.
    return QRect(l.width - B, l.height - (l.hScroll ? 2 * B : B), B, B);
}

QRect KxScrollBars::getNullScrollPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    return QRect(l.width - B, l.height - B, B, B);
}

namespace {

// Slider start and length along one bar. trackLen: the room between the two
// buttons; extent: the content's length; visible: the visible length; near:
// the content's near edge (left or top) in widget coordinates.
void sliderSpan(double trackLen, double extent, double visible, double nearEdge, int minLen, int& start,
                int& length, bool& atMinimum)
{
    atMinimum = false;
    // With no content extent, the slider fills the whole track.
    if (extent <= 0) {
        start = 0;
        length = static_cast<int>(trackLen);
        return;
    }
    // The slider start is proportional to how far the content's near edge lies before the view
    // (nearEdge is negative once scrolled). The slider end maps the far visible edge the same way.
    // For example, with trackLen 368, extent 2000, visible 400 and nearEdge -500: start is
    // round(92) = 92, the end is round(165.6) = 166, and the length is 74.
    start = roundHalfAway(trackLen * (-nearEdge) / extent);
    length = roundHalfAway((visible - nearEdge) * trackLen / extent) - start;
    // A slider shorter than the minimum is lengthened. Its start is then spread over the travel
    // left (trackLen - length) against the scrollable range (extent - visible), so it still
    // reaches the end of the track when the content does. With minLen 100 in the example above,
    // start is round(268 * 500 / 1600) = 84.
    if (length < minLen) {
        atMinimum = true;
        length = minLen;
        const double span = extent - visible;
        start = span > 0 ? roundHalfAway((trackLen - length) * (-nearEdge) / span) : 0;
    }
}

} // namespace

QRect KxScrollBars::getHScrollSliderPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    // Lt is the track between the two buttons, which loses one more bar width to the corner when a
    // vertical bar is shown. Wv is the viewport width not covered by that bar. The slider is
    // offset by B to sit past the left button.
    const double Lt = l.vScroll ? l.width - 3 * B : l.width - 2 * B;
    const double Wv = l.vScroll ? l.width - B : l.width;
    int start = 0, length = 0;
    bool atMin = false;
    sliderSpan(Lt, l.right - l.left, Wv, l.left, l.minSliderSize, start, length, atMin);
    return QRect(B + start, l.height - B, length, B);
}

QRect KxScrollBars::getVScrollSliderPos(const KxScrollLayout& l)
{
    const int B = l.barSize;
    // Mirrors the horizontal case, with heights and the content's top edge.
    const double Lt = l.hScroll ? l.height - 3 * B : l.height - 2 * B;
    const double Hv = l.hScroll ? l.height - B : l.height;
    int start = 0, length = 0;
    bool atMin = false;
    sliderSpan(Lt, l.bottom - l.top, Hv, l.top, l.minSliderSize, start, length, atMin);
    return QRect(l.width - B, B + start, B, length);
}

MouseStatus KxScrollBars::hitTest(const KxScrollLayout& l, const QPoint& p)
{
    // Parts are tested from smallest to largest because the bar rectangle contains its buttons and
    // slider. Testing the bar first would hide them.
    if (l.hScroll) {
        if (getHScrollSliderPos(l).contains(p))
            return MouseStatus_HScrollSlider;
        if (getHScrollLeftPos(l).contains(p))
            return MouseStatus_HScrollLeft;
        if (getHScrollRightPos(l).contains(p))
            return MouseStatus_HScrollRight;
        if (getHScrollPos(l).contains(p))
            return MouseStatus_HScroll;
    }
    if (l.vScroll) {
        if (getVScrollSliderPos(l).contains(p))
            return MouseStatus_VScrollSlider;
        if (getVScrollTopPos(l).contains(p))
            return MouseStatus_VScrollTop;
        if (getVScrollBottomPos(l).contains(p))
            return MouseStatus_VScrollBottom;
        if (getVScrollPos(l).contains(p))
            return MouseStatus_VScroll;
    }
    // The bar rectangles leave out the corner when both bars are shown, so points in the corner
    // reach this test.
    if (l.hScroll && l.vScroll && getNullScrollPos(l).contains(p))
        return MouseStatus_NullScroll;
    return MouseStatus_None;
}

// Inverts the mapping of sliderSpan: it turns a slider movement of d pixels into a content
// movement. Normally each pixel is worth extent / trackLen, so d = 10 with extent 2000 and
// trackLen 368 gives about 54.3. At the minimum length, the clamped mapping (extent - visible) /
// room is used instead. Degenerate tracks give 0.
double KxScrollBars::sliderDragOffset(const KxScrollLayout& l, bool horizontal, double d)
{
    const int B = l.barSize;
    double trackLen, extent, visible, nearEdge;
    if (horizontal) {
        trackLen = l.vScroll ? l.width - 3 * B : l.width - 2 * B;
        visible = l.vScroll ? l.width - B : l.width;
        extent = l.right - l.left;
        nearEdge = l.left;
    } else {
        trackLen = l.hScroll ? l.height - 3 * B : l.height - 2 * B;
        visible = l.hScroll ? l.height - B : l.height;
        extent = l.bottom - l.top;
        nearEdge = l.top;
    }
    if (extent <= 0 || trackLen <= 0)
        return 0;
    int start = 0, length = 0;
    bool atMin = false;
    sliderSpan(trackLen, extent, visible, nearEdge, l.minSliderSize, start, length, atMin);
    if (!atMin)
        return d * extent / trackLen;
    const double room = trackLen - l.minSliderSize;
    if (room <= 0)
        return 0;
    return d * (extent - visible) / room;
}

// ---- drawing ----------------------------------------------------------------

void KxScrollBars::DrawImage(QPainter& painter, const QRect& target, const QImage* image, const QRect& centre)
{
    // Nine-slice drawing. The corners keep their size, the edges stretch along one axis, and the
    // centre stretches along both.
    if (!image || image->isNull() || target.isEmpty())
        return;
    const int iw = image->width();
    const int ih = image->height();
    QRect c = centre;
    // A centre that is invalid or reaches outside the image becomes the whole image, so the whole
    // image is stretched.
    if (!c.isValid() || c.left() < 0 || c.top() < 0 || c.right() >= iw || c.bottom() >= ih)
        c = QRect(0, 0, iw, ih);
    const int bl = c.left();
    const int br = iw - c.right() - 1;
    const int bt = c.top();
    const int bb = ih - c.bottom() - 1;
    // When the fixed borders alone are wider or taller than the target, the image is simply
    // stretched over it.
    if (iw - c.width() > target.width() || ih - c.height() > target.height()) {
        painter.drawImage(target, *image);
        return;
    }
    // These are the column and row edges in the source and in the target. For a 16-wide image with
    // centre columns 4..11 and a target 100 wide at x 0, srcX is {0,4,12,16} and dstX is
    // {0,4,96,100}.
    const int srcX[4] = {0, bl, bl + c.width(), iw};
    const int srcY[4] = {0, bt, bt + c.height(), ih};
    const int tx = target.x(), ty = target.y(), tw = target.width(), th = target.height();
    const int dstX[4] = {tx, tx + bl, tx + tw - br, tx + tw};
    const int dstY[4] = {ty, ty + bt, ty + th - bb, ty + th};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect src(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
            const QRect dst(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            // Pieces with zero size, such as a border of width 0, are skipped.
            if (src.isEmpty() || dst.isEmpty())
                continue;
            painter.drawImage(dst, *image, src);
        }
    }
}

void KxScrollBars::drawBar(QPainter& painter, const KxScrollLayout& l, bool horizontal, MouseStatus hover,
                           MouseStatus held) const
{
    const bool heldOnBar = horizontal ? isHorizontalPart(held) : isVerticalPart(held);
    const bool hoverOnBar = horizontal ? isHorizontalPart(hover) : isVerticalPart(hover);
    // The held part is drawn pushed. While anything on this bar is hovered or held, its other
    // parts are drawn hot, so the whole bar lights up together.
    auto stateOf = [&](MouseStatus part) {
        if (held == part)
            return Push;
        if (heldOnBar || hoverOnBar)
            return Hot;
        return Normal;
    };

    if (horizontal) {
        // The track is drawn first, then the buttons, then the slider on top.
        drawNineSlice(painter, getHScrollPos(l), m_hTrack, m_hTrackCentre, kTrackColor);
        State s = stateOf(MouseStatus_HScrollLeft);
        drawStretched(painter, getHScrollLeftPos(l), m_hLeft[s], kButtonColor[s]);
        s = stateOf(MouseStatus_HScrollRight);
        drawStretched(painter, getHScrollRightPos(l), m_hRight[s], kButtonColor[s]);
        s = stateOf(MouseStatus_HScrollSlider);
        drawNineSlice(painter, getHScrollSliderPos(l), m_hSlider[s], m_hSliderCentre[s], kSliderColor[s]);
    } else {
        drawNineSlice(painter, getVScrollPos(l), m_vTrack, m_vTrackCentre, kTrackColor);
        State s = stateOf(MouseStatus_VScrollTop);
        drawStretched(painter, getVScrollTopPos(l), m_vTop[s], kButtonColor[s]);
        s = stateOf(MouseStatus_VScrollBottom);
        drawStretched(painter, getVScrollBottomPos(l), m_vBottom[s], kButtonColor[s]);
        s = stateOf(MouseStatus_VScrollSlider);
        drawNineSlice(painter, getVScrollSliderPos(l), m_vSlider[s], m_vSliderCentre[s], kSliderColor[s]);
    }
}

void KxScrollBars::draw(QPainter& painter, const KxScrollLayout& l, MouseStatus hover, MouseStatus held) const
{
    if (l.hScroll)
        drawBar(painter, l, true, hover, held);
    if (l.vScroll)
        drawBar(painter, l, false, hover, held);
    // The corner is drawn only when both bars are shown, matching the space the bars leave for it.
    if (l.hScroll && l.vScroll)
        drawStretched(painter, getNullScrollPos(l), m_corner, kCornerColor);
}
