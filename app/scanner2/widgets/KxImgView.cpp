// SPDX-License-Identifier: GPL-3.0-or-later
// Viewer core: the held image, fitting, zooming and rotating.
#include "KxImgView.h"
#include "kxqimage.h"

#include <QApplication>
#include <QDebug>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Display sizes closer than a thousandth of a pixel count as equal; zoom uses this to tell that it
// already stands at its limit.
bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) < 0.001;
}

} // namespace

KxImgView::KxImgView(QWidget* parent)
    : QWidget(parent)
{
    // Click focus lets the keys reach the view after a click; mouse tracking delivers moves with
    // no button held, for the hover state and the pixel readout.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // The atomics let preparePage read the size from another thread; here they are seeded with the
    // size at construction.
    m_sizeW = width();
    m_sizeH = height();
}

KxImgView::~KxImgView()
{
    // No scaleChanged here: the owner is usually being torn down at this very
    // moment and its slots must not run on a half-destroyed object.
    releaseImage();
    // The bar images are dropped after the page so that nothing of the view is left behind.
    m_bars.clearImages();
    qDebug("~KxImgView");
}

// ---- configuration ------------------------------------------------------------

KxResult KxImgView::setScrollSize(int size)
{
    // Each setting is refused while a drag or press is in progress or while an image is held, so
    // the settings must be made before the first image.
    if (!canConfigure())
        return KX_E_REFUSED;
    // Bar thickness is accepted from 10 to 20 pixels inclusive.
    if (size < 10 || size > 20)
        return KX_E_INVALIDARG;
    m_scrollSize = size;
    return KX_OK;
}

KxResult KxImgView::setMinScrollSliderSize(int size)
{
    if (!canConfigure())
        return KX_E_REFUSED;
    // The shortest slider is accepted from 8 to 64 pixels inclusive.
    if (size < 8 || size > 64)
        return KX_E_INVALIDARG;
    m_minScrollSliderSize = size;
    return KX_OK;
}

KxResult KxImgView::enableScroll(bool enable)
{
    if (!canConfigure())
        return KX_E_REFUSED;
    m_enableScroll = enable;
    return KX_OK;
}

KxResult KxImgView::setHScrollLeftImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    // The bar images are handed to m_bars, whose result is returned unchanged.
    return canConfigure() ? m_bars.setHScrollLeftImage(normal, hot, push) : KX_E_REFUSED;
}

KxResult KxImgView::setHScrollRightImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    return canConfigure() ? m_bars.setHScrollRightImage(normal, hot, push) : KX_E_REFUSED;
}

KxResult KxImgView::setVScrollTopImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    return canConfigure() ? m_bars.setVScrollTopImage(normal, hot, push) : KX_E_REFUSED;
}

KxResult KxImgView::setVScrollBottomImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    return canConfigure() ? m_bars.setVScrollBottomImage(normal, hot, push) : KX_E_REFUSED;
}

KxResult KxImgView::setHScrollImage(const QImage* image, const KxRect* centre)
{
    return canConfigure() ? m_bars.setHScrollImage(image, centre) : KX_E_REFUSED;
}

KxResult KxImgView::setHScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                          const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre)
{
    return canConfigure() ? m_bars.setHScrollSliderImage(normal, normalCentre, hot, hotCentre, push, pushCentre)
                          : KX_E_REFUSED;
}

KxResult KxImgView::setVScrollImage(const QImage* image, const KxRect* centre)
{
    return canConfigure() ? m_bars.setVScrollImage(image, centre) : KX_E_REFUSED;
}

KxResult KxImgView::setVScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                          const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre)
{
    return canConfigure() ? m_bars.setVScrollSliderImage(normal, normalCentre, hot, hotCentre, push, pushCentre)
                          : KX_E_REFUSED;
}

KxResult KxImgView::setNullScrollImage(const QImage* image)
{
    return canConfigure() ? m_bars.setNullScrollImage(image) : KX_E_REFUSED;
}

KxResult KxImgView::enableHighQuality(bool enable)
{
    // A reduced copy already made (or handed over with a prepared page) is
    // kept either way: drawing from it is what keeps a large page cheap.
    if (m_highQuality != enable) {
        // A repaint is requested only when the flag really changes.
        m_highQuality = enable;
        update();
    }
    return KX_OK;
}

