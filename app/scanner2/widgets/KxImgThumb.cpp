// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's configuration, layout, item changes and selection; the item
// list itself is KxImgThumbModel, the thumbnail worker KxImgThumbLoader.
#include "KxImgThumb.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cassert>

#include "KxImgFmt.h"
#include "KxImgThumbUtil.h"
#include "configstore.h"
#include "kxqimage.h"

using kxthumb::roundInt;

// The loader gets the model and a callback that emits updateItem; the queued connection below
// turns each emit into a repaint on the widget's own thread, whichever thread emitted it.
KxImgThumb::KxImgThumb(QWidget* parent)
    : QWidget(parent)
    , m_loader(m_model, [this] { emit updateItem(); })
{
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // The model learns the item size before any item exists, since setItemSize later refuses once
    // items are present.
    m_model.setThumbnailSize(m_itemSize);
    connect(this, SIGNAL(updateItem()), this, SLOT(on_updateItem()), Qt::QueuedConnection);
}

// Items are removed first, which also clears the loader's queue, then the loader is stopped, and
// only then are the images freed.
KxImgThumb::~KxImgThumb()
{
    removeAllItems(ThumbRemoveFlag_Default);
    m_loader.stop();
    m_scroll.clearImages();
    delete m_defItemImage;
    m_defItemImage = nullptr;
    delete m_itemImage;
    m_itemImage = nullptr;
    qDebug("~KxImgThumb");
}

// ---- configuration ------------------------------------------------------------

bool KxImgThumb::isBusy() const
{
    // Any press on the scroll bars, a drag, a drag over the widget or a rubber-band selection in
    // progress counts; most setters and item changes refuse while this holds.
    return m_scrollPressStatus != MouseStatus_None || m_dragState != 0 || m_dragOver || m_selecting;
}

namespace {

// The layout settings are fixed once items exist: refused then (or while the
// pointer is busy), and each must lie in its own range.
KxResult setLayoutValue(bool refused, int& field, int value, int low, int high)
{
    // Refusal is checked before the range, so even a valid value gives KX_E_REFUSED once items
    // exist.
    if (refused)
        return KX_E_REFUSED;
    if (value < low || value > high)
        return KX_E_INVALIDARG;
    field = value;
    return KX_OK;
}

} // namespace

KxResult KxImgThumb::setGapSize(int size)
{
    return setLayoutValue(isBusy() || !m_model.empty(), m_gapSize, size, 0, 40);
}

KxResult KxImgThumb::setScrollSize(int size)
{
    return setLayoutValue(isBusy() || !m_model.empty(), m_scrollSize, size, 10, 20);
}

KxResult KxImgThumb::setMinScrollSliderSize(int size)
{
    return setLayoutValue(isBusy() || !m_model.empty(), m_minScrollSliderSize, size, 8, 64);
}

KxResult KxImgThumb::setItemTextHeight(int height)
{
    return setLayoutValue(isBusy() || !m_model.empty(), m_itemTextHeight, height, 0, 40);
}

// The scaled item image is always rebuilt from the default image, never from the previous scaled
// copy, so repeated size changes do not degrade it.
void KxImgThumb::rebuildItemImage()
{
    delete m_itemImage;
    m_itemImage = nullptr;
    if (!m_defItemImage)
        return;
    m_itemImage = createItemImage(m_defItemImage, m_itemSize);
    if (!m_itemImage) {
        // Keep the two default images in step: both or neither.
        delete m_defItemImage;
        m_defItemImage = nullptr;
    }
}

// Same 60..240 range as zoomTo, but here a value outside it is rejected rather than clamped; and
// this works only with no items, while zoomTo works only with some.
KxResult KxImgThumb::setItemSize(int size)
{
    if (isBusy() || !m_model.empty())
        return KX_E_REFUSED;
    if (size < 60 || size > 240)
        return KX_E_INVALIDARG;
    if (size == m_itemSize)
        return KX_OK;
    m_itemSize = size;
    m_model.setThumbnailSize(size);
    rebuildItemImage();
    return KX_OK;
}

KxResult KxImgThumb::setDefItemImage(const QImage* image)
{
    if (isBusy() || !m_model.empty())
        return KX_E_REFUSED;
    // A null image clears both images and succeeds.
    if (!image) {
        delete m_defItemImage;
        m_defItemImage = nullptr;
        delete m_itemImage;
        m_itemImage = nullptr;
        return KX_OK;
    }
    if (image->isNull())
        return KX_E_REFUSED;
    delete m_defItemImage;
    m_defItemImage = new QImage(image->copy());
    rebuildItemImage();
    // A null default image after the rebuild means scaling failed and both images were dropped.
    return m_defItemImage ? KX_OK : KX_E_NOMEMORY;
}

// Unlike the other layout setters this is allowed while items exist; the content is laid out
// afresh and scrolled back to the origin.
KxResult KxImgThumb::setType(ThumbType type)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (type < ThumbType_Horizontal || type > ThumbType_Grid)
        return KX_E_INVALIDARG;
    if (type == m_type)
        return KX_OK;
    m_type = type;
    int w = 0, h = 0;
    calcContentSize(w, h);
    if (w > 0 && h > 0) {
        m_showRect = ThumbRect{0, 0, double(w), double(h)};
        m_showThumb = true;
    } else {
        m_showRect = ThumbRect{};
        m_showThumb = false;
    }
    applyRecalcShowRect();
    updateHotItem();
    repaint();
    return KX_OK;
}

