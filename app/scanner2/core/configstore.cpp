// SPDX-License-Identifier: GPL-3.0-or-later
#include "configstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "KxBase.h"

namespace {

// Size of every fixed buffer handed to the base library in this file, for paths and for values
// read back alike.
constexpr unsigned kPathSize = 512;

// The configuration folder plus "config.ini", bounded like the library's buffer.
std::string cfgFile(bool createDir)
{
    // Zero-filled, so if the library call leaves the buffer untouched, strlen finds an end at once
    // and the result is the bare name "config.ini".
    char path[kPathSize] = {0};
    KxBase_GetConfigPath(path, kPathSize);
    // Only the save functions pass true, so reading settings never creates the configuration
    // folder; it appears with the first value saved.
    if (createDir)
        KxBase_CreateDir(path);
    // The bound is the room left minus one byte for the terminator. With a 500-byte folder path,
    // 11 bytes are allowed and all ten bytes of "config.ini" fit; with 505 bytes only 6 are
    // allowed, so just "config" is appended.
    std::strncat(path, "config.ini", kPathSize - std::strlen(path) - 1);
    return path;
}

} // namespace

QString getCfgFilePath()
{
    return QString::fromUtf8(cfgFile(false).c_str());
}

QString getCfgValue(const char* section, const char* key, const QString& def)
{
    const std::string file = cfgFile(false);
    const QByteArray d = def.toUtf8();
    // Zero-filled, so a buffer the library leaves untouched reads back as an empty string.
    char buffer[kPathSize] = {0};
    KxBase_GetProfileString(file.c_str(), section, key, d.constData(), buffer, kPathSize);
    return QString::fromUtf8(buffer);
}

QString getCfgValue(const char* section, const char* key, const char* def)
{
    return getCfgValue(section, key, QString::fromUtf8(def ? def : ""));
}

int getCfgValue(const char* section, const char* key, int def)
{
    const std::string file = cfgFile(false);
    int32_t value = 0;
    KxBase_GetProfileInt(file.c_str(), section, key, def, &value);
    return value;
}

bool getCfgValue(const char* section, const char* key, bool def)
{
    // Booleans are stored as integers, so any nonzero stored number, for example 2, reads back as
    // true.
    return getCfgValue(section, key, def ? 1 : 0) != 0;
}

void saveCfgValue(const char* section, const char* key, const QString& value)
{
    const std::string file = cfgFile(true);
    // The temporary UTF-8 array lives until the end of this full expression, so the pointer stays
    // valid for the whole call.
    KxBase_SetProfileString(file.c_str(), section, key, value.toUtf8().constData());
}

void saveCfgValue(const char* section, const char* key, const char* value)
{
    // A null value is stored as an empty string rather than passed on as a null pointer.
    saveCfgValue(section, key, QString::fromUtf8(value ? value : ""));
}

void saveCfgValue(const char* section, const char* key, int value)
{
    const std::string file = cfgFile(true);
    KxBase_SetProfileInt(file.c_str(), section, key, value);
}

void saveCfgValue(const char* section, const char* key, bool value)
{
    // Written as 1 or 0, which the bool getter reads back through the integer getter.
    saveCfgValue(section, key, value ? 1 : 0);
}

std::string getStdString(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    // The size is passed explicitly so embedded NUL characters are kept instead of ending the
    // string.
    return std::string(utf8.constData(), size_t(utf8.size()));
}

QString getStdFileName(const QString& name)
{
    char buffer[kPathSize] = {0};
    const std::string utf8 = getStdString(name);
    if (KxBase_StandardiseFileName(utf8.c_str(), buffer, kPathSize) != KX_OK)
        return QString();
    return QString::fromUtf8(buffer);
}

std::string StdStringToUtf8(const std::string& s) { return s; }
std::string Utf8ToStdString(const std::string& s) { return s; }

std::string GetOSName()
{
    // Returned unchanged when the pipe cannot be opened.
    std::string result = "Linux";
    // A fixed command: nothing from outside reaches the shell.
    FILE* pipe = popen("cat /etc/issue | cut -d' ' -f1", "r");
    if (!pipe)
        return result;
    char buffer[1025] = {0};
    // At most 1024 bytes are read, so index n is always inside the 1025-byte buffer for the
    // terminator written below.
    const size_t n = fread(buffer, 1, 1024, pipe);
    pclose(pipe);
    buffer[n] = '\0';
    // Every newline becomes a terminator, so only the first line is kept: "Debian\n" gives
    // "Debian".
    for (size_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n')
            buffer[i] = '\0';
    }
    result = buffer;
    return result;
}

