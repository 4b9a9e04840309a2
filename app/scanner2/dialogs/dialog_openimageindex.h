// SPDX-License-Identifier: GPL-3.0-or-later
// Which item to jump to: a 1-based number shown, a 0-based index returned.
#pragma once

#include <QDialog>

namespace Ui {
class Dialog_OpenImageIndex;
}

class Dialog_OpenImageIndex : public QDialog
{
    Q_OBJECT

public:
    // count: number of items; startIndex: 0-based index shown first.
    Dialog_OpenImageIndex(int count, int startIndex, QWidget* parent = nullptr);
    ~Dialog_OpenImageIndex() override;

    int getIndex() const;

private:
    Ui::Dialog_OpenImageIndex* ui;
};