// ---- geometry helpers -----------------------------------------------------------

void KxImgView::GetMinShowImageRect(const KxRect* wnd, int imageWidth, int imageHeight, bool& ok, KxRectF& rect)
{
    // The outputs are reset first, so that every early return leaves ok false and an empty
    // rectangle.
    ok = false;
    rect = KxRectF{0, 0, 0, 0};
    if (!wnd)
        return;
    const int wndWidth = wnd->right - wnd->left;
    const int wndHeight = wnd->bottom - wnd->top;
    if (wndWidth < 1 || wndHeight < 1 || imageWidth < 1 || imageHeight < 1)
        return;
    KxRectF r;
    // An image that fits is centred at its own size. Example: a window of 800x600 and an image of
    // 400x300 give left 200, right 600, top 150, bottom 450.
    if (imageWidth <= wndWidth && imageHeight <= wndHeight) {
        r.left = (float(wnd->left) + float(wnd->right) - float(imageWidth)) * 0.5f;
        r.right = (float(wnd->left) + float(wnd->right) + float(imageWidth)) * 0.5f;
        r.top = (float(wnd->top) + float(wnd->bottom) - float(imageHeight)) * 0.5f;
        r.bottom = (float(wnd->top) + float(wnd->bottom) + float(imageHeight)) * 0.5f;
    } else if (int64_t(wndHeight) * imageWidth >= int64_t(wndWidth) * imageHeight) {
        const float h = float(imageHeight) * float(wndWidth) / float(imageWidth);
        r.left = float(wnd->left);
        r.right = float(wnd->right);
        r.top = (float(wnd->top) + float(wnd->bottom) - h) * 0.5f;
        r.bottom = r.top + h;
    } else {
        const float w = float(imageWidth) * float(wndHeight) / float(imageHeight);
        r.top = float(wnd->top);
        r.bottom = float(wnd->bottom);
        r.left = (float(wnd->left) + float(wnd->right) - w) * 0.5f;
        r.right = r.left + w;
    }
    // A result thinner than a thousandth of a pixel is reported as no rectangle.
    if (r.right - r.left >= 0.001f && r.bottom - r.top >= 0.001f) {
        ok = true;
        rect = r;
    }
}

void KxImgView::ResizeShowImageRect(bool& ok, KxRectF& rect, float width, float height, const KxPoint* anchor)
{
    if (!ok)
        return;
    if (width <= 0 || height <= 0) {
        ok = false;
        rect = KxRectF{0, 0, 0, 0};
        return;
    }
    const float oldWidth = rect.right - rect.left;
    const float oldHeight = rect.bottom - rect.top;
    float left, top;
    if (anchor && oldWidth > 0 && oldHeight > 0) {
        const float ax = float(anchor->x);
        const float ay = float(anchor->y);
        // The anchor keeps its image point fixed by scaling its offset from the edges. Example:
        // left 100, old width 200, anchor x 200, new width 400 give left = 200 - 100 * 2 = 0.
        left = ax - (ax - rect.left) * width / oldWidth;
        top = ay - (ay - rect.top) * height / oldHeight;
    } else {
        // Without an anchor the rectangle grows or shrinks equally on both sides of its centre.
        left = rect.left - (width - oldWidth) * 0.5f;
        top = rect.top - (height - oldHeight) * 0.5f;
    }
    const KxRectF r{left, top, left + width, top + height};
    if (r.right - r.left < 0.001f || r.bottom - r.top < 0.001f) {
        ok = false;
        rect = KxRectF{0, 0, 0, 0};
        return;
    }
    rect = r;
}

void KxImgView::recalcShowRect(int W, int H, int B, bool hScroll, bool vScroll, KxRectF& rect)
{
    // A vertical bar takes B from the visible width and a horizontal bar takes B from the visible
    // height.
    const float visW = float(vScroll ? W - B : W);
    const float visH = float(hScroll ? H - B : H);
    auto fixAxis = [](float& nearEdge, float& farEdge, float extent) {
        const float size = farEdge - nearEdge;
        // An axis that fits is centred in 0..extent. A larger one is first pulled so that its far
        // edge reaches extent, then its near edge is clamped to 0 or less. Example: extent 500,
        // near -400, far 400 gives near -300, far 500.
        if (size <= extent) {
            nearEdge = 0.5f * (extent - size);
        } else {
            if (farEdge < extent)
                nearEdge = extent - size;
            if (nearEdge > 0)
                nearEdge = 0;
        }
        farEdge = nearEdge + size;
    };
    fixAxis(rect.left, rect.right, visW);
    fixAxis(rect.top, rect.bottom, visH);
}

