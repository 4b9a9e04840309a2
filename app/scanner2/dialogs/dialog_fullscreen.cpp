// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_fullscreen.h"
#include "imagefiles.h"
#include "ui_dialog_fullscreen.h"

#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QPropertyAnimation>
#include <QTimer>

#include "KxImgFmt.h"
#include "KxImgView.h"
#include "configstore.h"

namespace {
// Opacity of the panel and exit button while visible; they fade from this to 0.
const double kShownOpacity = 0.7;
// After 1 s with no mouse movement the controls start to fade, and the fade takes 4 s.
const int kHideDelayMs = 1000;
const int kFadeMs = 4000;
}

// Has no Qt parent, so it is a top-level window; a given mainWindow only means exits go through
// exitRequested.
Dialog_FullScreen::Dialog_FullScreen(QWidget* mainWindow, const QStringList& fileNames, int currIndex,
                                     int multiIndex)
    : QDialog(nullptr)
    , ui(new Ui::Dialog_FullScreen)
    , m_exitThroughOwner(mainWindow != nullptr)
    , m_fileList(fileNames)
    , m_currIndex(currIndex)
    , m_pageCount(0)
    , m_multiIndex(multiIndex)
{
    ui->setupUi(this);

    ui->btn_prePage->setIcon(QIcon(QStringLiteral(":/images/image_rsc/actions/previousfile.png")));
    ui->btn_pre->setIcon(QIcon(QStringLiteral(":/images/image_rsc/actions/previouspage.png")));
    ui->btn_next->setIcon(QIcon(QStringLiteral(":/images/image_rsc/actions/nextpage.png")));
    ui->btn_nextPage->setIcon(QIcon(QStringLiteral(":/images/image_rsc/actions/nextfile.png")));

    QFont font(QStringLiteral("微软雅黑"), 35);
    font.setWeight(75);
    ui->btn_exit->setFont(font);
    ui->btn_exit->setText(tr("Exit fullscreen"));
    ui->btn_exit->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background-color: rgb(0, 0, 0);"));

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kHideDelayMs);
    connect(m_hideTimer, &QTimer::timeout, this, &Dialog_FullScreen::on_hide);
    connect(ui->view, &KxImgView::escape, this, &Dialog_FullScreen::on_escape);
    connect(ui->view, &KxImgView::mousePos, this, &Dialog_FullScreen::on_mousePos);

    m_panelEffect = new QGraphicsOpacityEffect(this);
    m_exitEffect = new QGraphicsOpacityEffect(this);
    m_panelEffect->setOpacity(kShownOpacity);
    m_exitEffect->setOpacity(kShownOpacity);
    ui->contrlWidget->setGraphicsEffect(m_panelEffect);
    ui->btn_exit->setGraphicsEffect(m_exitEffect);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowFullScreen);
    showFullScreen();
    ui->view->setFocus();

    m_panelAnimation = new QPropertyAnimation(m_panelEffect, "opacity", this);
    m_exitAnimation = new QPropertyAnimation(m_exitEffect, "opacity", this);
    // Both fades run from the shown opacity to fully transparent over the same time, so panel and
    // exit button vanish together.
    for (QPropertyAnimation* a : {m_panelAnimation, m_exitAnimation}) {
        a->setStartValue(kShownOpacity);
        a->setEndValue(0.0);
        a->setDuration(kFadeMs);
    }

    // An index past the list would name no file: treat it as none.
    if (m_currIndex < -1 || m_currIndex >= m_fileList.size())
        m_currIndex = -1;
    if (!m_fileList.isEmpty() && m_currIndex != -1) {
        // A valid file index expects a page index as well.
        Q_ASSERT(m_multiIndex != -1);
        m_currFilePath = m_fileList.at(m_currIndex);
        m_pageCount = getMultiPageCount();
    } else {
        m_multiIndex = -1;
    }
    showImage();
}

Dialog_FullScreen::~Dialog_FullScreen()
{
    m_hideTimer->stop();
    m_panelAnimation->stop();
    m_exitAnimation->stop();
    delete ui;
}

int Dialog_FullScreen::getMultiPageCount()
{
    return imagePageCount(m_currFilePath);
}

