// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: export. The chosen items go through the export dialog to the
// progress window, which runs the export job.
#include "mainwindow_p.h"

#include <QFileInfo>
#include <QMessageBox>

#include <vector>

#include "dialog_export.h"
#include "dialog_exportimagefile.h"
#include "exportjob.h"

// Collects the items selected in the strip, lets the export dialog settle which of them are
// written and how, checks the planned target files, then runs the export in a modal progress
// window.
void MainWindow::on_act_Export_triggered()
{
    // count stays 0 if the query fails, so a failed query ends here just like an empty strip.
    int count = 0;
    m_thumb->getItemCount(&count);
    if (count <= 0)
        return;
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
        bool selected = false;
        // Only a call that returns 0 and reports the item as selected adds it. Since i counts
        // upward, chosen stays in strip order.
        if (m_thumb->itemIsSelect(i, &selected) == 0 && selected)
            chosen.push_back(i);
    }
    if (chosen.empty()) {
        QMessageBox::information(this, tr("tips"), tr("Please select at least one picture before export"));
        return;
    }

    // The dialog gets the total count and the preselection. Its own index list, read below,
    // decides what is written, so it may differ from chosen.
    Dialog_Export dlg(count, chosen, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    std::vector<int> indexs;
    dlg.getSaveIndexs(indexs);
    ExportOptions options;
    for (int index : indexs) {
        QString name;
        // An index whose file name cannot be read is skipped without notice. If none is left,
        // nothing is exported.
        if (m_thumb->getItemFileName(index, name) == 0)
            options.files << name;
    }
    if (options.files.isEmpty())
        return;
    options.folder = dlg.getSavePath();
    options.name = dlg.getSaveName();
    options.ext = dlg.getSaveExt();
    options.multiPage = dlg.isSaveAsMultiPage();
    options.jpegQuality = dlg.getJpegQuality();
    options.tiffCompBW = dlg.getTiffCompressionBW();
    options.tiffCompClr = dlg.getTiffCompression();
    options.tiffQuality = dlg.getTiffQuality();

    // Refused before anything is written: a name the page numbers would
    // make too long, and files already there that the user would not replace.
    const QStringList targets = ExportJob::plannedTargets(options);
    // plannedTargets is computed once and serves both this length check and the existence check
    // below.
    if (!ExportJob::nameFits(options, targets)) {
        QMessageBox::warning(this, tr("tips"),
                             tr("The file name is too long. With its page number it may have at most %1 bytes.")
                                 .arg(ExportJob::maxNameBytes(options)));
        return;
    }
    int existing = 0;
    QString firstExisting;
    for (const QString& target : targets) {
        if (QFileInfo::exists(target)) {
            // existing++ == 0 holds only on the first hit, so firstExisting names the first
            // existing target in planned order. For example, three existing targets give existing
            // 3 and the first one's name.
            if (existing++ == 0)
                firstExisting = QFileInfo(target).fileName();
        }
    }
    if (existing > 0) {
        const QString question = existing == 1
            ? tr("%1 already exists.\nDo you want to replace it?").arg(firstExisting)
            : tr("%1 of the files to be written already exist, %2 among them.\nDo you want to replace them?")
                  .arg(existing)
                  .arg(firstExisting);
        // No is the default button. Any answer but Yes cancels the whole export, not only the
        // overwrite.
        if (QMessageBox::question(this, tr("Question"), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }

    KxBase_WriteInfo(2, "export start, files=%d, multiPage=%d", int(options.files.size()), int(options.multiPage));
    Dialog_ExportImageFile progress(options.folder, options.name, options.ext, options.multiPage, options.jpegQuality,
                                    options.tiffCompBW, options.tiffCompClr, options.tiffQuality, options.files, this);
    // The progress window shows result codes as text through getLogInfo.
    progress.setResultText([this](unsigned int code) { return getLogInfo(code); });
    progress.exec();
}
