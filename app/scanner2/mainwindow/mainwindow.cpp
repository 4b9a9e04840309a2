// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: construction, tear-down, the action-state rules and closing.
#include "mainwindow_p.h"
#include "versiondll.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopWidget>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QKeySequence>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdint>
#include <cstring>


// The resource bundles live in this static library; without these calls the
// linker would drop them from the program.
static void initShellResources()
{
    Q_INIT_RESOURCE(Scanner_resource);
    Q_INIT_RESOURCE(Scanner_translation);
}

// These slots look like "on_<object>_<signal>" but are connected by hand to
// objects made after the form; the form's by-name pass would warn about each
// at every start. Any other unmatched slot still warns.
static QtMessageHandler s_formMessageHandler = nullptr;
static void quietHandConnectedSlots(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const char* const handConnected[] = {
        "on_act_thumbGrid_triggered(", "on_act_moveTo_triggered(", "on_post_new_image(", "on_preview_image(",
        "on_m_acquireIntoCfg_changed(", "on_dialog_multirotate_refreshImgFile(", "on_m_pbtn_push_clicked(",
        "on_dialog_sideBar_applyToImage(", "on_dialog_sideBar_finish(", "on_dialog_adjust_applyToImage("};
    if (type == QtWarningMsg && message.startsWith("QMetaObject::connectSlotsByName: No matching signal for ")) {
        for (const char* slot : handConnected)
            if (message.contains(QLatin1String(slot)))
                return;
    }
    if (s_formMessageHandler)
        s_formMessageHandler(type, context, message);
}

