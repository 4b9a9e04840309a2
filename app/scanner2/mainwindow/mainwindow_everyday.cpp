// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: what makes it behave like any desktop program from day to
// day. Keys bound one by one, a scan that can be stopped, scanned pages that
// are not lost by closing their items, and pages read and written on a
// worker so that the window keeps painting while a large page is decoded or
// encoded. The slots that use these helpers stay in their own files.
#include "mainwindow_p.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include <memory>

#include "deviceuser.h"
#include "imagefiles.h"

namespace {

// Work shorter than this ends before anything else happens on the window;
// longer work lets the window paint (input waits) and shows a busy cursor.
constexpr unsigned long kQuickWorkMs = 30;

void runOffThread(const std::function<void()>& work)
{
    QEventLoop loop;
    QThread* worker = QThread::create(work);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->wait(kQuickWorkMs)) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Timers, painting and queued signals go on; clicks and keys wait
        // until the result is there, so nothing acts on a page in between.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
    }
    worker->wait();
    delete worker;
}

} // namespace

// ---------------------------------------------------------------------------
// Keys and the stop action

void MainWindow::buildEverydayActions()
{
    // Bound key by key: the platform's standard keys are empty for some of
    // these (Save As, zoom) outside the big desktops. The menus show them.
    ui->act_open->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_O));
    ui->act_save->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    ui->act_saveAs->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
    ui->act_closeFile->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_W));
    ui->act_exit->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Q));
    // Ctrl+= as well: on many keyboards "+" is the shifted "=".
    ui->act_zoomIn->setShortcuts({QKeySequence(Qt::CTRL + Qt::Key_Plus), QKeySequence(Qt::CTRL + Qt::Key_Equal)});
    ui->act_zoomOut->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Minus));
    ui->act_realSize->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_0));
    ui->act_fullscreen->setShortcut(QKeySequence(Qt::Key_F11));
    ui->act_deleteFile->setShortcut(QKeySequence(Qt::Key_Delete));
    ui->act_help->setShortcut(QKeySequence(Qt::Key_F1));

    m_act_stopScan = new QAction(style()->standardIcon(QStyle::SP_BrowserStop), tr("act_stopScan"), this);
    m_act_stopScan->setObjectName("act_stopScan");
    m_act_stopScan->setShortcut(QKeySequence(Qt::Key_Escape));
    m_act_stopScan->setEnabled(false);
    connect(m_act_stopScan, &QAction::triggered, this, &MainWindow::on_stopScanRequested);
    // In the Scan menu after the scan commands, and on the tool bar right
    // after the scan button, where it is seen (the end of the tool bar is
    // folded away on a narrow window).
    const QList<QAction*> scanItems = ui->menu_scan->actions();
    const int after = scanItems.indexOf(ui->act_acquireInto);
    ui->menu_scan->insertAction(after >= 0 && after + 1 < scanItems.size() ? scanItems.at(after + 1) : nullptr,
                                m_act_stopScan);
    ui->toolBar->insertAction(m_act_acquireInto2, m_act_stopScan);

    connect(this, &MainWindow::post_new_image, this, &MainWindow::noteScannedFile);
}

// ---------------------------------------------------------------------------
// A running scan

void MainWindow::on_stopScanRequested()
{
    if (!m_isScanning || !m_devUser || m_scanStopRequested)
        return;
    m_scanStopRequested = true;
    // The library ends the scan after the read under way; the pages already
    // here are kept and the finished event follows as after any scan.
    m_devUser->CancelScan();
    setDeviceStatus(tr("Stopping the scan…"));
    updateActionStatus();
}

void MainWindow::showScanProgress()
{
    if (m_scanStopRequested)
        return;
    if (m_scanRunPages == 0)
        setDeviceStatus(tr("Scanning…"));
    else
        setDeviceStatus(tr("Scanning… %n page(s)", nullptr, m_scanRunPages));
}

