// SPDX-License-Identifier: GPL-3.0-or-later
// The page cache as one run of the program sees it: which scanned pages this
// run wrote there, what runs that never closed left behind, and what may be
// removed when the window closes.
//
// Each run that scans into a cache folder keeps a run file there,
// ".orvoscan-run-<pid>-<start>", naming the process (its id, its start time
// and the boot it ran in) and then, one line each in scan order, the pages it
// wrote once they had their final name. A run file whose process is gone
// belongs to a run that crashed or was killed: its pages can be taken over by
// the next run or left for the cache manager. Only pages listed in a run file
// are ever offered or removed: a temporary file that never got its final name,
// another running instance's pages and files the program did not write are
// never touched.
#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

class CacheFolder
{
public:
    CacheFolder();
    // Removes nothing: that is removeRunPages().
    ~CacheFolder();

    // Start-up: an existing, empty cache folder becomes the program's (it
    // gets the marker of createCacheDir), so that it goes again at exit like
    // one the program created.
    static void adoptIfEmpty(const QString& dir);

    // Pages that runs which ended without closing wrote into dir and that
    // are still there, oldest run first, each run's in scan order. Run files
    // listing nothing that is left are removed on the way.
    QStringList earlierPages(const QString& dir);
    // Makes those pages this run's (they go when this run closes) and
    // removes their run files; returns them in the order above.
    QStringList takeEarlierPages(const QString& dir);
    // Leaves those pages in the folder for the cache manager; their run
    // files are kept under another name, so they are not offered again.
    void leaveEarlierPages(const QString& dir);

    // A page file got its final name. Any thread. Files outside dir are not
    // pages of the cache and are ignored.
    void pageWritten(const QString& dir, const QString& file);
    // This run's pages, in the order written (or taken over).
    QStringList runPages() const;
    // Closing: removes this run's pages and run files; then each folder it
    // wrote into, and cacheDir, that carries the program's marker, is named
    // like a cache ("Cache/") and holds nothing else any more.
    void removeRunPages(const QString& cacheDir = QString());

    // Whether a file name is one of the cache's own bookkeeping files (the
    // marker, run files), not a page.
    static bool isBookkeeping(const QString& fileName);

private:
    struct Run {
        QString file;       // the run file, absolute
        QStringList pages;  // absolute, in scan order
        qint64 order = 0;   // start time, for ordering runs
    };
    // Runs in dir whose process is gone, oldest first.
    QList<Run> deadRuns(const QString& dir) const;
    QString runFileName(const QString& dir) const;
    bool appendLine(const QString& dir, const QString& line);

    mutable QMutex m_mutex;
    QString m_identity;              // "pid=..\nboot=..\nstart=..\n"
    QString m_runTag;                // "<pid>-<start>"
    QHash<QString, QStringList> m_pages; // folder (with "/") -> page names in order
    QStringList m_folders;           // folders in the order first used
};