MainWindow::MainWindow(const QString& language, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_language(language)
{
    initShellResources();
    s_formMessageHandler = qInstallMessageHandler(quietHandConnectedSlots);
    ui->setupUi(this);
    qInstallMessageHandler(s_formMessageHandler);

    KxBase_CreateLock(&m_lock);
    // Inert when the version-service library is missing or incomplete.
    m_versionDll = new VersionDll;
    KxBase_SetProgramVersion(versionText(buildDateText(), GetOSName()).toUtf8().constData());
    KxBase_RegisterCrashFunc(&MainWindow::CrashFunc, this);
    {
        char logDir[512] = {0};
        KxBase_GetLogFilePath(logDir, sizeof(logDir));
        deleteOverdueLogFile(QString::fromUtf8(logDir));
        char cfgDir[512] = {0};
        KxBase_GetConfigPath(cfgDir, sizeof(cfgDir));
        deleteUpgradePkg(QString::fromUtf8(cfgDir));
    }

    setWindowIcon(QIcon(":images/image_rsc/logo/orvo.ico"));
    setWindowTitle(tr("OrvoScan"));
    m_brandName = "Orvo";
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(230, 230, 230)));

    QScreen* scr = nullptr;
    const int screenNumber = QApplication::desktop()->screenNumber(this);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screenNumber >= 0 && screenNumber < screens.size())
        scr = screens.at(screenNumber);
    if (!scr)
        scr = QGuiApplication::primaryScreen();
    if (scr)
        resize(initialWindowSize(scr->geometry().size()));

    ui->act_clearRoller->setVisible(false);
    ui->actionact_update->setVisible(false);
    ui->act_feedback->setVisible(false);
    buildToolBar();
    buildWidgets();

    m_multiPageLineEdit = new KxLineEdit(ui->toolBar);
    m_multiPageLineEdit->setObjectName("multiPageLineEdit");
    m_multiPageLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9,-]+$"), m_multiPageLineEdit));
    m_multiPageLineEdit->setFixedWidth(100);
    m_multiPageLineEdit->setAlignment(Qt::AlignCenter);
    ui->toolBar->insertWidget(ui->act_nextPage, m_multiPageLineEdit);
    ui->toolBar->setStyleSheet("QToolBar::item{border: 0px}");

    m_wndStatusBar = new Widget_StatusBar(ui->act_zoomIn, ui->act_zoomOut, ui->statusbar);
    ui->statusbar->addWidget(m_wndStatusBar, 1);
    ui->statusbar->setStyleSheet("QStatusBar::item{border: 0px}");
    ui->statusbar->setSizeGripEnabled(false);

    connect(m_view, &KxImgView::scaleChanged, this, &MainWindow::on_viewerScale);
    connect(m_view, &KxImgView::mousePos, this, &MainWindow::on_viewerMousePos);
    connect(m_view, &KxImgView::drop, this, &MainWindow::on_viewerDrop);
    connect(m_view, &KxImgView::doubleClicked, this, &MainWindow::on_viewerDblClick);
    connect(m_thumb, &KxImgThumb::keyDeleteDown, this, &MainWindow::on_keyDeleteDown);
    connect(m_thumb, &KxImgThumb::itemCountChanged, this, &MainWindow::on_itemCountChanged);
    connect(m_thumb, &KxImgThumb::itemSelectingChanged, this, &MainWindow::on_itemSelectingChanged);
    connect(m_thumb, &KxImgThumb::currItemChanged, this, &MainWindow::on_currItemChanged);
    connect(m_thumb, &KxImgThumb::itemDoubleClicked, this, &MainWindow::on_itemDoubleClicked);
    connect(m_thumb, qOverload<int>(&KxImgThumb::contextMenuEvent), this, &MainWindow::on_thumbContextMenu);
    connect(m_thumb, &KxImgThumb::drop, this, &MainWindow::on_thumbDrop);
    connect(m_multiPageLineEdit, &QLineEdit::editingFinished, this, &MainWindow::on_multiPageLineEditFinished);

    configureWidgets();
    buildThumbMenu();
    ui->act_consume->setVisible(false);

    initCacheFolder(); // before the page handler's own connection (mainwindow_session.cpp)
    connect(this, &MainWindow::post_new_image, this, &MainWindow::on_post_new_image);
    connect(this, &MainWindow::preview_image, this, &MainWindow::on_preview_image);
    buildEverydayActions(); // keys, the stop action (mainwindow_everyday.cpp)

    setDeviceStatus(tr("Please go to 'Menu Bar ->Scan' to select a device"));
    openStartupDevice(); // scanner manager and default device (mainwindow_scan.cpp)

    m_autoSave = getCfgValue("save", "autoSave", false);
    ui->act_autoSave->setChecked(m_autoSave);
    ui->act_autoSave->setText(tr("auto save"));
    ui->act_autoSave->setToolTip(tr("when switching pictures, save the edited pictures directly without reminding"));

    m_pbtn_push = new QPushButton(this);
    m_pbtn_push->setObjectName("m_pbtn_push");
    m_pbtn_push->setText("<<");
    m_pbtn_push->setGeometry(0, 0, 0, 0);
    m_pbtn_push->hide();
    connect(m_pbtn_push, &QPushButton::clicked, this, &MainWindow::on_m_pbtn_push_clicked);
    buildSideBar(); // mainwindow_imgproc.cpp
    updateSideBar();
    updateActionStatus();
}

MainWindow::~MainWindow()
{
    // Device first (its signals come from the scanner's own thread), then the
    // manager, the full-screen window, the version service, the lock and the
    // form.
    closeScannerObjects(); // device, then manager (mainwindow_scan.cpp)
    // The children (strip, viewer, page field...) go after this body, when
    // the window is no longer a MainWindow: none of them may call back.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    Q_ASSERT(!m_devUser && !m_devUserMgr);
    delete m_cacheFolder; // after the scanner: its thread reports pages to it
    m_cacheFolder = nullptr;
    delete m_dlgFullScreen;
    m_dlgFullScreen = nullptr;
    // A crash from here on still leaves its dump, but has no window (and no
    // version service) to report through.
    KxBase_RegisterCrashFunc(&MainWindow::CrashFunc, nullptr);
    delete m_versionDll;
    m_versionDll = nullptr;
    if (m_lock) {
        KxBase_DestroyLock(m_lock);
        m_lock = nullptr;
    }
    delete ui;
    ui = nullptr;
}

