// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: scanner device and the scan pipeline.
//
// A scan runs on the scanner library's thread. The page handler writes each
// page there and posts the finished file name to the GUI thread, which only
// adds the file to the strip and shows the page; the GUI thread never waits
// for the scanner or the encoder.
#include "kxlockguard.h"
#include "mainwindow_p.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QToolBar>

#include <cstddef>
#include <cstring>
#include <utility>

#include "KxImgFmt.h"
#include "deviceuser.h"

static_assert(sizeof(KxSaneDeviceCustomInfo) == 1072, "device information record is 1072 bytes");
static_assert(offsetof(KxSaneDeviceCustomInfo, rollerCount) == 1064, "roller count lies at byte 1064");

namespace {

// Below this the user is asked before a scan into the cache starts.
constexpr qint64 kMinFreeBytes = 1073741824;

QString uuidText()
{
    char buffer[256] = {0};
    KxBase_GetUuid(buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    return QString::fromUtf8(buffer);
}


// The nearest folder of path that exists, so that the free space of a
// folder not created yet is read from the volume that will hold it.
QString existingFolderOf(const QString& path)
{
    QDir dir(path);
    while (!dir.exists() && !dir.isRoot()) {
        if (!dir.cdUp())
            break;
    }
    return dir.absolutePath();
}

// The password the scanner login uses. It lives in the configuration, not
// in the program: SANE devices have no accounts, and a maker's device that
// wants one gets its value there.
QString deviceLoginPassword()
{
    return getCfgValue("login", "devicePassword", QString());
}

} // namespace

// ---------------------------------------------------------------------------
// Device

void MainWindow::openStartupDevice()
{
    setDeviceStatus(tr("Please go to 'Menu Bar ->Scan' to select a device"));
    m_devUserMgr = new DeviceUserMgr(deviceLoginPassword(), this);
    m_devUser = m_devUserMgr->OpenDefaultDeviceUser();
    if (m_devUser && m_devUser->OpenDefault() != KX_OK) {
        delete m_devUser;
        m_devUser = nullptr;
    }
    if (!m_devUser)
        return;
    showDeviceOpen();
    connectDevUser();
    checkRollerLife();
}

void MainWindow::closeScannerObjects()
{
    if (m_devUser) {
        disconnectDevUser();
        // Closing cancels and joins a scan still running; its page handler
        // may use m_lock until then, so the lock outlives this.
        delete m_devUser;
        m_devUser = nullptr;
    }
    delete m_devUserMgr;
    m_devUserMgr = nullptr;
    if (m_lock) {
        KxLockGuard guard(m_lock);
        delete m_scanPreviewImage;
        m_scanPreviewImage = nullptr;
    }
}

void MainWindow::connectDevUser()
{
    connect(m_devUser, &DeviceUser::newImage, this, &MainWindow::on_newImage, Qt::DirectConnection);
    connect(m_devUser, &DeviceUser::scanWorkingEvent, this, &MainWindow::on_scanWorkingEvent, Qt::QueuedConnection);
    connect(m_devUser, &DeviceUser::scanFinishEvent, this, &MainWindow::on_scanFinishEvent, Qt::QueuedConnection);
}

void MainWindow::disconnectDevUser()
{
    disconnect(m_devUser, &DeviceUser::newImage, this, &MainWindow::on_newImage);
    disconnect(m_devUser, &DeviceUser::scanWorkingEvent, this, &MainWindow::on_scanWorkingEvent);
    disconnect(m_devUser, &DeviceUser::scanFinishEvent, this, &MainWindow::on_scanFinishEvent);
}

void MainWindow::showDeviceOpen()
{
    if (m_devUser)
        setDeviceStatus(tr("Device %1 is open").arg(m_devUser->GetName()));
}

void MainWindow::on_act_selectDevice_triggered()
{
    if (m_devUser)
        deleteDevUser();

    setEnabled(false);
    m_allowClose = false;
    DeviceUser* user = m_devUserMgr ? m_devUserMgr->OpenDeviceUser() : nullptr;
    if (user) {
        if (user->Open() != KX_OK) {
            delete user;
        } else {
            m_devUser = user;
            m_devUser->Login();
            showDeviceOpen();
            connectDevUser();
            checkRollerLife();
            updateActionStatus();
        }
    }
    setEnabled(true);
    m_allowClose = true;
}

void MainWindow::on_act_scannerSettings_triggered()
{
    if (!m_devUser)
        return;
    const KxResult result = m_devUser->ShowSettingDlg();
    if (result == KX_E_OFFLINE) {
        QMessageBox::information(this, tr("Prompt"), tr("Device is offline"));
        deleteDevUser();
    } else if (result == KX_E_SCANNER) {
        QMessageBox::information(this, tr("Prompt"), tr("Open failed"));
        deleteDevUser();
    }
}

void MainWindow::deleteDevUser()
{
    if (!m_devUser)
        return;
    disconnectDevUser();
    m_devUser->Logout();
    delete m_devUser;
    m_devUser = nullptr;
    setDeviceStatus(tr("Please go to 'Menu Bar ->Scan' to select a device"));
    updateActionStatus();
}

void MainWindow::checkRollerLife()
{
    if (!m_devUser)
        return;
    const int life = m_devUser->GetDeviceRollerLife();
    KxSaneDeviceCustomInfo info;
    std::memset(&info, 0, sizeof(info));
    m_devUser->GetDeviceCustomInfo(&info);
    if (life <= info.rollerCount)
        QMessageBox::information(this, tr("Prompt"), tr("The Device has reached roller life"));
}

// ---------------------------------------------------------------------------
// Starting a scan

bool MainWindow::isLimitAccessFolder(int which)
{
    Q_ASSERT_X(which == 1 || which == 2, "../../../app/scanner2/mainwindow_scan.cpp", "which == 1 || which == 2");
    const QString folder = which == 1 ? Dialog_ClrCache::getCachePath() : m_scanSession.param().savePath;
    // A cache folder the scan creates is marked as ours, so that it may be
    // removed again at exit.
    if (which == 1 && !QFileInfo(folder).isDir())
        createCacheDir(folder);

    char probe[512] = {0};
    const std::string probeName = getStdString(folder + uuidText());
    std::strncpy(probe, probeName.c_str(), sizeof(probe) - 1);
    if (KxBase_CreateDir(probe) == KX_OK) {
        KxBase_DeleteDir(probe);
        return true;
    }
    const QString text = (which == 1 ? tr("cache path folder limit:%1") : tr("aquireinto folder limit:%1")).arg(folder);
    QMessageBox::critical(this, tr("error"), text);
    setDeviceStatus(text, true);
    return false;
}

bool MainWindow::judgeDiskSpace(const QString& path)
{
    const QStorageInfo storage(existingFolderOf(path));
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    if (available >= kMinFreeBytes)
        return true;
    KxBase_WriteInfo(2, "disk space is unsufficient!");
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, tr("tips"), tr("Detected that there is less than 1GB of disk space. Do you want to continue?"),
        QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

int MainWindow::startScanMessageBox(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, tr("Question"), tr("Already exist images in image list.\nDo you want to clear?"),
                    QMessageBox::Cancel, parent);
    QPushButton* clear = box.addButton(tr("Clear, then start scan"), QMessageBox::ActionRole);
    QPushButton* keep = box.addButton(tr("Do NOT clear, then start scan"), QMessageBox::ActionRole);
    box.button(QMessageBox::Cancel)->setText(tr("cancel"));
    box.exec();
    if (box.clickedButton() == clear) {
        on_act_closeAll_triggered();
        return 1;
    }
    if (box.clickedButton() == keep)
        return 2;
    return 0;
}

QString MainWindow::getCacheFileName(KxImage image)
{
    Q_ASSERT_X(image, "../../../app/scanner2/mainwindow_scan.cpp", "image");
    KxImageInfo info{};
    KxBase_GetImageInfo(image, &info);
    const QString suffix = info.type == KX_IMAGE_BW ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    return getStdFileName(Dialog_ClrCache::getCachePath() + uuidText() + suffix);
}

void MainWindow::startDeviceScan()
{
    if (!m_devUser)
        return;
    m_scanWriteFailures = 0;
    m_scanWriteError = KX_OK;
    if (m_scanType == ScanType_SingleScan)
        m_devUser->StartSingleScan();
    else
        m_devUser->StartScan();
}

// The commands that scan into the cache. Scanning into a folder and the
// insert scan add their dialog, folder and naming steps around these.
void MainWindow::on_act_acquire_triggered()
{
    if (!isLimitAccessFolder(1))
        return;
    if (!judgeDiskSpace(Dialog_ClrCache::getCachePath()))
        return;
    if (m_isScanning)
        return;
    if (itemCount() > 0 && startScanMessageBox(this) == 0)
        return;
    m_scanType = ScanType_Scan;
    m_scanLastPos = -1;
    m_scanSession.setInsertPos(-1);
    startSaveMessageBox(this);
    startDeviceScan();
}

void MainWindow::on_act_acquireSingle_triggered()
{
    if (!isLimitAccessFolder(1))
        return;
    if (m_isScanning)
        return;
    if (itemCount() > 0 && startScanMessageBox(this) == 0)
        return;
    m_scanType = ScanType_SingleScan;
    m_scanLastPos = -1;
    m_scanSession.setInsertPos(-1);
    startSaveMessageBox(this);
    startDeviceScan();
}

// ---------------------------------------------------------------------------
// The running scan

void MainWindow::on_scanWorkingEvent()
{
    m_view->enableHighQuality(false);
    m_isScanning = true;
    m_scanRunPages = 0;
    m_scanStopRequested = false;
    showScanProgress();
    updateActionStatus();
}

// Runs on the scanner library's thread; image is the library's and is only
// valid until this returns.
void MainWindow::on_newImage(void* param)
{
    KxImage image = static_cast<KxImage>(param);
    const uint64_t start = KxBase_GetTickCount();
    KxBase_WriteInfo(2, "on_newImage start, m_currScanCount=%d", m_currScanCount.load());
    if (!image)
        return;

    // The viewer's copy of the page and the reduced copy its fitted view
    // draws from are made here, outside the lock, and only swapped under
    // it: the interface thread shows a finished page and copies nothing (a
    // 600-dpi page would hold it for a good part of a second).
    KxImgViewPage* preview = KxImgView::preparePage(image, m_view->preparedSize());
    {
        KxLockGuard guard(m_lock);
        std::swap(preview, m_scanPreviewImage);
    }
    delete preview;

    const int type = m_scanType.load();
    if (type == ScanType_Scan || type == ScanType_SingleScan) {
        const QString cache = Dialog_ClrCache::getCachePath();
        if (!QFileInfo(cache).isDir())
            createCacheDir(cache);
        const QString fileName = getCacheFileName(image);
        const KxImgFmtSaveInfo saveInfo = {100, 5, 0};
        const KxResult result
            = KxImgFmt_SaveImage(image, KX_FMT_UNKNOWN, &saveInfo, getStdString(fileName).c_str());
        if (result == KX_OK) {
            emit post_new_image(fileName);
        } else {
            // A full or vanished cache would swallow every further sheet:
            // stop the feeder, show the page that was not written so it can
            // still be saved elsewhere, and report it when the scan ends.
            KxBase_WriteInfo(2, "on_newImage: cannot write %s (0x%x)", getStdString(fileName).c_str(),
                             (unsigned)result);
            if (m_scanWriteFailures.fetch_add(1) == 0)
                m_scanWriteError = result;
            if (m_devUser)
                m_devUser->CancelScan();
            emit preview_image();
        }
    } else if (type == ScanType_ScanInto || type == ScanType_InsertScanInto) {
        handleFolderPage(m_scanSession.addPage(image), true);
    }

    double seconds = 0.0;
    KxBase_GetIntervalSeconds(start, KxBase_GetTickCount(), &seconds);
    KxBase_WriteInfo(2, "on_newImage end, m_currScanCount=%d, seconds=%f", m_currScanCount.load(), seconds);
}

void MainWindow::on_post_new_image(QString fileName)
{
    const uint64_t start = KxBase_GetTickCount();
    KxBase_WriteInfo(2, "on_post_new_image start, m_currScanCount=%d", m_currScanCount.load());
    const int insertPos = m_scanSession.insertPos();
    KxResult added;
    int pos = -1;
    if (insertPos == -1) {
        added = m_thumb->addItem(fileName, false);
        int count = 0;
        m_thumb->getItemCount(&count);
        pos = count - 1;
    } else {
        added = m_thumb->insertItem(fileName, insertPos, false);
        pos = insertPos;
    }
    // A file the strip refused (gone before it got here) moves nothing.
    if (added == KX_OK) {
        m_scanLastPos = pos;
        if (insertPos != -1)
            m_scanSession.setInsertPos(insertPos + 1);
    }
    // The strip's own name of the item is what the scan-into lists keep.
    QString stored;
    if (added == KX_OK)
        m_thumb->getItemFileName(pos, stored);
    if (!stored.isEmpty()) {
        if (m_scanType == ScanType_ScanInto || (m_scanType == ScanType_InsertScanInto && insertPos == -1))
            m_scanIntoFileList.append(stored);
        else if (m_scanType == ScanType_InsertScanInto)
            m_insertScanFileList.append(stored);
    }

    showScanPreview();

    double seconds = 0.0;
    KxBase_GetIntervalSeconds(start, KxBase_GetTickCount(), &seconds);
    KxBase_WriteInfo(2, "on_post_new_image end, m_currScanCount=%d, seconds=%f", m_currScanCount.load(), seconds);
    ++m_currScanCount;
}

void MainWindow::on_preview_image()
{
    showScanPreview();
}

void MainWindow::showScanPreview()
{
    // Taken out under the lock, shown outside it: the page handler never
    // waits for the viewer. A page already shown is not shown again.
    KxImgViewPage* page = nullptr;
    {
        KxLockGuard guard(m_lock);
        std::swap(page, m_scanPreviewImage);
    }
    if (page)
        m_view->addPage(page);
    updateStatusBarPixelInfo();
}

void MainWindow::on_scanFinishEvent()
{
    {
        KxLockGuard guard(m_lock);
        delete m_scanPreviewImage;
        m_scanPreviewImage = nullptr;
    }
    m_isScanning = false;
    updateActionStatus();

    // A multi-page file still open gets its last pages now.
    if (m_scanSession.hasOpenWriter())
        handleFolderPage(m_scanSession.finish(), false);

    // How the scan ended goes to the device line; pages that could not be
    // written also get a box, since they are not in the list.
    const int failures = m_scanWriteFailures.load();
    const QString scanError = m_devUser ? m_devUser->GetLastError() : QString();
    if (failures > 0) {
        const QString text = tr("%1 scanned page(s) could not be written to the folder %2: %3\n"
                                "The scan was stopped; the pages in the list are kept.")
                                 .arg(failures)
                                 .arg(scanTargetFolder(), getLogInfo(m_scanWriteError.load()));
        setDeviceStatus(text, true);
        QMessageBox::critical(this, tr("Error"), text);
    } else if (m_scanStopRequested) {
        setDeviceStatus(tr("Scan stopped; %n page(s) kept", nullptr, m_scanRunPages));
    } else if (!scanError.isEmpty()) {
        setDeviceStatus(tr("Scanning stopped: %1").arg(scanError), true);
    } else {
        showDeviceOpen();
    }
    // A scanner the library gave up on stays unusable until it is opened
    // again: it is dropped, so the user selects it anew, and nothing goes on.
    const bool deviceLost = m_devUser && !m_devUser->IsUsable();
    if (deviceLost) {
        deleteDevUser();
        setDeviceStatus(tr("Scanning stopped: %1").arg(scanError), true);
    }

    const QMessageBox::StandardButton answer = deviceLost ? QMessageBox::No
        : QMessageBox::information(this, tr("Prompt"), tr("This scan is complete. Do you want to continue scanning?"),
                                   QMessageBox::Yes | QMessageBox::No);
    // Smoothing comes back once scanning really ends: turning it on for a
    // continued scan would only make the viewer rebuild its smoothed copy of
    // the page on the interface thread between two batches.
    if (answer == QMessageBox::Yes && m_devUser) {
        // The scan state (type, insert position) carries over.
        startDeviceScan();
        return;
    }
    m_view->enableHighQuality(true);
    if (m_scanLastPos != -1)
        m_thumb->setCurrItem(m_scanLastPos);
    renumberInsertedPages();
}

QString MainWindow::scanTargetFolder() const
{
    const int type = m_scanType.load();
    if (type == ScanType_ScanInto || type == ScanType_InsertScanInto)
        return m_scanSession.param().savePath;
    return Dialog_ClrCache::getCachePath();
}
