// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_admin.h"
#include "ui_dialog_admin.h"

#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

Dialog_Admin::Dialog_Admin(Checker check, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_Admin)
    , m_check(std::move(check))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    const QPixmap icon(":images/image_rsc/statusbar/statusBar_admin.png");
    if (!icon.isNull())
        ui->lbl_icon->setPixmap(icon.scaled(ui->lbl_icon->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &Dialog_Admin::updateSignIn);
}

Dialog_Admin::~Dialog_Admin()
{
    delete ui;
}

// Traced: 0 to 2 failures give 0; 3 gives 1000; 4 gives 2000; 7 gives 16000; 8 gives 32000, capped
// to 30000. The shift stops at 5, so a large count cannot grow the shift without bound.
int Dialog_Admin::retryDelayMs(int failures)
{
    if (failures < 3)
        return 0;
    const int shift = qMin(failures - 3, 5);
    return qMin(1000 << shift, 30000);
}

bool Dialog_Admin::isWaiting() const
{
    return m_retryTimer->isActive();
}

void Dialog_Admin::updateSignIn()
{
    // The timer's timeout calls this again, which turns the button back on once the wait is over
    // and text is present.
    ui->btn_signIn->setEnabled(!ui->lineEdit->text().isEmpty() && !isWaiting());
}

void Dialog_Admin::on_lineEdit_textChanged(const QString&)
{
    updateSignIn();
}

void Dialog_Admin::on_cbtn_showPassword_toggled(bool checked)
{
    ui->lineEdit->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
}

void Dialog_Admin::on_btn_signIn_clicked()
{
    if (isWaiting())
        return;
    // An empty checker makes every try count as a failure.
    if (m_check && m_check(ui->lineEdit->text())) {
        // Result 1 means signed in; Cancel ends the dialog with 0.
        done(1);
        return;
    }
    ++m_failures;
    QMessageBox::warning(this, tr("Warning"), tr("Password incorrect. Please try again."));
    // Back in the field with the wrong text selected, so typing replaces it.
    ui->lineEdit->selectAll();
    ui->lineEdit->setFocus();
    // The wait starts once the message is read.
    const int delay = retryDelayMs(m_failures);
    if (delay > 0) {
        m_retryTimer->start(delay);
        // The timer is active now, so this turns off Sign in until the timer fires.
        updateSignIn();
    }
}

void Dialog_Admin::on_btn_cancel_clicked()
{
    done(0);
}