QSize MainWindow::initialWindowSize(const QSize& screen)
{
    if (screen.width() > 1200 && screen.height() > 900)
        return QSize(950, 720);
    return QSize(800, 600);
}

void MainWindow::buildToolBar()
{
    QToolBar* bar = ui->toolBar;
    m_act_acquireInto2 = new QAction(QIcon(":/images/image_rsc/actions/scanInto.png"), ui->act_acquireInto->text(), this);
    m_act_acquireInto2->setObjectName("m_act_acquireInto2");
    connect(m_act_acquireInto2, &QAction::triggered, this, &MainWindow::on_AcquireInto2);

    bar->addAction(ui->act_scannerSettings);
    bar->addAction(ui->act_acquire);
    bar->addAction(m_act_acquireInto2);
    bar->addSeparator();
    initAcquireIntoComboBox();
    bar->addAction(ui->act_fitWindowWidth);
    bar->addAction(ui->act_fitWindowSize);
    bar->addAction(ui->act_zoomIn);
    bar->addAction(ui->act_zoomOut);
    bar->addAction(ui->act_realSize);
    bar->addSeparator();
    bar->addAction(ui->act_90Left);
    bar->addAction(ui->act_90Right);
    bar->addAction(ui->act_imageEdit);
    bar->addSeparator();
    bar->addAction(ui->act_previous);
    bar->addAction(ui->act_next);
    bar->addAction(ui->act_previousPage);
    bar->addAction(ui->act_nextPage);
    bar->addAction(ui->act_sortPages);
    bar->addSeparator();
    bar->addAction(ui->act_help);
}

void MainWindow::buildWidgets()
{
    m_view = new KxImgView(ui->centralwidget);
    m_view->setObjectName("m_view");
    ui->verticalLayout->addWidget(m_view);
    ui->centralwidget->setMinimumWidth(160);

    m_thumb = new KxImgThumb(ui->dockWidget);
    m_thumb->setObjectName("m_thumb");
    ui->dockWidget->setWidget(m_thumb);
    ui->dockWidget->setMinimumWidth(200);
    resizeDocks({ui->dockWidget}, {200}, Qt::Horizontal);
    // An empty layout gives the blank title bar a size hint of 0 x 0; a bare
    // widget has none, which the dock would take as a negative height.
    QWidget* noTitle = new QWidget(ui->dockWidget);
    auto* noTitleLayout = new QHBoxLayout(noTitle);
    noTitleLayout->setContentsMargins(0, 0, 0, 0);
    ui->dockWidget->setTitleBarWidget(noTitle);
    noTitle->hide();
}

