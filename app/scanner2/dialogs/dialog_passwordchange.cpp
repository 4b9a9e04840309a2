// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_passwordchange.h"
#include "ui_dialog_passwordchange.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolTip>

// m_checkOld is moved in and consulted only when OK is pressed.
Dialog_PasswordChange::Dialog_PasswordChange(Checker checkOld, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_PasswordChange)
    , m_checkOld(std::move(checkOld))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // The validator matches the whole text, so every character must be a letter, a digit or one of
    // the listed signs.
    const QRegularExpression rule(QStringLiteral("[a-zA-Z0-9!@#%^&*()_]+$"));
    for (QLineEdit* field : { ui->lineEdit_oldPassword, ui->lineEdit_newPassword, ui->lineEdit_confirmPassword }) {
        field->setValidator(new QRegularExpressionValidator(rule, field));
        // inputRejected fires when the validator turns a keystroke away; the tip then appears at
        // that field's top-left corner.
        connect(field, &QLineEdit::inputRejected, this, [this, field] { showRuleTip(field); });
    }
}

Dialog_PasswordChange::~Dialog_PasswordChange()
{
    delete ui;
}

void Dialog_PasswordChange::showRuleTip(QLineEdit* field)
{
    QToolTip::showText(field->mapToGlobal(QPoint(0, 0)),
                       tr("Password only allowed to use numbers, English and special characters."), field);
}

void Dialog_PasswordChange::passwordChanged(const QString& text)
{
    // text is one of the two checked fields, so OK enables only while new and confirmation both
    // hold at least 8 characters; e.g. 8 and 7 keep it disabled.
    ui->btn_ok->setEnabled(text.size() >= 8 && ui->lineEdit_newPassword->text().size() >= 8 &&
                           ui->lineEdit_confirmPassword->text().size() >= 8);
}

void Dialog_PasswordChange::on_lineEdit_newPassword_textChanged(const QString& text)
{
    passwordChanged(text);
}

void Dialog_PasswordChange::on_lineEdit_confirmPassword_textChanged(const QString& text)
{
    passwordChanged(text);
}

void Dialog_PasswordChange::on_cbtn_showPassword_toggled(bool checked)
{
    // Unchecked, characters show while being typed and are masked after.
    const QLineEdit::EchoMode mode = checked ? QLineEdit::Normal : QLineEdit::PasswordEchoOnEdit;
    ui->lineEdit_oldPassword->setEchoMode(mode);
    ui->lineEdit_newPassword->setEchoMode(mode);
    ui->lineEdit_confirmPassword->setEchoMode(mode);
}

void Dialog_PasswordChange::on_btn_ok_clicked()
{
    // An unset checker counts as a wrong old password, so the dialog cannot be accepted without
    // one.
    if (!m_checkOld || !m_checkOld(ui->lineEdit_oldPassword->text())) {
        QMessageBox::warning(this, tr("Warning"), tr("Old password incorrect.\nPlease try again."));
        return;
    }
    // Compared only after the old password passed, so a wrong old password is reported first.
    if (ui->lineEdit_newPassword->text() != ui->lineEdit_confirmPassword->text()) {
        QMessageBox::warning(this, tr("Warning"),
                             tr("New password and confirm password are not matched.\nPlease make sure the two "
                                "passwords are the same."));
        return;
    }
    m_newPassword = ui->lineEdit_newPassword->text();
    // done(1) equals accepting; the new password is stored just before, so it is readable once
    // exec returns.
    done(1);
}

void Dialog_PasswordChange::on_btn_cancel_clicked()
{
    // done(0) rejects, and m_newPassword stays empty.
    done(0);
}
