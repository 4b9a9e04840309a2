// SPDX-License-Identifier: GPL-3.0-or-later
// The large page viewer: holds a private copy of one image, fits, zooms, pans
// and rotates it, draws its own scroll bars, reports the pixel under the mouse
// and optionally its colour, and accepts dropped files.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

#include "KxBase.h"
#include "KxScrollBar.h"

// A page made ready for a viewer away from the interface thread: the
// viewer's own copy of the image and the reduced copy its fitted view draws
// from. KxImgView::preparePage makes one on any thread; addPage takes it.
struct KxImgViewPage {
    KxImgViewPage() = default;
    KxImgViewPage(const KxImgViewPage&) = delete;
    KxImgViewPage& operator=(const KxImgViewPage&) = delete;
    ~KxImgViewPage() { KxBase_DestroyImage(image); }

    KxImage image = nullptr; // owned; top row first, RGB/RGBA for the BGR types
    QImage level;            // 1/2^levelShift of the image, or null
    int levelShift = 0;
    // The file and page it was read from, when it shows one unchanged.
    QString source;
    int sourcePage = -1;
};

class KxImgView : public QWidget
{
    Q_OBJECT

public:
    explicit KxImgView(QWidget* parent = nullptr);
    ~KxImgView() override;

    // ---- configuration (refused while busy or while an image is held) ----
    KxResult setScrollSize(int size);
    KxResult setMinScrollSliderSize(int size);
    KxResult enableScroll(bool enable);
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
    // Off while pages stream in from the scanner: drawing then skips smoothing
    // and the downscaled copy, which is cheaper for a picture about to change.
    KxResult enableHighQuality(bool enable);

    // ---- the image ----
    // Copies image (top row first; the BGR types become RGB/RGBA), so the
    // caller may destroy or reuse it at once.
    KxResult addImage(KxImage image);
    // The held image (or null); it stays owned by the viewer.
    KxResult getImage(KxImage* image);
    KxResult clearImage();

    KxResult realSize();
    KxResult fitWndSize();
    KxResult fitWndWidth();
    // anchor: widget point that keeps the image point under it; null zooms
    // about the centre of the image rectangle.
    KxResult zoomIn(const KxPoint* anchor);
    KxResult zoomOut(const KxPoint* anchor);
    KxResult rotateLeft();
    KxResult rotateRight();
    KxResult rotate180();
    KxResult showColorInfo(bool show);
    void Show();

    // ---- pages prepared away from the interface thread ----
    // Copies image for a viewer of viewSize and builds the reduced copy that
    // its fitted view draws from. Any thread; null when out of memory.
    static KxImgViewPage* preparePage(KxImage image, const QSize& viewSize);
    // Shows a prepared page and takes it over: no pixel work happens here.
    KxResult addPage(KxImgViewPage* page);
    // The widget's size, readable from any thread (for preparePage).
    QSize preparedSize() const { return QSize(m_sizeW.load(), m_sizeH.load()); }
    // The file and page the shown image was read from, while it is unchanged.
    QString shownSource(int* page = nullptr) const;
    // A short text drawn in place of a page that cannot be shown; cleared by
    // the next image.
    void showMessage(const QString& text);
    QString message() const { return m_message; }
    // While held, the shown image stays in place (a worker is reading it):
    // images given meanwhile are shown when the last hold is released, and
    // rotations are refused.
    void holdImage();
    void releaseHold();
    // Zoom steps of the tool-bar buttons and their keys: the keys hold Ctrl,
    // which must not turn them into the wheel's fine steps.
    KxResult zoomInStep();
    KxResult zoomOutStep();

    // ---- previews of an edit in progress ----
    // The reduction (1/2^shift of the page's size) the view draws the page
    // from at its present scale; 0 when it draws from the page itself.
    int drawLevelShift() const;
    // Draws the page from level, made at 1/2^shift of the page's size as
    // drawLevelShift() says, until the next image or zoom: a cheap preview
    // while a control is being dragged. Refused (1) when the view does not
    // draw at that reduction; 3 when level has not the reduced size.
    KxResult showPreviewLevel(const QImage& level, int shift);

