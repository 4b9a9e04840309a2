// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: action rules, closing and the cache folder, help, About and
// the starting size.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

#include "testenv.h"

#include "KxBase.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "cachefolder.h"
#include "configstore.h"
#include "kxlineedit.h"
#include "mainwindow.h"
#include "widget_statusbar.h"
#include "ui_mainwindow.h"

// Records each URL handed to its open slot, in call order; helpAction registers it as the handler
// for the file scheme, so triggering Help only lands the manual's URL in urls.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Holds the generated pages and every cache folder the tests make, so nothing is written
    // outside it; the folder is shared by all test functions of this object.
    QTemporaryDir m_dir;

    // The three pages the rule cases put into the strip.
    QStringList makePages()
    {
        // Returns three PNG paths in the temporary folder, page0 to page2. Each is 40x30 with a
        // red channel of 40 times its index (0, 40, 80), so the pages differ.
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const QString name = m_dir.filePath(QString("page%1.png").arg(i));
            QImage img(40, 30, QImage::Format_RGB888);
            img.fill(QColor(40 * i, 90, 160));
            // A page is written only if it is not there yet, so repeated calls return the same
            // paths to the same files; that is why rulesThreePageFile can call makePages again and
            // get the strip's first item.
            if (!QFile::exists(name))
                img.save(name);
            names << name;
        }
        return names;
    }

    // Builds a 20x10 image through KxBase_CreateImage. The caller destroys it with
    // KxBase_DestroyImage, and each test here does so right after passing it to the view.
    static KxImage makeImage()
    {
        KxImage image = nullptr;
        KxBase_CreateImage(20, 10, 4, 1, &image);
        return image;
    }

    // The page field is a widget placed in the tool bar, so its visibility is read from the tool
    // bar action that holds it. Returns false when no action holds m_multiPageLineEdit.
    static bool pageFieldVisible(MainWindow& w)
    {
        for (QAction* a : w.ui->toolBar->actions())
            if (w.ui->toolBar->widgetForAction(a) == w.m_multiPageLineEdit)
                return a->isVisible();
        return false;
    }

    // Every object of the rule table, keyed by the name the rules use.
    static QMap<QString, bool> enabledStates(MainWindow& w)
    {
        // Names every state the rules decide into one map: each named action's enabled flag, four
        // menus, and two pseudo-names, "strip drops" and "page field", for states that are not
        // actions. Actions with no object name are skipped, and a repeated name keeps the last
        // action found.
        QMap<QString, bool> s;
        const QList<QAction*> actions = w.findChildren<QAction*>();
        for (QAction* a : actions)
            if (!a->objectName().isEmpty())
                s[a->objectName()] = a->isEnabled();
        s["menu_multiPages"] = w.ui->menu_multiPages->isEnabled();
        s["menu_Rotate"] = w.ui->menu_Rotate->isEnabled();
        s["menu_scan"] = w.ui->menu_scan->isEnabled();
        s["menu_Auto_Image_Size"] = w.ui->menu_Auto_Image_Size->isEnabled();
        s["strip drops"] = w.m_thumb->acceptDrops();
        s["page field"] = pageFieldVisible(w);
        s["m_acquireIntoCfg"] = w.m_acquireIntoCfg->isEnabled();
        return s;
    }

    // Checks each name before its value, because QMap::value gives false for a missing key;
    // without that check, a misspelt name in the off list would pass silently.
    static void expect(const QMap<QString, bool>& states, const QStringList& on, const QStringList& off)
    {
        for (const QString& n : on) {
            QVERIFY2(states.contains(n), qPrintable("unknown object " + n));
            QVERIFY2(states.value(n), qPrintable(n + " should be enabled"));
        }
        for (const QString& n : off) {
            QVERIFY2(states.contains(n), qPrintable("unknown object " + n));
            QVERIFY2(!states.value(n), qPrintable(n + " should be disabled"));
        }
    }

    // Stores the cache folder in the "save" group of the configuration, where the windows built
    // afterwards read it. Tests that change it put "pages/" back when they end.
    void setCachePath(const QString& path) { saveCfgValue("save", "cachePath", path); }

