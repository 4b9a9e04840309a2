// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: administrator account, device and driver logs, log files and
// the cache settings. The account itself is not wired in yet: the commands
// have their menu entries and enable rules and do nothing when triggered.
#include "mainwindow_p.h"

void MainWindow::on_act_signIn_triggered()
{
}

void MainWindow::on_act_signOut_triggered()
{
}

void MainWindow::on_act_passwordChange_triggered()
{
}

void MainWindow::on_act_log_triggered()
{
}

void MainWindow::on_act_device_log_triggered()
{
}

void MainWindow::on_act_driver_log_triggered()
{
}

void MainWindow::on_act_clrCache_triggered()
{
}

QString MainWindow::getLogInfo(unsigned int code)
{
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
