// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_exportimagefile.h"
#include "ui_dialog_exportimagefile.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

#include "jobresultbox.h"

namespace {

ExportOptions makeOptions(const QString& savePath, const QString& saveName, const QString& saveExt, bool multiPage,
                          int jpegQuality, int tiffCompressionBW, int tiffCompression, int tiffQuality,
                          const QStringList& files)
{
    ExportOptions o;
    o.folder = savePath;
    o.name = saveName;
    o.ext = saveExt;
    o.multiPage = multiPage;
    o.jpegQuality = jpegQuality;
    o.tiffCompBW = tiffCompressionBW;
    o.tiffCompClr = tiffCompression;
    o.tiffQuality = tiffQuality;
    o.files = files;
    return o;
}

// The files an export wrote, by their full paths: all of a few, else the
// first two and the last. A stopped export wrote only the first ones.
QString writtenFiles(const ExportOptions& options)
{
    QStringList written;
    for (const QString& target : ExportJob::plannedTargets(options)) {
        if (QFileInfo(target).isFile())
            written << QDir::toNativeSeparators(target);
    }
    if (written.size() > 3)
        written = QStringList{written.at(0), written.at(1), QStringLiteral("…"), written.last()};
    return written.join(QLatin1Char('\n'));
}

} // namespace

Dialog_ExportImageFile::Dialog_ExportImageFile(const QString& savePath, const QString& saveName,
                                               const QString& saveExt, bool multiPage, int jpegQuality,
                                               int tiffCompressionBW, int tiffCompression, int tiffQuality,
                                               const QStringList& files, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ExportImageFile)
    , m_job(makeOptions(savePath, saveName, saveExt, multiPage, jpegQuality, tiffCompressionBW, tiffCompression,
                        tiffQuality, files))
{
    ui->setupUi(this);
    resize(400, 300);
    ui->progressBar->setRange(0, qMax(1, files.size()) * kStepsPerFile);
    ui->progressBar->setValue(0);
    // The job reports from its threads; the window hears it in its own.
    connect(&m_job, &ExportJob::updateProgress, this, &Dialog_ExportImageFile::on_updateProgress, Qt::QueuedConnection);
    connect(&m_job, &ExportJob::finish, this, &Dialog_ExportImageFile::on_finish, Qt::QueuedConnection);
    if (!m_job.start())
        QMetaObject::invokeMethod(this, "on_finish", Qt::QueuedConnection, Q_ARG(int, int(KX_E_REFUSED)));
}

Dialog_ExportImageFile::~Dialog_ExportImageFile()
{
    m_job.wait();
    delete ui;
}

void Dialog_ExportImageFile::on_updateProgress(int filesDone, int pageDone, int pageCount)
{
    const int value = filesDone * kStepsPerFile + (pageCount > 0 ? int(qint64(pageDone) * kStepsPerFile / pageCount) : 0);
    // Reports from the two stages may cross; the bar never goes back.
    if (value > ui->progressBar->value())
        ui->progressBar->setValue(qMin(value, ui->progressBar->maximum()));
}

void Dialog_ExportImageFile::on_finish(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_job.wait();
    QString text;
    if (result == 0)
        text = tr("export succeed");
    else
        text = tr("export failed: ") + (m_resultText ? m_resultText(unsigned(result)) : QString::number(result));
    closeAndShowResult(this, tr("tip"), text, result == 0 ? writtenFiles(m_job.options()) : QString());
}

void Dialog_ExportImageFile::on_pushButton_clicked()
{
    // Ends at the next page boundary; the result arrives through finish.
    m_job.stop();
}

void Dialog_ExportImageFile::closeEvent(QCloseEvent* event)
{
    m_job.stop();
    QDialog::closeEvent(event);
}
