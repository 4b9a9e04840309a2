// SPDX-License-Identifier: GPL-3.0-or-later
// Where an insert scan puts its pages: before the first page (0), before the
// current page (1), after the current page (2) or after the last page (3).
// The choice is remembered in the configuration when the dialog is accepted.
#pragma once

#include <QDialog>

namespace Ui {
class Dialog_InsertIndex;
}

class QButtonGroup;

class Dialog_InsertIndex : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_InsertIndex(QWidget* parent = nullptr);
    ~Dialog_InsertIndex() override;

    // The stored value until a button is clicked, even one outside 0..3;
    // callers treat anything but 0, 1 and 2 as "after the last page".
    int getInsertType() const { return m_insertType; }

public slots:
    void accept() override;

private slots:
    void onTypeClicked(int id);

private:
    Ui::Dialog_InsertIndex* ui;
    QButtonGroup* m_group = nullptr;
    int m_insertType = 3;
};
