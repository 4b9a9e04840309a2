// SPDX-License-Identifier: GPL-3.0-or-later
// Viewer input: hover, panning, scroll-bar presses and drags, wheel, keys,
// enter/leave and dropped files.
#include "KxImgView.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

MouseStatus KxImgView::getMouseStatus(const QPoint& p) const
{
    if (isBusy() || !m_mouseIn)
        return MouseStatus_None;
    return KxScrollBars::hitTest(scrollLayout(), p);
}

void KxImgView::updateMoveStatusAndCursor()
{
    m_mouseStatus = m_mouseIn ? getMouseStatus(m_lastMousePos) : MouseStatus_None;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_operate != 0) {
        shape = Qt::ClosedHandCursor;
    } else if (m_pressStatus != MouseStatus_None || m_dragOver) {
        shape = Qt::ArrowCursor;
    } else if (m_showColorInfo && m_mouseIn && m_mouseStatus == MouseStatus_None) {
        int x = 0, y = 0;
        if (imagePixelAt(m_lastMousePos, x, y))
            shape = Qt::CrossCursor;
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

// Only the left button is handled. A press on a scroll-bar part records that part and where it
// happened, for slider dragging and for button handling on release. A press anywhere else starts
// panning (m_operate 1), but only while an image is loaded and shown.
void KxImgView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->pos();
    m_lastMousePos = p;
    // A press inside the widget counts as the mouse being in, even when no enter event arrived
    // first.
    if (rect().contains(p))
        m_mouseIn = true;
    const MouseStatus status = getMouseStatus(p);
    if (status != MouseStatus_None) {
        m_pressStatus = status;
        m_pressPos = p;
        updateMoveStatusAndCursor();
        update();
        return;
    }
    if (m_image && m_qImage && m_showImage) {
        Q_ASSERT(m_operate == 0);
        m_operate = 1;
        m_operatePos = p;
        // Hides the colour tooltip so it does not stay on screen while the page is dragged.
        QToolTip::hideText();
        updateMoveStatusAndCursor();
    }
}

void KxImgView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->pos();
    m_lastMousePos = p;
    // Hovering inside means the mouse is in, even if no enter event came
    // (the widget was shown under a resting mouse).
    if (event->buttons() == Qt::NoButton && rect().contains(p))
        m_mouseIn = true;

    // Slider drag: d is the movement along the bar since the last event, and sliderDragOffset
    // turns it into content pixels. The sign is flipped because dragging the slider right or down
    // shows later content, so the image moves the other way.
    if (m_pressStatus == MouseStatus_HScrollSlider || m_pressStatus == MouseStatus_VScrollSlider) {
        const bool horizontal = m_pressStatus == MouseStatus_HScrollSlider;
        const double d = horizontal ? p.x() - m_pressPos.x() : p.y() - m_pressPos.y();
        const double offset = KxScrollBars::sliderDragOffset(scrollLayout(), horizontal, d);
        if (horizontal)
            moveShowRect(-offset, 0);
        else
            moveShowRect(0, -offset);
        // Moving the press point each time keeps d incremental rather than measured from the
        // original press.
        m_pressPos = p;
        update();
    }

    // Panning returns early, so no pixel position, tooltip or bar hover is updated while the page
    // is being dragged.
    if (m_operate == 1) {
        Q_ASSERT(m_image && m_showImage);
        // The image follows the mouse.
        moveShowRect(p.x() - m_operatePos.x(), p.y() - m_operatePos.y());
        m_operatePos = p;
        update();
        return;
    }

    const MouseStatus oldStatus = m_mouseStatus;
    const MouseStatus status = getMouseStatus(p);
    int x = 0, y = 0;
    // Pixel coordinates are reported only when hovering the image itself, with no bar part held
    // and no file drag over the view. Every other case reports 0,0.
    if (m_image && m_showImage && !m_dragOver && m_pressStatus == MouseStatus_None && status == MouseStatus_None &&
        imagePixelAt(p, x, y)) {
        emit mousePos(x, y);
        if (m_showColorInfo) {
            const QString text = colorInfoText(x, y);
            // An empty info text hides any tooltip left over from a previous pixel.
            if (!text.isEmpty())
                QToolTip::showText(event->globalPos(), text, this);
            else
                QToolTip::hideText();
        }
    } else {
        emit mousePos(0, 0);
        QToolTip::hideText();
    }
    updateMoveStatusAndCursor();
    // Plain hovering over the image changes nothing on screen; repaint only
    // when the bar part under the mouse changed (hover colours).
    if (m_mouseStatus != oldStatus)
        update();
}

