// SPDX-License-Identifier: GPL-3.0-or-later
// The image editor's drawing surface: the page as a background pixmap and,
// above it, the shapes, strokes and texts the user draws, kept in an undo
// history.
#pragma once

#include <QBrush>
#include <QFont>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QVector>

class QGraphicsItem;
class QGraphicsProxyWidget;
class GraphicsTextEdit;

// p turned about centre by angle (radians).
QPointF rotate(const QPointF& centre, const QPointF& p, float angle);
// Distance between a and b.
float lineLength(const QPointF& a, const QPointF& b);

class GraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // Tools, as the item flag.
    enum ItemFlag {
        Item_None = 0,
        Item_Mask = 1,    // filled rectangle
        Item_Rect = 2,    // rectangle outline
        Item_Ellipse = 3, // ellipse outline
        Item_Line = 4,
        Item_Text = 5,
        Item_Arrow = 6, // filled arrow
        Item_Pen = 7,   // freehand stroke
    };

    explicit GraphicsScene(QObject* parent = nullptr);
    ~GraphicsScene() override;

    // Chooses the tool; an open text is committed first.
    void setItemFlag(int flag);
    int itemFlag() const { return m_itemFlag; }
    // Pen and brush colour; an open text editor follows it.
    void setColor(const QColor& color);
    void setLineWidth(int width);
    void setTextSize(int pointSize);
    QPen pen() const { return m_pen; }
    QBrush brush() const { return m_brush; }
    QFont font() const { return m_font; }

    void undo();
    void redo();
    void clear();
    bool isCanUndo() const;
    bool isCanRedo() const;

    // Commits what is being drawn or typed, without a change signal.
    void flush();
    // Shows what was drawn since the last clear up to the undo position.
    void updateShow();
    // The filled arrow outline from start to end (tip at end).
    QPainterPath createArrowPath(const QPointF& start, const QPointF& end) const;

    // For the dialog and its tests: the open text editor, if any, and the
    // history (a null entry marks a clear step) with its current position.
    GraphicsTextEdit* textEdit() const { return m_textEdit; }
    QGraphicsItem* activeItem() const { return m_activeItem; }
    const QVector<QGraphicsItem*>& history() const { return m_history; }
    int historyIndex() const { return m_historyIndex; }

signals:
    // A drawn item was committed by a mouse release.
    void itemChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Turns the open text editor into a text item; null when it held no text.
    QGraphicsItem* takeTextEditor();
    // Puts the active item into the history after the undo position; false
    // when there was nothing to keep (an empty text).
    bool commitActiveItem();
    // Drops the history entries after the undo position, destroying them.
    void truncateHistory();
    bool editorContains(const QPointF& scenePos) const;

    int m_itemFlag = Item_None;
    QGraphicsItem* m_activeItem = nullptr;
    QPointF m_startPoint;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    GraphicsTextEdit* m_textEdit = nullptr;
    QVector<QGraphicsItem*> m_history;
    int m_historyIndex = -1;
};
