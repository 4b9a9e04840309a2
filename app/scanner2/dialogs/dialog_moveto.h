// SPDX-License-Identifier: GPL-3.0-or-later
// Where the selected items go: a 1-based position shown, a 0-based index returned.
#pragma once

#include <QDialog>

namespace Ui {
class Dialog_MoveTo;
}

class Dialog_MoveTo : public QDialog
{
    Q_OBJECT

public:
    // count: number of items; startIndex: 0-based index shown first.
    Dialog_MoveTo(int count, int startIndex, QWidget* parent = nullptr);
    ~Dialog_MoveTo() override;

    int getMoveToIndex() const;

private:
    Ui::Dialog_MoveTo* ui;
};