double KxImgView::scale() const
{
    if (!m_qImage || !m_showImage || m_qImage->width() <= 0)
        return 0.0;
    // The scale is the shown width over the image width: 1.0 at real size, 0 with no image or
    // nothing shown.
    return double(m_showRect.right - m_showRect.left) / double(m_qImage->width());
}

KxScrollLayout KxImgView::scrollLayout() const
{
    // Bundles the widget size, the bar metrics, the image rectangle and the bar flags for the
    // scroll bar code.
    KxScrollLayout l;
    l.width = width();
    l.height = height();
    l.barSize = m_scrollSize;
    l.minSliderSize = m_minScrollSliderSize;
    l.left = m_showRect.left;
    l.top = m_showRect.top;
    l.right = m_showRect.right;
    l.bottom = m_showRect.bottom;
    l.hScroll = m_hScroll;
    l.vScroll = m_vScroll;
    return l;
}

void KxImgView::decideScrollBars(double w, double h)
{
    // One bar takes B from the other axis, so the second bar also depends on the reduced extent.
    // Example: W 800, H 600, B 10, w 1000, h 595 turns on both bars, since 595 > 590.
    m_hScroll = m_vScroll = false;
    if (!m_enableScroll)
        return;
    const int W = width(), H = height(), B = m_scrollSize;
    if (w > W) {
        m_hScroll = true;
        m_vScroll = h > H - B;
    } else if (h > H) {
        m_vScroll = true;
        m_hScroll = w > W - B;
    }
}

void KxImgView::fitToWindow()
{
    m_hScroll = m_vScroll = false;
    const KxRect wnd{0, 0, width(), height()};
    // With no image the sizes are 0, and GetMinShowImageRect then sets m_showImage false.
    const int iw = m_qImage ? m_qImage->width() : 0;
    const int ih = m_qImage ? m_qImage->height() : 0;
    GetMinShowImageRect(&wnd, iw, ih, m_showImage, m_showRect);
}

void KxImgView::emitScale()
{
    emit scaleChanged(scale());
}

void KxImgView::moveShowRect(double dx, double dy)
{
    m_showRect.left += float(dx);
    m_showRect.right += float(dx);
    m_showRect.top += float(dy);
    m_showRect.bottom += float(dy);
    // The pan is clamped at once, so no gap can open at an edge.
    recalcShowRect(width(), height(), m_scrollSize, m_hScroll, m_vScroll, m_showRect);
}

// ---- the image ----------------------------------------------------------------

void KxImgView::makeQImage()
{
    delete m_qImage;
    m_qImage = nullptr;
    // The reduced level belongs to the old pixels and is dropped whenever the view of them is
    // rebuilt.
    dropLevel();
    if (!m_image)
        return;
    // Wraps the pixels in place; the KxImage outlives the QImage.
    const QImage view = wrapKxImage(m_image);
    // When wrapping fails, m_qImage stays null and the zoom and fit commands refuse.
    if (!view.isNull())
        m_qImage = new QImage(view);
}

void KxImgView::releaseImage()
{
    // The QImage views the KxImage's pixels, so it is deleted before the KxImage is destroyed.
    delete m_qImage;
    m_qImage = nullptr;
    dropLevel();
    if (m_image) {
        KxBase_DestroyImage(m_image);
        m_image = nullptr;
    }
}

void KxImgView::endPointerState()
{
    // Clearing these makes isBusy() false, so configuration and view commands are accepted again.
    m_operate = 0;
    m_operatePos = QPoint(-1, -1);
    m_dragOver = false;
    m_pressStatus = MouseStatus_None;
    m_pressPos = QPoint(-1, -1);
}

