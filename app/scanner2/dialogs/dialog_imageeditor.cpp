// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_imageeditor.h"
#include "ui_dialog_imageeditor.h"

#include <QColorDialog>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include "graphicsscene.h"

namespace {

// Line widths in pixels for the width box. Each item keeps its number as item data, and the width
// slot hands that number to the scene.
const int kLineWidths[] = {1, 3, 5, 8};
// Text sizes for the size box, stored the same way. The constructor picks index 2, so a new editor
// writes text at size 36.
const int kTextSizes[] = {20, 26, 36, 48, 72, 96, 128, 160, 200};

} // namespace

// Scale factors for the zoom buttons. m_zoomIndex points into this table, and its start value 7 is
// the 1.0 entry.
const QVector<float>& Dialog_ImageEditor::zoomSteps()
{
    static const QVector<float> steps = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f,
                                         1.0f, 1.2f, 1.5f, 2.0f, 2.5f, 4.0f, 6.0f};
    return steps;
}

Dialog_ImageEditor::Dialog_ImageEditor(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ImageEditor)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(1093, 607);
    setWindowTitle(tr("Dialog_ImageEditor"));

    // The scene is a child of the dialog and holds the page pixmap, every drawn item and the undo
    // history.
    m_scene = new GraphicsScene(this);

    for (int width : kLineWidths)
        ui->comboBox_lineWidth->addItem(tr("%1 pix").arg(width), width);
    for (int size : kTextSizes)
        ui->comboBox_textSize->addItem(QString::number(size), size);

    m_scene->setColor(Qt::red);
    ui->btn_color->setStyleSheet(QStringLiteral("QPushButton{background-color:red;border:1px solid red;}"));
    // The width box stands on its first item here, so strokes start 1 pixel wide and red.
    m_scene->setLineWidth(ui->comboBox_lineWidth->currentData().toInt());
    // Choosing the third size runs the size slot, which sets the font.
    ui->comboBox_textSize->setCurrentIndex(2);

    ui->graphicsView->setScene(m_scene);
    ui->graphicsView->setBackgroundBrush(QColor(0xF0F0F0));
    // A page shown smaller than its size stays readable; strokes are smooth.
    ui->graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                     QPainter::TextAntialiasing);

    // Each change the scene reports refreshes the undo and redo buttons; otherwise they would only
    // change after the dialog's own buttons.
    connect(m_scene, &GraphicsScene::itemChanged, this, &Dialog_ImageEditor::on_itemChanged);
    updateUndoRedo();
}

Dialog_ImageEditor::~Dialog_ImageEditor()
{
    // The view goes with the form; the scene, a child of the dialog, after it.
    delete ui;
}

QGraphicsView* Dialog_ImageEditor::view() const
{
    return ui->graphicsView;
}

void Dialog_ImageEditor::setImage(const QImage& image)
{
    // The size and resolution are kept for export and for fitting. Until a page arrives they stay
    // at -1, which makes fit and export do nothing.
    m_width = image.width();
    m_height = image.height();
    m_dotsPerMeterX = image.dotsPerMeterX();
    m_dotsPerMeterY = image.dotsPerMeterY();
    // The page is the first item, below everything drawn later.
    m_scene->addPixmap(QPixmap::fromImage(image));
    // A new page always starts fitted, so resizes keep it fitted until a zoom button is used.
    on_btn_fit_clicked();
}

QImage Dialog_ImageEditor::exportImage()
{
    // No page has been set yet, so there is nothing to render.
    if (m_width <= 0 || m_height <= 0)
        return QImage();
    // Only the page's own rectangle is rendered, one scene unit to a pixel:
    // a stroke reaching past an edge is cut off there and never moves or
    // shrinks the page.
    QImage canvas(m_width, m_height, QImage::Format_RGB32);
    if (canvas.isNull())
        return QImage();
    // White shows wherever the page pixmap leaves pixels transparent or uncovered.
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        // Smooth strokes; the page itself is drawn one to one either way.
        painter.setRenderHint(QPainter::Antialiasing);
        // Source and target are the same rectangle, so the view's zoom plays no part in the
        // result.
        m_scene->render(&painter, QRectF(0, 0, m_width, m_height), QRectF(0, 0, m_width, m_height),
                        Qt::KeepAspectRatio);
    }
    // The 32-bit canvas becomes 24-bit RGB. If the conversion fails, the null image is returned as
    // it is.
    QImage result = canvas.convertToFormat(QImage::Format_RGB888);
    if (result.isNull())
        return result;
    // The page's resolution is copied over, so the export keeps the source's physical size.
    result.setDotsPerMeterX(m_dotsPerMeterX);
    result.setDotsPerMeterY(m_dotsPerMeterY);
    return result;
}