// The same refusal rule as setLayoutValue: scroll-bar images are fixed once items exist or while
// the pointer is busy.
#define KX_THUMB_SCROLL_SETTER_GUARD()                      \
    if (isBusy() || !m_model.empty())                  \
        return KX_E_REFUSED;

KxResult KxImgThumb::setHScrollLeftImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setHScrollLeftImage(normal, hot, push);
}

KxResult KxImgThumb::setHScrollRightImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setHScrollRightImage(normal, hot, push);
}

KxResult KxImgThumb::setVScrollTopImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setVScrollTopImage(normal, hot, push);
}

KxResult KxImgThumb::setVScrollBottomImage(const QImage* normal, const QImage* hot, const QImage* push)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setVScrollBottomImage(normal, hot, push);
}

KxResult KxImgThumb::setHScrollImage(const QImage* image, const KxRect* centre)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setHScrollImage(image, centre);
}

KxResult KxImgThumb::setHScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                           const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setHScrollSliderImage(normal, normalCentre, hot, hotCentre, push, pushCentre);
}

KxResult KxImgThumb::setVScrollImage(const QImage* image, const KxRect* centre)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setVScrollImage(image, centre);
}

KxResult KxImgThumb::setVScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                           const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setVScrollSliderImage(normal, normalCentre, hot, hotCentre, push, pushCentre);
}

KxResult KxImgThumb::setNullScrollImage(const QImage* image)
{
    KX_THUMB_SCROLL_SETTER_GUARD()
    return m_scroll.setNullScrollImage(image);
}

#undef KX_THUMB_SCROLL_SETTER_GUARD

// ---- layout --------------------------------------------------------------------

void KxImgThumb::calcShowSize(int width, int height, int gap, int scrollSize, int itemSize, int textHeight,
                              ThumbType type, int count, int& showWidth, int& showHeight, bool& hScroll,
                              bool& vScroll)
{
    // Horizontal example with N=3, S=100, G=10, T=20: width 3*110+10 = 340, height 100+20+20 =
    // 140. Grid example with W=500, H=300, B=15 and N=10: cols=(500-10)/110=4, width 450,
    // rows=9/4+1=3, height 3*130+10=400 > 300, so a vertical bar is needed and the width is judged
    // against 485.
    showWidth = 0;
    showHeight = 0;
    hScroll = false;
    vScroll = false;
    if (count < 1)
        return;
    const int G = gap, S = itemSize, T = textHeight, B = scrollSize, W = width, H = height, N = count;
    switch (type) {
    case ThumbType_Horizontal:
        showWidth = N * (S + G) + G;
        showHeight = S + T + 2 * G;
        break;
    case ThumbType_Vertical:
        showWidth = S + 2 * G;
        showHeight = N * (S + T + G) + G;
        break;
    case ThumbType_Grid:
    default: {
        auto grid = [&](int avail) {
            // Columns are capped at N so a short list is no wider than needed, and kept at least 1
            // so a narrow widget still gets one column and a horizontal bar instead.
            int cols = (avail - G) / (S + G);
            cols = std::max(1, std::min(cols, N));
            showWidth = cols * (S + G) + G;
            const int rows = (N - 1) / cols + 1;
            showHeight = rows * (S + T + G) + G;
        };
        grid(W);
        // The second pass runs only when the first overflows the height, since only then does a
        // vertical bar take width.
        if (showHeight > H)
            grid(W - B); // the vertical bar takes its width
        break;
    }
    }
    // When the content fits the height, a horizontal bar is needed only if it is too wide, and
    // that bar may in turn push the content past H-B; otherwise the vertical bar is present and
    // the width is judged against what it leaves.
    if (showHeight <= H) {
        hScroll = showWidth > W;
        vScroll = hScroll && showHeight > H - B;
    } else {
        vScroll = true;
        hScroll = showWidth > W - B;
    }
}

namespace {

// Keeps one axis of the content inside the visible extent: far edge first,
// then the near edge, so content smaller than the extent sticks to 0.
void clampAxis(double& nearEdge, double& farEdge, double extent)
{
    // Example with extent 300, near -100, far 150: the far edge moves up by 150 (near 50, far
    // 300), then the near edge is pulled back to 0, giving 0..250.
    if (farEdge < extent) {
        const double d = extent - farEdge;
        nearEdge += d;
        farEdge += d;
    }
    if (nearEdge > 0) {
        farEdge -= nearEdge;
        nearEdge = 0;
    }
}

} // namespace

