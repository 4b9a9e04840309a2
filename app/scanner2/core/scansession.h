// SPDX-License-Identifier: GPL-3.0-or-later
// A scan into a folder: the settings it runs with, the page filter, the
// blank-page batches and colour subfolders, the numbered names, the open
// multi-page writer and, after an insert scan, the renumbering that makes the
// folder's numbers follow the strip order.
//
// The main window starts a session on the GUI thread, feeds it every page on
// the scanner library's thread and finishes it on the GUI thread after the
// last page; no widget is touched here, so all of it runs in tests.
//
// Names are never taken over an existing file: every page is written under a
// hidden temporary name in its folder first and then moved to its number with
// a rename that refuses to replace, so a file that another program (or a
// second window) created meanwhile only moves the number on.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "KxBase.h"
#include "KxImgFmt.h"
#include "tiffcompression.h"

// The settings a scan into a folder runs with (Dialog_AquireInto::getSaveParam).
struct AquireIntoSaveParam {
    QString savePath;              // ends with "/"
    bool subFolderByTime = false;  // a folder per day
    bool subFolderByBlank = false; // a folder per batch, batches split by blank pages
    bool subFolderByColor = false; // "binary", "gray", "rgb"
    int jpegQuality = 80;
    int tiffCompBW = 1;  // 0 none, 1 LZW, 2 CCITT G4
    int tiffCompClr = 1; // 0 none, 1 LZW, 2 JPEG
    int tiffQuality = 80;
    QString namePrefix;
    int fileIndex = -1;
    int digit = 3;   // digits of the number, at least
    int evenOdd = 0; // 0 every page, 1 odd pages only, 2 even pages only
    QString suffix = QStringLiteral("jpg");
    bool multiFile = false;
    int multiMode = 0; // 0 all pages of a scan in one file, 1 multiPages per file
    int multiPages = 1;
};

// Moves from to to unless something is there already. 0 on success,
// EEXIST when the name is taken, another errno value on failure. Where the
// file system has no such rename, a hard link (then removing from) does the
// same; where it has no hard links either, an exclusively created
// placeholder reserves the name before the plain rename.
int renameNoReplace(const QString& from, const QString& to);

class ScanSession
{
public:
    // What became of one page.
    struct PageResult {
        enum Kind {
            Dropped, // left out by the page filter (or no image)
            Posted,  // fileName is finished: it goes into the strip
            Preview, // written into a multi-page file still open
            Failed,  // not written: lostPages pages are lost from disk, error says why
        };
        Kind kind = Dropped;
        QString fileName;
        KxResult error = KX_OK;
        int lostPages = 0;
    };

    ScanSession();
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // A new scan into a folder: the settings, the insert position (-1 =
    // append) and fresh counters. An open writer must have been finished.
    void start(const AquireIntoSaveParam& param, int insertPos);
    // The date subfolder ("yyyy-MM-dd/") added to the save folder.
    static QString dateSubfolder(const QString& savePath);

    const AquireIntoSaveParam& param() const { return m_param; }
    // The running file index; the dialog proposes it for the next scan.
    int fileIndex() const { return m_param.fileIndex; }

    // Strip index for the next page, -1 = append. Read on the scanner's
    // thread only against -1; advanced on the GUI thread as pages arrive.
    int insertPos() const { return m_insertPos.load(); }
    void setInsertPos(int pos) { m_insertPos = pos; }

    // Scanner's thread: writes one page.
    PageResult addPage(KxImage image);
    // After the last page: closes a multi-page file still open. Posted with
    // its name, Failed when it could not be finished, Dropped when none was open.
    PageResult finish();
    bool hasOpenWriter() const { return m_writer != nullptr; }
    // Tear-down while a writer is open (no scan will finish it).
    void abort();

    // The numbered name for index in folder (prefix + zero-padded index + "." + suffix).
    QString numberedName(const QString& folder, int index, const QString& suffix) const;

    // After an insert scan: the pages from position `from` of the strip on
    // that were scanned into the folder give up their numbers to the pages
    // inserted before them and take the next ones. strip: the strip's names
    // in order. tellStrip(old, new) runs right after each rename that
    // succeeded, so the strip is only ever told names that exist. A file
    // whose rename fails keeps its name (and stays listed under it).
    void renumber(const QStringList& strip, int from, QStringList& scanIntoFileList,
                  QStringList& insertScanFileList,
                  const std::function<void(const QString&, const QString&)>& tellStrip);

    // Test hook: runs after a free number was found and before it is taken.
    std::function<void(const QString& name)> beforeTakingName;

private:
    KxImgFmtSaveInfo saveInfoFor(KxImage image) const;
    QString pageFolder(KxImage image);
    QString tempName(const QString& folder, const QString& suffix) const;
    // Moves temp to its final name: the next free number when appending,
    // otherwise a fresh unique name. 0 or errno.
    int takeName(const QString& temp, const QString& folder, QString* name);
    int takeNumberedName(const QString& temp, const QString& folder, const QString& suffix, QString* name);
    PageResult closeWriter();
    // Gives a written temporary file its name: Posted, or Failed with the
    // pages it held when it was not written or cannot be named.
    PageResult commitFile(const QString& temp, const QString& folder, KxResult written, int pages);

    AquireIntoSaveParam m_param;
    std::atomic<int> m_insertPos{-1};
    bool m_lastWasBlank = true;
    int m_blankBatchIndex = 0;
    int m_scanPageCount = 0;
    int m_writerPageCount = 0;
    KxImgFmtWriter m_writer = nullptr;
    QString m_writerFolder;
    // The file being written (the writer's temporary name).
    QString m_scanFileName;
    // Names the renumbering must not hand out.
    QSet<QString> m_avoidNames;
};
