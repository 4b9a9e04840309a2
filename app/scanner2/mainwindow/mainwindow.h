// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one top-level window. It owns the viewer, the thumbnail
// strip, the status bar, the scanner objects and every dialog's launch point.
// The implementation is split by concern:
//   mainwindow.cpp            construction, tear-down, action state, closing
//   mainwindow_view.cpp       view toggles, grid, full screen, zoom, help, about
//   mainwindow_documents.cpp  the document cursor and the list commands
//   mainwindow_scan.cpp       scanner device and scan pipeline
//   mainwindow_scaninto.cpp   scanning into a folder, insert scan, schemes
//   mainwindow_save.cpp       save and save-as
//   mainwindow_export.cpp     export
//   mainwindow_editor.cpp     the image editor
//   mainwindow_imgproc.cpp    adjust, auto-crop and the side bar
//   mainwindow_rotate.cpp     rotate commands, multiple rotation
//   mainwindow_admin.cpp      administrator account, logs, cache
//   mainwindow_session.cpp    earlier runs' pages, files handed over
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <string>

#include "KxBase.h"
#include "scansession.h"

namespace Ui {
class MainWindow;
}

class QAction;
class QCloseEvent;
class QComboBox;
class QDate;
class QImage;
class QMenu;
class QPushButton;
class QResizeEvent;
class KxImgView;
class KxImgThumb;
class KxLineEdit;
class Widget_StatusBar;
class Widget_Imgproc_SideBar;
class Dialog_FullScreen;
class DeviceUserMgr;
class DeviceUser;
class VersionDll;
class CacheFolder;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const QString& language, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Recomputes every enabled, visible and text state of the actions from
    // the document cursor, the scan state, the administrator state and the
    // device. Everything that changes one of those calls it afterwards.
    void updateActionStatus();

    // Called by the full-screen window when it is left.
    void exitFullScreen();

    // Translated text of a library result code, appended to failure messages.
    QString getLogInfo(unsigned int code);

    // Crash callback registered with the base library; param is the window.
    static void CrashFunc(void* address, void* param);
    // Removes "*.log" files in dir that are 15 or more days old.
    static void deleteOverdueLogFile(const QString& dir);
    // Removes downloaded upgrade packages ("*.exe") from dir.
    static void deleteUpgradePkg(const QString& dir);

    // Where the help action looks for the manual, given the program's folder
    // and the first word of /etc/issue.
    static QString helpManualPath(const QString& programDir, const std::string& osName);
    // The About box's version text for a compiler date text such as
    // "Nov 14 2023" (or "Nov  4 2023"); empty when the date cannot be read.
    static QString versionText(const QString& buildDate, const std::string& osName);
    // The date this program was built, in the compiler's date form.
    static QString buildDateText();
    // The window's starting size on a screen of the given size.
    static QSize initialWindowSize(const QSize& screen);

    // ---- Sessions (mainwindow_session.cpp) ----
    // Start-up, once the window shows: offers the scanned pages that a run
    // which never closed left in the cache.
    void offerEarlierScans();
    // Opens files in the strip as Open does (waiting for a running scan).
    void openFiles(const QStringList& files);
    // Shows the window (or the full-screen view) above the others.
    void bringToFront();
    // This run's share of the page cache.
    CacheFolder* cacheFolder() const;
    // The manual the help action opens: helpManualPath() when it is there,
    // else the installed share/doc/orvoscan/ copy; helpManualPath() when
    // neither exists.
    static QString findHelpManual(const QString& programDir, const std::string& osName);
    friend class TestRecovery;
    friend class TestScanStuck;
    // ---- end of sessions ----

