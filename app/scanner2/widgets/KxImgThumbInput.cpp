// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's mouse, wheel, keyboard and drag-and-drop handling.
#include "KxImgThumb.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "KxImgThumbUtil.h"


namespace {

// Modifier tests are exact; the keypad flag that some arrow keys carry is not
// a modifier the user chose.
Qt::KeyboardModifiers exactModifiers(Qt::KeyboardModifiers m)
{
    return m & ~Qt::KeypadModifier;
}

} // namespace

// A press records what the move and release handlers read later: the button, the modifiers at
// press time, the item in m_pressItem, and m_dragState. m_dragState is 1 for a left press on an
// item, where a drag may follow, and 2 for a left press on empty space, where a rubber band may
// follow.
void KxImgThumb::mousePressEvent(QMouseEvent* event)
{
    m_mouseIn = true;
    // A second button while one is held must not overwrite the first press.
    if (isBusy())
        return;
    const QPoint p = event->pos();
    MouseStatus status = MouseStatus_None;
    // getItemIndex reports any scroll-bar part through status and returns a negative index when no
    // item is under the pointer.
    const int i = getItemIndex(p, status);

    // A press on a scroll-bar part leaves the selection alone. Only a left press stores the part
    // and position; the scrolling itself happens in mouseMoveEvent for a slider and at release for
    // a button.
    if (status != MouseStatus_None) {
        if (event->button() == Qt::LeftButton) {
            m_scrollPressStatus = status;
            m_scrollPressPos = p;
            repaint();
        }
        return;
    }

    m_pressButton = event->button();
    m_pressModifiers = QApplication::keyboardModifiers();
    const Qt::KeyboardModifiers mods = exactModifiers(m_pressModifiers);

    if (i < 0) {
        m_pressItem = -1;
        // With an empty model there is nothing to band-select, so a left press on empty space arms
        // nothing.
        if (event->button() == Qt::LeftButton && !m_model.empty()) {
            m_dragState = 2;
            m_dragPressPos = p;
        }
        repaint();
        return;
    }

    m_pressItem = i;
    const int oldCurr = m_currItem;
    bool changed = false;
    // A right press with Ctrl changes neither the selection nor the current item. Without Ctrl, an
    // unselected item becomes the only selection, and a selected one keeps the whole selection.
    if (event->button() == Qt::RightButton) {
        if (mods != Qt::ControlModifier) {
            if (!m_model.at(i)->selected)
                changed = m_model.setOnlySelected(i);
            m_currItem = i;
            m_pushItem = i;
            m_anchorItem = i;
        }
    } else if (mods == Qt::ControlModifier) {
        // The flag toggles at release.
        m_currItem = i;
        m_pushItem = i;
        m_anchorItem = i;
    } else if (mods == Qt::ShiftModifier) {
        // Shift leaves the anchor where it is, so successive Shift-clicks all extend from one
        // item. For example, anchor 2 and then Shift-clicks on 6 and on 4 select 2..6 and then
        // 2..4.
        if (m_anchorItem != -1)
            changed = m_model.setRangeSelected(m_anchorItem, i);
        else
            changed = m_model.setOnlySelected(i);
        m_currItem = i;
        m_pushItem = i;
    } else {
        // A selected item keeps the whole selection, so it can be dragged.
        if (!m_model.at(i)->selected)
            changed = m_model.setOnlySelected(i);
        m_currItem = i;
        m_pushItem = i;
        m_anchorItem = i;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragState = 1;
        m_dragPressPos = p;
    }
    // The pressed item is scrolled into view and the visible area recomputed before updateHotItem
    // hit-tests against the new layout.
    locateItem(i);
    applyRecalcShowRect();
    updateHotItem();
    repaint();
    emitSelectionSignals(oldCurr, changed);
}

