// SPDX-License-Identifier: GPL-3.0-or-later
// The image editor: drawing with the tools through the view, the undo
// history with its clear steps, the text editor, zoom steps and fit, the
// exported page, and the main window's command that hands a page to the
// editor and takes the result back.
#include <QColorDialog>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "configstore.h"
#include "dialog_imageeditor.h"
#include "graphicsscene.h"
#include "graphicstextedit.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "testenv.h"
#include "widget_imgproc_sidebar.h"

namespace {

using orvotest::ModalScript;

// Mouse events as the view gets them, at scene points.
void mouseAt(QGraphicsView* view, QEvent::Type type, const QPointF& scenePos)
{
    // Maps the scene point to viewport pixels and sends the event to the viewport, where the view
    // takes mouse input. A move carries no causing button but keeps the left button held; a
    // release reports the left button as the cause and nothing still held.
    const QPoint p = view->mapFromScene(scenePos);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, view->viewport()->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

// Press, a move to the midpoint, a move to the end, then release at the end. For example, a drag
// from (20,20) to (120,80) passes through (70,50), so the scene sees movement before the release.
void drag(QGraphicsView* view, const QPointF& from, const QPointF& to)
{
    mouseAt(view, QEvent::MouseButtonPress, from);
    mouseAt(view, QEvent::MouseMove, (from + to) / 2);
    mouseAt(view, QEvent::MouseMove, to);
    mouseAt(view, QEvent::MouseButtonRelease, to);
}

// Press and release at one point with no move between them.
void clickAt(QGraphicsView* view, const QPointF& pos)
{
    mouseAt(view, QEvent::MouseButtonPress, pos);
    mouseAt(view, QEvent::MouseButtonRelease, pos);
}

// What the scene shows above the page, by item type, in stacking order.
QList<int> shownTypes(GraphicsScene* scene)
{
    QList<int> types;
    // Ascending order lists items from bottom to top. Pixmap items (the page) and any item with a
    // parent are skipped, so only drawn top-level shapes are counted.
    const QList<QGraphicsItem*> items = scene->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items) {
        if (item->type() != QGraphicsPixmapItem::Type && !item->parentItem())
            types << item->type();
    }
    return types;
}

QImage patternPage(int width, int height)
{
    // Each channel is a different function of x and y, so a moved or altered pixel stands out. For
    // example, (10,20) gives red 50, green 60 and blue 210.
    QImage page(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, qRgb((x * 5) & 0xff, (y * 3) & 0xff, ((x + y) * 7) & 0xff));
    return page;
}

bool isRed(QRgb c)
{
    // Loose thresholds, so a pixel counts as red without being exact.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

bool isBlue(QRgb c)
{
    // Loose thresholds, so a pixel counts as blue without being exact.
    return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100;
}

// A base-library page with a pattern in every byte of its pixels.
KxImage makePage(int width, int height, int type, int xDpi, int yDpi)
{
    KxImage image = nullptr;
    // Returns nullptr if the library cannot create the image, and callers check for that.
    if (KxBase_CreateImage(width, height, type, KX_ORIGIN_TOP, &image) != KX_OK)
        return nullptr;
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(image, &data);
    // Every byte up to widthStep is written, padding included, not just the visible width. A grey
    // byte at (2,1) is 2*7+1*13 = 27. A 1-bit page uses another formula, so its packed bits vary
    // too.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < info.widthStep; ++x)
            data[y * info.widthStep + x] = static_cast<unsigned char>(type == KX_IMAGE_BW ? (x * 37 + y * 11) & 0xff
                                                                                          : (x * 7 + y * 13) & 0xff);
    KxBase_SetImageDpi(image, xDpi, yDpi);
    return image;
}

// The grey level a page pixel stands for.
int pageGrey(KxImage image, int x, int y)
{
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(image, &data);
    const unsigned char* row = data + y * info.widthStep;
    // A 1-bit row packs eight pixels per byte, most significant bit first. For x=10 this reads bit
    // 5 of byte 1, and a set bit stands for white (255).
    if (info.type == KX_IMAGE_BW)
        return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    // Otherwise one byte per pixel is read; callers use this only for grey and 1-bit pages.
    return row[x];
}

} // namespace

class TestEditor : public QObject
{
    Q_OBJECT

