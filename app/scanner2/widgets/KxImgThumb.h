// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail strip: the ordered list of open files, drawn as cells with a
// thumbnail, a page number and marks. The list is KxImgThumbModel; its
// thumbnails are made by KxImgThumbLoader on a worker thread of the strip's
// own, so that opening or scanning many pages never blocks the interface.
// This class is the view: layout, painting, input and the strip's interface.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "KxBase.h"
#include "KxImgThumbLoader.h"
#include "KxImgThumbModel.h"
#include "KxScrollBar.h"

enum ThumbType : int32_t {
    ThumbType_Horizontal = 0, // one row, scrolls horizontally
    ThumbType_Vertical = 1,   // one column, scrolls vertically
    ThumbType_Grid = 2,       // as many columns as fit, rows scroll vertically
};

enum ThumbRemoveFlag : int32_t {
    ThumbRemoveFlag_Default = 0,    // forget the item only
    ThumbRemoveFlag_DeleteFile = 2, // also delete the file from disk
};

struct ThumbRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class QMimeData;

class KxImgThumb : public QWidget
{
    Q_OBJECT

public:
    explicit KxImgThumb(QWidget* parent = nullptr);
    ~KxImgThumb() override;

    // ---- configuration (refused while busy or while any item exists) ----
    KxResult setGapSize(int size);
    KxResult setScrollSize(int size);
    KxResult setMinScrollSliderSize(int size);
    KxResult setItemTextHeight(int height);
    KxResult setItemSize(int size);
    KxResult setDefItemImage(const QImage* image);
    // Allowed with items; refused while busy.
    KxResult setType(ThumbType type);

    KxResult setHScrollLeftImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setHScrollRightImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setVScrollTopImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setVScrollBottomImage(const QImage* normal, const QImage* hot, const QImage* push);
    KxResult setHScrollImage(const QImage* image, const KxRect* centre);
    KxResult setHScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                   const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre);
    KxResult setVScrollImage(const QImage* image, const KxRect* centre);
    KxResult setVScrollSliderImage(const QImage* normal, const KxRect* normalCentre, const QImage* hot,
                                   const KxRect* hotCentre, const QImage* push, const KxRect* pushCentre);
    KxResult setNullScrollImage(const QImage* image);

    // ---- items ----
    KxResult insertItems(const QStringList& fileNames, int index, bool append, bool setCurrent);
    KxResult addItems(const QStringList& fileNames, bool setCurrent);
    KxResult addItem(const QString& fileName, bool setCurrent);
    KxResult insertItem(const QString& fileName, int index, bool setCurrent);
    KxResult removeItems(const std::vector<int>& indexes, ThumbRemoveFlag flag);
    KxResult removeItem(int index, ThumbRemoveFlag flag);
    KxResult removeAllItems(ThumbRemoveFlag flag);
    KxResult moveItems(const QStringList& fileNames, int index);
    KxResult moveItemsTo(const QStringList& fileNames, int index);
    KxResult bookSort();
    KxResult updateItem(int index, const QString& newFileName, bool reload);
    KxResult updateItem(const QString& oldFileName, const QString& newFileName, bool reload);
    KxResult refreshItem(int index);
    KxResult refreshItem(const QString& fileName);
    KxResult refreshAllItems();

    // ---- queries and selection ----
    KxResult getItemCount(int* count) const;
    KxResult getItemFileName(int index, QString& fileName) const;
    KxResult getCurrItem(int* index) const;
    KxResult itemIsSelect(int index, bool* selected) const;
    KxResult setCurrItem(int index);
    KxResult resetCurrItem();
    KxResult selectItem(int index, bool select);
    KxResult Show();

    KxResult zoomIn();
    KxResult zoomOut();

    // Drops hover and press marks and any pending press, as if the mouse left.
    void notify_mouse_leave();

    // ---- layout ----
    static void calcShowSize(int width, int height, int gap, int scrollSize, int itemSize, int textHeight,
                             ThumbType type, int count, int& showWidth, int& showHeight, bool& hScroll,
                             bool& vScroll);
    static void recalcShowRect(int width, int height, int scrollSize, ThumbType type, bool hScroll, bool vScroll,
                               ThumbRect& rect);
    // A thumbnail no larger than size × size; null when it cannot be made.
    static QImage* createItemImage(KxImage image, int size);
    static QImage* createItemImage(const QImage* image, int size);

    // Content coordinates of a cell (needs a valid index and laid-out content).
    QPoint getItemPos(int index) const;
    int getTotalCols() const;
    int getTotalRows() const;
    int getItemRow(int index) const;
    int getItemCol(int index) const;
    int getRowCount(int row) const;
    int findIndex(const QString& fileName) const;

    // Read access to the layout and pointer state, for the owner and tests.
    ThumbType getType() const { return m_type; }
    int getItemSize() const { return m_itemSize; }
    int getGapSize() const { return m_gapSize; }
    int getScrollSize() const { return m_scrollSize; }
    int getItemTextHeight() const { return m_itemTextHeight; }
    int getMinScrollSliderSize() const { return m_minScrollSliderSize; }
    int getAnchorItem() const { return m_anchorItem; }
    int getHotItem() const { return m_hotItem; }
    bool isShowThumb() const { return m_showThumb; }
    bool hasHScroll() const { return m_hScroll; }
    bool hasVScroll() const { return m_vScroll; }
    ThumbRect getShowRect() const { return m_showRect; }
    bool isBusy() const;
    const KxScrollBars& scrollBars() const { return m_scroll; }
    KxScrollLayout scrollLayout() const;
    // The item's thumbnail size (0 × 0 while none) and whether it has one.
    bool itemHasThumbnail(int index, int* imageWidth = nullptr, int* imageHeight = nullptr) const;
    // Names waiting for a thumbnail, front first.
    QStringList pendingLoads() const;
    // The mime data a drag of the selection carries.
    QMimeData* createDragMimeData() const;

