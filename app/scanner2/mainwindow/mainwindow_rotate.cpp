// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the rotate commands, which turn the page in the viewer, and
// the multiple rotation, which turns whole files of the strip on disk.
#include "mainwindow_p.h"

#include "dialog_multirotate.h"
#include "dialog_multirotateimagefile.h"

// Takes a member function of KxImgView; each of the three rotate actions passes its own.
void MainWindow::rotateShownPage(KxResult (KxImgView::*turn)())
{
    // A refused or failed turn leaves everything as it was.
    if ((m_view->*turn)() != KX_OK)
        return;
    // Only a successful turn gets here: the side bar is reloaded with the turned page, the page is
    // marked modified and, with auto-save, saved.
    refreshSideBarAfterEdit();
    m_modified = true;
    updateStatusBarPixelInfo();
    updateActionStatus();
    if (m_autoSave)
        on_act_save_triggered();
}

void MainWindow::on_act_90Left_triggered()
{
    rotateShownPage(&KxImgView::rotateLeft);
}

void MainWindow::on_act_90Right_triggered()
{
    rotateShownPage(&KxImgView::rotateRight);
}

void MainWindow::on_act_180_triggered()
{
    rotateShownPage(&KxImgView::rotate180);
}

// Lists the file paths for the page choice made in the dialog. Pages_Current gives at most the
// current file; the other choices walk the strip.
QStringList MainWindow::multiRotateFiles(int pageType) const
{
    QStringList files;
    if (pageType == Dialog_MultiRotate::Pages_Current) {
        if (m_currIndex != -1) {
            Q_ASSERT(!m_currFilePath.isEmpty());
            if (!m_currFilePath.isEmpty())
                files << m_currFilePath;
        }
        return files;
    }
    const int count = itemCount();
    for (int i = 0; i < count; ++i) {
        bool take = false;
        switch (pageType) {
        case Dialog_MultiRotate::Pages_Selected:
            m_thumb->itemIsSelect(i, &take);
            break;
        case Dialog_MultiRotate::Pages_Odd: // 1, 3, 5, ... counted from 1
            take = i % 2 == 0;
            break;
        case Dialog_MultiRotate::Pages_Even:
            // Even pages counted from 1 are the odd zero-based indexes: the second, fourth and so
            // on.
            take = i % 2 == 1;
            break;
        case Dialog_MultiRotate::Pages_All:
            take = true;
            break;
        default:
            // An unknown page type takes nothing, so the list stays empty and the action does
            // nothing.
            break;
        }
        QString name;
        if (take && m_thumb->getItemFileName(i, name) == KX_OK)
            files << name;
    }
    return files;
}

void MainWindow::on_act_multiRotate_triggered()
{
    if (itemCount() <= 0)
        return;
    int rotation = 0, pageType = 0;
    {
        // The dialog lives in its own scope, so it is gone before the progress window opens.
        Dialog_MultiRotate dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        rotation = dlg.getRotation();
        pageType = dlg.getPageType();
    }
    const QStringList files = multiRotateFiles(pageType);
    if (files.isEmpty())
        return;

    KxBase_WriteInfo(2, "multirotate start, files=%d, rotation=%d", int(files.size()), rotation);
    // current stays empty when nothing is shown, so no rewritten file can match it.
    const QString current = m_currIndex != -1 ? m_currFilePath : QString();
    bool currentRewritten = false;
    Dialog_MultiRotateImageFile progress(files, rotation, this);
    progress.setResultText([this](unsigned int code) { return getLogInfo(code); });
    connect(&progress, &Dialog_MultiRotateImageFile::refreshImageFile, this,
            &MainWindow::on_dialog_multirotate_refreshImgFile);
    const QMetaObject::Connection watch =
        connect(&progress, &Dialog_MultiRotateImageFile::refreshImageFile, this, [&](const QString& fileName) {
            if (!current.isEmpty() && fileName == current)
                currentRewritten = true;
        });
    progress.exec();
    disconnect(&progress, &Dialog_MultiRotateImageFile::refreshImageFile, this,
               &MainWindow::on_dialog_multirotate_refreshImgFile);
    // currentRewritten now tells whether the shown file was among those turned on disk.
    disconnect(watch);

    // The strip redraws its thumbnail only; the viewer is given the turned
    // page too, unless it shows an edit of the old one that is not saved.
    if (currentRewritten && !m_modified && m_currIndex != -1 && m_currFilePath == current)
        showPage(m_multiIndex < 0 ? 0 : m_multiIndex);
}

void MainWindow::on_dialog_multirotate_refreshImgFile(const QString& fileName)
{
    m_thumb->refreshItem(fileName);
}
