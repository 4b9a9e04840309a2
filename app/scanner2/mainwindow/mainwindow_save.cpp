// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: Save and Save As of the page shown in the viewer.
#include "mainwindow_p.h"

#include <QMessageBox>

#include "KxImgFmt.h"
#include "dialog_saveas.h"
#include "dialog_writesettings.h"
#include "imagefiles.h"

// The 0 passed on is a fixed value; saveInfo may be null.
KxResult MainWindow::saveImage(KxImage image, const KxImgFmtSaveInfo* saveInfo, const std::string& fileName)
{
    return KxImgFmt_SaveImage(image, 0, saveInfo, fileName.c_str());
}

void MainWindow::saveForPageSwitch()
{
    // The flag is set for this one save only. saveUserFile and saveCachedPage read it to call
    // notify_mouse_leave under auto-save.
    m_saveOnPageSwitch = true;
    on_act_save_triggered();
    m_saveOnPageSwitch = false;
}

void MainWindow::rememberSaveParam(const SaveParam& param)
{
    m_lastJpegQuality = param.jpegQuality;
    m_lastTiffCompBW = param.tiffCompBW;
    m_lastTiffCompClr = param.tiffCompClr;
    m_lastTiffQuality = param.tiffQuality;
}

void MainWindow::forgetLastSavePath()
{
    m_lastSavePath.clear();
    // The stored quality and compression go back to SaveParam's defaults along with the path.
    rememberSaveParam(SaveParam());
}

bool MainWindow::isPathInThumb(const QString& path) const
{
    // Linear search of the strip; a read that does not return 0 is treated as no match.
    int count = 0;
    m_thumb->getItemCount(&count);
    for (int i = 0; i < count; ++i) {
        QString name;
        if (m_thumb->getItemFileName(i, name) == 0 && name == path)
            return true;
    }
    return false;
}

void MainWindow::reportSaveFailure(KxResult result)
{
    const QString text = tr("save image doc failed: ") + getLogInfo(result);
    KxBase_WriteInfo(2, "save failed, result=0x%x", result);
    // The failure is shown in the status area as well as in a dialog, and logged with its code.
    setDeviceStatus(text, true);
    QMessageBox::critical(this, tr("tips"), text);
}

KxResult MainWindow::rewriteTiff(KxImage image, const std::string& fileName)
{
    return rewriteTiffFile(image, fileName);
}

