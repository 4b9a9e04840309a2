// SPDX-License-Identifier: GPL-3.0-or-later
#include "widget_imgproc_base.h"
#include "ui_widget_imgproc_base.h"

#include <QSignalBlocker>

#include <cmath>

Widget_Imgproc_Base::Widget_Imgproc_Base(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Widget_Imgproc_Base)
{
    ui->setupUi(this);

    // Slider and spin box mirror each other; only the spin boxes signal.
    connect(ui->slider_brightness, &QSlider::valueChanged, ui->spin_brightness, &QSpinBox::setValue);
    // Only a spin box change emits. The slider is set under a blocker, so its own valueChanged
    // does not feed back into the spin box and fire a second signal.
    connect(ui->spin_brightness, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        const QSignalBlocker block(ui->slider_brightness);
        ui->slider_brightness->setValue(v);
        emit brightness_change(v);
    });
    connect(ui->slider_contrast, &QSlider::valueChanged, ui->spin_contrast, &QSpinBox::setValue);
    connect(ui->spin_contrast, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        const QSignalBlocker block(ui->slider_contrast);
        ui->slider_contrast->setValue(v);
        emit contrast_change(v);
    });
    // The gamma slider holds hundredths. Position 150 sets the spin box to 1.5, and the spin box
    // handler then emits gamma_change.
    connect(ui->slider_gamma, &QSlider::valueChanged, this,
            [this](int pos) { ui->spin_gamma->setValue(sliderToGamma(pos)); });
    connect(ui->spin_gamma, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        const QSignalBlocker block(ui->slider_gamma);
        ui->slider_gamma->setValue(gammaToSlider(v));
        emit gamma_change(v);
    });
    // All three sliders report a release through one signal, so a listener cannot tell which one
    // was let go.
    for (QSlider* slider : {ui->slider_brightness, ui->slider_contrast, ui->slider_gamma})
        connect(slider, &QSlider::sliderReleased, this, &Widget_Imgproc_Base::sliderReleased);
}

bool Widget_Imgproc_Base::isSliderDown() const
{
    return ui->slider_brightness->isSliderDown() || ui->slider_contrast->isSliderDown()
        || ui->slider_gamma->isSliderDown();
}

Widget_Imgproc_Base::~Widget_Imgproc_Base()
{
    delete ui;
}

int Widget_Imgproc_Base::gammaToSlider(double gamma)
{
    // This rounds to the nearest hundredth rather than truncating. 0.29 * 100 is 28.999... in
    // binary and would become 28, while lround gives 29.
    return static_cast<int>(std::lround(gamma * 100.0));
}

double Widget_Imgproc_Base::sliderToGamma(int position)
{
    // This is the inverse of gammaToSlider for whole positions: 29 gives 0.29.
    return position / 100.0;
}

void Widget_Imgproc_Base::setBrightness(int value)
{
    ui->spin_brightness->setValue(value);
}

void Widget_Imgproc_Base::setContrast(int value)
{
    ui->spin_contrast->setValue(value);
}

void Widget_Imgproc_Base::setGamma(double value)
{
    ui->spin_gamma->setValue(value);
}

// Each setter goes through its spin box. Each value that actually changes emits its own signal,
// and a control already at its default emits nothing.
void Widget_Imgproc_Base::setDefault()
{
    setBrightness(0);
    setContrast(0);
    setGamma(1.0);
}

int Widget_Imgproc_Base::brightness() const
{
    return ui->spin_brightness->value();
}

int Widget_Imgproc_Base::contrast() const
{
    return ui->spin_contrast->value();
}

double Widget_Imgproc_Base::gamma() const
{
    return ui->spin_gamma->value();
}