void KxImgThumb::recalcShowRect(int width, int height, int scrollSize, ThumbType type, bool hScroll, bool vScroll,
                                ThumbRect& rect)
{
    const double w = rect.right - rect.left;
    const double h = rect.bottom - rect.top;
    const double Wv = vScroll ? width - scrollSize : width;
    const double Hv = hScroll ? height - scrollSize : height;
    switch (type) {
    case ThumbType_Horizontal:
        clampAxis(rect.left, rect.right, Wv);
        if (vScroll) {
            clampAxis(rect.top, rect.bottom, Hv);
        } else {
            // With no vertical bar the horizontal strip is centred in the visible height; the
            // vertical strip below is centred in the visible width the same way.
            rect.top = (Hv - h) / 2;
            rect.bottom = rect.top + h;
        }
        break;
    case ThumbType_Vertical:
        clampAxis(rect.top, rect.bottom, Hv);
        if (hScroll) {
            clampAxis(rect.left, rect.right, Wv);
        } else {
            rect.left = (Wv - w) / 2;
            rect.right = rect.left + w;
        }
        break;
    case ThumbType_Grid:
    default:
        clampAxis(rect.left, rect.right, Wv);
        clampAxis(rect.top, rect.bottom, Hv);
        break;
    }
}

// Besides the size, this stores the bar flags m_hScroll and m_vScroll, which recalcShowRect,
// locateItem and scrollLayout read afterwards.
void KxImgThumb::calcContentSize(int& showWidth, int& showHeight)
{
    calcShowSize(width(), height(), m_gapSize, m_scrollSize, m_itemSize, m_itemTextHeight, m_type,
                 m_model.count(), showWidth, showHeight, m_hScroll, m_vScroll);
}

// New content size for the current count and settings, keeping the scroll
// position (left/top), then clamped.
void KxImgThumb::relayoutKeepingPosition()
{
    int w = 0, h = 0;
    calcContentSize(w, h);
    if (w < 1 || h < 1) {
        m_showThumb = false;
        m_showRect = ThumbRect{};
        return;
    }
    m_showThumb = true;
    // Left and top stay, so the view keeps its scroll position; only the far edges follow the new
    // size before clamping.
    m_showRect.right = m_showRect.left + w;
    m_showRect.bottom = m_showRect.top + h;
    applyRecalcShowRect();
}

void KxImgThumb::applyRecalcShowRect()
{
    if (m_showThumb)
        recalcShowRect(width(), height(), m_scrollSize, m_type, m_hScroll, m_vScroll, m_showRect);
}

QPoint KxImgThumb::contentOrigin() const
{
    return QPoint(roundInt(m_showRect.left), roundInt(m_showRect.top));
}

// Position inside the content, relative to its top-left corner; itemRect adds the scrolled origin.
QPoint KxImgThumb::getItemPos(int index) const
{
    assert(m_showThumb && index >= 0 && index < m_model.count());
    const int G = m_gapSize, S = m_itemSize, T = m_itemTextHeight;
    switch (m_type) {
    case ThumbType_Horizontal:
        // The horizontal step is the item width plus one gap; the vertical step below also
        // includes the text height under each item.
        return QPoint(G + index * (S + G), G);
    case ThumbType_Vertical:
        return QPoint(G, G + index * (S + T + G));
    case ThumbType_Grid:
    default: {
        // The column count is read back from the current content width; max 1 avoids division by
        // zero.
        const int cols = std::max(1, getTotalCols());
        return QPoint(G + (index % cols) * (S + G), G + (index / cols) * (S + T + G));
    }
    }
}

QRect KxImgThumb::itemRect(int index) const
{
    const QPoint pos = getItemPos(index) + contentOrigin();
    return QRect(pos.x(), pos.y(), m_itemSize, m_itemSize + m_itemTextHeight);
}

int KxImgThumb::getTotalCols() const
{
    const int N = m_model.count();
    if (N == 0)
        return 0;
    switch (m_type) {
    case ThumbType_Horizontal:
        return N;
    case ThumbType_Vertical:
        return 1;
    case ThumbType_Grid:
    default:
        // Inverts the grid width formula: a content width of 450 with G=10 and S=100 gives
        // (450-10)/110 = 4 columns; roundInt absorbs fractions in the double edges.
        return roundInt((m_showRect.right - m_showRect.left - m_gapSize) / double(m_itemSize + m_gapSize));
    }
}

int KxImgThumb::getTotalRows() const
{
    const int N = m_model.count();
    if (N == 0)
        return 0;
    switch (m_type) {
    case ThumbType_Horizontal:
        return 1;
    case ThumbType_Vertical:
        return N;
    case ThumbType_Grid:
    default:
        // Inverts the height formula the same way: 400 high with T=20 gives (400-10)/130 = 3 rows.
        return roundInt((m_showRect.bottom - m_showRect.top - m_gapSize) /
                        double(m_itemSize + m_itemTextHeight + m_gapSize));
    }
}

int KxImgThumb::getItemRow(int index) const
{
    assert(m_showThumb && index >= 0 && index < m_model.count());
    switch (m_type) {
    case ThumbType_Horizontal:
        return 0;
    case ThumbType_Vertical:
        return index;
    case ThumbType_Grid:
    default:
        return index / std::max(1, getTotalCols());
    }
}

