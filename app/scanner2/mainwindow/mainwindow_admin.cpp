// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: administrator account, device and driver logs, log files and
// the cache settings.
#include "mainwindow_p.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "deviceuser.h"
#include "dialog_admin.h"
#include "dialog_logmanager.h"
#include "dialog_passwordchange.h"
#include "passwordstore.h"
#include "versiondll.h"

// Does nothing while already signed in. The dialog tests typed passwords with
// PasswordStore::check, and any non-zero exec result counts as a successful sign-in.
void MainWindow::on_act_signIn_triggered()
{
    if (m_adminLogin)
        return;
    Dialog_Admin dlg(&PasswordStore::check, this);
    m_adminLogin = dlg.exec() != 0;
    // Runs whether or not sign-in succeeded, so the enabled actions always follow the new
    // m_adminLogin value.
    updateActionStatus();
    if (!m_adminLogin)
        return;
    // Both the device login and the login report happen only after a successful sign-in. Each is
    // skipped when its pointer is null.
    if (m_devUser)
        m_devUser->Login();
    if (m_versionDll)
        m_versionDll->PostUserLoginInfo("Scanner", m_brandName);

    // The factory default is known to everyone who has the manual.
    if (PasswordStore::usesFactoryDefault()) {
        // The offer comes after m_adminLogin is set, because on_act_passwordChange_triggered
        // returns at once for a signed-out user.
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("Question"),
            tr("You signed in with the factory default password. Anyone who knows it can sign in.\n"
               "Change the password now?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            on_act_passwordChange_triggered();
    }
}

void MainWindow::on_act_signOut_triggered()
{
    if (!m_adminLogin)
        return;
    if (m_devUser)
        m_devUser->Logout();
    // Any answer other than Yes leaves m_adminLogin set and skips the logout report.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        nullptr, tr("Question"), tr("Sure to sign out administrator account?"), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_adminLogin = false;
    updateActionStatus();
    if (m_versionDll)
        m_versionDll->PostUserLogoutInfo("Scanner", m_brandName);
}

void MainWindow::on_act_passwordChange_triggered()
{
    if (!m_adminLogin)
        return;
    Dialog_PasswordChange dlg(&PasswordStore::check, this);
    // Only an exec result of exactly 1 goes on to store the new password. If storing fails, the
    // user is warned that the old password still applies.
    if (dlg.exec() != 1)
        return;
    if (!PasswordStore::store(dlg.getNewPassword()))
        QMessageBox::warning(this, tr("Warning"),
                             tr("The new password could not be saved. The old password is still in force."));
}

void MainWindow::on_act_log_triggered()
{
    if (!m_adminLogin)
        return;
    Dialog_LogManager dlg(this);
    dlg.exec();
}

namespace {

// What a device or driver log command does with the library's answer.
void showSavedLog(QWidget* parent, const QString& result)
{
    // The library's answer is read three ways: an empty string shows nothing, the literal "Fail"
    // means the device lacks the operation, and anything else is taken as a local file path and
    // opened with the desktop's default handler.
    if (result.isEmpty())
        return;
    if (result == QLatin1String("Fail")) {
        QMessageBox::information(parent, MainWindow::tr("tips"),
                                 MainWindow::tr("The device does not support this operation"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(result));
}

} // namespace

void MainWindow::on_act_device_log_triggered()
{
    if (!m_devUser)
        return;
    showSavedLog(this, m_devUser->GetDeviceLog());
}

void MainWindow::on_act_driver_log_triggered()
{
    if (!m_devUser)
        return;
    showSavedLog(this, m_devUser->GetDriverLog());
}

void MainWindow::on_act_clrCache_triggered()
{
    if (!m_adminLogin)
        return;
    // The dialog receives getLogInfo so it can turn result codes into readable text.
    Dialog_ClrCache dlg([this](unsigned int code) { return getLogInfo(code); }, this);
    // The connection lasts only while the dialog runs, so a clearCache signal reaches
    // on_clearCache only during exec.
    connect(&dlg, &Dialog_ClrCache::clearCache, this, &MainWindow::on_clearCache);
    dlg.exec();
    disconnect(&dlg, &Dialog_ClrCache::clearCache, this, &MainWindow::on_clearCache);
}

void MainWindow::on_clearCache()
{
    // Items whose file name starts with the cache path are dropped from the strip. Items whose
    // name lookup returns non-zero are kept. For example, with a cache path of "/c", the item
    // "/c/a.jpg" is removed.
    const QString cache = Dialog_ClrCache::getCachePath();
    std::vector<int> indexes;
    const int n = itemCount();
    for (int i = 0; i < n; ++i) {
        QString name;
        if (m_thumb->getItemFileName(i, name) == 0 && name.startsWith(cache))
            indexes.push_back(i);
    }
    // All indexes are collected first and removed in one call, so earlier removals do not shift
    // later indexes.
    if (!indexes.empty())
        m_thumb->removeItems(indexes, ThumbRemoveFlag_Default);
}

void MainWindow::deleteUpgradePkg(const QString& dir)
{
    deleteUpgradePackagesIn(dir);
}

QString MainWindow::getLogInfo(unsigned int code)
{
    // Known codes map to a specific message. Every other code gives the generic "Failed".
    switch (code) {
    case KX_E_NOMEMORY:
        return tr("Out of memory");
    case KX_E_ACCESS:
        return tr("Insufficient access rights");
    case KX_E_NOTEXIST:
        return tr("File does not exist");
    case KX_E_DLLLOAD:
        return tr("Failed to load dynamic library");
    case KX_E_FILEDATA:
        return tr("File data error");
    case KX_E_DISKFULL:
        return tr("Not enough disk space");
    case KX_E_TOOLARGE:
        return tr("Image too large");
    case KX_E_IMAGEFORMAT:
        return tr("Image format processing error");
    case KX_E_IMAGEPROC:
        return tr("Image processing failed");
    case KX_E_OCRINIT:
        return tr("Ocr init failed");
    case KX_E_OCR:
        return tr("Ocr failed");
    default:
        return tr("Failed");
    }
}
