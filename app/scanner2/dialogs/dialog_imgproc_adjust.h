// SPDX-License-Identifier: GPL-3.0-or-later
// "Adjust": brightness, contrast and gamma of the shown page, with a before
// and after preview. With "Apply to image" on, every change is also pushed to
// the main viewer through applyToImage.
#pragma once

#include <QDialog>

#include "KxBase.h"
#include "kximagemeta.h"

namespace Ui {
class Dialog_ImgProc_Adjust;
}

class Widget_Imgproc_Base;

class Dialog_ImgProc_Adjust : public QDialog
{
    Q_OBJECT

public:
    // Both previews get a copy of image; the caller keeps it.
    Dialog_ImgProc_Adjust(KxImage image, QWidget* parent = nullptr);
    ~Dialog_ImgProc_Adjust() override;

    // The images of the two previews, owned by them.
    KxImage getBeforeImage() const;
    KxImage getAfterImage() const;

    Widget_Imgproc_Base* tonePanel() const { return m_tonePanel; }

signals:
    void applyToImage(KxImage image);

public slots:
    void accept() override;

private slots:
    void on_cbtn_preview_toggled(bool checked);
    void on_cbtn_applyImg_toggled(bool checked);
    void onRestoreDefault();

private:
    void process();

    Ui::Dialog_ImgProc_Adjust* ui;
    Widget_Imgproc_Base* m_tonePanel = nullptr;
    int m_brightness = 0;
    int m_contrast = 0;
    double m_gamma = 1.0;
};
