// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the document cursor over the strip and the list commands.
//
// Placeholder so the window links: these empty bodies are for the document
// list's owner to fill in (and to replace this comment).
#include "mainwindow_p.h"

// Only the enable rules react to a change in the document count: updateActionStatus runs again, so
// commands that need a document follow the list as it fills or empties.
void MainWindow::on_currItemChanged(int index) { Q_UNUSED(index); }
void MainWindow::on_itemCountChanged(int count) { Q_UNUSED(count); updateActionStatus(); }
// A change of selection runs updateActionStatus again, so commands that act on the selected items
// are enabled or disabled to match the new selection.
void MainWindow::on_itemSelectingChanged() { updateActionStatus(); }
void MainWindow::on_itemDoubleClicked(int index) { Q_UNUSED(index); }
void MainWindow::on_viewerDblClick() {}
void MainWindow::on_keyDeleteDown() {}
void MainWindow::on_thumbDrop(const QObject* source, const QStringList& fileNames, int pos)
{
    Q_UNUSED(source);
    Q_UNUSED(fileNames);
    Q_UNUSED(pos);
}
void MainWindow::on_viewerDrop(const QObject* source, const QStringList& fileNames)
{
    Q_UNUSED(source);
    Q_UNUSED(fileNames);
}
void MainWindow::on_act_previous_triggered() {}
void MainWindow::on_act_next_triggered() {}
void MainWindow::on_act_first_triggered() {}
void MainWindow::on_act_last_triggered() {}
void MainWindow::on_act_openPageNum_triggered() {}
void MainWindow::on_act_previousPage_triggered() {}
void MainWindow::on_act_nextPage_triggered() {}
void MainWindow::on_act_firstPage_triggered() {}
void MainWindow::on_act_lastPage_triggered() {}
void MainWindow::on_multiPageLineEditFinished() {}
void MainWindow::on_act_open_triggered() {}
void MainWindow::on_act_insert_triggered() {}
void MainWindow::on_act_closeFile_triggered() {}
void MainWindow::on_act_deleteFile_triggered() {}
void MainWindow::on_act_closeAll_triggered() {}
void MainWindow::on_act_moveTo_triggered() {}
void MainWindow::on_act_sortPages_triggered() {}
void MainWindow::on_act_imageInfo_triggered() {}
int MainWindow::startSaveMessageBox(QWidget* parent)
{
    Q_UNUSED(parent);
    return 0;
}
int MainWindow::getMultiPageCount() { return 0; }
KxImage MainWindow::createImage() { return nullptr; }
void MainWindow::updateStatusBarPixelInfo() {}