int KxImgThumb::getItemCol(int index) const
{
    assert(m_showThumb && index >= 0 && index < m_model.count());
    switch (m_type) {
    case ThumbType_Horizontal:
        return index;
    case ThumbType_Vertical:
        return 0;
    case ThumbType_Grid:
    default:
        return index % std::max(1, getTotalCols());
    }
}

int KxImgThumb::getRowCount(int row) const
{
    assert(row >= 0 && row < getTotalRows());
    const int N = m_model.count();
    switch (m_type) {
    case ThumbType_Horizontal:
        return N;
    case ThumbType_Vertical:
        return 1;
    case ThumbType_Grid:
    default: {
        const int cols = getTotalCols();
        // The last row holds the remainder: N=10 with 4 columns gives rows of 4, 4 and 10-8 = 2.
        return row == getTotalRows() - 1 ? N - row * cols : cols;
    }
    }
}

// All four edges move together, so the content size is kept; callers clamp afterwards with
// applyRecalcShowRect.
void KxImgThumb::moveContent(double dx, double dy)
{
    m_showRect.left += dx;
    m_showRect.right += dx;
    m_showRect.top += dy;
    m_showRect.bottom += dy;
}

namespace {

// How far to move the content along one axis so that [lo, hi] gets at least
// one gap of margin; 0 when it already has it or cannot fit.
double locateShift(int lo, int hi, int gap, int maxEdge)
{
    // Example with gap 10 and maxEdge 290: an item at [-50, 80] moves by +60 to start at 10; one
    // at [250, 380] moves by -90, which still leaves its start at 160; an item taller than the
    // view gets 0.
    if (lo < gap && hi + (gap - lo) <= maxEdge)
        return gap - lo;
    if (hi > maxEdge) {
        const int d = hi - maxEdge;
        if (lo - d >= gap)
            return -d;
    }
    return 0;
}

} // namespace

void KxImgThumb::locateItem(int index)
{
    assert(m_showThumb && index >= 0 && index < m_model.count());
    const QRect r = itemRect(index);
    const int G = m_gapSize;
    // The far limit is the widget edge less the vertical bar, if any, and one gap.
    const int xMax = width() - (m_vScroll ? m_scrollSize : 0) - G;
    const int yMax = height() - (m_hScroll ? m_scrollSize : 0) - G;
    const int x = r.x(), y = r.y();
    moveContent(locateShift(x, x + m_itemSize, G, xMax), locateShift(y, y + m_itemSize + m_itemTextHeight, G, yMax));
}

// p1 and p2 are in content coordinates; the origin is added so the insertion mark's span is
// scrolled into view like an item.
void KxImgThumb::locateInsert(const QPoint& p1, const QPoint& p2)
{
    if (!m_showThumb)
        return;
    const QPoint o = contentOrigin();
    const int G = m_gapSize;
    const int xMax = width() - (m_vScroll ? m_scrollSize : 0) - G;
    const int yMax = height() - (m_hScroll ? m_scrollSize : 0) - G;
    const int x0 = std::min(p1.x(), p2.x()) + o.x(), x1 = std::max(p1.x(), p2.x()) + o.x();
    const int y0 = std::min(p1.y(), p2.y()) + o.y(), y1 = std::max(p1.y(), p2.y()) + o.y();
    moveContent(locateShift(x0, x1, G, xMax), locateShift(y0, y1, G, yMax));
}

KxScrollLayout KxImgThumb::scrollLayout() const
{
    KxScrollLayout l;
    l.width = width();
    l.height = height();
    l.barSize = m_scrollSize;
    l.minSliderSize = m_minScrollSliderSize;
    l.left = m_showRect.left;
    l.top = m_showRect.top;
    l.right = m_showRect.right;
    l.bottom = m_showRect.bottom;
    // Bars are reported only while content is shown, whatever the flags say.
    l.hScroll = m_showThumb && m_hScroll;
    l.vScroll = m_showThumb && m_vScroll;
    return l;
}

// ---- pointer-state helpers -----------------------------------------------------

void KxImgThumb::resetPressState()
{
    // Clears everything a press or drag started; resetPointerState also drops the drag-over state
    // and the insertion mark.
    m_selecting = false;
    m_rubberValid = false;
    m_pushItem = -1;
    m_pressItem = -1;
    m_dragState = 0;
    m_dragPressPos = QPoint(-1, -1);
    m_pressButton = Qt::NoButton;
    m_pressModifiers = Qt::NoModifier;
    m_scrollPressStatus = MouseStatus_None;
    m_scrollPressPos = QPoint(-1, -1);
}

void KxImgThumb::resetPointerState()
{
    resetPressState();
    m_dragOver = false;
    m_insertMarkValid = false;
    m_insertPos = -1;
}

int KxImgThumb::getItemIndex(const QPoint& p, MouseStatus& status) const
{
    status = MouseStatus_None;
    if (!m_showThumb || isBusy() || !m_mouseIn)
        return -1;
    // A hit on any scroll-bar part returns -1 with the part in status, so bars take precedence
    // over items beneath them.
    status = KxScrollBars::hitTest(scrollLayout(), p);
    if (status != MouseStatus_None)
        return -1;
    // Linear search over every item's rectangle.
    for (int i = 0; i < m_model.count(); ++i) {
        if (itemRect(i).contains(p))
            return i;
    }
    return -1;
}

