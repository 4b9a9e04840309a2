// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_openimageindex.h"
#include "ui_dialog_openimageindex.h"

#include <QPushButton>

Dialog_OpenImageIndex::Dialog_OpenImageIndex(int count, int startIndex, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_OpenImageIndex)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
    // Even with no items the spin box keeps the range 1..1, so getIndex returns 0 at least.
    ui->spinBox->setRange(1, count < 1 ? 1 : count);
    ui->spinBox->setValue(startIndex + 1);
}

Dialog_OpenImageIndex::~Dialog_OpenImageIndex()
{
    delete ui;
}

int Dialog_OpenImageIndex::getIndex() const
{
    // The 1-based number goes back to a 0-based index: 1 gives 0, count gives count - 1.
    return ui->spinBox->value() - 1;
}
