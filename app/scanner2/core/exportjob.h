// SPDX-License-Identifier: GPL-3.0-or-later
// The export's work without a window: the pages of a list of files written
// as one file per page or as one multi-page document, on a worker thread of
// the base library, with progress, a stop flag and one result.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "KxBase.h"
#include "workerjob.h"

struct ExportOptions {
    QString folder;        // ends with "/"
    QString name;          // without extension
    QString ext;           // with its dot
    bool multiPage = false;
    int jpegQuality = 80;
    int tiffCompBW = 1;    // stored combo indexes, as in "saveParam"
    int tiffCompClr = 1;
    int tiffQuality = 80;
    QStringList files;     // one path per exported item, in strip order
};

class ExportJob : public WorkerJob
{
    Q_OBJECT

public:
    // Longest numbered name, in UTF-8 bytes, the export writes.
    static constexpr int kMaxNameBytes = 511;

    explicit ExportJob(const ExportOptions& options, QObject* parent = nullptr);
    // Waits for a worker that still runs (without stopping it).
    ~ExportJob() override;

    const ExportOptions& options() const { return m_opt; }

    // Whether the name with its page number stays within kMaxNameBytes.
    static bool nameFits(const ExportOptions& options);
    // Every file the export will create, in the order it writes them (the
    // files are opened to count their pages; a file that does not open
    // counts as one page here and fails the export itself).
    static QStringList plannedTargets(const ExportOptions& options);
    // The name (without folder and extension) and the path of the
    // number-th page written in one-file-per-page mode.
    static QString pageName(const ExportOptions& options, int number, bool numbered);
    static QString pageFileName(const ExportOptions& options, int number, bool numbered);

signals:
    // From the worker: filesDone whole files and pageDone of the pageCount
    // pages of the file after them are written.
    void updateProgress(int filesDone, int pageDone, int pageCount);

protected:
    KxResult run() override;

private:
    KxResult runPages();
    KxResult runDocument();
    KxResult processGif(const QString& target);

    ExportOptions m_opt;
};
