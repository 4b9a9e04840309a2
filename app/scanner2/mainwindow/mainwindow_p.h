// SPDX-License-Identifier: GPL-3.0-or-later
// Headers the main window's source files share.
#pragma once

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "KxImgThumb.h"
#include "KxImgView.h"
#include "cachefolder.h"
#include "configstore.h"
#include "dialog_clrcache.h"
#include "dialog_fullscreen.h"
#include "kxlineedit.h"
#include "widget_imgproc_sidebar.h"
#include "widget_statusbar.h"