void KxImgThumb::mouseReleaseEvent(QMouseEvent* event)
{
    // The press state is copied first because resetPressState clears it. startDrag and the start
    // of a rubber band also set m_pressButton to NoButton, so a release that ends either one takes
    // none of the branches below, and the selection stays as they left it.
    const Qt::MouseButton button = m_pressButton;
    const Qt::KeyboardModifiers mods = exactModifiers(m_pressModifiers);
    const int item = m_pressItem;
    const MouseStatus held = m_scrollPressStatus;
    resetPressState();

    bool changed = false;
    if (button == Qt::LeftButton && mods == Qt::ControlModifier) {
        if (item >= 0 && item < m_model.count()) {
            m_model.at(item)->selected = !m_model.at(item)->selected;
            changed = true;
        }
    } else if (button == Qt::LeftButton && mods != Qt::ShiftModifier) {
        for (int k = 0; k < m_model.count(); ++k) {
            if (k != item && m_model.at(k)->selected) {
                m_model.at(k)->selected = false;
                changed = true;
            }
        }
    } else if (button == Qt::RightButton && item < 0 && mods == Qt::NoModifier) {
        changed = m_model.clearAllSelected();
    }

    // A scroll button acts only if it is released over the same part that was pressed. One step is
    // half a cell, for example 60 px for an item size of 120. A positive move shows earlier items.
    if (KxScrollBars::isButton(held) && m_showThumb) {
        MouseStatus now = MouseStatus_None;
        getItemIndex(event->pos(), now);
        if (now == held) {
            const double step = 0.5 * m_itemSize;
            switch (held) {
            case MouseStatus_HScrollLeft:
                moveContent(step, 0);
                break;
            case MouseStatus_HScrollRight:
                moveContent(-step, 0);
                break;
            case MouseStatus_VScrollTop:
                moveContent(0, step);
                break;
            case MouseStatus_VScrollBottom:
                moveContent(0, -step);
                break;
            default:
                break;
            }
            applyRecalcShowRect();
        }
    }
    m_hotItem = getItemIndex(event->pos(), m_mouseStatus);
    repaint();
    if (changed)
        emit itemSelectingChanged();
}

void KxImgThumb::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isBusy())
        return;
    MouseStatus status = MouseStatus_None;
    // index is negative when the double click lands on empty space; the signal is still emitted
    // with it.
    const int index = getItemIndex(event->pos(), status);
    if (status != MouseStatus_None) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    emit itemDoubleClicked(index);
}

bool KxImgThumb::updateRubberBandSelection(const QPoint& mousePos)
{
    // The band is kept in content coordinates (pointer minus contentOrigin), the same space
    // getItemPos uses, so it stays fixed on the items while the content scrolls under it. The
    // selection becomes exactly the cells the band touches, each cell counting its text line, and
    // every other item is deselected. A band of zero width or height selects nothing.
    const QPoint c = mousePos - contentOrigin();
    m_rubberRect.left = std::min(m_rubberStart.x(), c.x());
    m_rubberRect.top = std::min(m_rubberStart.y(), c.y());
    m_rubberRect.right = std::max(m_rubberStart.x(), c.x());
    m_rubberRect.bottom = std::max(m_rubberStart.y(), c.y());
    m_rubberValid = true;
    const QRect band(m_rubberRect.left, m_rubberRect.top, m_rubberRect.right - m_rubberRect.left,
                     m_rubberRect.bottom - m_rubberRect.top);
    const bool empty = band.width() <= 0 || band.height() <= 0;
    bool changed = false;
    for (int i = 0; i < m_model.count(); ++i) {
        const QPoint pos = getItemPos(i);
        const QRect cell(pos.x(), pos.y(), m_itemSize, m_itemSize + m_itemTextHeight);
        const bool want = !empty && cell.intersects(band);
        if (m_model.at(i)->selected != want) {
            m_model.at(i)->selected = want;
            changed = true;
        }
    }
    return changed;
}

