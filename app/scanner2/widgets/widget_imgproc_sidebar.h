// SPDX-License-Identifier: GPL-3.0-or-later
// The side bar that slides in over the viewer's right edge: brightness,
// contrast, gamma and "Enhance Text" previewed live on the page, then
// confirmed with "Ok" or dropped with "Cancel". It keeps its own copy of the
// page it adjusts, so every preview starts from the unadjusted page.
#pragma once

#include <QWidget>

#include "KxBase.h"
#include "kximagemeta.h"

namespace Ui {
class Widget_Imgproc_SideBar;
}

class Widget_Imgproc_SideBar : public QWidget
{
    Q_OBJECT

public:
    explicit Widget_Imgproc_SideBar(QWidget* parent = nullptr);
    ~Widget_Imgproc_SideBar() override;

    // Replaces the copy with a clone of image (nothing converted) and puts
    // the controls back to their defaults without previewing anything.
    void setImage(KxImage image);
    // Enables or disables the "Ok" button only.
    void enableUI(bool enable);

    // The copy (owned by the side bar) and the values shown.
    KxImage image() const { return m_image; }
    int brightness() const;
    int contrast() const;
    double gamma() const;
    bool enhanceText() const;
    // A slider is being dragged: the values are passing through, and a
    // last applyToImage follows when it is let go.
    bool isDragging() const;

signals:
    void applyToImage(KxImage image, int brightness, int contrast, double gamma, bool enhanceText);
    void finish(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_pbtn_restore_clicked();
    void on_pbtn_ok_clicked();
    void on_pbtn_cancel_clicked();

private:
    void restoreDefaults();
    void emitApply();

    Ui::Widget_Imgproc_SideBar* ui;
    KxImage m_image = nullptr;
    bool m_emitEnabled = true;
    // The last value was shown while a slider was held.
    bool m_dragPreviewed = false;
};