signals:
    // A finished page file, posted from the scanner's thread.
    void post_new_image(QString fileName);
    // A page written into an unfinished multi-page file should be shown.
    void preview_image();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // ---- Construction, action state (mainwindow.cpp) ----
    void on_thumbContextMenu(int index);
    void on_viewerScale(double scale);
    void on_viewerMousePos(int x, int y);
    void on_act_exit_triggered();
    void on_act_consume_triggered();

    // ---- View (mainwindow_view.cpp) ----
    void on_act_toolBar_triggered(bool checked);
    void on_act_statusBar_triggered(bool checked);
    void on_act_thumbnailBar_triggered(bool checked);
    void on_act_colorInfo_triggered(bool checked);
    void on_act_autoSave_triggered(bool checked);
    void on_act_thumbGrid_triggered(bool checked);
    void on_act_fullscreen_triggered();
    void on_act_fitWindowSize_triggered();
    void on_act_fitWindowWidth_triggered();
    void on_act_realSize_triggered();
    void on_act_zoomIn_triggered();
    void on_act_zoomOut_triggered();
    void on_act_help_triggered();
    void on_act_about_triggered();

    // ---- Document list (mainwindow_documents.cpp) ----
    void on_currItemChanged(int index);
    void on_itemCountChanged(int count);
    void on_itemSelectingChanged();
    void on_itemDoubleClicked(int index);
    void on_viewerDblClick();
    void on_keyDeleteDown();
    void on_thumbDrop(const QObject* source, const QStringList& fileNames, int pos);
    void on_viewerDrop(const QObject* source, const QStringList& fileNames);
    void on_act_previous_triggered();
    void on_act_next_triggered();
    void on_act_first_triggered();
    void on_act_last_triggered();
    void on_act_openPageNum_triggered();
    void on_act_previousPage_triggered();
    void on_act_nextPage_triggered();
    void on_act_firstPage_triggered();
    void on_act_lastPage_triggered();
    void on_multiPageLineEditFinished();
    void on_act_open_triggered();
    void on_act_insert_triggered();
    void on_act_closeFile_triggered();
    void on_act_deleteFile_triggered();
    void on_act_closeAll_triggered();
    void on_act_moveTo_triggered();
    void on_act_sortPages_triggered();
    void on_act_imageInfo_triggered();
    // ---- end of document list ----

    // ---- Scanner and scanning (mainwindow_scan.cpp) ----
    void on_act_selectDevice_triggered();
    void on_act_scannerSettings_triggered();
    void on_act_acquire_triggered();
    void on_act_acquireSingle_triggered();
    void on_act_acquireInto_triggered();
    void on_AcquireInto2();
    void on_act_insertFromScanner_triggered();
    void on_scanWorkingEvent();
    void on_scanFinishEvent();
    void on_newImage(void* image);
    void on_post_new_image(QString fileName);
    void on_preview_image();
    void on_reloadAcquireIntoCfg();
    void on_m_acquireIntoCfg_changed(QString name);

    // ---- Save (mainwindow_save.cpp) ----
    void on_act_save_triggered();
    void on_act_saveAs_triggered();

    // ---- Export (mainwindow_export.cpp) ----
    void on_act_Export_triggered();

    // ---- Editing (mainwindow_imgproc.cpp; the image editor in mainwindow_editor.cpp) ----
    void on_act_adjust_triggered();
    void on_act_autoCrop_triggered();
    void on_act_imageEdit_triggered();
    void on_m_pbtn_push_clicked();
    void on_dialog_sideBar_applyToImage(KxImage image, int brightness, int contrast, double gamma, bool preview);
    void on_dialog_sideBar_finish(bool ok);

    // ---- Rotation (mainwindow_rotate.cpp) ----
    void on_act_90Left_triggered();
    void on_act_90Right_triggered();
    void on_act_180_triggered();
    void on_act_multiRotate_triggered();
    void on_dialog_multirotate_refreshImgFile(const QString& fileName);

    // ---- Administrator (mainwindow_admin.cpp) ----
    void on_act_signIn_triggered();
    void on_act_signOut_triggered();
    void on_act_passwordChange_triggered();
    void on_act_log_triggered();
    void on_act_device_log_triggered();
    void on_act_driver_log_triggered();
    void on_act_clrCache_triggered();
    void on_clearCache();

