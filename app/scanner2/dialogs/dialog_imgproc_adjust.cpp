// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_imgproc_adjust.h"
#include "ui_dialog_imgproc_adjust.h"

#include <QPushButton>
#include <QSignalBlocker>

#include "KxImgProc.h"
#include "KxImgView.h"
#include "configstore.h"
#include "widget_imgproc_base.h"

Dialog_ImgProc_Adjust::Dialog_ImgProc_Adjust(KxImage image, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ImgProc_Adjust)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(463, 543);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
    QPushButton* restore = ui->buttonBox->button(QDialogButtonBox::RestoreDefaults);
    restore->setText(tr("restore default"));
    connect(restore, &QPushButton::clicked, this, &Dialog_ImgProc_Adjust::onRestoreDefault);

    // Without an image both previews stay empty, and process() then returns at once for lack of a
    // before image.
    if (image) {
        ui->view_before->addImage(image);
        ui->view_after->addImage(image);
    }

    m_tonePanel = new Widget_Imgproc_Base(this);
    m_tonePanel->setObjectName("tonePanel");
    // The tone panel goes in at layout position 2, below the preview row, whose stretch is set at
    // index 1.
    ui->verticalLayout->insertWidget(2, m_tonePanel);
    // Defaults are set before the connections below, so they trigger no processing while the
    // dialog opens.
    m_tonePanel->setDefault();
    // Each slider change stores its value and recomputes from the untouched before image, so
    // changes never pile up on an already adjusted result.
    connect(m_tonePanel, &Widget_Imgproc_Base::brightness_change, this, [this](int v) {
        m_brightness = v;
        process();
    });
    connect(m_tonePanel, &Widget_Imgproc_Base::contrast_change, this, [this](int v) {
        m_contrast = v;
        process();
    });
    connect(m_tonePanel, &Widget_Imgproc_Base::gamma_change, this, [this](double v) {
        m_gamma = v;
        process();
    });

    {
        // Set quietly: opening the dialog pushes nothing to the main viewer.
        const QSignalBlocker b1(ui->cbtn_preview);
        const QSignalBlocker b2(ui->cbtn_applyImg);
        ui->cbtn_preview->setChecked(getCfgValue("adjust", "preview", false));
        ui->cbtn_applyImg->setChecked(getCfgValue("adjust", "applyImg", false));
    }
    ui->groupBox_before->setVisible(ui->cbtn_preview->isChecked());
    ui->groupBox_after->setVisible(ui->cbtn_preview->isChecked());
    // The preview row takes spare height only while it is shown.
    ui->verticalLayout->setStretch(1, ui->cbtn_preview->isChecked() ? 1 : 0);
}

Dialog_ImgProc_Adjust::~Dialog_ImgProc_Adjust()
{
    delete ui;
}

KxImage Dialog_ImgProc_Adjust::getBeforeImage() const
{
    KxImage image = nullptr;
    ui->view_before->getImage(&image);
    return image;
}

KxImage Dialog_ImgProc_Adjust::getAfterImage() const
{
    KxImage image = nullptr;
    ui->view_after->getImage(&image);
    return image;
}

void Dialog_ImgProc_Adjust::process()
{
    // The before image is the unchanged page held by the before view, and every run starts from
    // it.
    KxImage before = getBeforeImage();
    Q_ASSERT(before);
    if (!before)
        return;
    KxImageInfo info{};
    if (KxBase_GetImageInfo(before, &info) != KX_OK)
        return;
    KxImage adjusted = nullptr;
    // The target matches the source's size, pixel type and origin. If it cannot be made, the after
    // view and the main viewer keep what they had.
    if (KxBase_CreateImage(info.width, info.height, info.type, info.origin, &adjusted) != KX_OK || !adjusted)
        return;
    int32_t xDpi = 0, yDpi = 0;
    // The resolution is carried over when it can be read; otherwise the new image keeps whatever
    // KxBase_CreateImage gave it.
    if (KxBase_GetImageDpi(before, &xDpi, &yDpi) == KX_OK)
        KxBase_SetImageDpi(adjusted, xDpi, yDpi);
    // If the adjustment fails, the after view keeps its previous result.
    if (KxImgProc_ImageAdjustColors(before, adjusted, m_brightness, m_contrast, static_cast<float>(m_gamma))
        == KX_OK)
        ui->view_after->addImage(adjusted);
    // The temporary is freed once it has been handed to the view, and getAfterImage reads the
    // view's image afterwards.
    KxBase_DestroyImage(adjusted);
    // The pushed image is read back from the after view, so it is the last good result even when
    // this run failed.
    if (ui->cbtn_applyImg->isChecked())
        emit applyToImage(getAfterImage());
}

void Dialog_ImgProc_Adjust::on_cbtn_preview_toggled(bool checked)
{
    ui->groupBox_before->setVisible(checked);
    ui->groupBox_after->setVisible(checked);
    ui->verticalLayout->setStretch(1, checked ? 1 : 0);
}

void Dialog_ImgProc_Adjust::on_cbtn_applyImg_toggled(bool checked)
{
    // Turning this off sends the before image, which puts the untouched page back into the main
    // viewer. Turning it on sends the current result.
    emit applyToImage(checked ? getAfterImage() : getBeforeImage());
}

void Dialog_ImgProc_Adjust::onRestoreDefault()
{
    {
        // Blocking the panel keeps its reset from running process() once per slider. The values
        // are reset by hand below and processed once.
        const QSignalBlocker block(m_tonePanel);
        m_tonePanel->setDefault();
    }
    m_brightness = 0;
    m_contrast = 0;
    m_gamma = 1.0;
    process();
}

void Dialog_ImgProc_Adjust::accept()
{
    // Only OK stores the two check boxes; Cancel leaves the saved choices as they were.
    saveCfgValue("adjust", "preview", ui->cbtn_preview->isChecked());
    saveCfgValue("adjust", "applyImg", ui->cbtn_applyImg->isChecked());
    QDialog::accept();
}
