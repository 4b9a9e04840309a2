// SPDX-License-Identifier: GPL-3.0-or-later
// The choice before a multiple rotation: which way to turn, and which files
// of the strip.
#pragma once

#include <QDialog>

class QButtonGroup;

namespace Ui {
class Dialog_MultiRotate;
}

class Dialog_MultiRotate : public QDialog
{
    Q_OBJECT

public:
    // Page choices.
    enum Pages {
        Pages_Current = 0,
        Pages_Selected = 1,
        Pages_Odd = 2,  // items 1, 3, 5, ... counted from 1
        Pages_Even = 3, // items 2, 4, 6, ...
        Pages_All = 4
    };

    explicit Dialog_MultiRotate(QWidget* parent = nullptr);
    ~Dialog_MultiRotate() override;

    // The rotation id (MultiRotateJob::Rotation) and the page choice.
    int getRotation() const { return m_rotation; }
    int getPageType() const { return m_pageType; }

    QButtonGroup* rotationGroup() const { return m_rotationGroup; }
    QButtonGroup* pageGroup() const { return m_pageGroup; }

public slots:
    void on_rotation_rbtn_clicked(int id);
    void on_page_rbtn_clicked(int id);

private:
    Ui::Dialog_MultiRotate* ui;
    QButtonGroup* m_rotationGroup = nullptr;
    QButtonGroup* m_pageGroup = nullptr;
    int m_rotation = 0;
    int m_pageType = 0;
};
