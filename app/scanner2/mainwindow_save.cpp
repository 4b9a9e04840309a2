// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: save and save-as. Not wired in yet: the commands have their
// menu entries and enable rules and do nothing when triggered.
#include "mainwindow_p.h"

void MainWindow::on_act_save_triggered()
{
}

void MainWindow::on_act_saveAs_triggered()
{
}
