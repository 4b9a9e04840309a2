// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

// The clear-cache dialog. Its static getCachePath() is shared by the whole
// program and lives with the configuration store.
class Dialog_ClrCache : public QDialog
{
public:
    // The "save" / "cachePath" setting; by default the documents folder +
    // the process name + "/Cache/". Always ends with "/".
    static QString getCachePath();
};
