// SPDX-License-Identifier: GPL-3.0-or-later
#include "cachefolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "configstore.h"

namespace {

const QLatin1String kRunPrefix(".orvoscan-run-");
const QLatin1String kLeftPrefix(".orvoscan-left-");
const QLatin1String kRunHeader("orvoscan run");

QString withSlash(const QString& dir)
{
    return dir.endsWith('/') ? dir : dir + '/';
}

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(1 << 20);
}

// Start of a process in clock ticks since boot (field 22 of its stat file),
// or -1 when it cannot be read.
qint64 processStart(qint64 pid)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may hold blanks and parentheses: count after the last ')'.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state), so field 22 is fields[19].
    bool ok = false;
    const qint64 start = fields.value(19).toLongLong(&ok);
    return ok ? start : -1;
}

QString bootId()
{
    return QString::fromLatin1(readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
}

struct RunIdentity {
    qint64 pid = -1;
    qint64 start = -1;
    QString boot;
};

// Whether the process that wrote a run file still runs. Unknown parts of
// the identity count as matching: a run is taken for dead only on evidence.
bool stillRuns(const RunIdentity& id)
{
    if (id.pid <= 0)
        return false;
    if (!id.boot.isEmpty() && id.boot != bootId())
        return false; // written before the machine last started
    if (::kill(pid_t(id.pid), 0) != 0 && errno == ESRCH)
        return false;
    const qint64 start = processStart(id.pid);
    if (id.start >= 0 && start >= 0 && start != id.start)
        return false; // the id went to another process since
    return true;
}

// A page named in a run file: a plain name inside the folder, nothing that
// could point elsewhere.
bool isPlainPageName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && name != QLatin1String(".") && name != QLatin1String("..")
        && !CacheFolder::isBookkeeping(name);
}

bool isPageFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && !fi.isSymLink();
}

} // namespace

CacheFolder::CacheFolder()
{
    const qint64 pid = qint64(::getpid());
    const qint64 start = processStart(pid);
    m_identity = QStringLiteral("pid=%1\nboot=%2\nstart=%3\n").arg(pid).arg(bootId()).arg(start);
    m_runTag = QStringLiteral("%1-%2").arg(pid).arg(start);
}

CacheFolder::~CacheFolder() = default;

void CacheFolder::adoptIfEmpty(const QString& dir)
{
    if (dir.isEmpty())
        return;
    const QFileInfo fi(dir);
    if (fi.isDir() && !fi.isSymLink())
        createCacheDir(dir); // marks it only when it holds nothing
}

bool CacheFolder::isBookkeeping(const QString& fileName)
{
    return fileName == QLatin1String(kCacheMarkerName) || fileName.startsWith(kRunPrefix)
        || fileName.startsWith(kLeftPrefix);
}

QString CacheFolder::runFileName(const QString& dir) const
{
    return withSlash(dir) + kRunPrefix + m_runTag;
}

QList<CacheFolder::Run> CacheFolder::deadRuns(const QString& folder) const
{
    const QString dir = withSlash(folder);
    const QString own = runFileName(dir);
    QList<Run> runs;
    const QFileInfoList entries = QDir(dir).entryInfoList(QStringList() << kRunPrefix + "*",
                                                          QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        if (fi.isSymLink() || fi.absoluteFilePath() == QFileInfo(own).absoluteFilePath())
            continue;
        const QList<QByteArray> lines = readSmallFile(fi.absoluteFilePath()).split('\n');
        if (lines.value(0) != QByteArray(kRunHeader.data(), kRunHeader.size()))
            continue;
        RunIdentity id;
        Run run;
        run.file = fi.absoluteFilePath();
        run.order = fi.lastModified().toMSecsSinceEpoch();
        for (const QByteArray& raw : lines) {
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith(QLatin1String("pid=")))
                id.pid = line.mid(4).toLongLong();
            else if (line.startsWith(QLatin1String("boot=")))
                id.boot = line.mid(5);
            else if (line.startsWith(QLatin1String("start=")))
                id.start = line.mid(6).toLongLong();
            else if (line.startsWith(QLatin1String("page=")) && isPlainPageName(line.mid(5)))
                run.pages << dir + line.mid(5);
        }
        if (stillRuns(id))
            continue; // another instance's pages
        runs << run;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.order < b.order; });
    return runs;
}