    // A shown editor at 1:1 on a white page (or the given one).
    struct Editor {
        Dialog_ImageEditor dlg;
        // With no page given, a white 300x200 page is used. After show, the zoom button's handler
        // sets the view scale to 1, so scene points given to drag and clickAt land on the same
        // page pixels.
        explicit Editor(const QImage& page = QImage())
        {
            QImage white(300, 200, QImage::Format_RGB888);
            white.fill(Qt::white);
            dlg.setImage(page.isNull() ? white : page);
            dlg.show();
            dlg.on_btn_zoom_clicked();
        }
        GraphicsScene* scene() const { return dlg.scene(); }
        QGraphicsView* view() const { return dlg.view(); }
        // Looks up a button by object name; the result is null if no child has that name.
        QPushButton* button(const char* name) const { return dlg.findChild<QPushButton*>(name); }
    };

private slots:
    void initTestCase()
    {
        // Points the cachePath setting at a Cache folder under the test home, creating the folder
        // first.
        const QString cache = getStdFileName(orvotest::homePath() + "/Cache") + "/";
        QDir().mkpath(cache);
        saveCfgValue("save", "cachePath", cache);
    }

    void undoRedoAndANewStepAfterUndo()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        QVERIFY(!e.button("btn_undo")->isEnabled());

        // Clicking a tool button sets the scene's drawing mode, read back through itemFlag.
        e.button("btn_rect")->click();
        QCOMPARE(e.scene()->itemFlag(), int(GraphicsScene::Item_Rect));
        drag(e.view(), {20, 20}, {120, 80});
        // Choosing another tool unchecks the one before, so only one tool stays active.
        e.button("btn_arrow")->click();
        QVERIFY(!e.button("btn_rect")->isChecked());
        QCOMPARE(e.scene()->itemFlag(), int(GraphicsScene::Item_Arrow));
        drag(e.view(), {150, 150}, {250, 100});
        QCOMPARE(shownTypes(e.scene()), (QList<int>{QGraphicsRectItem::Type, QGraphicsPathItem::Type}));
        // History keeps steps in drawing order, so entry 0 is the rectangle. The drag from (20,20)
        // to (120,80) gives a rectangle at (20,20) with size 100x60 and no fill.
        auto rect = qgraphicsitem_cast<QGraphicsRectItem*>(e.scene()->history().at(0));
        QVERIFY(rect);
        QCOMPARE(rect->rect(), QRectF(20, 20, 100, 60));
        QVERIFY(rect->brush().style() == Qt::NoBrush);
        QVERIFY(e.button("btn_undo")->isEnabled());
        QVERIFY(!e.button("btn_redo")->isEnabled());

        // Undo hides the newest step and enables redo; redo shows it again and disables itself at
        // the end.
        e.button("btn_undo")->click();
        QCOMPARE(shownTypes(e.scene()), QList<int>{QGraphicsRectItem::Type});
        QVERIFY(e.button("btn_redo")->isEnabled());
        e.button("btn_redo")->click();
        QCOMPARE(shownTypes(e.scene()), (QList<int>{QGraphicsRectItem::Type, QGraphicsPathItem::Type}));
        QVERIFY(!e.button("btn_redo")->isEnabled());