void KxImgThumb::updateHotItem()
{
    // Uses the cursor's current position rather than an event's, so it can run after any change to
    // layout or items.
    const QPoint p = mapFromGlobal(QCursor::pos());
    m_hotItem = getItemIndex(p, m_mouseStatus);
}

// ---- items ---------------------------------------------------------------------

int KxImgThumb::findIndex(const QString& fileName) const
{
    return m_model.findIndex(fileName);
}

// Names are filtered to existing image files first, a question may be asked about ones already
// loaded, then each is inserted or moved, the view is scrolled to the last one, and signals are
// sent for what actually changed.
KxResult KxImgThumb::insertItems(const QStringList& fileNames, int index, bool append, bool setCurrent)
{
    const int count0 = m_model.count();
    if (index < 0 || index > count0 || fileNames.isEmpty())
        return KX_E_INVALIDARG;

    // Keep the names that are existing image files, each once.
    QStringList accepted;
    bool anyPresent = false;
    for (const QString& raw : fileNames) {
        // Names are normalised by getStdFileName so that two spellings of one file compare equal;
        // a format lookup that fails or gives type 0 drops the name.
        const QString name = getStdFileName(raw);
        if (name.isEmpty())
            continue;
        const QFileInfo info(name);
        if (!info.exists() || !info.isFile())
            continue;
        if (accepted.contains(name))
            continue;
        int32_t fmt = 0;
        if (KxImgFmt_GetImgFmtTypeFromFileName(getStdString(name).c_str(), &fmt) != KX_OK)
            fmt = 0;
        if (fmt == 0)
            continue;
        accepted.append(name);
        if (findIndex(name) >= 0)
            anyPresent = true;
    }
    if (accepted.isEmpty()) {
        QMessageBox::information(this, tr("tips"), tr("unsupported file format"), QMessageBox::Ok);
        return KX_E_INVALIDARG;
    }

    bool moveExisting = false;
    if (anyPresent) {
        bool ask = true;
        // A single already-loaded file dropped at its own place (index k or k+1) would not move,
        // so only a notice is shown and nothing is moved.
        if (accepted.size() == 1) {
            const int k = findIndex(accepted.front());
            if (index == k || index == k + 1) {
                QMessageBox::information(this, tr("tips"), tr("file have been loaded"), QMessageBox::Ok);
                ask = false;
            }
        }
        if (ask) {
            QString text;
            if (accepted.size() == 1)
                text = append ? tr("file have been loaded, do you want to move to end?")
                              : tr("file have been loaded, do you want to move to specified location?");
            else
                text = append ? tr("some files have been loaded, do you want to move to end?")
                              : tr("some files have been loaded, do you want to move to specified location?");
            QMessageBox box(QMessageBox::Question, tr("Question"), text, QMessageBox::Yes | QMessageBox::No, this,
                            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
            moveExisting = box.exec() == QMessageBox::Yes;
        }
    }
    // The box ran an event loop; the list is ours alone (only this thread
    // changes it), but the index may have gone stale if the owner changed
    // the list from a queued slot meanwhile.
    const int count1 = m_model.count();
    if (index > count1)
        index = count1;

    resetPointerState();
    // The current and anchor items are remembered by name, because inserts and moves shift
    // indexes; they are looked up again further down when setCurrent is false.
    const int oldCurr = m_currItem;
    const QString currName = m_currItem >= 0 ? m_model.at(m_currItem)->fileName : QString();
    const QString anchorName = m_anchorItem >= 0 ? m_model.at(m_anchorItem)->fileName : QString();
    const std::vector<int> oldSelected = m_model.selectedIndexes();
    // Every item is deselected, and each accepted name ends up selected, whether new, moved or
    // left in place.
    for (KxImgThumbItem* item : m_model.items())
        item->selected = false;

    int pos = index;
    bool changedList = false;
    for (const QString& name : accepted) {
        const int k = findIndex(name);
        if (k >= 0 && moveExisting) {
            m_model.at(k)->selected = true;
            // Moving an item that sat before pos shifts pos down by one first: k=2 and pos=5 place
            // it at 4, and pos becomes 5 so the next name follows it.
            m_model.moveBlock(QStringList{name}, pos, false);
            if (k < pos)
                --pos;
            ++pos;
            changedList = true;
        } else if (k >= 0) {
            m_model.at(k)->selected = true;
            if (setCurrent) {
                m_currItem = k;
                m_anchorItem = k;
            }
            if (m_showThumb) {
                locateItem(k);
                applyRecalcShowRect();
            }
        } else {
            m_model.insert(pos, name, true);
            // Each new file is queued with the thumbnail loader as it is inserted.
            m_loader.append(name);
            ++pos;
            changedList = true;
        }
    }

    if (changedList) {
        if (setCurrent) {
            // pos-1 is the last item placed in this call, which becomes the current and anchor
            // item.
            m_currItem = pos - 1;
            m_anchorItem = pos - 1;
        }
        m_showThumb = true;
        relayoutKeepingPosition();
        if (m_showThumb) {
            locateItem(pos - 1);
            applyRecalcShowRect();
        }
    }
    if (!setCurrent) {
        m_currItem = currName.isEmpty() ? -1 : findIndex(currName);
        m_anchorItem = anchorName.isEmpty() ? -1 : findIndex(anchorName);
    }
    updateHotItem();
    repaint();

    const int countNow = m_model.count();
    // Compared with the count after the dialog, not the one before it.
    if (countNow != count1)
        emit itemCountChanged(countNow);
    const QString currNow = m_currItem >= 0 ? m_model.at(m_currItem)->fileName : QString();
    // The name is compared as well, since the index can stay the same while a different item now
    // sits there.
    if (m_currItem != oldCurr || currNow != currName)
        emit currItemChanged(m_currItem);
    if (m_model.selectedIndexes() != oldSelected)
        emit itemSelectingChanged();
    return KX_OK;
}

KxResult KxImgThumb::addItems(const QStringList& fileNames, bool setCurrent)
{
    return insertItems(fileNames, m_model.count(), true, setCurrent);
}

KxResult KxImgThumb::addItem(const QString& fileName, bool setCurrent)
{
    return addItems(QStringList{fileName}, setCurrent);
}

KxResult KxImgThumb::insertItem(const QString& fileName, int index, bool setCurrent)
{
    return insertItems(QStringList{fileName}, index, false, setCurrent);
}

// Duplicate indexes are ignored, and one out-of-range index fails the whole call before anything
// is removed.
KxResult KxImgThumb::removeItems(const std::vector<int>& indexes, ThumbRemoveFlag flag)
{
    if (isBusy())
        return KX_E_REFUSED;
    const int count0 = m_model.count();
    if (indexes.empty())
        return KX_E_INVALIDARG;
    std::vector<int> todo;
    for (int i : indexes) {
        if (i < 0 || i >= count0)
            return KX_E_INVALIDARG;
        if (std::find(todo.begin(), todo.end(), i) == todo.end())
            todo.push_back(i);
    }

    const int oldCurr = m_currItem;
    bool removedSelected = false;
    // Fixes an index after the item at `removed` went away.
    auto follow = [](int& idx, int removed) {
        if (idx == removed)
            idx = -1;
        else if (idx > removed)
            --idx;
    };
    for (size_t n = 0; n < todo.size(); ++n) {
        const int k = todo[n];
        const KxImgThumbItem* item = m_model.at(k);
        if (item->selected)
            removedSelected = true;
        m_loader.remove(item->fileName);
        // The file on disk is deleted after its loader entry is dropped and before the item leaves
        // the model.
        if (flag == ThumbRemoveFlag_DeleteFile)
            QFile::remove(item->fileName);
        m_model.erase(k);
        follow(m_currItem, k);
        follow(m_anchorItem, k);
        follow(m_pushItem, k);
        follow(m_pressItem, k);
        // Later indexes still refer to the old list: removing {1, 3} erases 1 first, then the
        // former 3, now at 2.
        for (size_t later = n + 1; later < todo.size(); ++later) {
            if (todo[later] > k)
                --todo[later];
        }
    }

    relayoutKeepingPosition();
    updateHotItem();
    repaint();
    emit itemCountChanged(m_model.count());
    if (m_currItem != oldCurr)
        emit currItemChanged(m_currItem);
    if (removedSelected)
        emit itemSelectingChanged();
    return KX_OK;
}

KxResult KxImgThumb::removeItem(int index, ThumbRemoveFlag flag)
{
    return removeItems(std::vector<int>{index}, flag);
}

// Unlike removeItems this is not refused while busy: it resets the pointer state first. An empty
// list returns at once with no signals.
KxResult KxImgThumb::removeAllItems(ThumbRemoveFlag flag)
{
    if (m_model.empty())
        return KX_OK;
    resetPointerState();
    // The loader is cleared once instead of removing each file from it.
    m_loader.clear();
    const bool hadCurrent = m_currItem != -1;
    bool anySelected = false;
    while (!m_model.empty()) {
        const KxImgThumbItem* item = m_model.at(0);
        anySelected = anySelected || item->selected;
        if (flag == ThumbRemoveFlag_DeleteFile)
            QFile::remove(item->fileName);
        m_model.erase(0);
    }
    m_currItem = -1;
    m_anchorItem = -1;
    m_hScroll = false;
    m_vScroll = false;
    m_showThumb = false;
    m_showRect = ThumbRect{};
    updateHotItem();
    repaint();
    emit itemCountChanged(0);
    if (hadCurrent)
        emit currItemChanged(-1);
    if (anySelected)
        emit itemSelectingChanged();
    return KX_OK;
}

KxResult KxImgThumb::moveItems(const QStringList& fileNames, int index)
{
    // index counts among all items: the block goes before the item there.
    if (index < 0 || index > m_model.count())
        return KX_E_INVALIDARG;
    return moveNamedItems(fileNames, index, false);
}

KxResult KxImgThumb::moveItemsTo(const QStringList& fileNames, int index)
{
    // index counts in the list without the moved items: the block starts there.
    if (index < 0 || index > m_model.count() - 1)
        return KX_E_INVALIDARG;
    return moveNamedItems(fileNames, index, true);
}

// Unknown names and duplicates are dropped silently; the call fails only when none remain.
KxResult KxImgThumb::moveNamedItems(const QStringList& fileNames, int index, bool toIndex)
{
    if (fileNames.isEmpty())
        return KX_E_INVALIDARG;
    QStringList names;
    for (const QString& raw : fileNames) {
        const QString name = getStdFileName(raw);
        if (!names.contains(name) && findIndex(name) >= 0)
            names.append(name);
    }
    if (names.isEmpty())
        return KX_E_INVALIDARG;

    resetPointerState();
    const int oldCurr = m_currItem;
    // The current and anchor items are followed by name across the move.
    const QString currName = m_model.nameAt(m_currItem);
    const QString anchorName = m_model.nameAt(m_anchorItem);
    const std::vector<int> oldSelected = m_model.selectedIndexes();
    m_model.moveBlock(names, index, toIndex);
    m_currItem = currName.isEmpty() ? -1 : findIndex(currName);
    m_anchorItem = anchorName.isEmpty() ? -1 : findIndex(anchorName);
    // Moving to an index shows where the block went; moving before an item
    // keeps the current item in view.
    const int shown = toIndex ? index : m_currItem;
    if (shown >= 0 && m_showThumb) {
        locateItem(shown);
        applyRecalcShowRect();
    }
    updateHotItem();
    repaint();
    if (m_currItem != oldCurr)
        emit currItemChanged(m_currItem);
    if (m_model.selectedIndexes() != oldSelected)
        emit itemSelectingChanged();
    return KX_OK;
}

KxResult KxImgThumb::bookSort()
{
    if (isBusy())
        return KX_E_REFUSED;
    const int N = m_model.count();
    // bookSortedIndex maps an item's position before the sort to its position after it, for the
    // count N.
    auto mapIndex = [N](int c) { return KxImgThumbModel::bookSortedIndex(c, N); };
    const int oldCurr = m_currItem;
    m_model.bookSort();
    m_currItem = mapIndex(m_currItem);
    m_anchorItem = mapIndex(m_anchorItem);
    m_pushItem = mapIndex(m_pushItem);
    m_pressItem = mapIndex(m_pressItem);
    if (m_currItem >= 0 && m_showThumb) {
        locateItem(m_currItem);
        applyRecalcShowRect();
    }
    updateHotItem();
    repaint();
    if (m_currItem != oldCurr)
        emit currItemChanged(m_currItem);
    return KX_OK;
}

KxResult KxImgThumb::updateItem(int index, const QString& newFileName, bool reload)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (index < 0 || index >= m_model.count())
        return KX_E_INVALIDARG;
    const QString name = getStdFileName(newFileName);
    const QFileInfo info(name);
    // An empty or missing file, or a name another item already has, is refused with KX_E_REFUSED.
    if (name.isEmpty() || !info.exists() || !info.isFile() || findIndex(name) >= 0)
        return KX_E_REFUSED;
    const QString oldName = m_model.nameAt(index);
    m_model.rename(index, name);
    // The loader is told both names, and reload is passed on to it.
    m_loader.rename(oldName, name, reload);
    // The new name may change what is drawn (the unsaved-scan mark) at once.
    update();
    return KX_OK;
}