void Dialog_FullScreen::showImage()
{
    if (m_currIndex != -1 && m_multiIndex != -1) {
        // A page that fails to load clears the view, so an old page is not left showing.
        KxImage image = loadImagePage(m_currFilePath, m_multiIndex);
        if (image) {
            ui->view->addImage(image);
            // The loaded image is destroyed right after addImage.
            KxBase_DestroyImage(image);
        } else {
            ui->view->clearImage();
        }
    }
    // Each newly shown page brings the controls back and restarts the hide delay.
    setBtnOpacity(kShownOpacity);
    setBtnEnable();
}

void Dialog_FullScreen::setBtnOpacity(double opacity)
{
    m_panelEffect->setOpacity(opacity);
    m_exitEffect->setOpacity(opacity);
    // Installing the same effect again is a no-op; this keeps them attached
    // should anything have replaced them.
    ui->contrlWidget->setGraphicsEffect(m_panelEffect);
    ui->btn_exit->setGraphicsEffect(m_exitEffect);
    // A running fade is stopped so it does not overwrite the opacity just set.
    m_panelAnimation->stop();
    m_exitAnimation->stop();
    // Restarting the single-shot timer pushes the fade back 1 s from the latest call.
    m_hideTimer->start(kHideDelayMs);
}

void Dialog_FullScreen::setBtnEnable()
{
    const int n = m_fileList.size();
    const int i = m_currIndex;
    const int pages = m_pageCount;
    const int p = m_multiIndex;
    // With no current file (i == -1) both file buttons lead to file 0. With n 3 and i 2, only the
    // previous-file button is enabled.
    ui->btn_prePage->setEnabled(n > 0 && (i == -1 || i > 0));
    ui->btn_nextPage->setEnabled(n > 0 && (i == -1 || i < n - 1));
    ui->btn_pre->setEnabled(i != -1 && pages > 0 && p > 0);
    // With 5 pages, page index 4 disables Next and page index 0 disables Previous.
    ui->btn_next->setEnabled(i != -1 && pages > 0 && p != -1 && p < pages - 1);
    ui->btn_exit->setEnabled(true);
}

void Dialog_FullScreen::showFile(int index)
{
    m_currIndex = index;
    m_currFilePath = m_fileList.at(index);
    // Every file opens on its first page, whichever direction the user moved.
    m_multiIndex = 0;
    m_pageCount = getMultiPageCount();
    showImage();
}

void Dialog_FullScreen::on_btn_prePage_clicked()
{
    if (m_fileList.isEmpty())
        return;
    if (m_currIndex == -1)
        showFile(0);
    else if (m_currIndex > 0)
        showFile(m_currIndex - 1);
}

void Dialog_FullScreen::on_btn_nextPage_clicked()
{
    if (m_fileList.isEmpty())
        return;
    if (m_currIndex == -1)
        showFile(0);
    else if (m_currIndex < m_fileList.size() - 1)
        showFile(m_currIndex + 1);
}

void Dialog_FullScreen::on_btn_pre_clicked()
{
    // Does nothing on the first page or with no file shown; setBtnEnable disables the button in
    // the same cases.
    if (m_currIndex == -1 || m_pageCount < 1 || m_multiIndex < 1)
        return;
    --m_multiIndex;
    showImage();
}

void Dialog_FullScreen::on_btn_next_clicked()
{
    if (m_currIndex == -1 || m_pageCount < 1 || m_multiIndex == -1 || m_multiIndex >= m_pageCount - 1)
        return;
    ++m_multiIndex;
    showImage();
}

void Dialog_FullScreen::on_hide()
{
    // Called by the hide timer; mouse movement stops the fades again through setBtnOpacity.
    m_panelAnimation->start();
    m_exitAnimation->start();
}

void Dialog_FullScreen::on_mousePos(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    // Any mouse movement over the view brings the controls back, wherever the pointer is.
    setBtnOpacity(kShownOpacity);
}

void Dialog_FullScreen::reject()
{
    // The first exit with an owner only emits the request and leaves the dialog open; the flag is
    // cleared so a later exit closes it through QDialog::reject.
    if (m_exitThroughOwner) {
        m_exitThroughOwner = false;
        emit exitRequested(); // the main window hides this dialog and deletes it later
        return;
    }
    QDialog::reject();
}

void Dialog_FullScreen::on_btn_exit_clicked()
{
    // The exit button, Escape in the view and QDialog's own reject paths all end in the same
    // reject.
    reject();
}

void Dialog_FullScreen::on_escape()
{
    reject();
}
