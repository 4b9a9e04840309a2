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
    case 2:
        return tr("Out of memory");
    case 4:
        return tr("Insufficient access rights");
    case 9:
        return tr("File does not exist");
    case 10:
        return tr("Failed to load dynamic library");
    case 11:
        return tr("File data error");
    case 0x2001:
        return tr("Image format processing error");
    case 0x3001:
        return tr("Image processing failed");
    case 0x3002:
        return tr("Ocr init failed");
    case 0x3003:
        return tr("Ocr failed");
    default:
        return tr("Failed");
    }
}