// ---------------------------------------------------------------------------
// Tools

void Dialog_ImageEditor::chooseTool(QPushButton* button, int flag, bool checked)
{
    // Clicking one tool unchecks the others. Clicking the checked tool again unchecks it, so
    // checked is false and the scene gets no tool.
    QPushButton* const tools[] = {ui->btn_rect, ui->btn_ellipse, ui->btn_line, ui->btn_arrow,
                                  ui->btn_pen,  ui->btn_text,    ui->btn_mask};
    for (QPushButton* tool : tools) {
        if (tool != button)
            tool->setChecked(false);
    }
    m_scene->setItemFlag(checked ? flag : GraphicsScene::Item_None);
    // Committing an open text is a new step in the history.
    updateUndoRedo();
}

void Dialog_ImageEditor::on_btn_rect_clicked(bool checked)
{
    chooseTool(ui->btn_rect, GraphicsScene::Item_Rect, checked);
}

void Dialog_ImageEditor::on_btn_ellipse_clicked(bool checked)
{
    chooseTool(ui->btn_ellipse, GraphicsScene::Item_Ellipse, checked);
}

void Dialog_ImageEditor::on_btn_line_clicked(bool checked)
{
    chooseTool(ui->btn_line, GraphicsScene::Item_Line, checked);
}

void Dialog_ImageEditor::on_btn_arrow_clicked(bool checked)
{
    chooseTool(ui->btn_arrow, GraphicsScene::Item_Arrow, checked);
}

void Dialog_ImageEditor::on_btn_pen_clicked(bool checked)
{
    chooseTool(ui->btn_pen, GraphicsScene::Item_Pen, checked);
}

void Dialog_ImageEditor::on_btn_text_clicked(bool checked)
{
    chooseTool(ui->btn_text, GraphicsScene::Item_Text, checked);
}

void Dialog_ImageEditor::on_btn_mask_clicked(bool checked)
{
    chooseTool(ui->btn_mask, GraphicsScene::Item_Mask, checked);
}

void Dialog_ImageEditor::on_btn_color_clicked()
{
    QColorDialog dlg(m_scene->pen().color(), this);
    // Cancelling the colour dialog, or choosing an invalid colour, leaves both the button and the
    // scene's colour unchanged.
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QColor color = dlg.currentColor();
    if (!color.isValid())
        return;
    // The button's face and border take the chosen colour, so the current pen colour stays
    // visible.
    ui->btn_color->setStyleSheet(
        QStringLiteral("QPushButton{background-color:%1;border:1px solid %2}").arg(color.name(), color.name()));
    m_scene->setColor(color);
}

void Dialog_ImageEditor::on_comboBox_lineWidth_currentIndexChanged(int index)
{
    // A combo box reports -1 when it has no current item, and that case is ignored.
    if (index >= 0)
        m_scene->setLineWidth(ui->comboBox_lineWidth->itemData(index).toInt());
}

void Dialog_ImageEditor::on_comboBox_textSize_currentIndexChanged(int index)
{
    if (index >= 0)
        m_scene->setTextSize(ui->comboBox_textSize->itemData(index).toInt());
}

// ---------------------------------------------------------------------------
// History

void Dialog_ImageEditor::updateUndoRedo()
{
    // Only the scene knows its history. These buttons mirror it after every action that can change
    // it.
    ui->btn_undo->setEnabled(m_scene->isCanUndo());
    ui->btn_redo->setEnabled(m_scene->isCanRedo());
}

void Dialog_ImageEditor::on_btn_undo_clicked()
{
    m_scene->undo();
    updateUndoRedo();
}

void Dialog_ImageEditor::on_btn_redo_clicked()
{
    m_scene->redo();
    updateUndoRedo();
}

