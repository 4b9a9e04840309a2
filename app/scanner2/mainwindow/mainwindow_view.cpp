// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: view toggles, grid layout, zoom, full screen, help and About.
#include "mainwindow_p.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

// The build date comes from the build system (the configure date, or
// SOURCE_DATE_EPOCH for reproducible builds).
#include "orvo_builddate.h"

void MainWindow::on_act_toolBar_triggered(bool checked)
{
    ui->toolBar->setVisible(checked);
    setDeviceStatus(checked ? tr("toolBar displayed") : tr("toolBar hidden"));
}

void MainWindow::on_act_statusBar_triggered(bool checked)
{
    ui->statusbar->setVisible(checked);
    setDeviceStatus(checked ? tr("statusBar displayed") : tr("statusBar hidden"));
}

void MainWindow::on_act_thumbnailBar_triggered(bool checked)
{
    ui->dockWidget->setVisible(checked);
    setDeviceStatus(checked ? tr("thumbnailBar enabled") : tr("thumbnailBar hidden"));
}

void MainWindow::on_act_colorInfo_triggered(bool checked)
{
    m_view->showColorInfo(checked);
    setDeviceStatus(checked ? tr("colorInfo enabled") : tr("colorInfo disenabled"));
}

void MainWindow::on_act_autoSave_triggered(bool checked)
{
    m_autoSave = checked;
    saveCfgValue("save", "autoSave", checked);
    setDeviceStatus(checked ? tr("enabling automatic saving") : tr("cancel auto save"));
}

void MainWindow::on_act_thumbGrid_triggered(bool checked)
{
    m_thumb->setType(checked ? ThumbType_Grid : ThumbType_Vertical);
    // The dock is widened to 300 for the grid and narrowed to 200 for the vertical list, so the
    // grid has room for more than one column.
    resizeDocks({ui->dockWidget}, {checked ? 300 : 200}, Qt::Horizontal);
}

void MainWindow::on_act_fitWindowSize_triggered()
{
    m_view->fitWndSize();
}

void MainWindow::on_act_fitWindowWidth_triggered()
{
    m_view->fitWndWidth();
}

void MainWindow::on_act_realSize_triggered()
{
    m_view->realSize();
}

// The tool-bar buttons and Ctrl+Plus / Ctrl+Minus step alike: the keys hold
// Ctrl, which for the wheel means fine steps.
void MainWindow::on_act_zoomIn_triggered()
{
    m_view->zoomInStep();
}

void MainWindow::on_act_zoomOut_triggered()
{
    m_view->zoomOutStep();
}

void MainWindow::on_act_fullscreen_triggered()
{
    Q_ASSERT_X(!m_dlgFullScreen, "../../../app/scanner2/mainwindow_view.cpp", "!m_dlgFullScreen");
    // Q_ASSERT_X only acts in debug builds; in release builds a second request while the dialog is
    // open is simply ignored.
    if (m_dlgFullScreen)
        return;
    int count = 0;
    m_thumb->getItemCount(&count);
    // Full screen needs a non-empty strip and a current item, both as m_currIndex and
    // m_multiIndex; otherwise nothing opens.
    if (count <= 0 || m_currIndex == -1 || m_multiIndex == -1)
        return;
    // The dialog gets every strip file name in strip order, so it can page through them starting
    // at m_currIndex.
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name;
        m_thumb->getItemFileName(i, name);
        names << name;
    }
    m_dlgFullScreen = new Dialog_FullScreen(this, names, m_currIndex, m_multiIndex);
    connect(m_dlgFullScreen, &Dialog_FullScreen::exitRequested, this, &MainWindow::exitFullScreen);
    m_dlgFullScreen->show();
    // The main window stays hidden until exitFullScreen shows it again; while m_dlgFullScreen is
    // set, bringToFront raises the dialog instead of this window.
    hide();
}

void MainWindow::exitFullScreen()
{
    Q_ASSERT_X(m_dlgFullScreen, "../../../app/scanner2/mainwindow_view.cpp", "m_dlgFullScreen");
    if (!m_dlgFullScreen)
        return;
    show();
    // The call comes from one of the dialog's own slots, so it goes once
    // control is back in the event loop.
    m_dlgFullScreen->hide();
    m_dlgFullScreen->deleteLater();
    // Cleared at once rather than on deletion, so a new full-screen request can start even before
    // the old dialog is gone.
    m_dlgFullScreen = nullptr;
}

