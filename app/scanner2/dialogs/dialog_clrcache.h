// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include "configstore.h"

// The clear-cache dialog.
class Dialog_ClrCache : public QDialog
{
public:
    // The page cache folder (see getCachePath in the configuration store).
    static QString getCachePath() { return ::getCachePath(); }
};