KxResult KxImgView::addImage(KxImage image)
{
    if (!image)
        return KX_E_INVALIDARG;
    KxImageInfo info{};
    KxResult rc = KxBase_GetImageInfo(image, &info);
    if (rc != KX_OK)
        return rc;
    // While held, the copy is made now into a pending page, so the caller may free image at once.
    // It replaces any earlier pending page, cancels a pending clear and is shown on the last
    // releaseHold.
    if (m_hold > 0) {
        KxImgViewPage* page = preparePage(image, preparedSize());
        if (!page)
            return KX_E_NOMEMORY;
        m_pendingPage.reset(page);
        m_pendingClear = false;
        return KX_OK;
    }
    // Only the BGR types get a target type; any other type passes 0 to the clone.
    int32_t type = 0;
    if (info.type == KX_IMAGE_BGR)
        type = KX_IMAGE_RGB;
    else if (info.type == KX_IMAGE_BGRA)
        type = KX_IMAGE_RGBA;
    KxImage copy = nullptr;
    rc = KxBase_CloneImage(image, type, KX_ORIGIN_TOP, &copy);
    // When cloning fails, the shown image is left as it was.
    if (rc != KX_OK)
        return rc;
    adoptImage(copy);
    return KX_OK;
}

void KxImgView::adoptImage(KxImage copy)
{
    endPointerState();
    // The old size is read before releaseImage deletes m_qImage.
    const int oldWidth = m_qImage ? m_qImage->width() : 0;
    const int oldHeight = m_qImage ? m_qImage->height() : 0;
    releaseImage();
    m_image = copy;
    // The source is cleared here; addPage sets it again afterwards.
    m_source.clear();
    m_sourcePage = -1;
    m_message.clear();
    makeQImage();

    const int newWidth = m_qImage ? m_qImage->width() : 0;
    const int newHeight = m_qImage ? m_qImage->height() : 0;
    if (m_qImage && newWidth == oldWidth && newHeight == oldHeight) {
        // An edited page of the same size keeps the user's zoom and position.
        update();
        return;
    }
    // A new size is fitted to the window and its scale reported; the unchanged-size path above
    // emits nothing.
    fitToWindow();
    updateMoveStatusAndCursor();
    emitScale();
    update();
}

KxResult KxImgView::addPage(KxImgViewPage* page)
{
    // Ownership is taken at once, so the page is freed on every path, the invalid-argument return
    // included.
    std::unique_ptr<KxImgViewPage> owned(page);
    if (!page || !page->image)
        return KX_E_INVALIDARG;
    if (m_hold > 0) {
        m_pendingPage = std::move(owned);
        m_pendingClear = false;
        return KX_OK;
    }
    KxImage copy = page->image;
    // Nulling the field keeps the page's destructor from destroying the image now owned by the
    // view.
    page->image = nullptr;
    adoptImage(copy);
    // The prepared level is taken after adoptImage, since that drops any level, and only when the
    // image could be wrapped.
    if (!page->level.isNull() && m_qImage) {
        m_level = std::move(page->level);
        m_levelShift = page->levelShift;
    }
    // Set after adoptImage because adoptImage clears the source.
    m_source = page->source;
    m_sourcePage = page->sourcePage;
    return KX_OK;
}

QString KxImgView::shownSource(int* page) const
{
    // Both the source and its page are reported only while an image is held; rotations clear the
    // source.
    if (page)
        *page = m_image ? m_sourcePage : -1;
    return m_image ? m_source : QString();
}

void KxImgView::showMessage(const QString& text)
{
    clearImage();
    // Set after clearImage, which empties m_message when it is not held.
    m_message = text;
    update();
}

void KxImgView::holdImage()
{
    // Holds nest; each must be matched by a releaseHold.
    ++m_hold;
}

void KxImgView::releaseHold()
{
    // Extra releases are ignored, and only the release that brings the count to zero applies what
    // was given meanwhile; addPage then runs with m_hold at 0, so it shows the page.
    if (m_hold <= 0 || --m_hold > 0)
        return;
    if (m_pendingPage) {
        addPage(m_pendingPage.release());
    } else if (m_pendingClear) {
        m_pendingClear = false;
        clearImage();
    }
}

