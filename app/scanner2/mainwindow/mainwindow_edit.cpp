// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the image editor. Not wired in yet: the command has its menu
// entry and enable rule and does nothing when triggered.
#include "mainwindow_p.h"

void MainWindow::on_act_imageEdit_triggered()
{
}
