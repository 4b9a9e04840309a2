// SPDX-License-Identifier: GPL-3.0-or-later
// Headers the main window's source files share.
#pragma once

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "configstore.h"
#include "kxlineedit.h"

// Until the viewer, strip and status bar are all in the tree the window is
// built without them.
#if __has_include("KxImgThumb.h") && __has_include("KxImgView.h") && __has_include("widget_statusbar.h")
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "widget_statusbar.h"
#define ORVO_MW_WIDGETS 1
#endif

#if __has_include("dialog_fullscreen.h")
#include "dialog_fullscreen.h"
#define ORVO_HAVE_FULLSCREEN 1
#endif