void MainWindow::configureWidgets()
{
    const QString dir = ":images/image_rsc/scroll/";
    auto img = [&dir](const char* name) { return QImage(dir + QLatin1String(name)); };
    const QImage nullScroll = img("nullScrollImage.png");
    const QImage hTrack = img("hScrollImage.png");
    const QImage vTrack = img("vScrollImage.png");
    const QImage left[3] = {img("left_Normal.png"), img("left_Hot.png"), img("left_Push.png")};
    const QImage right[3] = {img("right_Normal.png"), img("right_Hot.png"), img("right_Push.png")};
    const QImage top[3] = {img("top_Normal.png"), img("top_Hot.png"), img("top_Push.png")};
    const QImage bottom[3] = {img("bottom_Normal.png"), img("bottom_Hot.png"), img("bottom_Push.png")};
    const QImage hSlider[3] = {img("hScrollSlider_Normal.png"), img("hScrollSlider_Hot.png"),
                               img("hScrollSlider_Push.png")};
    const QImage vSlider[3] = {img("vScrollSlider_Normal.png"), img("vScrollSlider_Hot.png"),
                               img("vScrollSlider_Push.png")};
    const KxRect hCentre = {4, 0, 196, 16};
    const KxRect vCentre = {0, 4, 16, 196};

    // Both widgets wear the same skin.
    auto skin = [&](auto* w) {
        w->setScrollSize(16);
        w->setMinScrollSliderSize(20);
        w->setNullScrollImage(&nullScroll);
        w->setHScrollImage(&hTrack, nullptr);
        w->setVScrollImage(&vTrack, nullptr);
        w->setHScrollLeftImage(&left[0], &left[1], &left[2]);
        w->setHScrollRightImage(&right[0], &right[1], &right[2]);
        w->setVScrollTopImage(&top[0], &top[1], &top[2]);
        w->setVScrollBottomImage(&bottom[0], &bottom[1], &bottom[2]);
        w->setHScrollSliderImage(&hSlider[0], &hCentre, &hSlider[1], &hCentre, &hSlider[2], &hCentre);
        w->setVScrollSliderImage(&vSlider[0], &vCentre, &vSlider[1], &vCentre, &vSlider[2], &vCentre);
    };

    m_view->enableScroll(true);
    skin(m_view);

    const QImage defItem(":images/image_rsc/scroll/defItemImage.png");
    m_thumb->setDefItemImage(&defItem);
    m_thumb->setType(ThumbType_Vertical);
    m_thumb->setItemSize(120);
    m_thumb->setItemTextHeight(0);
    skin(m_thumb);
}

void MainWindow::buildThumbMenu()
{
    m_act_thumbGrid = new QAction(tr("Grid"), this);
    m_act_thumbGrid->setObjectName("m_act_thumbGrid");
    m_act_thumbGrid->setCheckable(true);
    m_act_thumbGrid->setChecked(false);
    connect(m_act_thumbGrid, &QAction::triggered, this, &MainWindow::on_act_thumbGrid_triggered);

    m_act_moveTo = new QAction(tr("Move To..."), this);
    m_act_moveTo->setObjectName("m_act_moveTo");
    connect(m_act_moveTo, &QAction::triggered, this, &MainWindow::on_act_moveTo_triggered);

    m_thumbMenu = new QMenu(this);
    m_thumbMenu->setObjectName("m_thumbMenu");
    m_insertMenu = new QMenu(tr("Insert files"), m_thumbMenu);
    m_insertMenu->setObjectName("m_insertMenu");
    m_insertMenu->addAction(ui->act_insert);
    m_insertMenu->addAction(ui->act_insertFromScanner);

    m_thumbMenu->addAction(ui->act_deleteFile);
    m_thumbMenu->addAction(ui->act_closeFile);
    m_thumbMenu->addAction(ui->act_closeAll);
    m_thumbMenu->addAction(ui->act_Export);
    m_thumbMenu->addSeparator();
    m_thumbMenu->addAction(m_act_moveTo);
    m_thumbMenu->addMenu(m_insertMenu);
    m_thumbMenu->addSeparator();
    m_thumbMenu->addAction(m_act_thumbGrid);
}

void MainWindow::setDeviceStatus(const QString& text, bool error)
{
    m_wndStatusBar->setDeviceStatusInfo(text, error);
}

void MainWindow::on_thumbContextMenu(int index)
{
    Q_UNUSED(index);
    m_thumbMenu->exec(QCursor::pos());
}

void MainWindow::on_viewerScale(double scale)
{
    m_wndStatusBar->setScale(scale);
}

void MainWindow::on_viewerMousePos(int x, int y)
{
    m_wndStatusBar->setMousePosInfo(x, y);
}

void MainWindow::on_act_exit_triggered()
{
    close();
}

// The consumables report has no backend call to read it from: the action
// stays hidden and disabled, so this slot is never reached.
void MainWindow::on_act_consume_triggered()
{
}