    // ---- geometry helpers ----
    // The image fitted into wnd, centred, never enlarged.
    static void GetMinShowImageRect(const KxRect* wnd, int imageWidth, int imageHeight, bool& ok, KxRectF& rect);
    // rect resized to width x height about anchor (or about its centre).
    static void ResizeShowImageRect(bool& ok, KxRectF& rect, float width, float height, const KxPoint* anchor);
    // Centres an axis that fits the visible extent, otherwise pulls the image
    // back so that no gap opens at either edge.
    static void recalcShowRect(int W, int H, int B, bool hScroll, bool vScroll, KxRectF& rect);

    // ---- state, for the owner's status display and for tests ----
    bool isBusy() const { return m_pressStatus != MouseStatus_None || m_operate != 0 || m_dragOver; }
    double scale() const;
    KxRectF showRect() const { return m_showRect; }
    bool isShowImage() const { return m_showImage; }
    bool hScrollShown() const { return m_hScroll; }
    bool vScrollShown() const { return m_vScroll; }
    MouseStatus mouseStatus() const { return m_mouseStatus; }
    // What is drawn: a view of the held image's pixels (no copy).
    const QImage* displayImage() const { return m_qImage; }
    // The image pixel under a widget point; false when the point is not over it.
    bool imagePixelAt(const QPoint& p, int& x, int& y) const;
    // Red, green and blue of a pixel of the held image (grey repeated for
    // one-bit and grey images, the first three channels of RGBA).
    bool pixelColor(int x, int y, int& r, int& g, int& b) const;
    // The colour tooltip's text for a pixel; empty when it is outside.
    QString colorInfoText(int x, int y) const;

signals:
    void escape();
    void doubleClicked();
    void mousePos(int x, int y);
    void scaleChanged(double scale);
    void drop(const QObject* source, const QStringList& fileNames);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool canConfigure() const { return !isBusy() && !m_image; }
    KxScrollLayout scrollLayout() const;
    MouseStatus getMouseStatus(const QPoint& p) const;
    void updateMoveStatusAndCursor();
    // Which bars a displayed size of w x h needs (both off unless scrolling is on).
    void decideScrollBars(double w, double h);
    // Bars off and the image fitted to the widget.
    void fitToWindow();
    KxResult zoom(bool in, const KxPoint* anchor, bool fine);
    // Takes over copy (already displayable) and shows it.
    void adoptImage(KxImage copy);
    KxResult rotateQuarter(bool left);
    void makeQImage();
    void releaseImage();
    void endPointerState();
    void moveShowRect(double dx, double dy);
    void emitScale();

    // Downscaled copy for drawing far-zoomed-out views (see KxImgViewPaint.cpp).
    const QImage* drawSource(double drawScale);
    void dropLevel();

    int m_scrollSize = 10;
    int m_minScrollSliderSize = 8;
    KxScrollBars m_bars;
    bool m_enableScroll = false;
    bool m_mouseIn = false;
    bool m_hScroll = false;
    bool m_vScroll = false;
    KxImage m_image = nullptr;
    QImage* m_qImage = nullptr;
    bool m_showImage = false;
    KxRectF m_showRect{0, 0, 0, 0};
    bool m_highQuality = true;
    MouseStatus m_mouseStatus = MouseStatus_None;
    MouseStatus m_pressStatus = MouseStatus_None;
    QPoint m_pressPos{-1, -1};
    bool m_showColorInfo = false;
    int m_operate = 0;
    QPoint m_operatePos{-1, -1};
    bool m_dragOver = false;

    // Last mouse position seen inside the widget, for hover and cursor updates
    // that are not driven by a mouse event (zoom from a menu, for example).
    QPoint m_lastMousePos{-1, -1};
    // One box-filtered copy at 1/2^k of the image size, made on demand.
    QImage m_level;
    int m_levelShift = 0;

    std::atomic<int> m_sizeW{0};
    std::atomic<int> m_sizeH{0};
    QString m_source;
    int m_sourcePage = -1;
    QString m_message;
    int m_hold = 0;
    // What was given while held: a page, or a clear (null page, flag set).
    std::unique_ptr<KxImgViewPage> m_pendingPage;
    bool m_pendingClear = false;
};