private slots:
    // Everything the suite writes depends on the temporary folder, so the suite stops here if it
    // could not be made.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A folder of its own that is not named like a cache, so the close
        // path never touches anything by accident.
        setCachePath(m_dir.filePath("pages/"));
    }

    // Each row pairs a screen size with the expected window size. 1200x900 still gives 800x600,
    // while 1201x901 gives 950x720, so the larger size needs both sides above those bounds;
    // 1920x900 stays small because of its height alone.
    void startingSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::newRow("exactly 1200x900") << QSize(1200, 900) << QSize(800, 600);
        QTest::newRow("1201x901") << QSize(1201, 901) << QSize(950, 720);
        QTest::newRow("wide but short") << QSize(1920, 900) << QSize(800, 600);
        QTest::newRow("small") << QSize(1024, 768) << QSize(800, 600);
    }

    void startingSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, window);
        QCOMPARE(MainWindow::initialWindowSize(screen), window);
    }

    void menusAndToolBar()
    {
        MainWindow w("english");
        // The page field sits before act_nextPage: the tool bar's 19th entry,
        // 20th since the stop action follows the scan button.
        const QList<QAction*> bar = w.ui->toolBar->actions();
        QVERIFY(bar.size() > 19);
        QCOMPARE(bar.at(1), w.ui->act_acquire);
        QCOMPARE(bar.at(2)->objectName(), QStringLiteral("act_stopScan"));
        QCOMPARE(w.ui->toolBar->widgetForAction(bar.at(19)), static_cast<QWidget*>(w.m_multiPageLineEdit));
        QCOMPARE(bar.at(20), w.ui->act_nextPage);
        QCOMPARE(bar.last(), w.ui->act_help);
        // Hidden entries stay hidden; the labels come from the translation.
        QVERIFY(!w.ui->act_consume->isVisible());
        QVERIFY(!w.ui->act_clearRoller->isVisible());
        QVERIFY(!w.ui->act_feedback->isVisible());
        QVERIFY(!w.ui->actionact_update->isVisible());
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(!w.ui->act_open->icon().isNull());
        QVERIFY(!w.ui->act_help->icon().isNull());
        // Lists the thumbnail context menu in order. A separator becomes "-" and a submenu entry
        // becomes its menu's object name, so the expected list also fixes where the separators go.
        const QStringList thumbMenu = [&] {
            QStringList names;
            for (QAction* a : w.m_thumbMenu->actions())
                names << (a->isSeparator() ? "-" : a->menu() ? a->menu()->objectName() : a->objectName());
            return names;
        }();
        QCOMPARE(thumbMenu, QStringList({"act_deleteFile", "act_closeFile", "act_closeAll", "act_Export", "-",
                                         "m_act_moveTo", "m_insertMenu", "-", "m_act_thumbGrid"}));
    }

    // Menu and action labels are their object names in the source; both
    // translation files must give every one of them real words.
    void labelsTranslated_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("openLabel");
        QTest::newRow("english") << ":translation/Scanner_zh_EN.qm" << "Open...";
        QTest::newRow("chinese") << ":translation/Scanner_zh_CN.qm" << QString::fromUtf8("打开...");
    }

    void labelsTranslated()
    {
        QFETCH(QString, file);
        QFETCH(QString, openLabel);
        MainWindow w("english"); // also registers the resources
        QTranslator tr;
        QVERIFY(tr.load(file));
        QCOMPARE(tr.translate("MainWindow", "act_open"), openLabel);
        QStringList names;
        for (QAction* a : w.findChildren<QAction*>())
            names << a->objectName();
        for (QMenu* m : w.findChildren<QMenu*>())
            names << m->objectName();
        // Counts the names actually checked, so the test fails if an object is renamed out of
        // these prefixes or a new one appears without the count being updated.
        int checked = 0;
        for (const QString& n : names) {
            // Names without these prefixes, such as m_act_moveTo or m_insertMenu, are not labelled
            // through the translation and are skipped.
            if (!n.startsWith("act_") && !n.startsWith("menu_") && !n.startsWith("actionact_"))
                continue;
            const QString label = tr.translate("MainWindow", n.toUtf8().constData());
            // QTranslator::translate gives an empty string when there is no entry. A label equal
            // to its source name also counts as missing, since the source text is the object name.
            QVERIFY2(!label.isEmpty() && label != n, qPrintable(n + " has no label in " + file));
            ++checked;
        }
        QCOMPARE(checked, 57 + 10 + 1); // the last one: act_stopScan
        QVERIFY(QFile::exists(":translation/qt_zh_CN.qm"));
    }

    void rulesEmptyStrip()
    {
        MainWindow w("english");
        // Whatever the start-up found, judge the rules without a device.
        DeviceUser* device = w.m_devUser;
        w.m_devUser = nullptr;
        w.updateActionStatus();
        const auto s = enabledStates(w);
        w.m_devUser = device;
        expect(s, {"act_open", "act_insert", "menu_scan", "act_signIn", "act_selectDevice", "strip drops",
                   "m_acquireIntoCfg", "act_help", "act_about", "act_exit", "act_autoSave", "act_colorInfo"},
               {"act_save", "act_saveAs", "act_Export", "act_closeAll", "act_multiRotate", "act_sortPages",
                "act_deleteFile", "act_closeFile", "m_act_moveTo", "act_imageInfo", "menu_multiPages", "act_previous",
                "act_next", "act_first", "act_last", "act_openPageNum", "act_previousPage", "act_nextPage",
                "act_firstPage", "act_lastPage", "page field", "act_imageEdit", "act_90Left", "act_adjust",
                "act_zoomIn", "menu_Auto_Image_Size", "act_fullscreen", "menu_Rotate", "act_signOut", "act_log",
                "act_clrCache", "act_acquire", "act_acquireSingle", "act_acquireInto", "m_act_acquireInto2",
                "act_scannerSettings", "act_insertFromScanner", "act_device_log", "act_driver_log"});
        // The push button must also be hidden when no file is open.
        QVERIFY(!w.m_pbtn_push->isVisible());
    }

    void rulesThreePageFile()
    {
        MainWindow w("english");
        // KxResult(0) is the success value here. The cursor fields below are set by hand after the
        // strip's own reactions, so the rules see exactly this state.
        QCOMPARE(w.m_thumb->addItems(makePages(), false), KxResult(0));
        // The strip's own reactions run first; the cursor is set after them.
        w.m_thumb->setCurrItem(0);
        w.m_currIndex = 0;
        w.m_currFilePath = makePages().at(0);
        // The view is at page 0 of a 3-page file on the strip's first item. The field shows the
        // one-based page over the count, so index 0 of 3 reads "1/3", and index 2 later reads
        // "3/3".
        w.m_multiPageCount = 3;
        w.m_multiIndex = 0;
        KxImage image = makeImage();
        // The image is destroyed right after addImage, and the same pattern repeats below.
        w.m_view->addImage(image);
        KxBase_DestroyImage(image);
        w.updateActionStatus();

        auto s = enabledStates(w);
        expect(s, {"act_nextPage", "act_lastPage", "page field", "menu_multiPages", "act_saveAs", "act_next",
                   "act_last", "act_openPageNum", "act_fullscreen", "act_zoomIn", "menu_Rotate", "act_deleteFile",
                   "m_act_moveTo", "act_Export", "act_imageInfo"},
               {"act_previousPage", "act_firstPage", "act_save", "act_90Left", "act_autoCrop", "act_imageEdit",
                "act_adjust", "act_previous", "act_first"});
        QCOMPARE(w.m_multiPageLineEdit->text(), QString("1/3"));

        // Last page of the file, last item of the strip.
        w.m_thumb->setCurrItem(2);
        w.m_currIndex = 2;
        w.m_multiPageCount = 3;
        w.m_multiIndex = 2;
        w.m_view->addImage(image = makeImage());
        KxBase_DestroyImage(image);
        w.updateActionStatus();
        s = enabledStates(w);
        expect(s, {"act_previousPage", "act_firstPage", "act_previous", "act_first"},
               {"act_nextPage", "act_lastPage", "act_next", "act_last"});
        QCOMPARE(w.m_multiPageLineEdit->text(), QString("3/3"));

        // A single-page file can be edited and saved; the page field goes.
        w.m_multiPageCount = 1;
        w.m_multiIndex = 0;
        w.updateActionStatus();
        s = enabledStates(w);
        expect(s, {"act_save", "act_90Left", "act_90Right", "act_180", "act_autoCrop", "act_imageEdit", "act_adjust"},
               {"page field", "menu_multiPages", "act_previousPage", "act_nextPage"});
        // A side-bar preview blocks only the adjust command.
        w.m_sideBarPreview = true;
        w.updateActionStatus();
        expect(enabledStates(w), {"act_90Left"}, {"act_adjust"});
    }

    void rulesWhileScanningAndForDevicesAndAdmin()
    {
        MainWindow w("english");
        // The strip is filled the same way as in fullScreenRoundTrip, and the cursor is then
        // forced to the last item with a single page.
        QCOMPARE(w.m_thumb->addItems(makePages(), true), KxResult(0));
        w.m_currIndex = 2;
        w.m_multiPageCount = 1;
        w.m_multiIndex = 0;
        KxImage image = makeImage();
        w.m_view->addImage(image);
        KxBase_DestroyImage(image);

        // The rules only ask whether a device is open: when start-up found
        // none, any non-null pointer stands for one (and is taken back
        // before the window goes).
        DeviceUser* const opened = w.m_devUser;
        int fakeDevice = 0;
        if (!opened)
            w.m_devUser = reinterpret_cast<DeviceUser*>(&fakeDevice);
        w.updateActionStatus();
        expect(enabledStates(w),
               {"act_acquire", "act_acquireSingle", "act_acquireInto", "m_act_acquireInto2", "act_scannerSettings",
                "act_insertFromScanner", "act_signIn"},
               {"act_device_log", "act_driver_log", "act_signOut", "act_passwordChange", "act_log", "act_clrCache",
                "act_consume"});

        // Admin login unlocks the logs, password change and cache clearing, and it hides sign-in
        // in favour of sign-out.
        w.m_adminLogin = true;
        w.updateActionStatus();
        expect(enabledStates(w),
               {"act_device_log", "act_driver_log", "act_signOut", "act_passwordChange", "act_log", "act_clrCache"},
               {"act_signIn"});

        // A scan run: everything that changes the list or scans is blocked;
        // looking at the page is not, and the Scan menu stays open for the
        // stop action.
        w.m_isScanning = true;
        w.updateActionStatus();
        expect(enabledStates(w),
               {"act_saveAs", "act_zoomIn", "act_zoomOut", "act_realSize", "act_90Left", "act_driver_log",
                "act_signOut", "menu_scan", "act_stopScan"},
               {"act_open", "act_insert", "act_save", "act_Export", "act_closeAll", "act_deleteFile", "act_closeFile",
                "m_act_moveTo", "act_imageInfo", "act_previous", "act_first", "act_openPageNum", "act_fullscreen",
                "menu_Rotate", "act_selectDevice", "act_acquire", "m_act_acquireInto2", "act_device_log",
                "strip drops", "m_acquireIntoCfg"});
        // Ending the scan must give back every list and scan action it blocked, and it disables
        // the stop action again.
        w.m_isScanning = false;
        w.updateActionStatus();
        expect(enabledStates(w), {"act_open", "menu_scan", "act_selectDevice", "act_acquire", "strip drops",
                                  "m_acquireIntoCfg"},
               {"act_stopScan"});

        // Without a device, act_log stays enabled because it depends only on the admin login,
        // which is still set. The real pointer is put back below before the window is destroyed.
        w.m_devUser = nullptr;
        w.updateActionStatus();
        expect(enabledStates(w), {"act_log"}, {"act_acquire", "act_device_log", "act_driver_log"});
        w.m_devUser = opened;
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("cachePage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The unsaved warning applies both to an edited page and to a page that lives in this
        // run's cache folder.
        const QString unsaved = "There are pictures that have not been saved.\nAre you sure to close?";
        QTest::newRow("nothing unsaved") << false << false << "tips" << "Are you sure to close?";
        QTest::newRow("edited page") << true << false << "Question" << unsaved;
        QTest::newRow("cache page") << false << true << "Question" << unsaved;
    }

    void closeQuestion()
    {
        QFETCH(bool, modified);
        QFETCH(bool, cachePage);
        QFETCH(QString, title);
        QFETCH(QString, text);

        // The folder is named Cache and made through createCacheDir, so it is one the close path
        // is allowed to remove.
        const QString cache = m_dir.filePath("q/Cache/");
        setCachePath(cache);
        QVERIFY(createCacheDir(cache));
        const QString page = cache + "scan.png";
        QImage(8, 8, QImage::Format_RGB888).save(page);

        MainWindow w("english");
        w.show();
        // As if this run had scanned it: closing removes only this run's pages.
        w.cacheFolder()->pageWritten(cache, page);
        w.m_thumb->addItems(cachePage ? QStringList{page} : QStringList{makePages().at(0)}, false);
        w.m_modified = modified;

        // No keeps the window and the cache.
        auto seen = orvotest::answerNextMessageBox(QMessageBox::No);
        QVERIFY(!w.close());
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, title);
        QCOMPARE(seen->text, text);
        QVERIFY(w.isVisible());
        QVERIFY(QFile::exists(page));

        // Yes closes and removes the program's own cache folder.
        seen = orvotest::answerNextMessageBox(QMessageBox::Yes);
        QVERIFY(w.close());
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, title);
        // Removing the folder on Yes also removes the page file that the No branch had kept.
        QVERIFY(!QDir(cache).exists());
        // Restores the harmless default, so later windows do not point at a removed cache.
        setCachePath(m_dir.filePath("pages/"));
    }

    void closeWhileScanningOrSelecting()
    {
        MainWindow w("english");
        w.show();
        w.m_isScanning = true;
        auto seen = orvotest::answerNextMessageBox(QMessageBox::Ok);
        QVERIFY(!w.close());
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QString("Warning"));
        QCOMPARE(seen->text, QString("Device is Running!\nPlease finish scanning first."));
        QVERIFY(w.isVisible());

        // While a device is being chosen a close request is dropped silently.
        w.m_isScanning = false;
        w.m_allowClose = false;
        // Waiting 400 ms, longer than the 300 given to the answerer, lets any box appear before
        // the test checks that none was seen.
        seen = orvotest::answerNextMessageBox(QMessageBox::Yes, 300);
        QVERIFY(!w.close());
        QTest::qWait(400);
        QVERIFY(!seen->seen);
        QVERIFY(w.isVisible());
    }

    // Only a folder named like the cache and carrying the program's marker
    // is removed at close.
    void cacheFolderRemoval_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("removed");
        QTest::newRow("marked cache") << "a/Cache/" << true << true;
        QTest::newRow("user folder named Cache") << "b/Cache/" << false << false;
        QTest::newRow("marked, other name") << "c/Scans/" << true << false;
    }

    void cacheFolderRemoval()
    {
        QFETCH(QString, folder);
        QFETCH(bool, marked);
        QFETCH(bool, removed);
        const QString dir = m_dir.filePath(folder);
        if (marked) {
            QVERIFY(createCacheDir(dir));
        } else {
            // The unmarked case is a plain folder holding a user file, so the test also proves
            // that a folder named Cache is not enough to have it removed.
            QVERIFY(QDir().mkpath(dir));
            QFile own(dir + "thesis.txt");
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write("mine");
        }
        setCachePath(dir);
        {
            MainWindow w("english");
            w.show();
            auto seen = orvotest::answerNextMessageBox(QMessageBox::Yes);
            QVERIFY(w.close());
            QVERIFY(seen->seen);
        }
        QCOMPARE(!QDir(dir).exists(), removed);
        setCachePath(m_dir.filePath("pages/"));
    }

    void viewToggles_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("onText");
        QTest::addColumn<QString>("offText");
        QTest::newRow("tool bar") << "act_toolBar" << "toolBar displayed" << "toolBar hidden";
        QTest::newRow("status bar") << "act_statusBar" << "statusBar displayed" << "statusBar hidden";
        QTest::newRow("thumbnails") << "act_thumbnailBar" << "thumbnailBar enabled" << "thumbnailBar hidden";
        QTest::newRow("colour") << "act_colorInfo" << "colorInfo enabled" << "colorInfo disenabled";
        QTest::newRow("auto save") << "act_autoSave" << "enabling automatic saving" << "cancel auto save";
    }

    void viewToggles()
    {
        QFETCH(QString, action);
        QFETCH(QString, onText);
        QFETCH(QString, offText);
        MainWindow w("english");
        w.show();
        QAction* a = w.findChild<QAction*>(action);
        QVERIFY(a);
        QLabel* status = w.m_wndStatusBar->findChild<QLabel*>("lbl_devSts");
        QVERIFY(status);
        // Only the tool bar, status bar and thumbnail toggles have a widget whose visibility
        // follows the check state; the colour and auto-save rows check only the status text.
        QWidget* target = action == "act_toolBar"        ? static_cast<QWidget*>(w.ui->toolBar)
                          : action == "act_statusBar"    ? static_cast<QWidget*>(w.ui->statusbar)
                          : action == "act_thumbnailBar" ? static_cast<QWidget*>(w.ui->dockWidget)
                                                         : nullptr;
        // Two triggers cover both the on and the off message, whichever state the action starts
        // in.
        for (int round = 0; round < 2; ++round) {
            const bool checkedBefore = a->isChecked();
            a->trigger();
            QCOMPARE(a->isChecked(), !checkedBefore);
            QCOMPARE(status->text(), a->isChecked() ? onText : offText);
            if (target)
                QCOMPARE(target->isVisible(), a->isChecked());
        }
        if (action == "act_autoSave") {
            // Auto-save is the one toggle that is kept.
            a->trigger();
            QCOMPARE(w.m_autoSave, a->isChecked());
            // The default passed is the opposite of the expected value, so a missing key would
            // make the comparison fail rather than pass by chance.
            QCOMPARE(getCfgValue("save", "autoSave", !a->isChecked()), a->isChecked());
            a->trigger();
            // With true as the default, reading false proves that turning the toggle off was
            // written to the configuration.
            QCOMPARE(getCfgValue("save", "autoSave", true), false);
        }
    }

    void fullScreenRoundTrip()
    {
        MainWindow w("english");
        w.show();
        QCOMPARE(w.m_thumb->addItems(makePages(), true), KxResult(0));
        // QTRY_VERIFY waits until the strip has set a current index, since fullscreen is only
        // enabled once a page is current.
        QTRY_VERIFY(w.m_currIndex != -1);
        QVERIFY(w.ui->act_fullscreen->isEnabled());
        w.ui->act_fullscreen->trigger();
        QVERIFY(w.m_dlgFullScreen);
        QVERIFY(!w.isVisible());
        w.exitFullScreen();
        QVERIFY(!w.m_dlgFullScreen);
        QVERIFY(w.isVisible());
        // Grid layout widens the dock; back to one column narrows it.
        w.m_act_thumbGrid->trigger();
        // The widths are polled, since the dock reaches its new size only after the layout has
        // run.
        QTRY_COMPARE(w.ui->dockWidget->width(), 300);
        w.m_act_thumbGrid->trigger();
        QTRY_COMPARE(w.ui->dockWidget->width(), 200);
    }

    void helpPath()
    {
        // The first OS name in these rows gets a manual two levels up under entries/help; every
        // other name, including an empty one, gets ../doc next to the binary.
        QCOMPARE(MainWindow::helpManualPath("/opt/x/bin", "UnionTech"),
                 QString("/opt/x/bin/../../entries/help/OrvoScan_App_Help_manual.pdf"));
        QCOMPARE(MainWindow::helpManualPath("/opt/x/bin", "Debian"),
                 QString("/opt/x/bin/../doc/OrvoScan_App_Help_manual.pdf"));
        QCOMPARE(MainWindow::helpManualPath("/opt/x/bin", ""), QString("/opt/x/bin/../doc/OrvoScan_App_Help_manual.pdf"));
    }

    void helpAction()
    {
        if (GetOSName() == "UnionTech")
            QSKIP("the build-tree manual is laid out for other systems");
        // cleanPath folds the ".." segments, giving the same form as the local file the handler
        // receives, so the two paths can be compared as strings.
        const QString manual = QDir::cleanPath(
            MainWindow::helpManualPath(QCoreApplication::applicationDirPath(), GetOSName()));
        if (!QFile::exists(manual))
            QSKIP("manual not built");
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        MainWindow w("english");
        w.ui->act_help->trigger();
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.at(0).toLocalFile(), manual);

        // Without the manual: an error box, nothing opened.
        const QString aside = manual + ".aside";
        // The manual is moved aside so Help finds nothing where it looks.
        QVERIFY(QFile::rename(manual, aside));
        auto seen = orvotest::answerNextMessageBox(QMessageBox::Ok);
        w.ui->act_help->trigger();
        // The file is renamed back before any check, because a failing QVERIFY returns at once and
        // would otherwise leave the manual missing.
        QFile::rename(aside, manual);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QString("Error"));
        QCOMPARE(seen->text, QString("Document missing! It would be deleted or renamed."));
        // The count still at 1 shows the missing manual was not passed to the URL handler.
        QCOMPARE(catcher.urls.size(), 1);
        QDesktopServices::unsetUrlHandler("file");
    }

    void aboutVersion_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("version");
        // Every expected value begins with 4.51. The third field goes with the OS name, and the
        // rows agree with the last field being the year's last two digits followed by the
        // three-digit day of the year. So day 60 of a common year and day 61 of a leap year
        // differ, and year 00 leaves only "60".
        QTest::newRow("example") << "Nov 14 2023" << "Debian" << "4.51.24510.23318";
        QTest::newRow("single-digit day") << "Nov  4 2023" << "UnionTech" << "4.51.24520.23308";
        QTest::newRow("leap year March") << "Mar  1 2024" << "Kylin" << "4.51.24521.24061";
        QTest::newRow("common year March") << "Mar  1 2023" << "Linux" << "4.51.24510.23060";
        QTest::newRow("new year's eve, leap") << "Dec 31 2024" << "" << "4.51.24510.24366";
        QTest::newRow("century not leap") << "Mar 01 2100" << "Linux" << "4.51.24510.60";
        // A date that cannot be read yields an empty version rather than a partial one.
        QTest::newRow("unreadable") << "sometime" << "Linux" << "";
    }

    void aboutVersion()
    {
        QFETCH(QString, date);
        QFETCH(QString, os);
        QFETCH(QString, version);
        QCOMPARE(MainWindow::versionText(date, os.toStdString()), version);
    }

    void aboutBoxShowsBuildVersion()
    {
        const QString version = MainWindow::versionText(MainWindow::buildDateText(), GetOSName());
        // Whatever the build date and system, the version must be 4.51, one of the three third
        // fields the rows use, and a last field of four or five digits.
        QVERIFY(QRegularExpression("^4\\.51\\.245(10|20|21)\\.\\d{4,5}$").match(version).hasMatch());
        MainWindow w("english");
        QString info;
        // The callback reads the informative text before closing the box, since the version
        // appears there and not in the title.
        auto seen = orvotest::answerNextModal([&info](QWidget* box) {
            if (auto b = qobject_cast<QMessageBox*>(box))
                info = b->informativeText();
            box->close();
        });
        w.ui->act_about->trigger();
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QString("About"));
        QVERIFY2(info.contains(version), qPrintable(info));
    }

    void pageFieldFocusKeepsNumber()
    {
        KxLineEdit edit;
        edit.setText("2/7");
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.activateWindow();
        edit.setFocus(Qt::TabFocusReason);
        // Focus drops the "/7" and leaves the current page number, selected, so typing replaces
        // it; QTRY_COMPARE waits for the focus change to be handled.
        QTRY_COMPARE(edit.text(), QString("2"));
        QCOMPARE(edit.selectedText(), QString("2"));
    }
};

ORVO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
