// SPDX-License-Identifier: GPL-3.0-or-later
// Headers the main window's source files share.
#pragma once

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "KxImgThumb.h"
#include "KxImgView.h"
#include "configstore.h"
#include "dialog_fullscreen.h"
#include "kxlineedit.h"
#include "widget_statusbar.h"

// The viewer, the strip, the status bar and the full-screen window are always
// part of the window now; these stay defined for code that still tests them.
#define ORVO_MW_WIDGETS 1
#define ORVO_HAVE_FULLSCREEN 1