KxResult KxImgView::getImage(KxImage* image)
{
    // The pointer stays owned by the view and is replaced by the next image, rotation or clear.
    if (!image)
        return KX_E_INVALIDARG;
    *image = m_image;
    return KX_OK;
}

KxResult KxImgView::clearImage()
{
    // While held, a clear drops any pending page and waits for the last release.
    if (m_hold > 0) {
        m_pendingPage.reset();
        m_pendingClear = true;
        return KX_OK;
    }
    m_source.clear();
    m_sourcePage = -1;
    m_message.clear();
    endPointerState();
    releaseImage();
    m_hScroll = m_vScroll = false;
    m_showImage = false;
    m_showRect = KxRectF{0, 0, 0, 0};
    QToolTip::hideText();
    updateMoveStatusAndCursor();
    update();
    // 0.0 tells the owner that nothing is shown.
    emit scaleChanged(0.0);
    return KX_OK;
}

KxResult KxImgView::realSize()
{
    // View commands are refused during a press or drag, or without a displayable image.
    if (isBusy() || !m_image || !m_qImage)
        return KX_E_REFUSED;
    const int iw = m_qImage->width(), ih = m_qImage->height();
    // The bars are decided for the real size first, so the clamp below knows the visible extent.
    decideScrollBars(iw, ih);
    ResizeShowImageRect(m_showImage, m_showRect, float(iw), float(ih), nullptr);
    if (m_showImage)
        recalcShowRect(width(), height(), m_scrollSize, m_hScroll, m_vScroll, m_showRect);
    updateMoveStatusAndCursor();
    update();
    emitScale();
    return KX_OK;
}

KxResult KxImgView::fitWndSize()
{
    if (isBusy() || !m_image || !m_qImage)
        return KX_E_REFUSED;
    fitToWindow();
    updateMoveStatusAndCursor();
    update();
    emitScale();
    return KX_OK;
}

KxResult KxImgView::fitWndWidth()
{
    if (isBusy() || !m_image || !m_qImage)
        return KX_E_REFUSED;
    m_hScroll = m_vScroll = false;
    const int iw = m_qImage->width(), ih = m_qImage->height();
    const int W = width(), H = height(), B = m_scrollSize;

    // The target width is at least the window width (small images are enlarged) and at most 20
    // times the image, and the height follows the aspect ratio, capped the same way. Example: a
    // 1000x1500 image with W 800 gives th at least 1200.
    auto targets = [&](int wndWidth, double& tw, double& th) {
        const KxRect wnd{0, 0, wndWidth, H};
        bool ok = false;
        KxRectF fitted{0, 0, 0, 0};
        GetMinShowImageRect(&wnd, iw, ih, ok, fitted);
        const double fw = fitted.right - fitted.left;
        const double fh = fitted.bottom - fitted.top;
        tw = std::min(20.0 * iw, std::max(fw, double(wndWidth)));
        th = std::min(20.0 * ih, std::max(fh, double(ih) * wndWidth / iw));
    };
    double tw = 0, th = 0;
    targets(W, tw, th);
    // When the page would overflow the height, the fit is tried again W - B wide; the vertical bar
    // is kept only if the page is still taller than H.
    if (m_enableScroll && th > H) {
        double tw2 = 0, th2 = 0;
        targets(W - B, tw2, th2);
        if (th2 > H) {
            m_vScroll = true;
            tw = tw2;
            th = th2;
        }
    }
    if (!m_showImage)
        fitToWindow();
    ResizeShowImageRect(m_showImage, m_showRect, float(tw), float(th), nullptr);
    if (m_showImage)
        recalcShowRect(W, H, B, m_hScroll, m_vScroll, m_showRect);
    updateMoveStatusAndCursor();
    update();
    emitScale();
    return KX_OK;
}

KxResult KxImgView::zoomIn(const KxPoint* anchor)
{
    // Fine steps apply only when Ctrl is the sole modifier held.
    return zoom(true, anchor, QGuiApplication::queryKeyboardModifiers() == Qt::ControlModifier);
}

KxResult KxImgView::zoomOut(const KxPoint* anchor)
{
    return zoom(false, anchor, QGuiApplication::queryKeyboardModifiers() == Qt::ControlModifier);
}

KxResult KxImgView::zoomInStep()
{
    return zoom(true, nullptr, false);
}

