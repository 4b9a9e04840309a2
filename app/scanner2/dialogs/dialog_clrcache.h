// SPDX-License-Identifier: GPL-3.0-or-later
// The cache settings: where scanned pages are kept, how much they take, and
// emptying the cache. Only a folder the program made and marked as its cache
// is ever removed (see removeCacheDirIfMarked in the configuration store).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "configstore.h"

namespace Ui {
class Dialog_ClrCache;
}

class Dialog_ClrCache : public QDialog
{
    Q_OBJECT

public:
    // resultText turns a library result code into the message text.
    explicit Dialog_ClrCache(std::function<QString(unsigned int)> resultText = {}, QWidget* parent = nullptr);
    ~Dialog_ClrCache() override;

    // The page cache folder (see getCachePath in the configuration store).
    static QString getCachePath() { return ::getCachePath(); }

    // Bytes and number of the files below path, every subfolder included
    // (links to folders are not followed; the cache's own marker is not
    // counted).
    static qint64 getDirSize(const QString& path);
    static qint64 getFileNum(const QString& path);
    // Removes the cache folder with everything in it. Only a path ending in
    // "Cache/" (or "Cache\") that is the program's marked cache folder itself,
    // not a link to another folder, is removed; false otherwise or when the
    // removal failed.
    static bool clrCache(const QString& path);

    // A byte count as shown: the number scaled to B, KB, MB or GB with two
    // decimals, the unit, and the exact count as "(1,025 Byte)".
    struct SizeTexts {
        QString number;
        QString unit;
        QString bytes;
    };
    static SizeTexts sizeTexts(qint64 size);
    // The cache folder for a folder chosen with the browse button: the
    // choice itself when it already ends in "Cache", else its "Cache/".
    static QString cachePathForChoice(const QString& chosen);

    // Fills the size and count labels for path.
    void setInformation(const QString& path);

signals:
    // The cache was emptied.
    void clearCache();

private slots:
    void on_btn_directory_clicked();
    void on_btn_clr_clicked();
    void on_pbtn_ok_clicked();
    void on_pbtn_cancel_clicked();

private:
    Ui::Dialog_ClrCache* ui;
    std::function<QString(unsigned int)> m_resultText;
};