        // A new step after an undo drops the undone arrow for good.
        e.button("btn_undo")->click();
        // After the undo, the new line takes the arrow's place: history holds two entries, not
        // three, and redo has nothing left.
        e.button("btn_line")->click();
        drag(e.view(), {10, 190}, {290, 190});
        QCOMPARE(shownTypes(e.scene()), (QList<int>{QGraphicsRectItem::Type, QGraphicsLineItem::Type}));
        QCOMPARE(e.scene()->history().size(), 2);
        QVERIFY(!e.scene()->isCanRedo());
        QVERIFY(!e.button("btn_redo")->isEnabled());
        // Clicking a disabled button emits nothing, so the shown items stay as they were.
        e.button("btn_redo")->click();
        QCOMPARE(shownTypes(e.scene()), (QList<int>{QGraphicsRectItem::Type, QGraphicsLineItem::Type}));

        // Unchecking the checked tool leaves none: dragging draws nothing.
        e.button("btn_line")->click();
        QCOMPARE(e.scene()->itemFlag(), int(GraphicsScene::Item_None));
        drag(e.view(), {30, 30}, {60, 60});
        QCOMPARE(e.scene()->history().size(), 2);
    }

    void clearSteps()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        // Clearing nothing is no step.
        e.button("btn_clear")->click();
        // With nothing drawn, clearing leaves the history empty.
        QVERIFY(e.scene()->history().isEmpty());

        // Ellipse, pen and mask tools in turn. The shown list later reads ellipse, path and
        // rectangle, so the pen leaves a path and the mask a rectangle.
        e.button("btn_ellipse")->click();
        drag(e.view(), {10, 10}, {60, 50});
        e.button("btn_pen")->click();
        drag(e.view(), {100, 100}, {140, 120});
        e.button("btn_mask")->click();
        drag(e.view(), {200, 20}, {260, 90});
        QCOMPARE(shownTypes(e.scene()).size(), 3);

        // A clear is stored as a null history entry after the three shapes, so history holds 4
        // entries and nothing shows.
        e.button("btn_clear")->click();
        QVERIFY(shownTypes(e.scene()).isEmpty());
        QCOMPARE(e.scene()->history().size(), 4);
        QVERIFY(!e.scene()->history().last());

        // A second clear right away adds nothing.
        e.button("btn_clear")->click();
        QCOMPARE(e.scene()->history().size(), 4);
        // The index stays on the last entry (3, counting from zero), which shows that no second
        // clear entry was added.
        QCOMPARE(e.scene()->historyIndex(), 3);

        // Undoing the clear brings back all three shapes in their stacking order.
        e.button("btn_undo")->click();
        QCOMPARE(shownTypes(e.scene()),
                 (QList<int>{QGraphicsEllipseItem::Type, QGraphicsPathItem::Type, QGraphicsRectItem::Type}));