// Writes the viewer's page to a path chosen in the dialog. m_currFilePath, the modified flag and
// the strip stay as they are.
void MainWindow::on_act_saveAs_triggered()
{
    KxImage image = nullptr;
    m_view->getImage(&image);
    if (!image)
        return;

    QString path;
    SaveParam param;
    {
        Dialog_SaveAs dlg(true, this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        path = dlg.getSavePath();
        param.jpegQuality = dlg.getJpegQuality();
        param.tiffCompBW = dlg.getTiffCompressionBW();
        param.tiffCompClr = dlg.getTiffCompression();
        param.tiffQuality = dlg.getTiffQuality();
    }
    // A path that is already an item in the strip is refused before anything is written.
    if (isPathInThumb(path)) {
        QMessageBox::information(this, tr("tips"), tr("find savePath in thumbnail"));
        return;
    }

    // The viewer may have been given another page while the dialog ran.
    m_view->getImage(&image);
    if (!image)
        return;
    const KxImgFmtSaveInfo saveInfo = makeSaveInfo(image, param);
    const std::string target = getStdString(path);
    // The lambda captures by reference; saveOffThread returns only after the write, so the locals
    // outlive it.
    const KxResult result = saveOffThread([&]() { return saveImage(image, &saveInfo, target); });
    if (result != 0) {
        reportSaveFailure(result);
        return;
    }
    // Under auto-save the success message is not shown.
    if (!m_autoSave)
        reportSaved(path);
}

void MainWindow::on_act_save_triggered()
{
    KxImage image = nullptr;
    m_view->getImage(&image);
    // Only a current item of a single-page file is saved here; multi-page files are not.
    if (!image || m_currIndex == -1 || m_multiPageCount != 1)
        return;
    if (m_currFilePath.isEmpty()) {
        KxBase_WriteInfo(2, "assert failed: %s(%d): %s", "../../../app/scanner2/mainwindow_save.cpp", __LINE__,
                         "!m_currFilePath.isEmpty()");
        Q_ASSERT(!m_currFilePath.isEmpty());
        return;
    }

    // A path that does not start with the cache path is the user's own file and is rewritten in
    // place.
    if (m_currFilePath.indexOf(Dialog_ClrCache::getCachePath()) != 0) {
        saveUserFile(image);
        return;
    }
    saveCachedPage(image);
}

void MainWindow::saveUserFile(KxImage image)
{
    const std::string fileName = getStdString(m_currFilePath);
    int32_t formatType = 0;
    // The format comes from the file name. If the lookup fails, formatType stays 0 and the plain
    // save is used.
    KxImgFmt_GetImgFmtTypeFromFileName(fileName.c_str(), &formatType);
    const KxResult result = saveOffThread([&]() {
        // TIFF files are written by rewriteTiffFile; other formats are written with no save
        // settings.
        return formatType == KX_FMT_TIFF ? rewriteTiff(image, fileName)
                                         : KxImgFmt_SaveImage(image, 0, nullptr, fileName.c_str());
    });
    if (result != 0) {
        reportSaveFailure(result);
        return;
    }
    if (m_autoSave && m_saveOnPageSwitch)
        m_thumb->notify_mouse_leave();
    m_thumb->refreshItem(m_currFilePath);
    // The file on disk now matches the page, so the modified flag is cleared.
    m_modified = false;
    updateActionStatus();
    if (!m_autoSave)
        reportSaved(m_currFilePath);
}

void MainWindow::saveCachedPage(KxImage image)
{
    // Auto-save writes the scanned page back into its cache file.
    QString target = m_autoSave ? m_currFilePath : m_lastSavePath;
    SaveParam param;
    // Under auto-save, once a path has been saved to before, the remembered settings are reused
    // without a dialog.
    if (m_autoSave && !m_lastSavePath.isEmpty()) {
        param.jpegQuality = m_lastJpegQuality;
        param.tiffCompBW = m_lastTiffCompBW;
        param.tiffCompClr = m_lastTiffCompClr;
        param.tiffQuality = m_lastTiffQuality;
    } else {
        // Under auto-save the dialog is built but never shown, so its settings are whatever it
        // starts with, and they are remembered.
        Dialog_SaveAs dlg(false, this);
        // slash > 0 keeps a path directly under the root from setting an empty directory.
        const int slash = target.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            dlg.set_current_directory(target.left(slash));
        if (!m_autoSave) {
            if (dlg.exec() != QDialog::Accepted)
                return;
            m_lastSavePath = dlg.getSavePath();
            target = m_lastSavePath;
        }
        param.jpegQuality = dlg.getJpegQuality();
        param.tiffCompBW = dlg.getTiffCompressionBW();
        param.tiffCompClr = dlg.getTiffCompression();
        param.tiffQuality = dlg.getTiffQuality();
        rememberSaveParam(param);
    }

    if (m_autoSave && m_saveOnPageSwitch)
        m_thumb->notify_mouse_leave();
    // Under auto-save the target is the page's own cache file, which is always in the strip, so
    // only a chosen path is checked.
    if (!m_autoSave && isPathInThumb(target)) {
        QMessageBox::information(this, tr("tips"), tr("find savePath in thumbnail"));
        return;
    }

    if (!m_autoSave) {
        // The viewer may have been given another page while the dialog ran.
        m_view->getImage(&image);
        if (!image)
            return;
    }
    const KxImgFmtSaveInfo saveInfo = makeSaveInfo(image, param);
    const std::string targetName = getStdString(target);
    const KxResult result = saveOffThread([&]() { return saveImage(image, &saveInfo, targetName); });
    if (result != 0) {
        reportSaveFailure(result);
        return;
    }
    if (m_autoSave) {
        // Under auto-save the path is unchanged and only the thumbnail is redrawn; otherwise the
        // item is pointed at the new file.
        m_thumb->refreshItem(m_currIndex);
    } else {
        // Saved elsewhere: the cache copy is no longer the only one.
        forgetUnsavedScan(m_currFilePath);
        m_thumb->updateItem(m_currIndex, target, false);
    }
    // From now on the current file is the saved target. After a manual save it no longer starts
    // with the cache path, so the next Save goes through saveUserFile.
    m_currFilePath = target;
    m_modified = false;
    updateActionStatus();
    if (!m_autoSave)
        reportSaved(target);
}