void MainWindow::noteScannedFile(const QString& fileName)
{
    const QString cache = Dialog_ClrCache::getCachePath();
    if (!cache.isEmpty() && fileName.startsWith(cache) && !m_unsavedScans.contains(fileName))
        m_unsavedScans << fileName;
    if (m_isScanning) {
        ++m_scanRunPages;
        showScanProgress();
    }
}

// ---------------------------------------------------------------------------
// Unsaved scanned pages

int MainWindow::unsavedScannedPages(const QStringList& names) const
{
    const QString cache = Dialog_ClrCache::getCachePath();
    if (cache.isEmpty())
        return 0;
    int count = 0;
    for (const QString& name : names) {
        // Once the cache is cleared the page is gone, saved or not.
        if (name.startsWith(cache) && QFileInfo(name).isFile())
            ++count;
    }
    return count;
}

int MainWindow::unsavedScannedPagesOfRun() const
{
    return unsavedScannedPages(m_unsavedScans);
}

bool MainWindow::confirmCloseUnsaved(const QStringList& names)
{
    const int count = unsavedScannedPages(names);
    if (count == 0)
        return true;
    const auto answer
        = QMessageBox::question(this, tr("Question"),
                                tr("%n scanned page(s) have not been saved. Close them anyway?", nullptr, count),
                                QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MainWindow::forgetUnsavedScan(const QString& fileName)
{
    m_unsavedScans.removeAll(fileName);
}

QString MainWindow::neighbourAfterRemoving(const QList<int>& indexes) const
{
    if (m_currIndex == -1 || !indexes.contains(m_currIndex))
        return QString();
    const int count = itemCount();
    QString name;
    for (int i = m_currIndex + 1; i < count && name.isEmpty(); ++i) {
        if (!indexes.contains(i))
            m_thumb->getItemFileName(i, name);
    }
    for (int i = m_currIndex - 1; i >= 0 && name.isEmpty(); --i) {
        if (!indexes.contains(i))
            m_thumb->getItemFileName(i, name);
    }
    return name;
}

void MainWindow::selectNeighbour(const QString& name)
{
    if (name.isEmpty() || m_currIndex != -1)
        return;
    const int at = m_thumb->findIndex(name);
    if (at != -1)
        m_thumb->setCurrItem(at);
}

// ---------------------------------------------------------------------------
// Reading and writing pages off the interface thread

KxImgViewPage* MainWindow::loadPageOffThread(const QString& fileName, int page, KxResult* result)
{
    struct Job {
        KxImgViewPage* page = nullptr;
        KxResult result = KX_OK;
    };
    auto job = std::make_shared<Job>();
    const QSize viewSize = m_view->preparedSize();
    const int serial = ++m_pageLoadSerial;
    runOffThread([job, fileName, page, viewSize]() {
        KxImage image = loadImagePage(fileName, page, &job->result);
        if (!image)
            return;
        job->page = KxImgView::preparePage(image, viewSize);
        KxBase_DestroyImage(image);
        if (!job->page) {
            job->result = KX_E_NOMEMORY;
            return;
        }
        job->page->source = fileName;
        job->page->sourcePage = page;
    });
    if (serial != m_pageLoadSerial) {
        // Another page was asked for while this one loaded: that one counts.
        delete job->page;
        job->page = nullptr;
        job->result = KX_E_REFUSED;
    }
    if (result)
        *result = job->result;
    return job->page;
}

KxResult MainWindow::saveOffThread(const std::function<KxResult()>& save)
{
    KxResult result = KX_OK;
    // The worker reads the viewer's image: a page arriving meanwhile (from
    // a running scan) waits until the file is written.
    m_view->holdImage();
    runOffThread([&result, &save]() { result = save(); });
    m_view->releaseHold();
    return result;
}

void MainWindow::reportSaved(const QString& fileName)
{
    QMessageBox box(QMessageBox::Information, tr("tips"), tr("save succeed"), QMessageBox::Ok, this);
    box.setInformativeText(QDir::toNativeSeparators(fileName));
    box.exec();
}
