// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_savemessagebox.h"
#include "ui_dialog_savemessagebox.h"

Dialog_SaveMessageBox::Dialog_SaveMessageBox(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_SaveMessageBox)
{
    ui->setupUi(this);
    // Replacing the flags keeps only the close button in the title bar; closing the window that
    // way rejects without touching m_choice.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

Dialog_SaveMessageBox::~Dialog_SaveMessageBox()
{
    delete ui;
}

void Dialog_SaveMessageBox::on_pbtn_yes_clicked()
{
    m_choice = Choice_Yes;
    accept();
}

void Dialog_SaveMessageBox::on_pbtn_yesToAll_clicked()
{
    m_choice = Choice_YesToAll;
    accept();
}

// Only No rejects; Yes and Yes-to-all both accept, so a caller tells those two apart through
// getChoice().
void Dialog_SaveMessageBox::on_pbtn_No_clicked()
{
    m_choice = Choice_No;
    reject();
}