void KxImgThumb::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->pos();
    bool changed = false;

    if (m_selecting && m_showThumb) {
        changed = updateRubberBandSelection(p) || changed;
        // Pull the content along when the band leaves the widget.
        if (p.x() < 0) {
            moveContent(-p.x(), 0);
            applyRecalcShowRect();
        } else if (p.x() > width()) {
            moveContent(-(p.x() - width()), 0);
            applyRecalcShowRect();
        }
        if (p.y() < 0) {
            moveContent(0, -p.y());
            applyRecalcShowRect();
        } else if (p.y() > height()) {
            moveContent(0, -(p.y() - height()));
            applyRecalcShowRect();
        }
    }

    if ((m_scrollPressStatus == MouseStatus_HScrollSlider || m_scrollPressStatus == MouseStatus_VScrollSlider) &&
        m_showThumb) {
        // sliderDragOffset turns the pointer's travel along the track into a content distance,
        // applied in the opposite direction. Storing p as the new press position makes each event
        // apply only the travel since the previous one.
        const bool horizontal = m_scrollPressStatus == MouseStatus_HScrollSlider;
        const double d = horizontal ? p.x() - m_scrollPressPos.x() : p.y() - m_scrollPressPos.y();
        const double offset = KxScrollBars::sliderDragOffset(scrollLayout(), horizontal, d);
        if (horizontal)
            moveContent(-offset, 0);
        else
            moveContent(0, -offset);
        applyRecalcShowRect();
        m_scrollPressPos = p;
    }

    const bool leftDown = event->buttons() & Qt::LeftButton;
    // Manhattan distance from the press point. For example, a press at (100,40) and a pointer at
    // (106,45) give 11, which is then compared with QApplication::startDragDistance.
    const int distance = std::abs(p.x() - m_dragPressPos.x()) + std::abs(p.y() - m_dragPressPos.y());
    switch (m_dragState) {
    case 0:
        // Nothing is pressed, so the move only updates the hovered item and the pointer's
        // scroll-bar part.
        m_hotItem = getItemIndex(p, m_mouseStatus);
        repaint();
        break;
    case 1:
        // A drag starts only if the current item is still selected. After a Ctrl-press on an
        // unselected item it is not, so moving only repaints.
        if (leftDown && distance >= QApplication::startDragDistance() && m_currItem >= 0 &&
            m_model.at(m_currItem)->selected) {
            startDrag();
        } else {
            repaint();
        }
        break;
    case 2:
        if (leftDown && distance >= QApplication::startDragDistance() && m_showThumb) {
            // The band's start corner is the press point, not the point where the threshold was
            // crossed, and it is fixed in content coordinates. The press state is cleared by hand
            // and the old selection dropped before the first band pass.
            m_rubberStart = m_dragPressPos - contentOrigin();
            m_pushItem = -1;
            m_pressItem = -1;
            m_dragState = 0;
            m_pressButton = Qt::NoButton;
            m_pressModifiers = Qt::NoModifier;
            m_dragPressPos = QPoint(-1, -1);
            changed = m_model.clearAllSelected() || changed;
            m_selecting = true;
            changed = updateRubberBandSelection(p) || changed;
            m_rubberValid = true;
        }
        repaint();
        break;
    default:
        break;
    }
    if (changed)
        emit itemSelectingChanged();
}

QMimeData* KxImgThumb::createDragMimeData() const
{
    // Holds the file URLs of the selected items in model order. The caller owns the returned
    // object until it is handed to QDrag.
    QList<QUrl> urls;
    for (const KxImgThumbItem* item : m_model.items()) {
        if (item->selected)
            urls.append(QUrl::fromLocalFile(item->fileName));
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

void KxImgThumb::startDrag()
{
    QMimeData* mime = createDragMimeData();
    const int count = mime->urls().size();
    QPixmap pixmap;
    {
        // The worker thread replaces item->image inside storeThumbnail under this same lock, so
        // the image is copied into the pixmap before the lock is released. m_itemImage stands in
        // while the current item has no thumbnail.
        KxLockGuard guard(m_model.itemsLock());
        const QImage* image = nullptr;
        if (m_currItem >= 0 && m_model.at(m_currItem)->image)
            image = m_model.at(m_currItem)->image;
        else
            image = m_itemImage;
        if (image)
            pixmap = QPixmap::fromImage(*image);
    }
    QPoint hotSpot;
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        QFont font(QString::fromUtf8("微软雅黑"));
        // The count of dragged files is drawn in a font a quarter of the pixmap's width, for
        // example 24 points on a 96 px thumbnail, and at least 1.
        font.setPointSize(std::max(1, pixmap.width() / 4));
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0, 200));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(count));
        painter.end();
        hotSpot = QPoint(pixmap.width() / 2, pixmap.height() * 4 / 5);
    }
    // The press state is cleared before exec, so a later move or release finds nothing pressed. It
    // then neither starts another drag nor changes the selection.
    m_pushItem = -1;
    m_pressItem = -1;
    m_dragState = 0;
    m_pressButton = Qt::NoButton;
    m_pressModifiers = Qt::NoModifier;
    m_dragPressPos = QPoint(-1, -1);

    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!pixmap.isNull()) {
        drag->setPixmap(pixmap);
        drag->setHotSpot(hotSpot);
    }
    drag->exec(Qt::CopyAction);
    repaint();
}

