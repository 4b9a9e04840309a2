// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_input.h"
#include "ui_dialog_input.h"

#include <QMessageBox>
#include <QRegularExpression>

// Opens as a dialog window whose title bar offers a close button.
Dialog_Input::Dialog_Input(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , ui(new Ui::Dialog_Input)
{
    ui->setupUi(this);
}

Dialog_Input::~Dialog_Input()
{
    delete ui;
}

void Dialog_Input::init_value(const QString& value)
{
    // Setting m_value here as well means get_inputting_value still returns the starting value when
    // the dialog is cancelled.
    m_value = value;
    setEditText(value);
}

void Dialog_Input::setEditText(const QString& text)
{
    ui->lineEdit->setText(text);
    ui->lineEdit->selectAll();
}

QString Dialog_Input::getText() const
{
    return ui->lineEdit->text();
}

void Dialog_Input::on_pbtn_ok_clicked()
{
    QString text = ui->lineEdit->text();
    // Every white-space character goes, inner ones too: "scan 01" becomes "scan01", while "  "
    // becomes empty and is refused below.
    text.remove(QRegularExpression("\\s"));
    if (text.isEmpty()) {
        QMessageBox::information(this, tr("tips"), tr("The content can not be empty"));
        return;
    }
    m_value = text;
    accept();
}

void Dialog_Input::on_pbtn_cancel_clicked()
{
    reject();
}