signals:
    void currItemChanged(int index);
    void itemCountChanged(int count);
    void itemSelectingChanged();
    void itemDoubleClicked(int index);
    void contextMenuEvent(int index);
    void drop(const QObject* source, const QStringList& fileNames, int pos);
    void keyDeleteDown();
    void updateItem();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void on_updateItem();

private:
    // moveItems and moveItemsTo: index counts among all items (before the
    // item there) or, with toIndex, in the list without the moved ones.
    KxResult moveNamedItems(const QStringList& fileNames, int index, bool toIndex);
    // zoomIn and zoomOut: the new cell size, kept within 60..240.
    KxResult zoomTo(int size);

    // Layout helpers.
    void calcContentSize(int& showWidth, int& showHeight);
    void relayoutKeepingPosition();
    void applyRecalcShowRect();
    QPoint contentOrigin() const;
    QRect itemRect(int index) const; // widget coordinates
    void locateItem(int index);
    void locateInsert(const QPoint& p1, const QPoint& p2);
    void moveContent(double dx, double dy);

    // Pointer helpers.
    void resetPointerState();
    void resetPressState();
    void updateHotItem();
    int getItemIndex(const QPoint& p, MouseStatus& status) const;
    int getInsertPos(const QPoint& p, bool& valid, QPoint& from, QPoint& to) const;
    void startDrag();
    bool updateRubberBandSelection(const QPoint& mousePos); // whether a flag changed

    void emitSelectionSignals(int oldCurr, bool selectionChanged);
    void rebuildItemImage();

    // Scroll-bar drawing.
    void DrawScroll(QPainter& painter);
    static void DrawImage(QPainter& painter, const QRect& target, const QImage* image, const QRect& centre);

    // The list before its worker: the worker goes first.
    KxImgThumbModel m_model;
    KxImgThumbLoader m_loader;
    int m_gapSize = 10;
    int m_scrollSize = 10;
    int m_minScrollSliderSize = 8;
    int m_itemSize = 120;
    int m_itemTextHeight = 20;
    QImage* m_defItemImage = nullptr;
    QImage* m_itemImage = nullptr;
    KxScrollBars m_scroll;
    ThumbType m_type = ThumbType_Grid;
    bool m_mouseIn = false;
    int m_currItem = -1;
    int m_hotItem = -1;
    int m_pushItem = -1;
    int m_anchorItem = -1;
    bool m_hScroll = false;
    bool m_vScroll = false;
    bool m_showThumb = false;
    ThumbRect m_showRect;

    // Pointer state.
    MouseStatus m_mouseStatus = MouseStatus_None;
    MouseStatus m_scrollPressStatus = MouseStatus_None;
    QPoint m_scrollPressPos{-1, -1};
    Qt::MouseButton m_pressButton = Qt::NoButton;
    Qt::KeyboardModifiers m_pressModifiers = Qt::NoModifier;
    int m_pressItem = -1;
    int m_dragState = 0;
    QPoint m_dragPressPos{-1, -1};
    bool m_dragOver = false;
    bool m_insertMarkValid = false;
    QPoint m_insertMarkFrom{0, 0};
    QPoint m_insertMarkTo{0, 0};
    int m_insertPos = -1;
    bool m_selecting = false;
    bool m_rubberValid = false;
    QPoint m_rubberStart{0, 0};
    struct { int left = 0, top = 0, right = 0, bottom = 0; } m_rubberRect; // content coordinates
};