QString getCachePath()
{
    char docs[kPathSize] = {0};
    char process[kPathSize] = {0};
    KxBase_GetDocumentsPath(docs, kPathSize);
    KxBase_GetProcessName(process, kPathSize);
    // The default is worked out on every call and serves both as the fallback for a missing
    // setting and as the replacement for a stored empty one.
    const QString def = getStdFileName(QString::fromUtf8(docs) + QString::fromUtf8(process) + "/Cache/");
    QString path = getCfgValue("save", "cachePath", def);
    if (path.isEmpty())
        path = def;
    // The trailing slash lets callers append file names directly and matches the slash-terminated
    // folder keys CacheFolder compares against.
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

const char* const kCacheMarkerName = ".orvoscan-cache";

bool createCacheDir(const QString& dir)
{
    QDir d(dir);
    // Taken before creation, because afterwards the folder always exists and a new one could no
    // longer be told from one that was already there.
    const bool existed = d.exists();
    if (KxBase_CreateDir(getStdString(dir).c_str()) != KX_OK)
        return false;
    // A folder that already held any entry, hidden ones included, stays unmarked, so
    // removeCacheDirIfMarked will never delete it.
    if (!existed || d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        markCacheDir(dir);
    return true;
}

bool markCacheDir(const QString& dir)
{
    QFile marker(QDir(dir).filePath(kCacheMarkerName));
    // WriteOnly truncates an existing marker; it counts as written only when at least one byte is
    // stored.
    if (!marker.open(QIODevice::WriteOnly))
        return false;
    return marker.write("Page cache of orvoscan. The program may delete this folder.\n") > 0;
}

bool isMarkedCacheDir(const QString& dir)
{
    const QFileInfo marker(QDir(dir).filePath(kCacheMarkerName));
    // A symbolic link named like the marker does not count, so a link cannot make a folder look
    // like the program's own.
    return marker.isFile() && !marker.isSymLink();
}

bool removeCacheDirIfMarked(const QString& dir)
{
    // An empty name is refused before QDir would read it as the current working folder.
    if (dir.isEmpty() || !isMarkedCacheDir(dir))
        return false;
    return KxBase_DeleteDir(getStdString(dir).c_str()) == KX_OK;
}

void deleteOverdueLogFilesIn(const QString& dir)
{
    QDir d(dir);
    if (!d.exists())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // NoSymLinks keeps links whose names end in ".log" out of the list, so they are never deleted.
    const QFileInfoList entries = d.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        // The suffix is what follows the last dot, compared case-sensitively: "a.LOG" and
        // "a.log.1" are both kept.
        if (fi.suffix() != QLatin1String("log"))
            continue;
        // The creation time where the file system keeps one; a file whose
        // last write is older (copied or restored logs) counts from that.
        QDateTime created = fi.lastModified();
        const QDateTime birth = fi.birthTime();
        if (birth.isValid() && birth < created)
            created = birth;
        // Integer division counts whole days: a file 14 days and 23 hours old gives 14 and stays;
        // one exactly 15 days old goes.
        if (created.secsTo(now) / 86400 >= 15)
            KxBase_DeleteFile(getStdString(fi.absoluteFilePath()).c_str());
    }
}

QString dialogStartFolder(const char* key)
{
    const QString last = getCfgValue("dialogFolders", key, QString());
    // A remembered folder that was removed or renamed since falls through to the documents folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    char docs[kPathSize] = {0};
    KxBase_GetDocumentsPath(docs, kPathSize);
    QString folder = QString::fromUtf8(docs);
    // A documents folder that is not there yet (a fresh account) is made,
    // as the desktop would; failing that, the home folder.
    if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)))
        folder = QDir::homePath();
    return folder;
}

void rememberDialogFolder(const char* key, const QString& folder)
{
    // An empty folder is never stored, so a remembered value is never overwritten with nothing.
    if (!folder.isEmpty())
        saveCfgValue("dialogFolders", key, folder);
}

QString missingFolderMessage(const QString& folder)
{
    // The "Dialog_SaveAs" context makes every dialog share that dialog's translation; separators
    // are converted only for display.
    return QCoreApplication::translate("Dialog_SaveAs",
                                       "The folder %1 does not exist.\nChoose an existing folder, or type the name only.")
        .arg(QDir::toNativeSeparators(folder));
}
