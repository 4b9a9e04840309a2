// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: scanner device and the scan pipeline.
//
// The device layer is not wired in yet: the commands below have their menu
// entries and enable rules, and do nothing when triggered.
#include "mainwindow_p.h"

#include <QComboBox>
#include <QToolBar>

void MainWindow::on_act_selectDevice_triggered()
{
}

void MainWindow::on_act_scannerSettings_triggered()
{
}

void MainWindow::on_act_acquire_triggered()
{
}

void MainWindow::on_act_acquireSingle_triggered()
{
}

void MainWindow::on_act_acquireInto_triggered()
{
}

void MainWindow::on_AcquireInto2()
{
}

void MainWindow::on_act_insertFromScanner_triggered()
{
}

void MainWindow::on_scanWorkingEvent()
{
    m_isScanning = true;
    updateActionStatus();
}

void MainWindow::on_scanFinishEvent()
{
    m_isScanning = false;
    updateActionStatus();
}

void MainWindow::on_newImage(void* image)
{
    Q_UNUSED(image);
}

void MainWindow::on_post_new_image(QString fileName)
{
    Q_UNUSED(fileName);
}

void MainWindow::on_preview_image()
{
}

// The tool bar's scheme chooser; filled from the stored schemes once
// scanning into a folder is wired in.
void MainWindow::initAcquireIntoComboBox()
{
    m_acquireIntoCfg = new QComboBox(ui->toolBar);
    m_acquireIntoCfg->setObjectName("m_acquireIntoCfg");
    m_acquireIntoCfg->setFixedWidth(150);
    ui->toolBar->addWidget(m_acquireIntoCfg);
    connect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this, &MainWindow::on_m_acquireIntoCfg_changed);
}

void MainWindow::on_reloadAcquireIntoCfg()
{
}

void MainWindow::on_m_acquireIntoCfg_changed(QString name)
{
    Q_UNUSED(name);
}

void MainWindow::deleteDevUser()
{
}

void MainWindow::checkRollerLife()
{
}