QString MainWindow::helpManualPath(const QString& programDir, const std::string& osName)
{
    // UnionTech keeps the manual in a different tree than other systems; the path is relative to
    // the program folder.
    if (osName == "UnionTech")
        return programDir + "/../../entries/help/OrvoScan_App_Help_manual.pdf";
    return programDir + "/../doc/OrvoScan_App_Help_manual.pdf";
}

QString MainWindow::findHelpManual(const QString& programDir, const std::string& osName)
{
    // Beside the program as above (the build tree has it in <build>/doc),
    // or where an installation keeps documentation.
    const QString candidates[] = {
        helpManualPath(programDir, osName),
        programDir + "/../share/doc/orvoscan/OrvoScan_App_Help_manual.pdf",
    };
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return path;
    // When no candidate exists, the first is still returned, and on_act_help_triggered then
    // reports the document as missing.
    return candidates[0];
}

void MainWindow::on_act_help_triggered()
{
    const QString path = findHelpManual(QCoreApplication::applicationDirPath(), GetOSName());
    if (!QFileInfo(path).isFile()) {
        QMessageBox::warning(this, tr("Error"), tr("Document missing! It would be deleted or renamed."));
        return;
    }
    // The candidates contain "..", so the path is made absolute before it becomes a file URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString MainWindow::buildDateText()
{
    return QString::fromLatin1(ORVO_BUILD_DATE);
}

QString MainWindow::versionText(const QString& buildDate, const std::string& osName)
{
    // The OS code becomes the third field of the version.
    int osCode = 24510;
    if (osName == "UnionTech")
        osCode = 24520;
    else if (osName == "Kylin")
        osCode = 24521;

    const QByteArray raw = buildDate.toUtf8();
    KxBase_WriteInfo(2, "buildDate: %s", raw.constData());
    QString text = buildDate;
    // A one-digit day padded with a second space gets a leading zero, so the "dd" part of the
    // format matches.
    text.replace("  ", " 0");
    const QDate date = QLocale(QLocale::English, QLocale::UnitedStates).toDate(text, "MMM dd yyyy");
    // A build date that does not parse gives an empty version text.
    if (!date.isValid())
        return QString();
    const int year = date.year();
    const int month = date.month();
    const int day = date.day();
    KxBase_WriteInfo(2, "buildDate: %d %d %d", year, month, day);

    // Gregorian rule: years divisible by 4 are leap years, except century years not divisible by
    // 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int dayOfYear = day;
    // Day of year is the day plus the lengths of all earlier months, with February taken from the
    // leap test.
    for (int m = 1; m < month; ++m) {
        if (m == 4 || m == 6 || m == 9 || m == 11)
            dayOfYear += 30;
        else if (m == 2)
            dayOfYear += leap ? 29 : 28;
        else
            dayOfYear += 31;
    }
    // The last field is the two-digit year times 1000 plus the day of year: a year ending in 24
    // with day 65 gives 24065.
    return QString::asprintf("%d.%d.%d.%d", 4, 51, osCode, (year % 100) * 1000 + dayOfYear);
}

void MainWindow::on_act_about_triggered()
{
    const QString version = versionText(buildDateText(), GetOSName());
    QMessageBox box(this);
    box.setWindowTitle(tr("About"));
    box.setIconPixmap(QPixmap(":images/image_rsc/logo/orvo.ico").scaled(64, 64, Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation));
    // The text is shown as rich text, so the translated string is escaped before it goes inside
    // the bold tags.
    box.setText(QString("<b>%1</b>").arg(tr("Orvo scanning software").toHtmlEscaped()));
    // The parts are joined with HTML line breaks, so each translated part is escaped and the
    // version is inserted unescaped.
    box.setInformativeText(tr("Version: %1").arg(version) + "<br><br>" +
                           tr("A document scanner for Linux desktops.").toHtmlEscaped() + "<br>" +
                           tr("Copyright (C) Orvo. Licensed under the GNU GPL, version 3 or later.").toHtmlEscaped());
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