KxResult KxImgThumb::updateItem(const QString& oldFileName, const QString& newFileName, bool reload)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (oldFileName.isEmpty())
        return KX_E_INVALIDARG;
    const int index = findIndex(getStdFileName(oldFileName));
    if (index < 0)
        return KX_E_INVALIDARG;
    return updateItem(index, newFileName, reload);
}

KxResult KxImgThumb::refreshItem(int index)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (index < 0 || index >= m_model.count())
        return KX_E_INVALIDARG;
    m_loader.toFront(m_model.at(index)->fileName);
    return KX_OK;
}

KxResult KxImgThumb::refreshItem(const QString& fileName)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (fileName.isEmpty())
        return KX_E_INVALIDARG;
    const int index = findIndex(getStdFileName(fileName));
    if (index < 0)
        return KX_E_INVALIDARG;
    return refreshItem(index);
}

KxResult KxImgThumb::refreshAllItems()
{
    if (isBusy())
        return KX_E_REFUSED;
    QStringList all;
    for (const KxImgThumbItem* item : m_model.items())
        all.append(item->fileName);
    // Hands the loader every current name at once; zoomTo relies on this to remake thumbnails at
    // the new size.
    m_loader.replaceAll(all);
    return KX_OK;
}

// ---- queries and selection -------------------------------------------------------