// Pan and press state are cleared before anything else, so the final cursor and repaint already
// see the released state.
void KxImgView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->pos();
    m_lastMousePos = p;
    const MouseStatus held = m_pressStatus;
    m_operate = 0;
    m_operatePos = QPoint(-1, -1);
    m_pressStatus = MouseStatus_None;
    m_pressPos = QPoint(-1, -1);

    // A button acts only on release, and only if the mouse is still over the button that was
    // pressed, so moving off the button before releasing cancels it. The step is a tenth of the
    // displayed image size. For example, an 800-pixel-wide displayed image moves 80 pixels, to the
    // right for the left button.
    if (KxScrollBars::isButton(held) && m_showImage && getMouseStatus(p) == held) {
        const double w = m_showRect.right - m_showRect.left;
        const double h = m_showRect.bottom - m_showRect.top;
        switch (held) {
        case MouseStatus_HScrollLeft:
            moveShowRect(w / 10, 0);
            break;
        case MouseStatus_HScrollRight:
            moveShowRect(-w / 10, 0);
            break;
        case MouseStatus_VScrollTop:
            moveShowRect(0, h / 10);
            break;
        case MouseStatus_VScrollBottom:
            moveShowRect(0, -h / 10);
            break;
        default:
            break;
        }
    }
    updateMoveStatusAndCursor();
    // The repaint always happens so that a pressed bar part loses its push look.
    update();
}

void KxImgView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isBusy())
        return;
    m_lastMousePos = event->pos();
    // Double clicks on bar parts go to the default QWidget handling. Only double clicks on the
    // image area emit doubleClicked.
    if (getMouseStatus(event->pos()) != MouseStatus_None) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    emit doubleClicked();
}

void KxImgView::wheelEvent(QWheelEvent* event)
{
    if (isBusy())
        return;
    const QPoint p = event->position().toPoint();
    m_lastMousePos = p;
    // The vertical wheel delta is preferred, and the horizontal delta is used only when there is
    // no vertical one.
    int delta = event->angleDelta().y();
    if (delta == 0)
        delta = event->angleDelta().x();
    // Touchpads send events without any step; those must not zoom out.
    if (delta == 0)
        return;
    // Over a horizontal bar part the wheel scrolls sideways, and over a vertical part it scrolls
    // up or down, each by a tenth of the displayed size. Over the corner it only repaints.
    // Anywhere else it zooms around the mouse position, zooming in for a positive delta.
    const MouseStatus status = getMouseStatus(p);
    if (KxScrollBars::isHorizontalPart(status)) {
        const double step = (m_showRect.right - m_showRect.left) / 10;
        moveShowRect(delta >= 1 ? step : -step, 0);
        update();
    } else if (KxScrollBars::isVerticalPart(status)) {
        const double step = (m_showRect.bottom - m_showRect.top) / 10;
        moveShowRect(0, delta >= 1 ? step : -step);
        update();
    } else if (status == MouseStatus_NullScroll) {
        update();
    } else {
        const KxPoint anchor{p.x(), p.y()};
        if (delta >= 1)
            zoomIn(&anchor);
        else
            zoomOut(&anchor);
    }
    event->accept();
}

void KxImgView::keyPressEvent(QKeyEvent* event)
{
    // Every key is accepted, so none reaches the parent. Escape emits escape unless the view is
    // busy.
    if (event->key() == Qt::Key_Escape && !isBusy())
        emit escape();
    event->accept();
}

void KxImgView::enterEvent(QEvent* event)
{
    m_mouseIn = true;
    QWidget::enterEvent(event);
}

void KxImgView::leaveEvent(QEvent* event)
{
    // Leaving ends any pan, clears hover state and the tooltip, and reports 0,0 so position
    // readouts clear. m_pressStatus is left as it is, so a held bar part is still ended by
    // mouseReleaseEvent.
    m_operate = 0;
    m_operatePos = QPoint(-1, -1);
    m_mouseIn = false;
    m_mouseStatus = MouseStatus_None;
    QToolTip::hideText();
    update();
    emit mousePos(0, 0);
    QWidget::leaveEvent(event);
}

void KxImgView::dragEnterEvent(QDragEnterEvent* event)
{
    qDebug("dragEnterEvent");
    // Only drags that carry URLs are accepted. m_dragOver keeps the crosshair away and stops pixel
    // reporting until the drag leaves or drops.
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        m_dragOver = true;
        event->accept();
        updateMoveStatusAndCursor();
    } else {
        event->ignore();
    }
}

// Left empty: the acceptance given in dragEnterEvent stands for the whole drag.
void KxImgView::dragMoveEvent(QDragMoveEvent*)
{
}

void KxImgView::dragLeaveEvent(QDragLeaveEvent*)
{
    qDebug("dragLeaveEvent");
    m_dragOver = false;
    updateMoveStatusAndCursor();
}

void KxImgView::dropEvent(QDropEvent* event)
{
    QStringList names;
    if (event->mimeData()) {
        const QList<QUrl> urls = event->mimeData()->urls();
        // Each URL is turned into a local path, and QUrl::toLocalFile gives an empty string for a
        // URL that is not a local file.
        for (const QUrl& url : urls)
            names << url.toLocalFile();
    }
    m_dragOver = false;
    event->acceptProposedAction();
    updateMoveStatusAndCursor();
    // The drag flag is cleared and the cursor restored before emitting, so receivers see the view
    // in its normal state.
    emit drop(event->source(), names);
}
