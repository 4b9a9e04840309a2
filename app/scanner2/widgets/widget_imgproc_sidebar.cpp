// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_imgproc_sidebar.h"
#include "ui_widget_imgproc_sidebar.h"

#include <QPainter>

Widget_Imgproc_SideBar::Widget_Imgproc_SideBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Widget_Imgproc_SideBar)
{
    ui->setupUi(this);
    setFixedSize(255, 422);
    ui->pbtn_ok->setEnabled(false);
    // Every tone change and the Enhance Text toggle go through emitApply, which checks
    // m_emitEnabled and the image in one place.
    connect(ui->tonePanel, &Widget_Imgproc_Base::brightness_change, this, &Widget_Imgproc_SideBar::emitApply);
    connect(ui->tonePanel, &Widget_Imgproc_Base::contrast_change, this, &Widget_Imgproc_SideBar::emitApply);
    connect(ui->tonePanel, &Widget_Imgproc_Base::gamma_change, this, &Widget_Imgproc_SideBar::emitApply);
    connect(ui->cbtn_enhanceText, &QCheckBox::toggled, this, &Widget_Imgproc_SideBar::emitApply);
    // Letting a slider go settles the values: the page is done in full.
    connect(ui->tonePanel, &Widget_Imgproc_Base::sliderReleased, this, [this]() {
        if (m_dragPreviewed) {
            m_dragPreviewed = false;
            emitApply();
        }
    });
}

bool Widget_Imgproc_SideBar::isDragging() const
{
    return ui->tonePanel->isSliderDown();
}

Widget_Imgproc_SideBar::~Widget_Imgproc_SideBar()
{
    KxBase_DestroyImage(m_image);
    m_image = nullptr;
    delete ui;
}

void Widget_Imgproc_SideBar::setImage(KxImage image)
{
    KxImage copy = nullptr;
    // The clone is made before the old copy is destroyed, so passing in the side bar's own image()
    // works. A failed clone leaves no image, and emitApply then stays silent until a later
    // setImage succeeds.
    if (image && KxBase_CloneImage(image, 0, 0, &copy) != KX_OK)
        copy = nullptr;
    KxBase_DestroyImage(m_image);
    m_image = copy;
    // The page shown is the copy itself: nothing to preview.
    m_emitEnabled = false;
    // Without the guard, restoreDefaults would emit one applyToImage for each control it changes.
    restoreDefaults();
    m_emitEnabled = true;
}

void Widget_Imgproc_SideBar::enableUI(bool enable)
{
    ui->pbtn_ok->setEnabled(enable);
}

int Widget_Imgproc_SideBar::brightness() const
{
    return ui->tonePanel->brightness();
}

int Widget_Imgproc_SideBar::contrast() const
{
    return ui->tonePanel->contrast();
}

double Widget_Imgproc_SideBar::gamma() const
{
    return ui->tonePanel->gamma();
}

bool Widget_Imgproc_SideBar::enhanceText() const
{
    return ui->cbtn_enhanceText->isChecked();
}

void Widget_Imgproc_SideBar::emitApply()
{
    if (!m_emitEnabled || !m_image)
        return;
    // This records whether this preview came while a slider was held. The release handler uses it
    // to decide whether to send the values again.
    m_dragPreviewed = isDragging();
    emit applyToImage(m_image, brightness(), contrast(), gamma(), enhanceText());
}

void Widget_Imgproc_SideBar::restoreDefaults()
{
    ui->tonePanel->setDefault();
    ui->cbtn_enhanceText->setChecked(false);
}

void Widget_Imgproc_SideBar::on_pbtn_restore_clicked()
{
    restoreDefaults();
}

void Widget_Imgproc_SideBar::on_pbtn_ok_clicked()
{
    // The viewer keeps the adjusted page; the controls go back quietly.
    m_emitEnabled = false;
    restoreDefaults();
    m_emitEnabled = true;
    emit finish(true);
}

void Widget_Imgproc_SideBar::on_pbtn_cancel_clicked()
{
    // Going back to the defaults shows the unadjusted copy again.
    restoreDefaults();
    // restoreDefaults runs with emitting enabled, so any reset values reach the receiver as
    // applyToImage before finish(false).
    emit finish(false);
}

void Widget_Imgproc_SideBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    // The widget gets a solid fill and a one-pixel grey frame. adjusted(0, 0, -1, -1) keeps the
    // right and bottom lines inside the widget.
    p.fillRect(rect(), QColor(0xF0F0F0));
    p.setPen(QColor("gray"));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