KxResult KxImgView::zoomOutStep()
{
    return zoom(false, nullptr, false);
}

KxResult KxImgView::zoom(bool in, const KxPoint* anchor, bool fine)
{
    if (isBusy() || !m_image || !m_qImage)
        return KX_E_REFUSED;
    if (!m_showImage)
        return KX_OK; // nothing on screen to zoom (the widget has no area)
    const double iw = m_qImage->width(), ih = m_qImage->height();
    const double w = m_showRect.right - m_showRect.left;
    const double h = m_showRect.bottom - m_showRect.top;

    // Zooming in stops at 20 times the image size, and zooming out stops at the fitted size.
    double limitW, limitH;
    if (in) {
        limitW = 20.0 * iw;
        limitH = 20.0 * ih;
    } else {
        const KxRect wnd{0, 0, width(), height()};
        bool ok = false;
        KxRectF fitted{0, 0, 0, 0};
        GetMinShowImageRect(&wnd, int(iw), int(ih), ok, fitted);
        if (!ok)
            return KX_OK;
        limitW = fitted.right - fitted.left;
        limitH = fitted.bottom - fitted.top;
    }
    if (nearlyEqual(w, limitW) && nearlyEqual(h, limitH))
        return KX_OK;

    double nw, nh;
    if (fine) {
        // Fine steps of one percent of the image size.
        const double dw = std::max(1.0, 0.01 * iw);
        const double dh = std::max(1.0, 0.01 * ih);
        nw = in ? w + dw : w - dw;
        nh = in ? h + dh : h - dh;
    } else {
        // Coarse steps multiply or divide by 1.2.
        nw = in ? w * 1.2 : w / 1.2;
        nh = in ? h * 1.2 : h / 1.2;
    }
    const bool reached = in ? (nw >= limitW - 0.001 || nh >= limitH - 0.001)
                            : (nw <= limitW + 0.001 || nh <= limitH + 0.001);
    // A step that passes the limit, or lands on the same whole percentage as the limit, snaps to
    // the limit exactly. Example: iw 1000, limit 800, zoom out from 960 gives 800.
    if (reached || std::lround(100.0 * nw / iw) == std::lround(100.0 * limitW / iw)) {
        nw = limitW;
        nh = limitH;
    }

    // The bars are decided for the new size before the resize and the clamp.
    decideScrollBars(nw, nh);
    ResizeShowImageRect(m_showImage, m_showRect, float(nw), float(nh), anchor);
    if (m_showImage)
        recalcShowRect(width(), height(), m_scrollSize, m_hScroll, m_vScroll, m_showRect);
    updateMoveStatusAndCursor();
    update();
    emitScale();
    return KX_OK;
}

KxResult KxImgView::rotateLeft()
{
    return rotateQuarter(true);
}

KxResult KxImgView::rotateRight()
{
    return rotateQuarter(false);
}

KxResult KxImgView::rotateQuarter(bool left)
{
    // Rotation is refused while held, because a worker may be reading m_image.
    if (isBusy() || !m_image || m_hold > 0)
        return KX_E_REFUSED;
    KxImageInfo info{};
    KxResult rc = KxBase_GetImageInfo(m_image, &info);
    if (rc != KX_OK)
        return rc;
    KxImage turned = nullptr;
    // The target has width and height swapped.
    rc = KxBase_CreateImage(info.height, info.width, info.type, KX_ORIGIN_TOP, &turned);
    if (rc != KX_OK)
        return rc;
    rc = left ? KxBase_ImageRotateLeft(m_image, turned) : KxBase_ImageRotateRight(m_image, turned);
    // On failure the target is destroyed and the shown image is kept.
    if (rc != KX_OK) {
        KxBase_DestroyImage(turned);
        return rc;
    }
    // The page keeps its size on paper: what was across is now down.
    int32_t xDpi = 0, yDpi = 0;
    if (KxBase_GetImageDpi(m_image, &xDpi, &yDpi) == KX_OK)
        KxBase_SetImageDpi(turned, yDpi, xDpi);
    releaseImage();
    m_image = turned;
    // The source is cleared because the shown image no longer matches the file, and the turned
    // page is fitted anew.
    m_source.clear();
    makeQImage();
    fitToWindow();
    updateMoveStatusAndCursor();
    update();
    emitScale();
    return KX_OK;
}