KxResult KxImgThumb::getItemCount(int* count) const
{
    if (!count)
        return KX_E_INVALIDARG;
    *count = m_model.count();
    return KX_OK;
}

KxResult KxImgThumb::getItemFileName(int index, QString& fileName) const
{
    if (index < 0 || index >= m_model.count())
        return KX_E_INVALIDARG;
    fileName = m_model.at(index)->fileName;
    return KX_OK;
}

KxResult KxImgThumb::getCurrItem(int* index) const
{
    if (!index)
        return KX_E_INVALIDARG;
    *index = m_currItem;
    return KX_OK;
}

KxResult KxImgThumb::itemIsSelect(int index, bool* selected) const
{
    if (!selected || index < 0 || index >= m_model.count())
        return KX_E_INVALIDARG;
    *selected = m_model.at(index)->selected;
    return KX_OK;
}

void KxImgThumb::emitSelectionSignals(int oldCurr, bool selectionChanged)
{
    if (m_currItem != oldCurr)
        emit currItemChanged(m_currItem);
    if (selectionChanged)
        emit itemSelectingChanged();
}

KxResult KxImgThumb::setCurrItem(int index)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (index < 0 || index >= m_model.count())
        return KX_E_INVALIDARG;
    const int oldCurr = m_currItem;
    m_currItem = index;
    m_anchorItem = index;
    // Reports whether the selection changed, so itemSelectingChanged is sent only then.
    const bool changed = m_model.setOnlySelected(index);
    if (m_showThumb) {
        locateItem(index);
        applyRecalcShowRect();
    }
    updateHotItem();
    repaint();
    emitSelectionSignals(oldCurr, changed);
    return KX_OK;
}