void KxImgThumb::wheelEvent(QWheelEvent* event)
{
    if (isBusy() || m_model.empty())
        return;
    const QPoint angle = event->angleDelta();
    // The vertical wheel is preferred; a horizontal tilt counts only when there is no vertical
    // delta.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Touchpads send begin/end events without movement: they scroll nothing.
    if (delta == 0)
        return;
    if (exactModifiers(event->modifiers()) == Qt::ControlModifier) {
        if (delta >= 1)
            zoomIn();
        else
            zoomOut();
        return;
    }
    // Only the sign of delta matters: each event moves half a cell either way. A horizontal strip
    // maps the vertical wheel onto x.
    const double step = 0.5 * m_itemSize * (delta >= 1 ? 1 : -1);
    if (m_type == ThumbType_Horizontal)
        moveContent(step, 0);
    else
        moveContent(0, step);
    applyRecalcShowRect();
    updateHotItem();
    repaint();
}

void KxImgThumb::keyPressEvent(QKeyEvent* event)
{
    if (isBusy() || m_model.empty())
        return;
    const int N = m_model.count();
    const Qt::KeyboardModifiers mods = exactModifiers(event->modifiers());
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const int key = event->key();

    if (key == Qt::Key_Delete) {
        emit keyDeleteDown();
        return;
    }

    const int oldCurr = m_currItem;
    bool changed = false;
    // Ctrl+A selects every item without moving the current item. A without Ctrl changes nothing
    // but still reaches the scroll and repaint below.
    if (key == Qt::Key_A) {
        if (ctrl) {
            for (KxImgThumbItem* item : m_model.items()) {
                if (!item->selected) {
                    item->selected = true;
                    changed = true;
                }
            }
        }
    } else {
        // Arrows count only along an axis the layout has. Left and right do nothing in a vertical
        // strip, up and down do nothing in a horizontal one, a grid takes all four, and Home and
        // End always work.
        const bool fits = ((key == Qt::Key_Left || key == Qt::Key_Right) && m_type != ThumbType_Vertical) ||
                          ((key == Qt::Key_Up || key == Qt::Key_Down) && m_type != ThumbType_Horizontal) ||
                          key == Qt::Key_Home || key == Qt::Key_End;
        // The index the key leads to from base, or -1 when it cannot move.
        auto target = [&](int base) -> int {
            switch (key) {
            case Qt::Key_Left:
                return base > 0 ? base - 1 : -1;
            case Qt::Key_Right:
                return base >= 0 && base < N - 1 ? base + 1 : -1;
            case Qt::Key_Up:
                return base >= 0 && getItemRow(base) > 0 ? base - getTotalCols() : -1;
            case Qt::Key_Down:
                // Down toward a shorter last row lands on the last item. For example, with N=10, 4
                // columns and 3 rows, index 7 in row 1 goes to min(9, 11) = 9.
                return base >= 0 && getItemRow(base) < getTotalRows() - 1 ? std::min(N - 1, base + getTotalCols())
                                                                           : -1;
            case Qt::Key_Home:
                return 0;
            case Qt::Key_End:
                return N - 1;
            default:
                return -1;
            }
        };
        // Ctrl with an arrow, Home or End is ignored.
        if (fits && m_showThumb && !ctrl) {
            if (shift) {
                // Shift without an anchor does nothing. With no current item the move starts from
                // the anchor, and if the key cannot move from there, the anchor alone becomes the
                // range.
                if (m_anchorItem != -1) {
                    const int base = m_currItem == -1 ? m_anchorItem : m_currItem;
                    int to = target(base);
                    if (to < 0 && m_currItem == -1)
                        to = base;
                    if (to >= 0) {
                        m_currItem = to;
                        changed = m_model.setRangeSelected(m_anchorItem, to);
                    }
                }
            } else {
                // With no current item, the arrow keys give -1 here; only Home and End select
                // something.
                const int to = target(m_currItem);
                if (to >= 0) {
                    m_currItem = to;
                    changed = m_model.setOnlySelected(to);
                }
            }
        }
    }
    // Whatever the key, the current item is scrolled into view.
    if (m_currItem >= 0 && m_showThumb) {
        locateItem(m_currItem);
        applyRecalcShowRect();
    }
    updateHotItem();
    repaint();
    emitSelectionSignals(oldCurr, changed);
}

