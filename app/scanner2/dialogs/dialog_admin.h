// SPDX-License-Identifier: GPL-3.0-or-later
// Signing in as the administrator. The dialog asks a checker whether the
// typed password is right and never holds the password itself. After the
// third wrong password in a row, each further try waits a little longer
// (1 s, 2 s, 4 s ... up to 30 s); the account is never locked for good.
#pragma once

#include <QDialog>
#include <functional>

namespace Ui {
class Dialog_Admin;
}

class QTimer;

class Dialog_Admin : public QDialog
{
    Q_OBJECT

public:
    using Checker = std::function<bool(const QString&)>;
    Dialog_Admin(Checker check, QWidget* parent = nullptr);
    ~Dialog_Admin() override;

    // Milliseconds to wait after this many wrong passwords in a row.
    static int retryDelayMs(int failures);
    // Whether a try is being held back after wrong passwords.
    bool isWaiting() const;

private slots:
    void on_lineEdit_textChanged(const QString& text);
    void on_cbtn_showPassword_toggled(bool checked);
    void on_btn_signIn_clicked();
    void on_btn_cancel_clicked();

private:
    void updateSignIn();

    Ui::Dialog_Admin* ui;
    Checker m_check;
    QTimer* m_retryTimer = nullptr;
    int m_failures = 0;
};
