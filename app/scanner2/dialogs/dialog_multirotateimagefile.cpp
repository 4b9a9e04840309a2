// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_multirotateimagefile.h"
#include "ui_dialog_multirotateimagefile.h"

#include <QCloseEvent>

#include "jobresultbox.h"

// m_job is built from the file list and rotation before the body runs, and is started at its end.
Dialog_MultiRotateImageFile::Dialog_MultiRotateImageFile(const QStringList& files, int rotation, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_MultiRotateImageFile)
    , m_job(files, rotation)
{
    ui->setupUi(this);
    resize(400, 300);
    // The maximum is the file count, so the bar fills once progress reports that many files.
    ui->progressBar->setRange(0, files.size());
    ui->progressBar->setValue(0);
    // The job's signals come from its thread; they are relayed as the
    // window's own and heard here on the interface thread.
    connect(&m_job, &MultiRotateJob::updateProgress, this, &Dialog_MultiRotateImageFile::updateProgress);
    connect(&m_job, &MultiRotateJob::updateImageFile, this, &Dialog_MultiRotateImageFile::updateImageFile);
    connect(&m_job, &MultiRotateJob::finish, this, &Dialog_MultiRotateImageFile::finish);
    connect(this, &Dialog_MultiRotateImageFile::updateProgress, this, &Dialog_MultiRotateImageFile::on_updateProgress,
            Qt::QueuedConnection);
    connect(this, &Dialog_MultiRotateImageFile::updateImageFile, this,
            &Dialog_MultiRotateImageFile::on_updateImageFile, Qt::QueuedConnection);
    connect(this, &Dialog_MultiRotateImageFile::finish, this, &Dialog_MultiRotateImageFile::on_finish,
            Qt::QueuedConnection);
    // If the job will not start, the failure is posted rather than called, so on_finish runs from
    // the event loop after construction, e.g. once exec starts.
    if (!m_job.start())
        QMetaObject::invokeMethod(this, "on_finish", Qt::QueuedConnection, Q_ARG(int, int(KX_E_REFUSED)));
}

Dialog_MultiRotateImageFile::~Dialog_MultiRotateImageFile()
{
    // Waiting first keeps the worker thread from running past the dialog's lifetime.
    m_job.wait();
    delete ui;
}

void Dialog_MultiRotateImageFile::on_updateProgress(int index)
{
    // Out-of-range indexes are pinned to the bar: with 5 files, an index of 7 shows 5 and -1 shows
    // 0.
    ui->progressBar->setValue(qBound(0, index, ui->progressBar->maximum()));
}

void Dialog_MultiRotateImageFile::on_updateImageFile(QString fileName)
{
    emit refreshImageFile(fileName);
}

void Dialog_MultiRotateImageFile::on_finish(int result)
{
    // Only the first result is reported; any later finish returns here.
    if (m_finished)
        return;
    m_finished = true;
    m_job.wait();
    QString text;
    // Result 0 means success; otherwise the code goes through m_resultText, or is shown as a
    // number when none was set.
    if (result == 0)
        text = tr("operation success");
    else
        text = tr("multirotate operation failed: ")
            + (m_resultText ? m_resultText(unsigned(result)) : QString::number(result));
    closeAndShowResult(this, tr("tip"), text);
}

void Dialog_MultiRotateImageFile::on_pushButton_clicked()
{
    // Ends after the file being turned; the result arrives through finish.
    m_job.stop();
}

void Dialog_MultiRotateImageFile::closeEvent(QCloseEvent* event)
{
    // Closing by the title bar also asks the job to stop.
    m_job.stop();
    QDialog::closeEvent(event);
}
