// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the document cursor over the strip (current item, page shown,
// edited flag) and the commands that browse and change the list.
#include "mainwindow_p.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <vector>

#include "KxImgFmt.h"
#include "dialog_imageinfo.h"
#include "imagefiles.h"
#include "dialog_moveto.h"
#include "dialog_openimageindex.h"
#include "dialog_savemessagebox.h"

namespace {

const char* const kOpenFilter = "(*.jpg *.jpeg *.png *.bmp *.ppm *.pgm *.pbm *.pdf *.tif *.tiff *.ofd *.gif)";

// Bits per pixel of a base-library image type, as the status line shows it.
int statusBitsOfType(int type)
{
    switch (type) {
    case KX_IMAGE_BW:
        return 1;
    case KX_IMAGE_GRAY:
        return 8;
    case KX_IMAGE_BGR:
    case KX_IMAGE_RGB:
        return 24;
    default:
        return 32;
    }
}

// Moves a file into the desktop's trash. Qt's own call, when it cannot set
// up the trash folder, warns and then moves the file into "files" under the
// working folder and calls that success: so the trash of the data folder is
// made first (a fresh account may lack it), and a file that would not land
// in a trash folder counts as refused and is put back.
bool moveFileToTrash(const QString& fileName)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    const QString home = QDir::homePath();
    const bool sameVolumeAsHome = QStorageInfo(fileName).rootPath() == QStorageInfo(home).rootPath();
    if (sameVolumeAsHome && (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info")))
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(fileName, &inTrash))
        return false;
    const bool inATrash = QFileInfo(inTrash).isAbsolute()
        && (inTrash.startsWith(trash + "/") || inTrash.contains(QLatin1String("/.Trash")));
    if (inATrash)
        return true;
    // Not in a trash: back where it was.
    if (!inTrash.isEmpty() && QFile::rename(inTrash, fileName)) {
        const QString info = QFileInfo(inTrash).path() + "/../info/" + QFileInfo(inTrash).fileName() + ".trashinfo";
        QFile::remove(info);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Pages

int MainWindow::getMultiPageCount()
{
    Q_ASSERT_X(m_currIndex != -1 && !m_currFilePath.isEmpty(), "../../../app/scanner2/mainwindow_documents.cpp",
               "m_currIndex != -1 && !m_currFilePath.isEmpty()");
    if (m_currFilePath.isEmpty())
        return 0;
    return imagePageCount(m_currFilePath);
}

KxImage MainWindow::createImage()
{
    Q_ASSERT_X(m_currIndex != -1 && m_multiIndex != -1, "../../../app/scanner2/mainwindow_documents.cpp",
               "m_currIndex != -1 && m_multiIndex != -1");
    if (m_currIndex == -1 || m_multiIndex == -1 || m_currFilePath.isEmpty())
        return nullptr;
    return loadImagePage(m_currFilePath, m_multiIndex);
}

void MainWindow::updateStatusBarPixelInfo()
{
    KxImage image = nullptr;
    m_view->getImage(&image);
    KxImageInfo info = {};
    if (image && KxBase_GetImageInfo(image, &info) == KX_OK)
        m_wndStatusBar->setPixelInfo(info.width, info.height, statusBitsOfType(info.type));
    else
        m_wndStatusBar->setPixelInfo(0, 0, 0);
}

bool MainWindow::loadCurrentPage()
{
    // Read and made ready for the viewer on a worker: a large page would
    // otherwise hold the window still while it is decoded and copied.
    KxResult result = KX_OK;
    KxImgViewPage* page = nullptr;
    if (m_currIndex != -1 && m_multiIndex != -1 && !m_currFilePath.isEmpty())
        page = loadPageOffThread(m_currFilePath, m_multiIndex, &result);
    if (!page) {
        if (result == KX_E_REFUSED && m_currIndex != -1)
            return true; // overtaken by a newer page, which is shown instead
        m_view->clearImage();
        m_wndStatusBar->setMousePosInfo(0, 0);
        // Say why the page is blank, in the view and on the status line.
        if (m_currIndex != -1 && QFileInfo(m_currFilePath).isFile()) {
            const QString why = getLogInfo(result);
            m_view->showMessage(tr("This page cannot be shown.\n%1").arg(why));
            setDeviceStatus(tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(m_currFilePath), why), true);
            m_pageReadFailed = true;
        }
        return false;
    }
    m_view->addPage(page);
    if (m_pageReadFailed) {
        // The page line said a page could not be read: back to the device.
        m_pageReadFailed = false;
        if (m_devUser)
            showDeviceOpen();
        else
            setDeviceStatus(tr("Please go to 'Menu Bar ->Scan' to select a device"));
    }
    refreshSideBarAfterEdit();
    return true;
}

void MainWindow::showPage(int page)
{
    m_multiIndex = page;
    loadCurrentPage();
    m_modified = false;
    updateStatusBarPixelInfo();
    updateActionStatus();
}

void MainWindow::pageEdited()
{
    refreshSideBarAfterEdit();
    m_modified = true;
    updateStatusBarPixelInfo();
    updateActionStatus();
    if (m_autoSave)
        on_act_save_triggered();
}

int MainWindow::itemCount() const
{
    int count = 0;
    if (m_thumb->getItemCount(&count) != KX_OK)
        return 0;
    return count;
}

// ---------------------------------------------------------------------------
// Following the strip

void MainWindow::on_currItemChanged(int index)
{
    if (!ui)
        return; // the strip empties itself while the window is torn down
    KxImage shown = nullptr;
    m_view->getImage(&shown);
    if (shown && m_modified && m_currIndex != -1 && m_multiPageCount == 1) {
        QString next;
        if (index != -1)
            m_thumb->getItemFileName(index, next);
        if (next != m_currFilePath) {
            bool saveTried = false;
            if (m_autoSave) {
                setDeviceStatus(tr("Automatically save the edited the edited iamge when switching pictures. "
                                   "To cancel, uncheck the menu item: image-> automatically save"));
                saveTried = true;
                saveForPageSwitch();
            } else {
                Dialog_SaveMessageBox box(this);
                if (box.exec() == QDialog::Accepted) {
                    if (box.getChoice() == Dialog_SaveMessageBox::Choice_YesToAll) {
                        // Only for this run: the stored setting changes when
                        // the menu item itself is toggled.
                        m_autoSave = true;
                        ui->act_autoSave->setChecked(true);
                    }
                    saveTried = true;
                    saveForPageSwitch();
                }
            }
            // A save that was asked for but did not happen (a full disk, a
            // cancelled file dialog) must not throw the edits away: go back
            // to the edited page once the strip has finished this change.
            if (m_modified && saveTried && index != -1 && m_thumb->findIndex(m_currFilePath) != -1) {
                const QString keep = m_currFilePath;
                QTimer::singleShot(0, this, [this, keep]() {
                    const int at = m_thumb->findIndex(keep);
                    if (at != -1)
                        m_thumb->setCurrItem(at);
                });
                m_wndStatusBar->setPageInfo(itemCount(), m_currIndex);
                updateActionStatus();
                return;
            }
        }
    }

    QString path;
    if (index != -1) {
        m_thumb->getItemFileName(index, path);
        Q_ASSERT_X(!path.isEmpty(), "../../../app/scanner2/mainwindow_documents.cpp", "!path.isEmpty()");
        if (path.isEmpty())
            index = -1; // keep the cursor whole: no item without a name
    }

    if (index == -1) {
        m_currFilePath.clear();
        m_currIndex = -1;
        m_multiPageCount = 0;
        m_multiIndex = -1;
        m_view->clearImage();
        m_wndStatusBar->setMousePosInfo(0, 0);
        m_modified = false;
    } else {
        const QString previous = m_currFilePath;
        m_currIndex = index;
        if (path != previous) {
            m_currFilePath = path;
            m_multiPageCount = getMultiPageCount();
            m_multiIndex = 0;
            // The page a scan has just shown is this very file's: it is not
            // read again.
            int shownPage = -1;
            const bool shown = m_view->shownSource(&shownPage) == path && shownPage == 0;
            const bool loaded = shown || loadCurrentPage();
            if (shown)
                refreshSideBarAfterEdit(); // the side bar still holds the page before
            m_modified = false;
            if (!loaded && !QFileInfo(path).isFile()) {
                const auto answer = QMessageBox::question(this, tr("Question"), tr("file lost, remove it?"),
                                                          QMessageBox::Yes | QMessageBox::No);
                if (answer == QMessageBox::Yes) {
                    // The strip drops its current item and tells us again;
                    // the neighbour then takes its place.
                    const int at = m_thumb->findIndex(path);
                    const QString neighbour = at != -1 ? neighbourAfterRemoving({at}) : QString();
                    if (at != -1)
                        m_thumb->removeItem(at, ThumbRemoveFlag_Default);
                    m_scanIntoFileList.removeAll(path);
                    selectNeighbour(neighbour);
                    return;
                }
            }
        }
    }

    m_wndStatusBar->setPageInfo(itemCount(), m_currIndex);
    updateStatusBarPixelInfo();
    updateActionStatus();
}

void MainWindow::on_itemCountChanged(int count)
{
    if (!ui)
        return;
    m_wndStatusBar->setPageInfo(count, m_currIndex);
    updateActionStatus();
}

void MainWindow::on_itemSelectingChanged()
{
    if (!ui)
        return;
    updateActionStatus();
}

void MainWindow::on_itemDoubleClicked(int index)
{
    Q_UNUSED(index);
    on_act_open_triggered();
}

void MainWindow::on_viewerDblClick()
{
    on_act_open_triggered();
}

// ---------------------------------------------------------------------------
// Item navigation

void MainWindow::on_act_previous_triggered()
{
    if (itemCount() <= 0)
        return;
    if (m_currIndex == -1)
        m_thumb->setCurrItem(0);
    else if (m_currIndex > 0)
        m_thumb->setCurrItem(m_currIndex - 1);
}

void MainWindow::on_act_next_triggered()
{
    const int count = itemCount();
    if (count <= 0)
        return;
    if (m_currIndex == -1)
        m_thumb->setCurrItem(0);
    else if (m_currIndex < count - 1)
        m_thumb->setCurrItem(m_currIndex + 1);
}

void MainWindow::on_act_first_triggered()
{
    if (itemCount() > 0 && m_currIndex != 0)
        m_thumb->setCurrItem(0);
}

void MainWindow::on_act_last_triggered()
{
    const int count = itemCount();
    if (count > 0 && m_currIndex != count - 1)
        m_thumb->setCurrItem(count - 1);
}

void MainWindow::on_act_openPageNum_triggered()
{
    const int count = itemCount();
    if (count <= 0)
        return;
    Dialog_OpenImageIndex dlg(count, m_currIndex == -1 ? 0 : m_currIndex, this);
    if (dlg.exec() == QDialog::Accepted)
        m_thumb->setCurrItem(dlg.getIndex());
}

// ---------------------------------------------------------------------------
// Page navigation within the current file

void MainWindow::on_act_previousPage_triggered()
{
    if (m_currIndex == -1 || m_multiPageCount < 1 || m_multiIndex < 1)
        return;
    showPage(m_multiIndex - 1);
}

void MainWindow::on_act_nextPage_triggered()
{
    if (m_currIndex == -1 || m_multiPageCount < 1 || m_multiIndex == -1 || m_multiIndex >= m_multiPageCount - 1)
        return;
    showPage(m_multiIndex + 1);
}

void MainWindow::on_act_firstPage_triggered()
{
    if (m_currIndex == -1 || m_multiPageCount < 1 || m_multiIndex == 0)
        return;
    showPage(0);
}

void MainWindow::on_act_lastPage_triggered()
{
    if (m_currIndex == -1 || m_multiPageCount < 1 || m_multiIndex == m_multiPageCount - 1)
        return;
    showPage(m_multiPageCount - 1);
}

void MainWindow::on_multiPageLineEditFinished()
{
    if (m_currIndex != -1 && m_multiPageCount > 0) {
        bool ok = false;
        int page = m_multiPageLineEdit->text().toInt(&ok, 10);
        if (!ok)
            page = 0;
        if (page >= 1 && page <= m_multiPageCount)
            showPage(page - 1);
    }
    // Also puts "page/total" back into the field.
    updateActionStatus();
}

// ---------------------------------------------------------------------------
// Adding files

void MainWindow::on_act_open_triggered()
{
    if (m_isScanning)
        return;
    const QStringList names =
        QFileDialog::getOpenFileNames(nullptr, tr("Open images"), QString(), QLatin1String(kOpenFilter));
    if (!names.isEmpty())
        m_thumb->addItems(names, true);
}

void MainWindow::on_act_insert_triggered()
{
    if (m_isScanning)
        return;
    const QStringList names =
        QFileDialog::getOpenFileNames(nullptr, tr("Insert images"), QString(), QLatin1String(kOpenFilter));
    if (names.isEmpty())
        return;
    if (m_currIndex != -1)
        m_thumb->insertItems(names, m_currIndex, false, true);
    else
        m_thumb->addItems(names, true);
}

void MainWindow::on_thumbDrop(const QObject* source, const QStringList& fileNames, int pos)
{
    // The scan run adds and renames items meanwhile.
    if (m_isScanning || fileNames.isEmpty())
        return;
    if (source == m_thumb)
        m_thumb->moveItems(fileNames, pos);
    else
        m_thumb->insertItems(fileNames, pos, false, true);
}

void MainWindow::on_viewerDrop(const QObject* source, const QStringList& fileNames)
{
    if (source == m_thumb || fileNames.isEmpty())
        return;
    m_thumb->addItems(fileNames, true);
}

// ---------------------------------------------------------------------------
// Removing items

int MainWindow::startSaveMessageBox(QWidget* parent)
{
    KxImage shown = nullptr;
    m_view->getImage(&shown);
    if (!shown || !m_modified || m_currIndex == -1 || m_multiPageCount != 1)
        return QMessageBox::NoButton;
    const auto answer = QMessageBox::question(parent, tr("Question"), tr("modified, save it?"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        on_act_save_triggered();
    } else {
        m_modified = false;
        updateActionStatus();
    }
    return answer;
}

bool MainWindow::collectSelection(QList<int>& indexes, QStringList& names, bool& holdsCurrent)
{
    indexes.clear();
    names.clear();
    holdsCurrent = false;
    const int count = itemCount();
    for (int i = 0; i < count; ++i) {
        bool selected = false;
        if (m_thumb->itemIsSelect(i, &selected) != KX_OK || !selected)
            continue;
        QString name;
        m_thumb->getItemFileName(i, name);
        indexes.append(i);
        names << name;
        if (i == m_currIndex)
            holdsCurrent = true;
    }
    return !indexes.isEmpty();
}

void MainWindow::on_act_closeFile_triggered()
{
    if (m_isScanning)
        return;
    QList<int> indexes;
    QStringList names;
    bool holdsCurrent = false;
    if (!collectSelection(indexes, names, holdsCurrent))
        return;
    if (holdsCurrent)
        startSaveMessageBox(this);
    // Scanned pages still only in the cache would be out of sight: ask once.
    if (!confirmCloseUnsaved(names))
        return;
    const QString neighbour = neighbourAfterRemoving(indexes);
    m_thumb->removeItems(std::vector<int>(indexes.begin(), indexes.end()), ThumbRemoveFlag_Default);
    for (const QString& name : names)
        m_scanIntoFileList.removeAll(name);
    selectNeighbour(neighbour);
}

void MainWindow::on_act_deleteFile_triggered()
{
    if (m_isScanning)
        return;
    QList<int> indexes;
    QStringList names;
    bool holdsCurrent = false;
    if (!collectSelection(indexes, names, holdsCurrent))
        return;
    if (holdsCurrent)
        startSaveMessageBox(this);
    // One question, which says where the files go and what is unsaved.
    QMessageBox box(QMessageBox::Question, tr("tips"), tr("Are you sure to delete selected file?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    QString details = tr("The files are moved to the trash.");
    const int unsaved = unsavedScannedPages(names);
    if (unsaved > 0)
        details += QLatin1Char('\n') + tr("%n of them are scanned pages that have not been saved.", nullptr, unsaved);
    box.setInformativeText(details);
    if (box.exec() != QMessageBox::Yes)
        return;

    // Into the trash; what the trash refuses is deleted only after a second,
    // explicit question, and otherwise stays where it is, item and all.
    QList<int> gone;
    QStringList goneNames;
    QList<int> stuck;
    QStringList stuckNames;
    for (int i = 0; i < indexes.size(); ++i) {
        const QString& name = names.at(i);
        if (!QFileInfo::exists(name) || moveFileToTrash(name)) {
            gone << indexes.at(i);
            goneNames << name;
        } else {
            stuck << indexes.at(i);
            stuckNames << name;
        }
    }
    if (!stuck.isEmpty()) {
        QStringList shown;
        for (const QString& name : stuckNames)
            shown << QDir::toNativeSeparators(name);
        const auto answer = QMessageBox::warning(
            this, tr("Warning"),
            tr("%n file(s) cannot be moved to the trash. Delete them permanently?", nullptr, stuck.size()) + "\n\n"
                + shown.join(QLatin1Char('\n')),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        for (int i = 0; i < stuck.size(); ++i) {
            if (answer == QMessageBox::Yes && QFile::remove(stuckNames.at(i))) {
                gone << stuck.at(i);
                goneNames << stuckNames.at(i);
            }
        }
    }
    if (gone.isEmpty())
        return;
    const QString neighbour = neighbourAfterRemoving(gone);
    m_thumb->removeItems(std::vector<int>(gone.begin(), gone.end()), ThumbRemoveFlag_Default);
    for (const QString& name : goneNames) {
        m_scanIntoFileList.removeAll(name);
        forgetUnsavedScan(name);
    }
    selectNeighbour(neighbour);
}

void MainWindow::on_keyDeleteDown()
{
    on_act_deleteFile_triggered();
}

void MainWindow::on_act_closeAll_triggered()
{
    if (m_isScanning)
        return;
    if (itemCount() <= 0) {
        forgetLastSavePath();
        return;
    }
    startSaveMessageBox(this);
    // From the menu, unsaved scanned pages are asked about; the scan's own
    // "clear" question has already said what clearing does.
    if (sender() == ui->act_closeAll) {
        QStringList all;
        for (int i = 0, n = itemCount(); i < n; ++i) {
            QString name;
            m_thumb->getItemFileName(i, name);
            all << name;
        }
        if (!confirmCloseUnsaved(all))
            return;
    }
    forgetLastSavePath();
    m_thumb->removeAllItems(ThumbRemoveFlag_Default);
    m_scanIntoFileList.clear();
}

// ---------------------------------------------------------------------------
// Reordering

void MainWindow::on_act_moveTo_triggered()
{
    const int count = itemCount();
    if (m_isScanning || count <= 0)
        return;
    Dialog_MoveTo dlg(count, m_currIndex == -1 ? 0 : m_currIndex, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QList<int> indexes;
    QStringList names;
    bool holdsCurrent = false;
    if (collectSelection(indexes, names, holdsCurrent))
        m_thumb->moveItemsTo(names, dlg.getMoveToIndex());
}

void MainWindow::on_act_sortPages_triggered()
{
    if (m_isScanning)
        return;
    m_thumb->bookSort();
}

// ---------------------------------------------------------------------------
// Image information

void MainWindow::on_act_imageInfo_triggered()
{
    KxImage image = nullptr;
    m_view->getImage(&image);
    if (m_currIndex == -1 || !image)
        return;

    const QFileInfo fi(m_currFilePath);
    const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QDateTime created = fi.birthTime();
    if (!created.isValid())
        created = fi.metadataChangeTime(); // file systems that keep no birth time
    const QStringList fileKeys{tr("File name"), tr("File path"), tr("File size"),
                               tr("Creation date/time"), tr("Modified date/time"), tr("Accessed date/time")};
    const QStringList fileValues{fi.completeBaseName(),
                                 fi.absoluteFilePath(),
                                 Dialog_ImageInfo::fileSizeText(fi.size()),
                                 created.toString(timeFormat),
                                 fi.lastModified().toString(timeFormat),
                                 fi.lastRead().toString(timeFormat)};

    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    KxBase_GetImageDpi(image, &xDpi, &yDpi);
    const int depth = Dialog_ImageInfo::depthOfImageType(info.type);
    int32_t formatType = 0;
    KxImgFmt_GetImgFmtType(getStdString(m_currFilePath).c_str(), &formatType);
    QString dpi;
    QString printSize;
    if (Dialog_ImageInfo::formatHasNoResolution(formatType)) {
        dpi = tr("Not supported");
        printSize = tr("Not supported");
    } else {
        dpi = Dialog_ImageInfo::dpiText(xDpi, yDpi);
        printSize = Dialog_ImageInfo::printSizeText(info.width, info.height, xDpi, yDpi);
    }
    const QStringList imageKeys{tr("Format"), tr("Width"), tr("Height"), tr("depth"),
                                tr("Color model"), tr("DPI"), tr("Print size"), tr("Frame")};
    const QStringList imageValues{fi.suffix(),
                                  QString::number(info.width),
                                  QString::number(info.height),
                                  QString::number(depth),
                                  Dialog_ImageInfo::colorModelText(depth),
                                  dpi,
                                  printSize,
                                  QString::number(m_multiIndex)};

    Dialog_ImageInfo dlg(fileKeys, fileValues, imageKeys, imageValues, this);
    dlg.exec();
}
