// SPDX-License-Identifier: GPL-3.0-or-later
// Annotates one page with shapes, strokes, masks and text; on OK the page
// with its drawing is rendered into a new 24-bit image.
#pragma once

#include <QDialog>
#include <QImage>
#include <QVector>

namespace Ui {
class Dialog_ImageEditor;
}

class GraphicsScene;
class QGraphicsView;
class QPushButton;
class QResizeEvent;

class Dialog_ImageEditor : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_ImageEditor(QWidget* parent = nullptr);
    ~Dialog_ImageEditor() override;

    // The page to draw on, shown fitted to the view.
    void setImage(const QImage& image);
    // The page with its drawing, at the page's size and resolution, as RGB888;
    // what was drawn past the page's edges is cut off. Null without a page.
    QImage exportImage();

    // For tests: the scene, the view, the zoom position and the fit flag.
    GraphicsScene* scene() const { return m_scene; }
    QGraphicsView* view() const;
    int zoomIndex() const { return m_zoomIndex; }
    bool isFit() const { return m_fit; }
    // The zoom steps, smallest first.
    static const QVector<float>& zoomSteps();

public slots:
    void on_btn_rect_clicked(bool checked);
    void on_btn_ellipse_clicked(bool checked);
    void on_btn_line_clicked(bool checked);
    void on_btn_arrow_clicked(bool checked);
    void on_btn_pen_clicked(bool checked);
    void on_btn_text_clicked(bool checked);
    void on_btn_mask_clicked(bool checked);
    void on_btn_color_clicked();
    void on_comboBox_lineWidth_currentIndexChanged(int index);
    void on_comboBox_textSize_currentIndexChanged(int index);
    void on_btn_undo_clicked();
    void on_btn_redo_clicked();
    void on_btn_clear_clicked();
    void on_btn_zoomIn_clicked();
    void on_btn_zoomOut_clicked();
    void on_btn_zoom_clicked();
    void on_btn_fit_clicked();
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void on_itemChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Checks the tool's button alone (or none) and hands the tool to the scene.
    void chooseTool(QPushButton* button, int flag, bool checked);
    void updateUndoRedo();
    void applyZoomStep();

    Ui::Dialog_ImageEditor* ui;
    GraphicsScene* m_scene = nullptr;
    int m_width = -1;
    int m_height = -1;
    int m_dotsPerMeterX = 0;
    int m_dotsPerMeterY = 0;
    int m_zoomIndex = 7;
    bool m_fit = true;
};