private:
    // ---- Document list (mainwindow_documents.cpp) ----
    int startSaveMessageBox(QWidget* parent);
    int getMultiPageCount();
    KxImage createImage();
    void updateStatusBarPixelInfo();
    // Loads page m_multiIndex of the current file into the viewer and the
    // side bar; false (and an empty viewer) when it cannot be read.
    bool loadCurrentPage();
    // Shows another page of the current file: load, clear the edited flag,
    // refresh the status line and the actions.
    void showPage(int page);
    int itemCount() const;
    // The selected items in strip order; whether the current one is among them.
    bool collectSelection(QList<int>& indexes, QStringList& names, bool& holdsCurrent);
    friend class TestDocuments;
    // ---- end of document list ----

    // Scanning (mainwindow_scan.cpp)
    void initAcquireIntoComboBox();
    void deleteDevUser();
    void checkRollerLife();

    // Scanning (mainwindow_scan.cpp, deviceuser.cpp)
    enum ScanType {
        ScanType_None = 0,
        ScanType_Scan = 1,
        ScanType_SingleScan = 2,
        ScanType_ScanInto = 3,
        ScanType_InsertScanInto = 4,
    };
    // Start-up: the scanner manager and the default device.
    void openStartupDevice();
    // Tear-down: the device (joining a running scan) and then the manager.
    void closeScannerObjects();
    void connectDevUser();
    void disconnectDevUser();
    void showDeviceOpen();
    // Write-access probe: 1 the cache folder, 2 the scan-into folder.
    bool isLimitAccessFolder(int which);
    bool judgeDiskSpace(const QString& path);
    // 0 cancel, 1 cleared, 2 keep.
    int startScanMessageBox(QWidget* parent);
    QString getCacheFileName(KxImage image);
    void startDeviceScan();

    // Set on the GUI thread before a scan starts, read by the page handler
    // on the scanner's thread.
    std::atomic<int> m_scanType{ScanType_None};
    int m_scanLastPos = -1;
    // Guarded by m_lock: the last page received, made ready for the viewer
    // (its copy and reduced copy) on the scanner's thread; taken by the
    // interface thread when it shows it.
    class KxImgViewPage* m_scanPreviewImage = nullptr;
    void showScanPreview();
    // A scan into a folder (mainwindow_scaninto.cpp): its settings, insert
    // position, counters and open writer; fed by the page handler alone
    // while a scan runs.
    ScanSession m_scanSession;
    // The page files the running insert scan put in at a position.
    QStringList m_insertScanFileList;
    bool beginScanInto(int type, const AquireIntoSaveParam& param, int insertPos);
    void handleFolderPage(const ScanSession::PageResult& result, bool stopFeeder);
    void renumberInsertedPages();
    // The folder the running scan writes into, for its messages.
    QString scanTargetFolder() const;
    std::atomic<int> m_currScanCount{0};
    // Pages of the running scan that could not be written, and why.
    std::atomic<int> m_scanWriteFailures{0};
    std::atomic<unsigned int> m_scanWriteError{0};
    friend class TestScan;
    friend class TestScanNoDevice;
    friend class TestScanFolder;
    friend class ScanFolderBench;
    friend class ScanAppBench;
    // ---- end of scanning ----

    // Rotation (mainwindow_rotate.cpp)
    // Turns the viewer's page with one of its rotations; on success the page
    // is marked edited (and saved at once under auto-save).
    void rotateShownPage(KxResult (KxImgView::*turn)());
    // The files a multiple rotation turns for a page choice of its dialog.
    QStringList multiRotateFiles(int pageType) const;
    friend class TestRotateMainWindow;

    // Editing (mainwindow_imgproc.cpp)
    void updateSideBar();
    // The side bar as a plain widget, or null while there is none.
    QWidget* sideBarWidget() const;

    // Construction helpers (mainwindow.cpp)
    void buildToolBar();
    void buildWidgets();
    void configureWidgets();
    void buildThumbMenu();
    bool hasUnsavedPictures();
    void setDeviceStatus(const QString& text, bool error = false);

    Ui::MainWindow* ui = nullptr;
    QString m_language;
    bool m_allowClose = true;
    DeviceUserMgr* m_devUserMgr = nullptr;
    DeviceUser* m_devUser = nullptr;
    QAction* m_act_acquireInto2 = nullptr;
    QComboBox* m_acquireIntoCfg = nullptr;
    VersionDll* m_versionDll = nullptr;
    bool m_adminLogin = false;
    KxImgView* m_view = nullptr;
    KxImgThumb* m_thumb = nullptr;
    QMenu* m_thumbMenu = nullptr;
    QMenu* m_insertMenu = nullptr;
    QAction* m_act_moveTo = nullptr;
    QAction* m_act_thumbGrid = nullptr;
    QPushButton* m_pbtn_push = nullptr;
    Widget_Imgproc_SideBar* m_sideBar = nullptr;
    bool m_autoSave = false;

    // The document cursor over the strip.
    QString m_currFilePath;
    int m_currIndex = -1;
    int m_multiPageCount = 0;
    int m_multiIndex = -1;
    bool m_modified = false;
    QStringList m_scanIntoFileList;

    KxLock m_lock = nullptr;
    bool m_isScanning = false;
    const char* m_brandName = "Orvo";
    bool m_sideBarExpanded = false;
    bool m_sideBarPreview = false;
    KxLineEdit* m_multiPageLineEdit = nullptr;
    Widget_StatusBar* m_wndStatusBar = nullptr;
    Dialog_FullScreen* m_dlgFullScreen = nullptr;

    // Sessions (mainwindow_session.cpp)
    void initCacheFolder();
    CacheFolder* m_cacheFolder = nullptr;

    // Saving (mainwindow_save.cpp)
public:
    // Writes one page; the format follows the name's extension. fileName is
    // UTF-8 (getStdString). Safe to call from a worker thread.
    static KxResult saveImage(KxImage image, const struct KxImgFmtSaveInfo* saveInfo, const std::string& fileName);

