// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: what outlives one run or reaches it from outside. Scanned
// pages of a run that never closed are offered back at start-up; closing
// removes only the pages this run wrote; files handed over by a later start
// (or named on the command line) open in the strip.
#include "mainwindow_p.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "cachefolder.h"

void MainWindow::initCacheFolder()
{
    m_cacheFolder = new CacheFolder;
    CacheFolder::adoptIfEmpty(getCachePath());
    // Direct: the page handler emits this on the scanner's thread as soon as
    // a page has its final name in the cache, before the strip hears of it,
    // so that a crash right after still finds the page listed.
    connect(
        this, &MainWindow::post_new_image, this,
        [this](const QString& fileName) { m_cacheFolder->pageWritten(getStdFileName(getCachePath()), fileName); },
        Qt::DirectConnection);
}

CacheFolder* MainWindow::cacheFolder() const
{
    return m_cacheFolder;
}

void MainWindow::offerEarlierScans()
{
    const QString cache = getStdFileName(getCachePath());
    const QStringList pages = m_cacheFolder->earlierPages(cache);
    if (pages.isEmpty())
        return;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Question"),
        tr("%n scanned pages from an earlier session were not saved. Restore them?", nullptr, pages.size()),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        // Left for the cache manager; they are not offered again.
        m_cacheFolder->leaveEarlierPages(cache);
        return;
    }
    const QStringList taken = m_cacheFolder->takeEarlierPages(cache);
    if (!taken.isEmpty())
        m_thumb->addItems(taken, m_currIndex == -1);
}

void MainWindow::openFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // The strip takes no files while a scan adds its pages: they wait.
    if (m_isScanning) {
        QTimer::singleShot(500, this, [this, files]() { openFiles(files); });
        return;
    }
    m_thumb->addItems(files, true);
}

void MainWindow::bringToFront()
{
    QWidget* top = m_dlgFullScreen ? static_cast<QWidget*>(m_dlgFullScreen) : this;
    if (top->isMinimized())
        top->showNormal();
    top->show();
    top->raise();
    top->activateWindow();
    // A question still open stays above the window it belongs to.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
