// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphicsscene.h"

#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>

#include <cmath>

#include "graphicstextedit.h"

// Turns p about centre with the usual 2D rotation, works in double and narrows each coordinate to
// float. Because scene y grows downward, a positive angle turns clockwise on screen: centre (0,0),
// p (1,0) and angle π/2 give about (0,1).
QPointF rotate(const QPointF& centre, const QPointF& p, float angle)
{
    const double dx = p.x() - centre.x();
    const double dy = p.y() - centre.y();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPointF(float(centre.x() + dx * c - dy * s), float(centre.y() + dy * c + dx * s));
}

// Euclidean distance, worked in double and returned as float; (0,0) to (3,4) gives 5.
float lineLength(const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return float(std::sqrt(dx * dx + dy * dy));
}

// The pen outlines shapes and colours text, and the brush fills masks. setColor sets both, so the
// white brush only lasts until the first colour is chosen.
GraphicsScene::GraphicsScene(QObject* parent)
    : QGraphicsScene(parent)
    , m_pen(Qt::red)
    , m_brush(Qt::white, Qt::SolidPattern)
    , m_font(tr("SongTi"))
{
}

GraphicsScene::~GraphicsScene()
{
    // The history owns its items, whether the scene shows them or not; take
    // them out first so that the scene does not destroy them a second time.
    if (m_activeItem) {
        removeItem(m_activeItem);
        delete m_activeItem; // a text editor's proxy takes the editor with it
        m_activeItem = nullptr;
        m_textEdit = nullptr;
    }
    // Null entries are clear markers and own nothing. Entries not currently in the scene are still
    // owned here, so each one is deleted whether or not it is shown.
    for (QGraphicsItem* item : qAsConst(m_history)) {
        if (!item)
            continue;
        if (item->scene() == this)
            removeItem(item);
        delete item;
    }
    m_history.clear();
}

void GraphicsScene::setItemFlag(int flag)
{
    // Committing first matters because the move handler casts the active item by the current flag;
    // an item started under another tool would be cast to the wrong type.
    flush();
    m_itemFlag = flag;
}

void GraphicsScene::setColor(const QColor& color)
{
    m_pen.setColor(color);
    m_brush.setColor(color);
    if (m_textEdit)
        m_textEdit->setDefeaultColor(color);
}

void GraphicsScene::setLineWidth(int width)
{
    // Only items started afterwards take the new width, since each item gets its own copy of the
    // pen when it is created.
    m_pen.setWidth(width);
}

void GraphicsScene::setTextSize(int pointSize)
{
    m_font.setPointSize(pointSize);
    // The text being typed takes the new size too, as it will when committed.
    if (m_textEdit) {
        m_textEdit->setFont(m_font);
        m_textEdit->on_textChanged();
    }
}

// ---------------------------------------------------------------------------
// History

void GraphicsScene::truncateHistory()
{
    // Keeps entries 0 to m_historyIndex. With size 5 and index 2, entries 4 and 3 are deleted,
    // leaving size 3; an index of -1 empties the history.
    while (m_history.size() > m_historyIndex + 1) {
        QGraphicsItem* item = m_history.takeLast();
        if (!item)
            continue;
        if (item->scene() == this)
            removeItem(item);
        delete item;
    }
}

// m_activeItem is cleared even when nothing is kept. Appending after truncation drops the redo
// tail: [A,B,C] at index 0, then committing D, gives [A,D] at index 1.
bool GraphicsScene::commitActiveItem()
{
    QGraphicsItem* item = m_activeItem;
    if (m_textEdit)
        item = takeTextEditor();
    m_activeItem = nullptr;
    if (!item)
        return false;
    truncateHistory();
    m_history.append(item);
    m_historyIndex = m_history.size() - 1;
    return true;
}

void GraphicsScene::flush()
{
    if (m_activeItem)
        commitActiveItem();
}

void GraphicsScene::undo()
{
    flush();
    if (m_history.isEmpty() || m_historyIndex == -1)
        return;
    // Only the position moves; the item stays owned in the history until a later commit truncates
    // it. Index -1 means nothing is shown.
    --m_historyIndex;
    updateShow();
}

void GraphicsScene::redo()
{
    flush();
    if (m_history.isEmpty() || m_historyIndex == m_history.size() - 1)
        return;
    ++m_historyIndex;
    updateShow();
}

void GraphicsScene::clear()
{
    flush();
    // Nothing to clear when nothing is shown, or when the current entry is already a clear marker.
    if (m_history.isEmpty() || m_historyIndex == -1 || !m_history.at(m_historyIndex))
        return;
    truncateHistory();
    // A null marker is used instead of deleting, so undo brings the drawing back.
    m_history.append(nullptr);
    m_historyIndex = m_history.size() - 1;
    updateShow();
}