void Dialog_ImageEditor::on_btn_clear_clicked()
{
    // Clearing can change what undo and redo have to offer, so the buttons are refreshed.
    m_scene->clear();
    updateUndoRedo();
}

void Dialog_ImageEditor::on_itemChanged()
{
    updateUndoRedo();
}

// ---------------------------------------------------------------------------
// Zoom

void Dialog_ImageEditor::applyZoomStep()
{
    // The view is scaled to the step at m_zoomIndex. A chosen step ends fit mode, so later resizes
    // keep this scale.
    const float scale = zoomSteps().at(m_zoomIndex);
    ui->graphicsView->setTransform(QTransform::fromScale(scale, scale));
    m_fit = false;
    ui->btn_zoomOut->setEnabled(m_zoomIndex >= 1);
    // Zoom out is allowed from the second step, zoom in up to the second-last. With 14 steps,
    // index 12 still allows zoom in to 13 (6.0).
    ui->btn_zoomIn->setEnabled(m_zoomIndex <= zoomSteps().size() - 2);
}

void Dialog_ImageEditor::on_btn_zoomIn_clicked()
{
    // At the last step, or past it after a large fit, zooming in does nothing.
    if (m_zoomIndex >= zoomSteps().size() - 1)
        return;
    ++m_zoomIndex;
    applyZoomStep();
}

void Dialog_ImageEditor::on_btn_zoomOut_clicked()
{
    // At index 0 (0.1) there is no smaller step. After a fit at 0.171 the index is 1, and this
    // goes to 0.1. After a fit above 6.0 the index is 14, and the clamp below gives 13, the 6.0
    // step.
    if (m_zoomIndex < 1)
        return;
    // After a fit larger than every step the index stands past the last one.
    m_zoomIndex = qMin(m_zoomIndex - 1, zoomSteps().size() - 1);
    applyZoomStep();
}

void Dialog_ImageEditor::on_btn_zoom_clicked()
{
    // The identity transform shows one scene unit per screen pixel. m_zoomIndex is left as it was,
    // so the next zoom button moves from the last step or fit position.
    ui->graphicsView->setTransform(QTransform());
    m_fit = false;
}

void Dialog_ImageEditor::on_btn_fit_clicked()
{
    // Fit mode is set even without a page, so the first page and later resizes are fitted.
    m_fit = true;
    if (m_width <= 0 || m_height <= 0)
        return;
    const QGraphicsView* view = ui->graphicsView;
    // Each side leaves 5 pixels of the view spare. Example: a 2480 x 3508 page in an 805 x 605
    // view gives min(800/2480, 600/3508) = min(0.323, 0.171) = 0.171.
    const float scale = qMin(float(view->width() - 5) / float(m_width), float(view->height() - 5) / float(m_height));
    ui->graphicsView->setTransform(QTransform::fromScale(scale, scale));

    // The next zoom-in step is the first one larger than the fitted scale.
    const QVector<float>& steps = zoomSteps();
    // If no step is larger, the index becomes 14, one past the end. Zoom in is then off and zoom
    // out goes to the last step. With 0.171 the loop stops at index 1 (0.2), so zoom in goes on to
    // 0.3 and zoom out to 0.1.
    m_zoomIndex = steps.size();
    for (int i = 0; i < steps.size(); ++i) {
        if (steps.at(i) > scale) {
            m_zoomIndex = i;
            break;
        }
    }
    ui->btn_zoomOut->setEnabled(m_zoomIndex >= 1);
    ui->btn_zoomIn->setEnabled(m_zoomIndex < steps.size() - 1);
}

void Dialog_ImageEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The scale is recomputed for the new size only in fit mode; a chosen zoom stays as it is.
    if (m_fit)
        on_btn_fit_clicked();
}

// ---------------------------------------------------------------------------
// Closing

void Dialog_ImageEditor::on_btn_ok_clicked()
{
    // Text still being typed belongs to the result.
    m_scene->setItemFlag(GraphicsScene::Item_None);
    accept();
}

void Dialog_ImageEditor::on_btn_cancel_clicked()
{
    m_scene->setItemFlag(GraphicsScene::Item_None);
    // Ending the tool here too closes any open text before the dialog goes away.
    reject();
}