// The anchor item is left as it was; only the current item and the selection are cleared.
KxResult KxImgThumb::resetCurrItem()
{
    if (isBusy())
        return KX_E_REFUSED;
    const int oldCurr = m_currItem;
    m_currItem = -1;
    const bool changed = m_model.clearAllSelected();
    repaint();
    emitSelectionSignals(oldCurr, changed);
    return KX_OK;
}

KxResult KxImgThumb::selectItem(int index, bool select)
{
    if (isBusy())
        return KX_E_REFUSED;
    if (index < 0 || index >= m_model.count())
        return KX_E_INVALIDARG;
    // Asking for the state an item already has changes nothing and sends no signal.
    if (m_model.at(index)->selected == select)
        return KX_OK;
    m_model.at(index)->selected = select;
    repaint();
    emit itemSelectingChanged();
    return KX_OK;
}

KxResult KxImgThumb::Show()
{
    repaint();
    return KX_OK;
}

KxResult KxImgThumb::zoomIn()
{
    // Example: 100 zooms in to 120 and out to 83 (100/1.2 truncated); at 240 zooming in clamps
    // back to 240, which equals the size and gives KX_E_REFUSED.
    return zoomTo(int(float(m_itemSize) * 1.2f));
}

KxResult KxImgThumb::zoomOut()
{
    return zoomTo(int(float(m_itemSize) / 1.2f));
}

KxResult KxImgThumb::zoomTo(int size)
{
    // Needs items, the opposite of setItemSize, and clamps to 60..240 instead of rejecting.
    if (isBusy() || m_model.empty())
        return KX_E_REFUSED;
    size = std::max(60, std::min(240, size));
    if (size == m_itemSize)
        return KX_E_REFUSED;
    m_itemSize = size;
    m_model.setThumbnailSize(size);
    rebuildItemImage();
    relayoutKeepingPosition();
    updateHotItem();
    repaint();
    refreshAllItems();
    return KX_OK;
}

bool KxImgThumb::itemHasThumbnail(int index, int* imageWidth, int* imageHeight) const
{
    return m_model.itemHasThumbnail(index, imageWidth, imageHeight);
}

QStringList KxImgThumb::pendingLoads() const
{
    return m_loader.pending();
}

// ---- thumbnails -------------------------------------------------------------------

QImage* KxImgThumb::createItemImage(const QImage* image, int size)
{
    // The image is fitted within size by size keeping its aspect ratio; one already that small is
    // copied without being enlarged.
    if (!image || image->isNull() || size < 1)
        return nullptr;
    const int w = image->width(), h = image->height();
    QImage result;
    if (w <= size && h <= size) {
        result = image->copy();
    } else {
        int nw, nh;
        if (w < h) {
            // Example: 800x600 at 120 gives 120x90 (600*120/800); the product is taken in qint64
            // so large sides do not overflow int.
            nw = int(qint64(w) * size / h);
            nh = size;
        } else {
            nw = size;
            nh = int(qint64(h) * size / w);
        }
        // At least 1 pixel per side, so a 1000x2 image at 120 gives 120x1 rather than a height of
        // 0.
        result = image->scaled(std::max(1, nw), std::max(1, nh), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (result.isNull())
        return nullptr;
    return new QImage(std::move(result));
}

QImage* KxImgThumb::createItemImage(KxImage image, int size)
{
    QImage view = wrapKxImage(image);
    if (view.isNull())
        return nullptr;
    // A one-bit image is converted to 8-bit grayscale before scaling; a failed conversion gives
    // nullptr.
    if (view.format() == QImage::Format_Mono) {
        view = view.convertToFormat(QImage::Format_Grayscale8);
        if (view.isNull())
            return nullptr;
    }
    return createItemImage(&view, size);
}

// Runs through the queued updateItem signal, so a loader callback repaints on the widget's thread.
void KxImgThumb::on_updateItem()
{
    repaint();
}