bool GraphicsScene::isCanUndo() const
{
    return !m_history.isEmpty() && m_historyIndex != -1;
}

bool GraphicsScene::isCanRedo() const
{
    return !m_history.isEmpty() && m_historyIndex != m_history.size() - 1;
}

void GraphicsScene::updateShow()
{
    // Only the page stays; the drawing is put back from the history.
    for (QGraphicsItem* item : qAsConst(m_history)) {
        if (item && item->scene() == this)
            removeItem(item);
    }
    if (m_historyIndex < 0 || m_historyIndex >= m_history.size() || !m_history.at(m_historyIndex))
        return;
    // Walks back to just after the latest clear marker. For [A,null,B,C]: index 3 shows B and C,
    // index 1 shows nothing, and index 0 shows A.
    int first = m_historyIndex;
    while (first > 0 && m_history.at(first - 1))
        --first;
    for (int i = first; i <= m_historyIndex; ++i)
        addItem(m_history.at(i));
}

// ---------------------------------------------------------------------------
// Drawing

QPainterPath GraphicsScene::createArrowPath(const QPointF& start, const QPointF& end) const
{
    const float dx = float(end.x() - start.x());
    const float dy = float(end.y() - start.y());
    float angle = 0.0f;
    // These cases agree with atan2; equal points leave the angle at 0.
    if (dx == 0.0f && dy != 0.0f)
        angle = dy > 0.0f ? float(M_PI / 2) : float(-M_PI / 2);
    else if (dx < 0.0f && std::fabs(dy) < 1e-6f)
        angle = float(M_PI);
    else if (dx != 0.0f)
        angle = std::atan2(dy, dx);

    // The outline is laid out along the x axis from the start, then turned.
    const float length = lineLength(start, end);
    const float sx = float(start.x());
    const float sy = float(start.y());
    // For start (0,0) and end (100,0): a=(75,15), b=(75,-15), c=(78,10), d=(78,-10). The outline
    // runs tip, barb, shaft to the start point, and back. At length 0 the barbs lie behind the
    // start.
    const QPointF a = rotate(start, QPointF(sx + length - 25, sy + 15), angle);
    const QPointF b = rotate(start, QPointF(sx + length - 25, sy - 15), angle);
    const QPointF c = rotate(start, QPointF(sx + length - 22, sy + 10), angle);
    const QPointF d = rotate(start, QPointF(sx + length - 22, sy - 10), angle);

    QPainterPath path(end);
    path.lineTo(b);
    path.lineTo(d);
    path.lineTo(start);
    path.lineTo(c);
    path.lineTo(a);
    path.lineTo(end);
    return path;
}

