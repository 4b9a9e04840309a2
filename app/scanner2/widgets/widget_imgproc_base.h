// SPDX-License-Identifier: GPL-3.0-or-later
// The three tone controls (brightness, contrast, gamma), each a slider and a
// spin box that mirror each other. Used by the Adjust dialog and the side bar.
#pragma once

#include <QWidget>

namespace Ui {
class Widget_Imgproc_Base;
}

class Widget_Imgproc_Base : public QWidget
{
    Q_OBJECT

public:
    explicit Widget_Imgproc_Base(QWidget* parent = nullptr);
    ~Widget_Imgproc_Base() override;

    void setBrightness(int value);
    void setContrast(int value);
    void setGamma(double value);
    // Brightness 0, contrast 0, gamma 1.0.
    void setDefault();

    // A slider is held by the mouse: its steps are previews, and
    // sliderReleased follows when it is let go.
    bool isSliderDown() const;

    int brightness() const;
    int contrast() const;
    double gamma() const;

    // The gamma slider's position for a gamma value and back.
    static int gammaToSlider(double gamma);
    static double sliderToGamma(int position);

signals:
    // Emitted when a spin box changes, so that a slider move and a spin edit
    // each give exactly one signal.
    void brightness_change(int value);
    void contrast_change(int value);
    void gamma_change(double value);
    // One of the sliders was let go.
    void sliderReleased();

private:
    Ui::Widget_Imgproc_Base* ui;
};