void KxImgThumb::keyReleaseEvent(QKeyEvent*)
{
}

void KxImgThumb::focusInEvent(QFocusEvent*)
{
}

void KxImgThumb::focusOutEvent(QFocusEvent*)
{
}

void KxImgThumb::enterEvent(QEvent*)
{
    m_mouseIn = true;
}

void KxImgThumb::leaveEvent(QEvent*)
{
    notify_mouse_leave();
}

void KxImgThumb::notify_mouse_leave()
{
    // Leaving the widget drops any press state and the hover, so nothing stays pressed or
    // highlighted while the pointer is away.
    resetPressState();
    m_mouseIn = false;
    m_hotItem = -1;
    m_mouseStatus = MouseStatus_None;
    repaint();
}

void KxImgThumb::resizeEvent(QResizeEvent*)
{
    // A resize re-lays out the cells but keeps the scroll position, then the hovered item is found
    // again in the new layout.
    resetPointerState();
    if (m_showThumb)
        relayoutKeepingPosition();
    updateHotItem();
    repaint();
}

void KxImgThumb::contextMenuEvent(QContextMenuEvent* event)
{
    if (isBusy())
        return;
    m_pushItem = -1;
    // Only a click over items or empty space emits the signal overload that takes an index; the
    // index is negative on empty space. A click over a scroll-bar part emits nothing.
    MouseStatus status = MouseStatus_None;
    const int index = getItemIndex(event->pos(), status);
    if (status == MouseStatus_None)
        emit contextMenuEvent(index);
}

// ---- drops ---------------------------------------------------------------------------

