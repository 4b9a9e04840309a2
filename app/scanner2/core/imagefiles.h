// SPDX-License-Identifier: GPL-3.0-or-later
// Reading pages of the open files, shared by the main window and full screen.
#pragma once

#include <QString>

#include <string>

#include "KxBase.h"

// Pages in the file; 0 when it does not open.
int imagePageCount(const QString& fileName);
// Page `page` (from 0) as stored, first row at the top; null on any failure.
// The caller destroys it.
KxImage loadImagePage(const QString& fileName, int page);
// The same; result gets the library's code of the failure (KX_OK on success).
// Safe on any thread.
KxImage loadImagePage(const QString& fileName, int page, KxResult* result);
// Writes image over the one-page TIFF file fileName (UTF-8), keeping the
// compression the file has (LZW when it cannot be read) and giving it the
// image's resolution. The old file is replaced only once the new one is
// complete. Safe on any thread.
KxResult rewriteTiffFile(KxImage image, const std::string& fileName);
