// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_moveto.h"
#include "ui_dialog_moveto.h"

#include <QPushButton>

Dialog_MoveTo::Dialog_MoveTo(int count, int startIndex, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_MoveTo)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    // A count below 1 still gives the range 1..1; setValue clamps startIndex + 1 into the range,
    // e.g. count 4 and startIndex 9 show 4.
    ui->spinBox->setRange(1, count < 1 ? 1 : count);
    ui->spinBox->setValue(startIndex + 1);
}

Dialog_MoveTo::~Dialog_MoveTo()
{
    delete ui;
}

int Dialog_MoveTo::getMoveToIndex() const
{
    // Shown position 3 returns index 2.
    return ui->spinBox->value() - 1;
}
