// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration store (one config.ini, no state in memory) and the small
// string and file-name helpers every part of the program shares.
#pragma once

#include <QString>
#include <string>

// Values live in config.ini in the base library's configuration folder.
// Every call opens the file anew, so a value written anywhere is seen by the
// next read. Errors are silent: a missing file or key gives the default.
QString getCfgValue(const char* section, const char* key, const QString& def);
QString getCfgValue(const char* section, const char* key, const char* def);
int getCfgValue(const char* section, const char* key, int def);
bool getCfgValue(const char* section, const char* key, bool def);
void saveCfgValue(const char* section, const char* key, const QString& value);
void saveCfgValue(const char* section, const char* key, const char* value);
void saveCfgValue(const char* section, const char* key, int value);
void saveCfgValue(const char* section, const char* key, bool value);

// Full path of config.ini (the folder is not created).
QString getCfgFilePath();

// The UTF-8 bytes of a string.
std::string getStdString(const QString& s);
// A file name in the base library's standard form: absolute, "/" only, no
// "." or ".." segments. Every name that is stored, compared or shown goes
// through it.
QString getStdFileName(const QString& name);
// Narrow strings are UTF-8 throughout: these are plain copies.
std::string StdStringToUtf8(const std::string& s);
std::string Utf8ToStdString(const std::string& s);

// First word of /etc/issue ("UnionTech", "Kylin", "Debian"...), "Linux" when
// the probe cannot run.
std::string GetOSName();

// The page cache. The program removes a cache folder only when it created it
// itself: creating it leaves a marker file inside, and removal insists on it,
// so a folder the user chose that already holds other files is never wiped.
// The "save" / "cachePath" setting; by default the documents folder + the
// process name + "/Cache/". Always ends with "/".
QString getCachePath();
extern const char* const kCacheMarkerName;
// Creates the folder chain; marks the folder as ours when it is new or empty.
bool createCacheDir(const QString& dir);
bool isMarkedCacheDir(const QString& dir);
// Writes the marker into dir, whatever it holds (see CacheFolder).
bool markCacheDir(const QString& dir);
// Removes the folder with its content when it carries the marker; returns
// whether it was removed.
bool removeCacheDirIfMarked(const QString& dir);

// Deletes "*.log" files (suffix exactly "log") in dir that are 15 or more
// whole days old; other files and folders are left alone.
void deleteOverdueLogFilesIn(const QString& dir);

// ---- Where file dialogs open ----
// The folder the dialog named key (section "dialogFolders": "save", "saveAs",
// "export") last wrote into, when it still exists; otherwise the user's
// documents folder. Never the process's working folder.
QString dialogStartFolder(const char* key);
void rememberDialogFolder(const char* key, const QString& folder);
// What a save or export dialog says when a name was typed with a folder
// that does not exist.
QString missingFolderMessage(const QString& folder);
