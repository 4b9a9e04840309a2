// SPDX-License-Identifier: GPL-3.0-or-later
// Reading pages of the open files, shared by the main window and full screen.
#pragma once

#include <QString>

#include "KxBase.h"

// Pages in the file; 0 when it does not open.
int imagePageCount(const QString& fileName);
// Page `page` (from 0) as stored, first row at the top; null on any failure.
// The caller destroys it.
KxImage loadImagePage(const QString& fileName, int page);