        // Drawn after a clear: only what came since shows.
        e.button("btn_redo")->click();
        // The mask tool is still active, so this drag adds one rectangle. Only it shows, because
        // the clear before it still holds.
        drag(e.view(), {20, 150}, {80, 190});
        QCOMPARE(shownTypes(e.scene()), QList<int>{QGraphicsRectItem::Type});
        // Undo walks back through the rectangle first, then through the clear.
        e.button("btn_undo")->click();
        QVERIFY(shownTypes(e.scene()).isEmpty());
        e.button("btn_undo")->click();
        QCOMPARE(shownTypes(e.scene()).size(), 3);
    }

    void textEditorGrowsAndCommits()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        // Blue from the colour dialog, 72 points from the size choice.
        ModalScript script({[](QWidget* w) {
            // The script runs this on the modal colour dialog; a count of 1 confirms that exactly
            // one dialog was handled.
            auto dlg = qobject_cast<QColorDialog*>(w);
            QVERIFY(dlg);
            dlg->setCurrentColor(Qt::blue);
            dlg->accept();
        }});
        e.button("btn_color")->click();
        QCOMPARE(script.count(), 1);
        // The button's style sheet carries the chosen colour as hex.
        QVERIFY(e.button("btn_color")->styleSheet().contains("#0000ff"));
        auto sizes = e.dlg.findChild<QComboBox*>("comboBox_textSize");
        // The size choice starts at 36; index 4 carries 72, as the editor's font shows below.
        QCOMPARE(sizes->currentData().toInt(), 36);
        sizes->setCurrentIndex(4);

        // With the text tool on, a click on the page opens an editor item there, framed in red.
        e.button("btn_text")->click();
        clickAt(e.view(), {20, 20});
        GraphicsTextEdit* edit = e.scene()->textEdit();
        QVERIFY(edit);
        QVERIFY(edit->styleSheet().contains("border: 3px solid red"));
        QCOMPARE(edit->font().pointSize(), 72);
        const QSize before = edit->size();
        // The editor widens to fit the typed line, with at least 20 px more than the text's
        // advance.
        QTest::keyClicks(edit, "Hello there");
        QVERIFY(edit->width() > before.width());
        QVERIFY(edit->width() >= QFontMetrics(edit->font()).horizontalAdvance("Hello there") + 20);
        // A new line makes the editor taller.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "again");
        QVERIFY(edit->height() > before.height());
        const QSize grown = edit->size();
        // Never shrinks.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->size(), grown);

        // A click inside goes to the editor and keeps it open.
        clickAt(e.view(), e.scene()->activeItem()->sceneBoundingRect().center());
        QCOMPARE(e.scene()->textEdit(), edit);

        // A click away from the editor commits it. It becomes one text step with its colour and
        // size, and "again" minus the backspaced "n" reads "agai".
        clickAt(e.view(), {5, 195});
        QVERIFY(!e.scene()->textEdit());
        QCOMPARE(e.scene()->history().size(), 1);
        auto text = qgraphicsitem_cast<QGraphicsTextItem*>(e.scene()->history().at(0));
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QString("Hello there\nagai"));
        QCOMPARE(text->defaultTextColor(), QColor(Qt::blue));
        QCOMPARE(text->font().pointSize(), 72);
        QVERIFY(e.button("btn_undo")->isEnabled());

        // The red frame is gone from the page; the blue text is on it.
        const QImage out = e.dlg.exportImage();
        int red = 0, blue = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                red += isRed(out.pixel(x, y));
                blue += isBlue(out.pixel(x, y));
            }
        QCOMPARE(red, 0);
        QVERIFY(blue > 100);

        // An editor left empty leaves no step behind.
        clickAt(e.view(), {200, 150});
        // The text tool is still on, so this click opens a fresh, empty editor.
        QVERIFY(e.scene()->textEdit());
        clickAt(e.view(), {5, 195});
        QVERIFY(!e.scene()->textEdit());
        QCOMPARE(e.scene()->history().size(), 1);
    }

    void okKeepsTheOpenText()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        e.button("btn_text")->click();
        clickAt(e.view(), {10, 10});
        QVERIFY(e.scene()->textEdit());
        QTest::keyClicks(e.scene()->textEdit(), "OK");
        // OK while an editor is open commits its text before accepting, so the export has the text
        // and the editor is closed.
        e.button("btn_ok")->click();
        QCOMPARE(e.dlg.result(), int(QDialog::Accepted));
        QVERIFY(!e.scene()->textEdit());
        const QImage out = e.dlg.exportImage();
        int red = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                red += isRed(out.pixel(x, y));
        QVERIFY(red > 50); // the text, in the starting red
    }

    void zoomStepsAndFit()
    {
        // A dialog with no page yet, shown so that the view has its real width when the page is
        // set.
        Dialog_ImageEditor dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // A page that fits at 0.45: the next step up is 0.5 (index 4).
        const int w = qRound((dlg.view()->width() - 5) / 0.45);
        QImage page(w, 20, QImage::Format_Grayscale8);
        page.fill(128);
        dlg.setImage(page);
        // Setting a page fits it, and the step index then reads 4 while the scale stays at 0.45.
        QVERIFY(dlg.isFit());
        QVERIFY(qAbs(dlg.view()->transform().m11() - 0.45) < 0.001);
        QCOMPARE(dlg.zoomIndex(), 4);
        auto zoomIn = dlg.findChild<QPushButton*>("btn_zoomIn");
        auto zoomOut = dlg.findChild<QPushButton*>("btn_zoomOut");
        zoomIn->click();
        // One step in from the fit lands on 0.6 and ends fitting. The steps compare as float
        // values widened to qreal, so the scale must match exactly.
        QCOMPARE(dlg.view()->transform().m11(), qreal(0.6f));
        QVERIFY(!dlg.isFit());

        // Resizing refits only while fitting.
        dlg.resize(dlg.width() - 100, dlg.height());
        // Not fitting, so a resize keeps the scale at 0.6.
        QCOMPARE(dlg.view()->transform().m11(), qreal(0.6f));
        dlg.findChild<QPushButton*>("btn_fit")->click();
        const qreal fitted = dlg.view()->transform().m11();
        // Once fit is chosen again, widening the dialog raises the scale.
        dlg.resize(dlg.width() + 200, dlg.height());
        QVERIFY(dlg.view()->transform().m11() > fitted);

        dlg.findChild<QPushButton*>("btn_zoom")->click();
        QCOMPARE(dlg.view()->transform().m11(), qreal(1));

        // The ends of the steps.
        while (zoomOut->isEnabled())
            zoomOut->click();
        // The lowest step, index 0, is 0.1; the highest, index 13, is 6.0. The zoom buttons
        // disable themselves at either end.
        QCOMPARE(dlg.zoomIndex(), 0);
        QCOMPARE(dlg.view()->transform().m11(), qreal(0.1f));
        while (zoomIn->isEnabled())
            zoomIn->click();
        QCOMPARE(dlg.zoomIndex(), 13);
        QCOMPARE(dlg.view()->transform().m11(), qreal(6.0f));

        // A page smaller than the view at every step: no step exceeds the fit.
        Dialog_ImageEditor small;
        small.show();
        QVERIFY(QTest::qWaitForWindowExposed(&small));
        QImage dot(10, 10, QImage::Format_RGB888);
        dot.fill(Qt::white);
        small.setImage(dot);
        // A 10x10 page fits above the highest step, so the index reads 14, one past the last step.
        // Zoom in is off, and one step out gives 6.0.
        QCOMPARE(small.zoomIndex(), 14);
        QVERIFY(!small.findChild<QPushButton*>("btn_zoomIn")->isEnabled());
        QVERIFY(small.findChild<QPushButton*>("btn_zoomOut")->isEnabled());
        small.findChild<QPushButton*>("btn_zoomOut")->click();
        QCOMPARE(small.view()->transform().m11(), qreal(6.0f));
    }

    void drawingPastTheEdgesLeavesThePageInPlace()
    {
        const QImage page = patternPage(300, 200);
        Editor e(page);
        QVERIFY(QTest::qWaitForWindowExposed(&e.dlg));
        e.button("btn_mask")->click();
        // One mask from past the top-left corner, one from past the
        // bottom-right one: each press lies outside the page.
        drag(e.view(), {-30, -30}, {40, 40});
        drag(e.view(), {340, 240}, {250, 150});
        QCOMPARE(e.scene()->history().size(), 2);
        // The scene grows beyond the 300 px page to take the mask that reaches x=340.
        QVERIFY(e.scene()->sceneRect().width() > 300);

        // The export keeps the page's size and format. Had the page shifted inside the grown
        // scene, the pixels compared below would differ.
        const QImage out = e.dlg.exportImage();
        QCOMPARE(out.size(), page.size());
        QCOMPARE(out.format(), QImage::Format_RGB888);
        // QRect(-30,-30,70,70) spans -30..39, matching the drag to (40,40). The second rectangle
        // spans 250..339.
        const QRect first(-30, -30, 70, 70);
        const QRect second(250, 150, 90, 90);
        int changed = 0;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QPoint p(x, y);
                // Inside each mask shrunk by 2 px, the pixel must be red, the starting colour.
                // Beyond each mask grown by 2 px, it must match the page. The 2 px band along each
                // edge is not checked.
                if (first.adjusted(2, 2, -2, -2).contains(p) || second.adjusted(2, 2, -2, -2).contains(p)) {
                    if (!isRed(out.pixel(p)))
                        ++changed;
                } else if (!first.adjusted(-2, -2, 2, 2).contains(p) && !second.adjusted(-2, -2, 2, 2).contains(p)) {
                    if (out.pixel(p) != page.pixel(p))
                        ++changed;
                }
            }
        }
        QCOMPARE(changed, 0);
    }

    void arrowOutline()
    {
        GraphicsScene scene;
        // Pointing right from (0,0) to (100,0): barbs 25 px before the tip,
        // 15 px either side; the tip at the end, a point at the start.
        const QPainterPath right = scene.createArrowPath({0, 0}, {100, 0});
        // Seven elements in all; the first six are checked: tip, barb, inner point, start, inner
        // point, barb.
        QCOMPARE(right.elementCount(), 7);
        QCOMPARE(QPointF(right.elementAt(0)), QPointF(100, 0));
        QCOMPARE(QPointF(right.elementAt(1)), QPointF(75, -15));
        // The inner points sit 22 px back from the tip and 10 px out, between the barbs and the
        // shaft.
        QCOMPARE(QPointF(right.elementAt(2)), QPointF(78, -10));
        QCOMPARE(QPointF(right.elementAt(3)), QPointF(0, 0));
        QCOMPARE(QPointF(right.elementAt(4)), QPointF(78, 10));
        QCOMPARE(QPointF(right.elementAt(5)), QPointF(75, 15));
        // Pointing left and down: the same shape turned.
        const QPainterPath left = scene.createArrowPath({100, 50}, {0, 50});
        // Pointing left from (100,50), the first barb lies 25 px before the tip, at x=25, and 15
        // px to the other side, at y=65.
        QVERIFY(qAbs(left.elementAt(1).x - 25) < 1e-3 && qAbs(left.elementAt(1).y - 65) < 1e-3);
        const QPainterPath down = scene.createArrowPath({0, 0}, {0, 100});
        // Pointing down, the first barb is at (15,75): 25 px before the tip at y=100, and 15 px to
        // the side.
        QVERIFY(qAbs(down.elementAt(1).x - 15) < 1e-3 && qAbs(down.elementAt(1).y - 75) < 1e-3);
        // Straight-line length as a float: a 3-4-5 triangle gives 5.
        QCOMPARE(lineLength({0, 0}, {3, 4}), 5.0f);
    }

    // The main window's command, for the page types the viewer holds.
    void editCommand_data()
    {
        // One row per page type: grey, 1-bit and 24-bit.
        QTest::addColumn<int>("type");
        QTest::newRow("8-bit grey") << int(KX_IMAGE_GRAY);
        QTest::newRow("1-bit") << int(KX_IMAGE_BW);
        QTest::newRow("24-bit") << int(KX_IMAGE_RGB);
    }

    void editCommand()
    {
        QFETCH(int, type);
        QTemporaryDir dir;
        const QString file = getStdFileName(dir.filePath("page.tif"));
        // Different x and y resolutions, so each axis can be checked for being kept.
        KxImage source = makePage(120, 90, type, 300, 200);
        QVERIFY(source);
        // Frees the source page on every exit from the test, including an early return from a
        // failed check.
        auto freeSource = qScopeGuard([&] { KxBase_DestroyImage(source); });
        // A return of 0 means the save succeeded.
        QCOMPARE(KxImgFmt_SaveImage(source, 0, nullptr, file.toUtf8().constData()), 0u);

        // Autosave is off before the window is built, so an edit only marks the page modified.
        saveCfgValue("save", "autoSave", false);
        MainWindow win("english");
        // Clears the thumbnails first, so the opened file is at index 0.
        win.m_thumb->removeAllItems(ThumbRemoveFlag_Default);
        win.openFiles({file});
        KxImage shown = nullptr;
        // Polls until the viewer holds an image and shows index 0. The comma calls getImage before
        // testing the pointer.
        QTRY_VERIFY((win.m_view->getImage(&shown), shown != nullptr) && win.m_currIndex == 0);
        QVERIFY(win.ui->act_imageEdit->isEnabled());

        // The editor gets the viewer's own pixels, unshared, not a copy.
        unsigned char* data = nullptr;
        KxBase_GetImageData(shown, &data);
        {
            const QImage wrapped = MainWindow::wrapPageImage(shown);
            QCOMPARE(wrapped.constBits(), static_cast<const uchar*>(data));
            // Resolution becomes dots per metre: 300/0.0254 is about 11811.02, rounded to 11811.
            QCOMPARE(wrapped.dotsPerMeterX(), qRound(300 / 0.0254));
            // A 1-bit page is wrapped with a black-then-white colour table. Source byte 0 at (0,0)
            // is 0, so that pixel is black.
            if (type == KX_IMAGE_BW) {
                QCOMPARE(wrapped.pixel(0, 0), qRgb(pageGrey(source, 0, 0), pageGrey(source, 0, 0),
                                                   pageGrey(source, 0, 0)));
                QCOMPARE(wrapped.colorTable(), (QVector<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
            }
        }

        // Cancel changes nothing.
        {
            // Cancel is pressed on the editor as soon as it shows.
            ModalScript script({orvotest::clickChild("btn_cancel")});
            win.ui->act_imageEdit->trigger();
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).className, QString("Dialog_ImageEditor"));
            KxImage after = nullptr;
            win.m_view->getImage(&after);
            // After cancel, the viewer still holds the very same image and nothing is marked
            // modified.
            QCOMPARE(after, shown);
            QVERIFY(!win.m_modified);
        }

        // OK with a green mask over the top-left corner.
        ModalScript script({[](QWidget* w) {
            auto dlg = qobject_cast<Dialog_ImageEditor*>(w);
            QVERIFY(dlg);
            // The mask colour is set to green before the mask tool is chosen.
            dlg->scene()->setColor(Qt::green);
            dlg->findChild<QPushButton*>("btn_mask")->click();
            // Scale 1 makes the drag from (0,0) to (30,20) cover those page pixels.
            dlg->on_btn_zoom_clicked();
            drag(dlg->view(), {0, 0}, {30, 20});
            dlg->findChild<QPushButton*>("btn_ok")->click();
        }});
        win.ui->act_imageEdit->trigger();
        QCOMPARE(script.count(), 1);
        KxImage edited = nullptr;
        win.m_view->getImage(&edited);
        QVERIFY(edited);
        KxImageInfo info = {};
        QCOMPARE(KxBase_GetImageInfo(edited, &info), 0u);
        // The edited page comes back as 24-bit for any source type, with the same size and both
        // resolutions kept.
        QCOMPARE(info.type, int(KX_IMAGE_RGB));
        QCOMPARE(info.width, 120);
        QCOMPARE(info.height, 90);
        int32_t xDpi = 0, yDpi = 0;
        KxBase_GetImageDpi(edited, &xDpi, &yDpi);
        QCOMPARE(xDpi, 300);
        QCOMPARE(yDpi, 200);
        // With autosave off, the edit leaves the page marked modified.
        QVERIFY(win.m_modified);
        // The side bar works on the edited page from now on.
        QVERIFY(win.m_sideBar && win.m_sideBar->image());
        KxImageInfo sideInfo = {};
        KxBase_GetImageInfo(win.m_sideBar->image(), &sideInfo);
        QCOMPARE(sideInfo.type, int(KX_IMAGE_RGB));
        // No side bar preview remains after the edit.
        QVERIFY(!win.m_sideBarPreview);

        unsigned char* out = nullptr;
        KxBase_GetImageData(edited, &out);
        int wrong = 0;
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 120; ++x) {
                // Three bytes per pixel, with rows widthStep bytes apart.
                const unsigned char* px = out + y * info.widthStep + x * 3;
                // Within 2 px inside the mask, the pixel must be green; the middle byte is checked
                // for green. Beyond 2 px outside the mask, it must match the source. The band
                // between them is not checked.
                if (x < 28 && y < 18) {
                    wrong += !(px[0] < 60 && px[1] > 200 && px[2] < 60);
                } else if (x > 32 || y > 22) {
                    // A 24-bit source is compared byte for byte. A grey or 1-bit source must come
                    // back with its grey level in all three bytes.
                    if (type == KX_IMAGE_RGB) {
                        KxImageInfo srcInfo = {};
                        KxBase_GetImageInfo(source, &srcInfo);
                        unsigned char* src = nullptr;
                        KxBase_GetImageData(source, &src);
                        wrong += memcmp(px, src + y * srcInfo.widthStep + x * 3, 3) != 0;
                    } else {
                        const int g = pageGrey(source, x, y);
                        wrong += !(px[0] == g && px[1] == g && px[2] == g);
                    }
                }
            }
        }
        QCOMPARE(wrong, 0);
    }

    void editThenAutoSave()
    {
        QTemporaryDir dir;
        const QString file = getStdFileName(dir.filePath("page.png"));
        KxImage source = makePage(64, 48, KX_IMAGE_GRAY, 300, 300);
        QVERIFY(source);
        QCOMPARE(KxImgFmt_SaveImage(source, 0, nullptr, file.toUtf8().constData()), 0u);
        KxBase_DestroyImage(source);

        // Autosave is on only while the window is built and is put back to false right after. The
        // window keeps the value it read, as the next check shows.
        saveCfgValue("save", "autoSave", true);
        MainWindow win("english");
        saveCfgValue("save", "autoSave", false);
        QVERIFY(win.m_autoSave);
        win.m_thumb->removeAllItems(ThumbRemoveFlag_Default);
        win.openFiles({file});
        KxImage shown = nullptr;
        QTRY_VERIFY((win.m_view->getImage(&shown), shown != nullptr) && win.m_currIndex == 0);

        // OK with nothing drawn still replaces the page with the editor's result.
        ModalScript script({orvotest::clickChild("btn_ok")});
        win.ui->act_imageEdit->trigger();
        QCOMPARE(script.count(), 1);
        // With autosave on, the edited page is written out and the modified flag stays clear.
        QVERIFY(!win.m_modified);
        // The file on disk is the edited, now 24-bit, page.
        KxImage reread = nullptr;
        // Reading the file back with the base library shows it was rewritten as a 24-bit page of
        // the same size.
        QCOMPARE(KxImgFmt_LoadImage(file.toUtf8().constData(), 0, nullptr, 0, KX_ORIGIN_TOP, &reread), 0u);
        KxImageInfo info = {};
        KxBase_GetImageInfo(reread, &info);
        KxBase_DestroyImage(reread);
        QCOMPARE(info.type, int(KX_IMAGE_RGB));
        QCOMPARE(info.width, 64);
        QCOMPARE(info.height, 48);
        // Qt's own PNG reader agrees: a colour file now, no longer grey.
        const QImage written(file);
        QCOMPARE(written.size(), QSize(64, 48));
        // Qt loads the colour PNG as RGB32.
        QCOMPARE(written.format(), QImage::Format_RGB32);
    }
};

ORVO_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