bool GraphicsScene::editorContains(const QPointF& scenePos) const
{
    // True only while a text editor is open and the point lies in its proxy's scene bounds.
    return m_activeItem && m_textEdit && m_activeItem->sceneBoundingRect().contains(scenePos);
}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Only the left button draws. The open text editor gets its own clicks,
    // so that the caret can be placed and text selected with the mouse.
    if (event->button() != Qt::LeftButton || editorContains(event->scenePos())) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    // The text tool opens its editor on release, not on press.
    if (m_itemFlag == Item_None || m_itemFlag == Item_Text)
        return;
    // A stroke whose release never came is kept as it is.
    if (m_activeItem)
        flush();

    const QPointF pos = event->scenePos();
    QGraphicsItem* item = nullptr;
    switch (m_itemFlag) {
    case Item_Mask:
        // Starts at 1×1 so something shows at once. A mask outlines in the brush colour so it
        // reads as one solid block.
        item = addRect(QRectF(pos, QSizeF(1, 1)), QPen(m_brush.color()), m_brush);
        break;
    case Item_Rect:
        item = addRect(QRectF(pos, QSizeF(1, 1)), m_pen);
        break;
    case Item_Ellipse:
        item = addEllipse(QRectF(pos, QSizeF(1, 1)), m_pen);
        break;
    case Item_Line:
        item = addLine(QLineF(pos, pos), m_pen);
        break;
    case Item_Arrow:
        item = addPath(createArrowPath(pos, pos), m_pen, QBrush(m_pen.color(), Qt::SolidPattern));
        break;
    case Item_Pen: {
        // A click alone leaves a dot.
        QPainterPath path(pos);
        path.lineTo(pos + QPointF(1, 1));
        item = addPath(path, m_pen);
        break;
    }
    default:
        return;
    }
    m_activeItem = item;
    m_startPoint = pos;
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF pos = event->scenePos();
    if (m_textEdit) {
        if (editorContains(pos))
            QGraphicsScene::mouseMoveEvent(event);
        return;
    }
    // Points outside the scene rectangle are ignored, so the shape keeps its last position inside.
    if (!m_activeItem || !sceneRect().contains(pos))
        return;

    switch (m_itemFlag) {
    case Item_Mask:
    case Item_Rect:
    case Item_Ellipse: {
        // Min and max normalise the drag in any direction: start (50,50) and pos (20,80) give the
        // rectangle from (20,50) to (50,80).
        const float left = float(qMin(m_startPoint.x(), pos.x()));
        const float top = float(qMin(m_startPoint.y(), pos.y()));
        const float right = float(qMax(m_startPoint.x(), pos.x()));
        const float bottom = float(qMax(m_startPoint.y(), pos.y()));
        const QRectF rect(QPointF(left, top), QPointF(right, bottom));
        if (m_itemFlag == Item_Ellipse)
            qgraphicsitem_cast<QGraphicsEllipseItem*>(m_activeItem)->setRect(rect);
        else
            qgraphicsitem_cast<QGraphicsRectItem*>(m_activeItem)->setRect(rect);
        break;
    }
    case Item_Line:
        qgraphicsitem_cast<QGraphicsLineItem*>(m_activeItem)->setLine(QLineF(m_startPoint, pos));
        break;
    case Item_Arrow:
        qgraphicsitem_cast<QGraphicsPathItem*>(m_activeItem)->setPath(createArrowPath(m_startPoint, pos));
        break;
    case Item_Pen: {
        auto* stroke = qgraphicsitem_cast<QGraphicsPathItem*>(m_activeItem);
        QPainterPath path = stroke->path();
        // Each move adds one segment to the freehand path.
        path.lineTo(pos);
        stroke->setPath(path);
        break;
    }
    default:
        break;
    }
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        QGraphicsScene::mouseReleaseEvent(event);
        return;
    }

    // For drawing tools, any release other than a right release commits the shape begun on press.
    if (m_itemFlag != Item_Text) {
        if (!m_activeItem)
            return;
        commitActiveItem();
        emit itemChanged();
        return;
    }

    // The first left release with the text tool opens an editor at the click. A later release
    // outside the editor commits it.
    if (!m_activeItem) {
        if (event->button() != Qt::LeftButton)
            return;
        auto* edit = new GraphicsTextEdit;
        edit->setFont(m_font);
        edit->setDefeaultColor(m_pen.color());
        // Room for one line; typing grows it.
        const QFontMetrics metrics(m_font);
        // Wide enough for two 'M' characters plus 20 pixels, and tall enough for one line plus 40.
        edit->resize(metrics.horizontalAdvance(QLatin1Char('M')) * 2 + 20, metrics.lineSpacing() + 40);
        QGraphicsProxyWidget* proxy = addWidget(edit, Qt::FramelessWindowHint);
        proxy->setPos(event->scenePos());
        m_activeItem = proxy;
        m_textEdit = edit;
        // Focus goes to the editor so typing reaches it at once.
        setFocusItem(proxy);
        edit->setFocus();
        return;
    }

    if (editorContains(event->scenePos())) {
        QGraphicsScene::mouseReleaseEvent(event);
        return;
    }
    // An editor left empty goes without a trace in the history.
    if (commitActiveItem())
        emit itemChanged();
}

QGraphicsItem* GraphicsScene::takeTextEditor()
{
    GraphicsTextEdit* edit = m_textEdit;
    QGraphicsItem* proxy = m_activeItem;
    // Both pointers are cleared first, so the scene counts as closed even when nothing is
    // returned.
    m_textEdit = nullptr;
    m_activeItem = nullptr;
    if (!edit || !proxy)
        return nullptr;

    // Plain text keeps no per-character formatting. The item takes the editor's font and the pen
    // colour current at commit time.
    const QString text = edit->toPlainText();
    const QFont font = edit->font();
    // The text item lays its text out like the editor's viewport does, so
    // placing it at the viewport's corner keeps the text where it was typed.
    const QPointF pos = proxy->pos() + QPointF(edit->viewport()->geometry().topLeft());
    removeItem(proxy);
    delete proxy; // and the editor with it

    // Whitespace-only text is dropped, so no history entry is made.
    if (text.trimmed().isEmpty())
        return nullptr;
    auto* item = new QGraphicsTextItem(text);
    item->setFont(font);
    item->setDefaultTextColor(m_pen.color());
    item->setPos(pos);
    addItem(item);
    return item;
}