void MainWindow::updateActionStatus()
{
    KxImage image = nullptr;
    int N = 0;
    bool S = false;
    m_view->getImage(&image);
    m_thumb->getItemCount(&N);
    for (int i = 0; i < N && !S; ++i) {
        bool selected = false;
        if (m_thumb->itemIsSelect(i, &selected) == 0 && selected)
            S = true;
    }
    const bool I = image != nullptr;
    const int c = m_currIndex;
    const int P = m_multiPageCount;
    const int m = m_multiIndex;
    const bool D = m_devUser != nullptr;
    const bool A = m_adminLogin;
    const bool free = !m_isScanning;

    m_thumb->setAcceptDrops(free);
    ui->act_open->setEnabled(free);
    ui->act_insert->setEnabled(free);
    ui->act_save->setEnabled(I && c != -1 && P == 1 && free);
    ui->act_saveAs->setEnabled(I);
    const bool haveItems = N > 0 && free;
    ui->act_Export->setEnabled(haveItems);
    ui->act_closeAll->setEnabled(haveItems);
    ui->act_multiRotate->setEnabled(haveItems);
    ui->act_sortPages->setEnabled(haveItems);
    ui->act_deleteFile->setEnabled(S && free);
    ui->act_closeFile->setEnabled(S && free);
    m_act_moveTo->setEnabled(S && free);
    ui->act_imageInfo->setEnabled(c != -1 && free);
    ui->menu_multiPages->setEnabled(P > 1 && free);

    ui->act_previous->setEnabled(N > 0 && (c == -1 || c > 0) && free);
    ui->act_next->setEnabled(N > 0 && (c == -1 || c < N - 1) && free);
    ui->act_first->setEnabled(N > 0 && c != 0 && free);
    ui->act_last->setEnabled(N > 0 && c != N - 1 && free);
    ui->act_openPageNum->setEnabled(N > 1 && free);

    const bool onPage = c != -1 && P >= 1;
    ui->act_previousPage->setEnabled(onPage && m >= 1 && free);
    ui->act_nextPage->setEnabled(onPage && m != -1 && m < P - 1 && free);
    ui->act_firstPage->setEnabled(onPage && m != 0 && free);
    ui->act_lastPage->setEnabled(onPage && m != P - 1 && free);

    // The field's widget action is what the tool bar shows or hides.
    const bool pageField = c != -1 && P >= 2 && m != -1 && free;
    for (QAction* a : ui->toolBar->actions()) {
        if (ui->toolBar->widgetForAction(a) == m_multiPageLineEdit) {
            a->setVisible(pageField);
            break;
        }
    }
    m_multiPageLineEdit->setText(QString("%1/%2").arg(m + 1).arg(P));

    const bool editable = P == 1 && I;
    ui->act_imageEdit->setEnabled(editable);
    ui->act_90Left->setEnabled(editable);
    ui->act_90Right->setEnabled(editable);
    ui->act_180->setEnabled(editable);
    ui->act_autoCrop->setEnabled(editable);
    ui->act_adjust->setEnabled(editable && !m_sideBarPreview);

    ui->act_zoomIn->setEnabled(I);
    ui->act_zoomOut->setEnabled(I);
    ui->act_fitWindowSize->setEnabled(I);
    ui->act_fitWindowWidth->setEnabled(I);
    ui->act_realSize->setEnabled(I);
    ui->menu_Auto_Image_Size->setEnabled(I);

    ui->act_fullscreen->setEnabled(N > 0 && c != -1 && m != -1 && free);
    ui->menu_Rotate->setEnabled((N > 0 || I) && free);

    ui->act_signIn->setEnabled(!A);
    ui->act_passwordChange->setEnabled(A);
    ui->act_signOut->setEnabled(A);
    ui->act_log->setEnabled(A);
    ui->act_clrCache->setEnabled(A);
    ui->act_consume->setEnabled(false); // hidden: no consumables report yet

    const bool device = D && free;
    ui->act_acquire->setEnabled(device);
    ui->act_acquireSingle->setEnabled(device);
    ui->act_acquireInto->setEnabled(device);
    m_act_acquireInto2->setEnabled(device);
    ui->act_scannerSettings->setEnabled(device);
    ui->act_insertFromScanner->setEnabled(device);
    // The Scan menu stays open while scanning: it holds the stop action.
    ui->act_selectDevice->setEnabled(free);
    if (m_act_stopScan)
        m_act_stopScan->setEnabled(m_isScanning && D && !m_scanStopRequested);
    ui->act_device_log->setEnabled(A && D && free);
    ui->act_driver_log->setEnabled(A && D);
    if (m_acquireIntoCfg)
        m_acquireIntoCfg->setEnabled(free);

    // The toggle button is only useful when there is a side bar to slide in.
    QWidget* sideBar = sideBarWidget();
    const bool sideBarShown = editable && sideBar;
    m_pbtn_push->setVisible(sideBarShown);
    if (sideBar)
        sideBar->setVisible(sideBarShown);
}

