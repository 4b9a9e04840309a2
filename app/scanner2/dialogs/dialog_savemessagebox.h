// SPDX-License-Identifier: GPL-3.0-or-later
// Asked when an edited page is about to be left: save it, save it and stop
// asking (auto-save), or drop the edits.
#pragma once

#include <QDialog>

namespace Ui {
class Dialog_SaveMessageBox;
}

class Dialog_SaveMessageBox : public QDialog
{
    Q_OBJECT

public:
    enum Choice { Choice_Yes = 0, Choice_YesToAll = 1, Choice_No = 2 };

    explicit Dialog_SaveMessageBox(QWidget* parent = nullptr);
    ~Dialog_SaveMessageBox() override;

    // Choice_No until a button is clicked; closing the window keeps it.
    int getChoice() const { return m_choice; }

private slots:
    void on_pbtn_yes_clicked();
    void on_pbtn_yesToAll_clicked();
    void on_pbtn_No_clicked();

private:
    Ui::Dialog_SaveMessageBox* ui;
    int m_choice = Choice_No;
};