int KxImgThumb::getInsertPos(const QPoint& p, bool& valid, QPoint& from, QPoint& to) const
{
    // Returns the index the dropped files would take, and in from/to the marker line in content
    // coordinates; valid says whether a marker is drawn. The result is -1 when no URL drag is over
    // the widget or the pointer is on a scroll-bar part. It is 0 without a marker when the model
    // is empty or thumbnails are hidden.
    valid = false;
    if (!m_dragOver)
        return -1;
    if (m_showThumb && KxScrollBars::hitTest(scrollLayout(), p) != MouseStatus_None)
        return -1;
    const int N = m_model.count();
    if (N == 0 || !m_showThumb)
        return 0;
    valid = true;
    const QPoint pc = p - contentOrigin();
    const int G = m_gapSize, S = m_itemSize, T = m_itemTextHeight;

    // A vertical marker before the cell at pos / after it.
    auto markBefore = [&](const QPoint& pos) {
        from = QPoint(pos.x() - G / 2, pos.y());
        to = QPoint(pos.x() - G / 2, pos.y() + S + T);
    };
    auto markAfter = [&](const QPoint& pos) {
        from = QPoint(pos.x() + S + G / 2, pos.y());
        to = QPoint(pos.x() + S + G / 2, pos.y() + S + T);
    };

    switch (m_type) {
    case ThumbType_Horizontal:
        for (int i = 0; i < N; ++i) {
            const QPoint pos = getItemPos(i);
            // The insert point is before the first cell whose centre lies right of the pointer.
            // For example, with S=100, a cell at x=10 has its centre at 60, so a pointer at
            // content x 50 inserts before it. The marker sits half a gap left of that cell.
            if ((2 * pos.x() + S) / 2 > pc.x()) {
                markBefore(pos);
                return i;
            }
        }
        markAfter(getItemPos(N - 1));
        return N;
    case ThumbType_Vertical: {
        for (int i = 0; i < N; ++i) {
            const QPoint pos = getItemPos(i);
            // The vertical centre includes the text line, so it is pos.y plus (S+T)/2.
            if ((pos.y() + pos.y() + S + T) / 2 > pc.y()) {
                from = QPoint(pos.x(), pos.y() - G / 2);
                to = QPoint(pos.x() + S, pos.y() - G / 2);
                return i;
            }
        }
        const QPoint last = getItemPos(N - 1);
        from = QPoint(last.x(), last.y() + S + T + G / 2);
        to = QPoint(last.x() + S, last.y() + S + T + G / 2);
        return N;
    }
    case ThumbType_Grid:
    default: {
        // Rows lying wholly above the pointer, counting their bottom plus half a gap, are skipped.
        // In the first row that reaches the pointer, the insert point is before the first cell
        // whose centre is right of it, or else after the row's last cell. A pointer below every
        // row inserts at N.
        const int cols = std::max(1, getTotalCols());
        const int rows = getTotalRows();
        for (int row = 0; row < rows; ++row) {
            const int first = row * cols;
            if (first >= N)
                break;
            const QPoint rowPos = getItemPos(first);
            if (rowPos.y() + S + T + G / 2 <= pc.y())
                continue;
            const int last = std::min(N, first + cols) - 1;
            for (int i = first; i <= last; ++i) {
                const QPoint pos = getItemPos(i);
                if ((2 * pos.x() + S) / 2 > pc.x()) {
                    markBefore(pos);
                    return i;
                }
            }
            markAfter(getItemPos(last));
            return last + 1;
        }
        markAfter(getItemPos(N - 1));
        return N;
    }
    }
}

void KxImgThumb::dragEnterEvent(QDragEnterEvent* event)
{
    qDebug("dragEnterEvent");
    // Only URL data is accepted; m_dragOver then lets move events and getInsertPos go on.
    if (event->mimeData() && event->mimeData()->hasUrls()) {
        m_dragOver = true;
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void KxImgThumb::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_dragOver) {
        event->ignore();
        return;
    }
    bool valid = false;
    QPoint from, to;
    const int index = getInsertPos(event->pos(), valid, from, to);
    m_insertMarkValid = valid;
    m_insertMarkFrom = from;
    m_insertMarkTo = to;
    // Scrolling toward the marker happens only when the index changes, so holding the pointer
    // still over one position does not keep scrolling.
    if (valid && index != m_insertPos) {
        locateInsert(from, to);
        applyRecalcShowRect();
    }
    if (index != m_insertPos)
        qDebug("current insert pos=%d", index);
    m_insertPos = index;
    event->acceptProposedAction();
    repaint();
}

void KxImgThumb::dragLeaveEvent(QDragLeaveEvent*)
{
    qDebug("dragLeaveEvent");
    m_insertPos = -1;
    m_insertMarkValid = false;
    m_dragOver = false;
    repaint();
}

void KxImgThumb::dropEvent(QDropEvent* event)
{
    QStringList names;
    if (event->mimeData()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            // Non-local URLs give an empty string and are left out.
            const QString local = url.toLocalFile();
            if (!local.isEmpty())
                names.append(local);
        }
    }
    // The position is read before the reset. It can be -1 over a scroll-bar part, or 0 for an
    // empty model. event->source() is null for drags coming from another application.
    const int pos = m_insertPos;
    m_insertMarkValid = false;
    m_insertPos = -1;
    m_dragOver = false;
    updateHotItem();
    repaint();
    event->acceptProposedAction();
    emit drop(event->source(), names, pos);
}