KxResult KxImgView::rotate180()
{
    if (isBusy() || !m_image || m_hold > 0)
        return KX_E_REFUSED;
    // The image is turned in place with the same size, so the zoom and position are kept and no
    // scale is emitted; the wrapper is rebuilt over the changed pixels.
    const KxResult rc = KxBase_ImageRotate180(m_image, m_image);
    if (rc != KX_OK)
        return rc;
    m_source.clear();
    makeQImage();
    update();
    return KX_OK;
}

KxResult KxImgView::showColorInfo(bool show)
{
    if (isBusy())
        return KX_E_REFUSED;
    m_showColorInfo = show;
    // Hides any tooltip already shown and updates the status and cursor for the new setting.
    QToolTip::hideText();
    updateMoveStatusAndCursor();
    return KX_OK;
}

void KxImgView::Show()
{
    update();
}

// ---- pixels under the mouse -------------------------------------------------------

bool KxImgView::imagePixelAt(const QPoint& p, int& x, int& y) const
{
    x = y = 0;
    // Nothing is reported without a displayable image or when nothing is shown.
    if (!m_qImage || !m_showImage)
        return false;
    const int iw = m_qImage->width(), ih = m_qImage->height();
    const double rw = m_showRect.right - m_showRect.left;
    const double rh = m_showRect.bottom - m_showRect.top;
    if (rw <= 0 || rh <= 0)
        return false;
    const double dx = double(p.x()) - m_showRect.left;
    const double dy = double(p.y()) - m_showRect.top;
    // Points left of or above the image would truncate onto pixel 0.
    if (dx < 0 || dy < 0)
        return false;
    // The widget offset is truncated to a whole pixel and scaled by image size over shown size.
    // Example: left 100, shown width 500, iw 1000, x 350 give dx 250 and pixel 500.
    const double fx = std::trunc(dx) * iw / rw;
    const double fy = std::trunc(dy) * ih / rh;
    const int ix = int(std::trunc(fx));
    const int iy = int(std::trunc(fy));
    // Points on or past the right or bottom edge map to iw or ih and are rejected.
    if (ix < 0 || ix >= iw || iy < 0 || iy >= ih)
        return false;
    x = ix;
    y = iy;
    return true;
}

bool KxImgView::pixelColor(int x, int y, int& r, int& g, int& b) const
{
    r = g = b = 0;
    if (!m_image)
        return false;
    KxImageInfo info{};
    unsigned char* data = nullptr;
    if (KxBase_GetImageInfo(m_image, &info) != KX_OK || KxBase_GetImageData(m_image, &data) != KX_OK || !data)
        return false;
    if (x < 0 || y < 0 || x >= info.width || y >= info.height)
        return false;
    // Rows are widthStep bytes apart, which may be more than the pixel bytes.
    const unsigned char* row = data + size_t(y) * size_t(info.widthStep);
    switch (info.type) {
    case KX_IMAGE_BW:
        // One-bit rows hold eight pixels per byte, most significant bit first, and a set bit reads
        // as white. Example: x = 10 reads byte 1, bit 5.
        r = g = b = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        return true;
    case KX_IMAGE_GRAY:
        r = g = b = row[x];
        return true;
    case KX_IMAGE_RGB:
        r = row[3 * x];
        g = row[3 * x + 1];
        b = row[3 * x + 2];
        return true;
    case KX_IMAGE_RGBA:
        r = row[4 * x];
        g = row[4 * x + 1];
        b = row[4 * x + 2];
        // The fourth byte of RGBA is not read.
        return true;
    default:
        // Any other pixel type reports no colour.
        return false;
    }
}

QString KxImgView::colorInfoText(int x, int y) const
{
    int r = 0, g = 0, b = 0;
    if (!pixelColor(x, y, r, g, b))
        return QString();
    // Shows the position, the decimal channels and their hex form. Example: 255, 128, 0 gives
    // #FF8000.
    return QString::asprintf("X: %d, Y: %d\nRGB(%d, %d, %d)\nHTML(#%02X%02X%02X)", x, y, r, g, b, r, g, b);
}