bool MainWindow::hasUnsavedPictures()
{
    if (m_modified)
        return true;
    // Scanned pages whose items were closed are still unsaved work.
    if (unsavedScannedPagesOfRun() > 0)
        return true;
    const QString cache = Dialog_ClrCache::getCachePath();
    if (cache.isEmpty())
        return false;
    int n = 0;
    m_thumb->getItemCount(&n);
    for (int i = 0; i < n; ++i) {
        QString name;
        if (m_thumb->getItemFileName(i, name) == 0 && name.startsWith(cache))
            return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_allowClose) {
        event->ignore();
        return;
    }
    if (m_isScanning) {
        QMessageBox::warning(this, tr("Warning"), tr("Device is Running!\nPlease finish scanning first."));
        event->ignore();
        return;
    }
    QMessageBox::StandardButton answer;
    if (hasUnsavedPictures())
        answer = QMessageBox::question(this, tr("Question"),
                                       tr("There are pictures that have not been saved.\nAre you sure to close?"),
                                       QMessageBox::Yes | QMessageBox::No);
    else
        answer = QMessageBox::question(this, tr("tips"), tr("Are you sure to close?"),
                                       QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }

    // Only the pages this run wrote (or took back from an earlier one) go;
    // then the folder, when it is named like the cache, carries the marker the
    // program leaves in a folder it created or found empty, and holds nothing
    // else. Another instance's pages, pages of an earlier run that were not
    // taken back and a folder the user filled are never touched.
    m_cacheFolder->removeRunPages(getStdFileName(Dialog_ClrCache::getCachePath()));
    if (m_versionDll)
        m_versionDll->PostUserCloseInfo("Scanner", m_brandName);
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    QWidget* sideBar = sideBarWidget();
    if (m_sideBarExpanded && sideBar) {
        const int x = width() - sideBar->width();
        sideBar->move(x, (height() - sideBar->height()) / 2);
        m_pbtn_push->move(x - m_pbtn_push->width(), (height() - m_pbtn_push->height()) / 2);
    } else {
        updateSideBar();
    }
}

void MainWindow::CrashFunc(void* address, void* param)
{
    // Runs in the fatal-signal handler: no heap, no Qt, fixed buffers only.
    char path[256] = {0};
    KxBase_GetLogFilePath(path, sizeof(path));
    std::strncat(path, "crash.dmp", sizeof(path) - std::strlen(path) - 1);
    if (KxBase_MakeCrashFile(path) != 0)
        return;
    auto* self = static_cast<MainWindow*>(param);
    if (!self || !self->m_versionDll)
        return;
    // "0x" and 16 hex digits. (printf's %p adds its own "0x" and pads with
    // spaces on this platform, so the digits are written here.)
    char addressText[64] = {0};
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(address);
    addressText[0] = '0';
    addressText[1] = 'x';
    for (int i = 17; i >= 2; --i) {
        addressText[i] = "0123456789abcdef"[v & 0xF];
        v >>= 4;
    }
    self->m_versionDll->PostCrashInfo("Scanner", self->m_brandName, "crash", path, addressText);
}

void MainWindow::deleteOverdueLogFile(const QString& dir)
{
    deleteOverdueLogFilesIn(dir);
}
