// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: scanning into a folder under a naming scheme, the insert
// scan, and the scheme selector of the tool bar. The naming, filtering,
// batching, multi-page files and the renumbering after an insert scan are
// the scan session's (core/scansession.h); this file starts it, feeds it
// and finishes it.
#include "mainwindow_p.h"

#include <QComboBox>
#include <QMessageBox>
#include <QToolBar>

#include "dialog_aquireinto.h"
#include "deviceuser.h"
#include "dialog_insertindex.h"

// ---------------------------------------------------------------------------
// Starting a scan into a folder

// The steps after the dialog (or the scheme) gave the settings: the scan
// type, the session, the date subfolder, the write probe and, for the
// tool-bar button, the free space. False when the scan must not start.
bool MainWindow::beginScanInto(int type, const AquireIntoSaveParam& param, int insertPos)
{
    m_scanType = type;
    m_scanLastPos = -1;
    AquireIntoSaveParam p = param;
    if (p.subFolderByTime)
        p.savePath = ScanSession::dateSubfolder(p.savePath);
    m_scanSession.start(p, insertPos);
    if (!isLimitAccessFolder(2))
        return false;
    return true;
}

void MainWindow::on_act_acquireInto_triggered()
{
    if (m_isScanning)
        return;
    if (itemCount() > 0 && startScanMessageBox(this) == 0)
        return;
    // The running index goes on where the last scan into a folder stopped.
    Dialog_AquireInto dialog(m_scanSession.fileIndex(), this);
    connect(&dialog, &Dialog_AquireInto::reloadAcquireIntoCfg, this, &MainWindow::on_reloadAcquireIntoCfg);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!beginScanInto(ScanType_ScanInto, dialog.getSaveParam(), -1))
        return;
    startSaveMessageBox(this);
    startDeviceScan();
}

void MainWindow::on_AcquireInto2()
{
    if (m_isScanning)
        return;
    if (itemCount() > 0 && startScanMessageBox(this) == 0)
        return;
    const Dialog_AquireInto scheme(-1, this);
    if (!beginScanInto(ScanType_ScanInto, scheme.getSaveParam(), -1))
        return;
    if (!judgeDiskSpace(m_scanSession.param().savePath))
        return;
    startSaveMessageBox(this);
    startDeviceScan();
}

void MainWindow::on_act_insertFromScanner_triggered()
{
    if (!isLimitAccessFolder(1))
        return;
    if (m_isScanning)
        return;
    Dialog_InsertIndex where(this);
    if (where.exec() != QDialog::Accepted)
        return;
    int n = 0;
    m_thumb->getItemCount(&n);
    const int c = m_currIndex;
    int insertPos = -1;
    switch (where.getInsertType()) {
    case 0:
        insertPos = n > 0 ? 0 : -1;
        break;
    case 1:
        insertPos = c != -1 ? c : -1;
        break;
    case 2:
        insertPos = (c != -1 && c + 1 < n) ? c + 1 : -1;
        break;
    default:
        break;
    }
    const Dialog_AquireInto scheme(-1, this);
    if (!beginScanInto(ScanType_InsertScanInto, scheme.getSaveParam(), insertPos))
        return;
    startSaveMessageBox(this);
    startDeviceScan();
}

// ---------------------------------------------------------------------------
// Pages of a scan into a folder

// Scanner's thread (and the finished event, for the last multi-page file,
// with no feeder to stop). A page that cannot be written stops the feeder:
// every further sheet would meet the same full or vanished folder. The page
// stays shown so it can still be saved elsewhere; the finished event
// reports it.
void MainWindow::handleFolderPage(const ScanSession::PageResult& result, bool stopFeeder)
{
    switch (result.kind) {
    case ScanSession::PageResult::Posted:
        emit post_new_image(result.fileName);
        break;
    case ScanSession::PageResult::Preview:
        emit preview_image();
        break;
    case ScanSession::PageResult::Failed:
        KxBase_WriteInfo(2, "scan into %s: %d page(s) not written (0x%x)",
                         getStdString(m_scanSession.param().savePath).c_str(), result.lostPages,
                         (unsigned)result.error);
        if (m_scanWriteFailures.fetch_add(result.lostPages) == 0)
            m_scanWriteError = result.error;
        if (m_devUser && stopFeeder)
            m_devUser->CancelScan();
        emit preview_image();
        break;
    case ScanSession::PageResult::Dropped:
        break;
    }
}

// GUI thread, once the scan has ended for good: after an insert scan the
// folder's numbers are made to follow the strip order.
void MainWindow::renumberInsertedPages()
{
    if (m_insertScanFileList.isEmpty())
        return;
    QStringList strip;
    int n = 0;
    m_thumb->getItemCount(&n);
    for (int i = 0; i < n; ++i) {
        QString name;
        m_thumb->getItemFileName(i, name);
        strip << name;
    }
    m_scanSession.renumber(strip, m_scanSession.insertPos(), m_scanIntoFileList, m_insertScanFileList,
                           [this](const QString& from, const QString& to) {
                               m_thumb->updateItem(from, to, false);
                               if (m_currFilePath == from)
                                   m_currFilePath = to;
                           });
}

// ---------------------------------------------------------------------------
// Scan-into-folder schemes

void MainWindow::initAcquireIntoComboBox()
{
    m_acquireIntoCfg = new QComboBox(ui->toolBar);
    m_acquireIntoCfg->setObjectName("m_acquireIntoCfg");
    m_acquireIntoCfg->setFixedWidth(150);
    ui->toolBar->addWidget(m_acquireIntoCfg);
    Dialog_AquireInto::fillSchemeList(m_acquireIntoCfg);
    connect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this, &MainWindow::on_m_acquireIntoCfg_changed);
}

void MainWindow::on_reloadAcquireIntoCfg()
{
    disconnect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this, &MainWindow::on_m_acquireIntoCfg_changed);
    m_acquireIntoCfg->clear();
    // Connected again before the saved names go in, so that selecting the
    // current one already makes it current.
    Dialog_AquireInto::fillSchemeList(m_acquireIntoCfg, [this]() {
        connect(m_acquireIntoCfg, &QComboBox::currentTextChanged, this, &MainWindow::on_m_acquireIntoCfg_changed);
    });
}

void MainWindow::on_m_acquireIntoCfg_changed(QString name)
{
    Dialog_AquireInto scheme(-1, this);
    scheme.setConfig(name);
}
