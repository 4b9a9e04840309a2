// SPDX-License-Identifier: GPL-3.0-or-later
// The export's progress window: runs the export job, shows how far it got,
// stops it on request and reports its one result.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include "exportjob.h"

namespace Ui {
class Dialog_ExportImageFile;
}

class Dialog_ExportImageFile : public QDialog
{
    Q_OBJECT

public:
    // Starts the export at once.
    Dialog_ExportImageFile(const QString& savePath, const QString& saveName, const QString& saveExt, bool multiPage,
                           int jpegQuality, int tiffCompressionBW, int tiffCompression, int tiffQuality,
                           const QStringList& files, QWidget* parent = nullptr);
    // Waits for a worker that still runs.
    ~Dialog_ExportImageFile() override;

    // Text of a failed result (the main window's result texts).
    void setResultText(std::function<QString(unsigned int)> resultText) { m_resultText = std::move(resultText); }

    // Steps of the progress bar per file: pages move it within a file.
    static constexpr int kStepsPerFile = 1000;

public slots:
    void on_updateProgress(int filesDone, int pageDone, int pageCount);
    void on_finish(int result);

private slots:
    void on_pushButton_clicked();

public slots:
    // Escape, like closing the window, stops the export at the next page.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::Dialog_ExportImageFile* ui;
    ExportJob m_job;
    std::function<QString(unsigned int)> m_resultText;
    bool m_finished = false;
};
