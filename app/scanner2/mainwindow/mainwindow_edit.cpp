// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: adjust, auto-crop, rotation, the image editor and the side
// bar. Not wired in yet: the commands have their menu entries and enable
// rules and do nothing when triggered; there is no side bar so far.
#include "mainwindow_p.h"

void MainWindow::on_act_imageEdit_triggered()
{
}

void MainWindow::on_act_90Left_triggered()
{
}

void MainWindow::on_act_90Right_triggered()
{
}

void MainWindow::on_act_180_triggered()
{
}

void MainWindow::on_act_multiRotate_triggered()
{
}

void MainWindow::on_dialog_multirotate_refreshImgFile(const QString& fileName)
{
    Q_UNUSED(fileName);
}