private:
    // Save run by the document list while the user leaves an edited page.
    void saveForPageSwitch();
    // The close-all command forgets where scanned pages were last saved.
    void forgetLastSavePath();
    void saveUserFile(KxImage image);
    void saveCachedPage(KxImage image);
    KxResult rewriteTiff(KxImage image, const std::string& fileName);
    bool isPathInThumb(const QString& path) const;
    void reportSaveFailure(KxResult result);
    void rememberSaveParam(const struct SaveParam& param);

    // Set only while the document list saves a page it is leaving.
    bool m_saveOnPageSwitch = false;
    // Last path chosen in the Save dialog for a scanned page, and the options
    // read with it, so that auto-save can skip the dialog.
    QString m_lastSavePath;
    int m_lastJpegQuality = 80;
    int m_lastTiffCompBW = 1;
    int m_lastTiffCompClr = 1;
    int m_lastTiffQuality = 80;
    friend class TestSaveMainWindow;
    // ---- end of saving ----

    // ---- Everyday use: stopping a scan, unsaved scans, busy work ----
private slots:
    // Stops the running scan; the pages already received are kept.
    void on_stopScanRequested();
    // Every page file a scan posts: cache pages count as unsaved work.
    void noteScannedFile(const QString& fileName);

private:
    void buildEverydayActions();
    // Scanned pages still only in the cache among names (items are closed or
    // deleted), and among every page written this run (the window closes).
    int unsavedScannedPages(const QStringList& names) const;
    int unsavedScannedPagesOfRun() const;
    // Asks before closing names when some of them are unsaved scanned pages;
    // true when closing may go on.
    bool confirmCloseUnsaved(const QStringList& names);
    // A scanned page was saved under another name: no longer unsaved.
    void forgetUnsavedScan(const QString& fileName);
    // The item that becomes current when the items at indexes are removed
    // and the current one is among them: the next one left, else the one
    // before. Empty when there is none or the current item stays.
    QString neighbourAfterRemoving(const QList<int>& indexes) const;
    // Makes that item current once the strip has no current item any more.
    void selectNeighbour(const QString& name);
    // Loads page `page` of fileName on a worker, with the viewer's copy and
    // its reduced copy made there too; the window keeps painting meanwhile.
    // result gets the library's code. Null when the page cannot be read.
    class KxImgViewPage* loadPageOffThread(const QString& fileName, int page, KxResult* result);
    // Runs save on a worker with a busy cursor, keeping the viewer's image
    // in place until it is done; its result.
    KxResult saveOffThread(const std::function<KxResult()>& save);
    // The success box of a save names the file written.
    void reportSaved(const QString& fileName);

    // Shows "Scanning… N pages" while a scan runs (0 at its start).
    void showScanProgress();

    QAction* m_act_stopScan = nullptr;
    // Pages the running scan has brought so far; whether the user stopped it.
    int m_scanRunPages = 0;
    bool m_scanStopRequested = false;
    // Cache files the scans of this run wrote and that were not saved
    // elsewhere; they count until they are gone from the cache.
    QStringList m_unsavedScans;
    // Counts page loads, so that a load overtaken by a newer one is dropped.
    int m_pageLoadSerial = 0;
    // The status line tells of a page that could not be read.
    bool m_pageReadFailed = false;
    friend class TestEveryday;
    // ---- end of everyday use ----

    // ---- Image editor (mainwindow_editor.cpp) ----
public:
    // The pixels of image as a QImage that shares its buffer (no copy); a
    // one-bit image gets black for 0 and white for 1. Null for the image
    // types the editor does not take.
    static QImage wrapPageImage(KxImage image);
    // A new base-library image holding edited, with the given resolution;
    // null when its format has no library type or on failure.
    static KxImage imageFromEdited(const QImage& edited, int xDpi, int yDpi);

private:
    friend class TestEditor;
    // ---- end of image editor ----
    // ---- Image processing: adjust, auto-crop, side bar (mainwindow_imgproc.cpp) ----
private slots:
    // "Apply to image" of the Adjust dialog: the page shown live.
    void on_dialog_adjust_applyToImage(KxImage image);

private:
    // Makes the side bar and its slide animations (construction).
    void buildSideBar();
    // After a command changed the viewer's page: the side bar takes it as
    // its new copy, its "Ok" is disabled and no preview is pending any more.
    // Every editing command calls it once its result is shown.
    void refreshSideBarAfterEdit();
    // Where the side bar and its button sit when slid out (shown false) or in.
    QRect sideBarGeometry(bool shown) const;
    QRect sideBarButtonGeometry(bool shown) const;

    class QPropertyAnimation* m_sideBarAnimation = nullptr;
    class QPropertyAnimation* m_pushAnimation = nullptr;
    // The page's modified flag before the pending side-bar preview began;
    // Cancel puts it back.
    bool m_modifiedBeforeSideBar = false;
    friend class TestImgProcUi;
    // ---- end of image processing ----

    friend class TestMainWindow;
    friend class TestAdmin;
};
