// SPDX-License-Identifier: GPL-3.0-or-later
// "Image crop": automatic crop, deskew and filling of the black scan border,
// with the detection parameters and example pictures that show what the
// control under the mouse does. The settings live in the section "autoCrop"
// and are written when the dialog is accepted.
#pragma once

#include <QDialog>
#include <QPixmap>

#include "KxImgProc.h"

namespace Ui {
class Dialog_ImgProc_AutoCrop;
}

class QButtonGroup;

struct AutoCropSettings {
    bool crop = false;
    bool deskew = false;
    bool fillBlank = false;
    bool convex = true;
    bool autoColor = true;
    bool useAdvancedParam = false;
    int threshold = 40;
    int noise = 8;
    int indent = 5;

    static AutoCropSettings load();
    void save() const;
    // The record the crop call is given: the fill choices only when filling,
    // the detection values only when the advanced parameters are on.
    KxImgProcAutoCropParam paramRecord() const;
};

class Dialog_ImgProc_AutoCrop : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_ImgProc_AutoCrop(QWidget* parent = nullptr);
    ~Dialog_ImgProc_AutoCrop() override;

    // What the dialog holds (after acceptance: what was stored).
    AutoCropSettings settings() const { return m_settings; }

    // The example pictures: -1 none yet, else 0 to 6.
    int currentExample() const { return m_example; }
    // The example the mouse over widget w selects, or -1 for none.
    int exampleFor(QWidget* w) const;
    // Shows example n (0 to 6) unless it is already shown.
    void showExample(int n);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onRestoreDefault();

private:
    void showSettings(const AutoCropSettings& s);
    AutoCropSettings shownSettings() const;

    Ui::Dialog_ImgProc_AutoCrop* ui;
    QButtonGroup* m_shapeGroup = nullptr;
    QButtonGroup* m_colourGroup = nullptr;
    AutoCropSettings m_settings;
    int m_example = -1;
    bool m_arrowLoaded = false;
};
