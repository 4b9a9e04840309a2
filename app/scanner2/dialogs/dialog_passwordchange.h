// SPDX-License-Identifier: GPL-3.0-or-later
// Changing the administrator password: the old one (checked by the given
// checker), the new one twice, 8 to 20 characters of letters, digits and
// ! @ # % ^ & * ( ) _.
#pragma once

#include <QDialog>
#include <functional>

namespace Ui {
class Dialog_PasswordChange;
}

class QLineEdit;

class Dialog_PasswordChange : public QDialog
{
    Q_OBJECT

public:
    using Checker = std::function<bool(const QString&)>;
    Dialog_PasswordChange(Checker checkOld, QWidget* parent = nullptr);
    ~Dialog_PasswordChange() override;

    // The new password, once the dialog was accepted.
    QString getNewPassword() const { return m_newPassword; }

private slots:
    void on_lineEdit_newPassword_textChanged(const QString& text);
    void on_lineEdit_confirmPassword_textChanged(const QString& text);
    void on_cbtn_showPassword_toggled(bool checked);
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

private:
    void passwordChanged(const QString& text);
    void showRuleTip(QLineEdit* field);

    Ui::Dialog_PasswordChange* ui;
    Checker m_checkOld;
    QString m_newPassword;
};