QStringList CacheFolder::earlierPages(const QString& dir)
{
    QStringList pages;
    for (const Run& run : deadRuns(dir)) {
        QStringList left;
        // A page listed twice (a run that died while taking over another's
        // pages lists them as the other does) is offered once.
        for (const QString& page : run.pages)
            if (isPageFile(page) && !left.contains(page) && !pages.contains(page))
                left << page;
        if (left.isEmpty())
            QFile::remove(run.file); // nothing of that run is left to offer
        pages << left;
    }
    return pages;
}

QStringList CacheFolder::takeEarlierPages(const QString& folder)
{
    const QString dir = withSlash(folder);
    const QStringList pages = earlierPages(dir);
    for (const QString& page : pages)
        pageWritten(dir, page);
    // Only once they are listed as this run's do the old run files go.
    for (const Run& run : deadRuns(dir))
        QFile::remove(run.file);
    return pages;
}

void CacheFolder::leaveEarlierPages(const QString& folder)
{
    const QString dir = withSlash(folder);
    for (const Run& run : deadRuns(dir)) {
        const QString name = QFileInfo(run.file).fileName();
        QFile::rename(run.file, dir + kLeftPrefix + name.mid(kRunPrefix.size()));
    }
}

bool CacheFolder::appendLine(const QString& dir, const QString& line)
{
    const QByteArray path = QFile::encodeName(runFileName(dir));
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    QByteArray text;
    if (::lseek(fd, 0, SEEK_END) == 0)
        text = QByteArray(kRunHeader.data(), kRunHeader.size()) + '\n' + m_identity.toUtf8();
    text += line.toUtf8() + '\n';
    // One write with O_APPEND: a line is never torn by a crash of ours.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

void CacheFolder::pageWritten(const QString& folder, const QString& file)
{
    if (folder.isEmpty())
        return;
    const QString dir = withSlash(folder);
    if (!file.startsWith(dir))
        return;
    const QString name = file.mid(dir.size());
    if (!isPlainPageName(name))
        return;
    QMutexLocker lock(&m_mutex);
    QStringList& pages = m_pages[dir];
    if (pages.contains(file))
        return;
    if (!m_folders.contains(dir))
        m_folders << dir;
    pages << file;
    // Kept in memory whatever happens to the run file (a full disk): closing
    // still removes the page; only the offer after a crash would miss it.
    appendLine(dir, QStringLiteral("page=") + name);
}

QStringList CacheFolder::runPages() const
{
    QMutexLocker lock(&m_mutex);
    QStringList all;
    for (const QString& dir : m_folders)
        all << m_pages.value(dir);
    return all;
}

void CacheFolder::removeRunPages(const QString& cacheDir)
{
    QMutexLocker lock(&m_mutex);
    QStringList folders = m_folders;
    if (!cacheDir.isEmpty() && !folders.contains(withSlash(cacheDir)))
        folders << withSlash(cacheDir);
    for (const QString& dir : qAsConst(folders)) {
        for (const QString& page : m_pages.value(dir))
            if (isPageFile(page))
                QFile::remove(page);
        if (m_folders.contains(dir))
            QFile::remove(runFileName(dir));

        // The folder goes too when it is the program's and nothing but its
        // marker is left; anything else in it keeps it.
        if (!(dir.endsWith(QLatin1String("Cache/")) && isMarkedCacheDir(dir)))
            continue;
        const QStringList rest = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
        if (rest != QStringList{QString::fromLatin1(kCacheMarkerName)})
            continue;
        QFile::remove(dir + kCacheMarkerName);
        if (!QDir().rmdir(dir))
            markCacheDir(dir); // something arrived meanwhile: it stays the program's
    }
    m_pages.clear();
    m_folders.clear();
}
