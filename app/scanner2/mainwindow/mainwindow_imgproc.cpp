// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the Adjust dialog, the Image crop dialog and the side bar that
// slides in over the viewer's right edge. Each works on the viewer's page and
// hands its result back to the viewer; the page is then marked modified (and
// saved, with auto-save on).
#include "mainwindow_p.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QPushButton>

#include <cstring>

#include "KxImgProc.h"
#include "dialog_imgproc_adjust.h"
#include "dialog_imgproc_autocrop.h"
#include "widget_imgproc_sidebar.h"

namespace {

// Slide time in milliseconds, shared by the side bar animation and the push button animation.
const int kSlideMs = 600;

// The viewer's page and its resolution.
KxImage viewerImage(KxImgView* view, int32_t* xDpi = nullptr, int32_t* yDpi = nullptr)
{
    KxImage image = nullptr;
    view->getImage(&image);
    // If the resolution cannot be read, both values are zeroed rather than left half set. Without
    // dpi pointers only the image is fetched.
    if (image && xDpi && yDpi && KxBase_GetImageDpi(image, xDpi, yDpi) != KX_OK)
        *xDpi = *yDpi = 0;
    return image;
}

} // namespace

// ---------------------------------------------------------------------------
// Adjust

void MainWindow::on_act_adjust_triggered()
{
    int32_t xDpi = 0, yDpi = 0;
    KxImage image = viewerImage(m_view, &xDpi, &yDpi);
    if (!image)
        return;
    // "Apply to image" replaces the viewer's page: image is not used again.
    Dialog_ImgProc_Adjust dlg(image, this);
    image = nullptr;
    // applyToImage carries live previews into the viewer while the dialog runs. The connection is
    // removed again once the result has been applied.
    connect(&dlg, &Dialog_ImgProc_Adjust::applyToImage, this, &MainWindow::on_dialog_adjust_applyToImage);
    const bool accepted = dlg.exec() == QDialog::Accepted;

    // OK keeps the adjusted page; Cancel puts the untouched one back, undoing
    // any live preview.
    KxImage result = accepted ? dlg.getAfterImage() : dlg.getBeforeImage();
    // With no image from the dialog, the viewer keeps whatever it shows, including a last live
    // preview. The resolution read before the dialog is put on the result so the page keeps its
    // dpi.
    if (result) {
        KxBase_SetImageDpi(result, xDpi, yDpi);
        m_view->addImage(result);
        refreshSideBarAfterEdit();
    }
    // Cancel leaves m_modified untouched, so an earlier unsaved edit stays flagged.
    if (accepted)
        m_modified = true;
    updateStatusBarPixelInfo();
    updateActionStatus();
    // After Cancel there is only something to save when the page was already
    // edited before: saving an untouched page would only re-encode it.
    if (m_autoSave && m_modified)
        on_act_save_triggered();
    // Removes every connection from dlg to this window, applyToImage among them.
    disconnect(&dlg, nullptr, this, nullptr);
}

void MainWindow::on_dialog_adjust_applyToImage(KxImage image)
{
    if (!image)
        return;
    // Live preview only: the modified flag, the side bar and saving are settled after the dialog
    // closes.
    m_view->addImage(image);
    updateStatusBarPixelInfo();
}

// ---------------------------------------------------------------------------
// Image crop

void MainWindow::on_act_autoCrop_triggered()
{
    int32_t xDpi = 0, yDpi = 0;
    KxImage image = viewerImage(m_view, &xDpi, &yDpi);
    if (!image)
        return;
    Dialog_ImgProc_AutoCrop dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const AutoCropSettings settings = dlg.settings();
    // All three steps off leaves nothing to do, so the page is not processed at all.
    if (!settings.crop && !settings.deskew && !settings.fillBlank)
        return;
    const KxImgProcAutoCropParam param = settings.paramRecord();
    KxImageInfo info{};
    if (KxBase_GetImageInfo(image, &info) != KX_OK)
        return;
    KxImage result = nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The page's own width, height and type come from info. The wait cursor covers the processing,
    // which runs synchronously on this thread.
    const KxResult rc = KxImgProc_ImageAutoCrop(image, settings.crop, settings.deskew, settings.fillBlank, &param,
                                                info.width, info.height, info.type, 1, &result);
    QApplication::restoreOverrideCursor();
    // A failing code is only logged; whether the page changes depends on result alone.
    if (rc != KX_OK)
        KxBase_WriteInfo(2, "on_act_autoCrop_triggered: KxImgProc_ImageAutoCrop=0x%x", rc);
    // Nothing produced: the page stays as it was.
    if (!result)
        return;
    KxBase_SetImageDpi(result, xDpi, yDpi);
    m_view->addImage(result);
    refreshSideBarAfterEdit();
    // result is destroyed here right after it is handed to the viewer.
    KxBase_DestroyImage(result);
    m_modified = true;
    updateStatusBarPixelInfo();
    updateActionStatus();
    if (m_autoSave)
        on_act_save_triggered();
}

// ---------------------------------------------------------------------------
// Side bar

void MainWindow::buildSideBar()
{
    m_sideBar = new Widget_Imgproc_SideBar(this);
    m_sideBar->setObjectName("m_sideBar");
    m_sideBar->hide();
    // Both side bar signals end up in this window: applyToImage for each change of values, finish
    // for OK or Cancel.
    connect(m_sideBar, &Widget_Imgproc_SideBar::applyToImage, this, &MainWindow::on_dialog_sideBar_applyToImage);
    connect(m_sideBar, &Widget_Imgproc_SideBar::finish, this, &MainWindow::on_dialog_sideBar_finish);
}

QWidget* MainWindow::sideBarWidget() const
{
    return m_sideBar;
}

// Runs after any edit that replaces the viewer's page. It drops the cached reduced level so the
// next drag rebuilds it from the new page, reloads the side bar with its controls disabled, and
// ends the preview state so a later finish does not restore a stale flag.
void MainWindow::refreshSideBarAfterEdit()
{
    m_sideBarLevel.reset();
    KxImage image = viewerImage(m_view);
    if (m_sideBar && image) {
        m_sideBar->setImage(image);
        m_sideBar->enableUI(false);
    }
    m_sideBarPreview = false;
}

void MainWindow::on_dialog_sideBar_applyToImage(KxImage image, int brightness, int contrast, double gamma,
                                                bool enhanceText)
{
    if (!image) {
        KxBase_WriteInfo(2, "assert failed: %s(%d): %s", "../../../app/scanner2/mainwindow_imgproc.cpp", __LINE__,
                         "image");
        Q_ASSERT(image);
        return;
    }
    // Dragging shows the values on the reduced copy only; the whole page
    // follows when the slider is let go.
    if (!(m_sideBar->isDragging() && previewSideBarLevel(image, brightness, contrast, gamma, enhanceText))) {
        KxImageInfo info{};
        KxImage preview = nullptr;
        // The preview is a new image of the same size, type and origin as the source; any failure
        // leaves the viewer as it is.
        if (KxBase_GetImageInfo(image, &info) != KX_OK
            || KxBase_CreateImage(info.width, info.height, info.type, info.origin, &preview) != KX_OK || !preview)
            return;
        int32_t xDpi = 0, yDpi = 0;
        if (KxBase_GetImageDpi(image, &xDpi, &yDpi) == KX_OK)
            KxBase_SetImageDpi(preview, xDpi, yDpi);
        // Colors go from image into preview; with enhanceText, binarization then works in place on
        // preview.
        KxImgProc_ImageAdjustColors(image, preview, brightness, contrast, static_cast<float>(gamma));
        if (enhanceText)
            KxImgProc_ImageBinarization(preview, preview, 4, 120, 51, 41);
        if (info.origin == KX_ORIGIN_TOP && info.type != KX_IMAGE_BGR && info.type != KX_IMAGE_BGRA) {
            // Already in the viewer's form: it takes the image over, uncopied.
            auto page = new KxImgViewPage;
            page->image = preview;
            m_view->addPage(page);
        } else {
            // Bottom origin, BGR and BGRA pages go through addImage, and the preview is destroyed
            // here afterwards.
            m_view->addImage(preview);
            KxBase_DestroyImage(preview);
        }
    }
    // Only the first call of a preview session stores the flag, because m_sideBarPreview is true
    // afterwards; Cancel restores that stored value.
    if (!m_sideBarPreview)
        m_modifiedBeforeSideBar = m_modified;
    // enableUI gets true only when the file has exactly one page.
    m_sideBar->enableUI(m_multiPageCount == 1);
    m_sideBarPreview = true;
    updateActionStatus();
    updateStatusBarPixelInfo();
}

// Shows the adjusted values on a reduced copy at the viewer's draw level. It returns false so the
// caller falls back to the full page.
bool MainWindow::previewSideBarLevel(KxImage image, int brightness, int contrast, double gamma, bool enhanceText)
{
    const int shift = m_view->drawLevelShift();
    // A shift of zero or less means the viewer draws at full size, so there is no reduced level to
    // use.
    if (shift <= 0)
        return false;
    // The cached level is rebuilt only when it is missing or the viewer's shift has changed;
    // otherwise every drag step reuses it.
    if (!m_sideBarLevel || m_sideBarLevelShift != shift) {
        m_sideBarLevel.reset();
        KxImage rgb = nullptr;
        KxImageInfo info{};
        unsigned char* data = nullptr;
        if (KxBase_CloneImage(image, KX_IMAGE_RGB, KX_ORIGIN_TOP, &rgb) != KX_OK || !rgb)
            return false;
        std::unique_ptr<KxImage_, ImageDestroyer> owned(rgb);
        if (KxBase_GetImageInfo(rgb, &info) != KX_OK || KxBase_GetImageData(rgb, &data) != KX_OK)
            return false;
        const int f = 1 << shift;
        // The sizes round up: a width of 1001 with shift 2 gives f 4 and (1001 + 3) >> 2 = 251.
        const int lw = (info.width + f - 1) >> shift, lh = (info.height + f - 1) >> shift;
        // The QImage wraps rgb's pixels without a copy. scaled makes a new image, so rgb may be
        // destroyed when owned leaves scope.
        const QImage small = QImage(data, info.width, info.height, info.widthStep, QImage::Format_RGB888)
                                 .scaled(lw, lh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        KxImage level = nullptr;
        if (small.isNull() || KxBase_CreateImage(lw, lh, KX_IMAGE_RGB, KX_ORIGIN_TOP, &level) != KX_OK || !level)
            return false;
        m_sideBarLevel.reset(level);
        KxImageInfo levelInfo{};
        unsigned char* levelData = nullptr;
        KxBase_GetImageInfo(level, &levelInfo);
        KxBase_GetImageData(level, &levelData);
        // The copy goes row by row with lw * 3 bytes each, since the level's widthStep need not
        // equal the bytes per line of small.
        for (int y = 0; y < lh; ++y)
            std::memcpy(levelData + static_cast<size_t>(y) * levelInfo.widthStep, small.constScanLine(y),
                        static_cast<size_t>(lw) * 3);
        m_sideBarLevelShift = shift;
    }
    KxImageInfo info{};
    KxBase_GetImageInfo(m_sideBarLevel.get(), &info);
    // adjusted is made fresh from the cached level on each call, so the cached level itself stays
    // unadjusted.
    KxImage adjusted = nullptr;
    if (KxBase_CreateImage(info.width, info.height, KX_IMAGE_RGB, KX_ORIGIN_TOP, &adjusted) != KX_OK || !adjusted)
        return false;
    std::unique_ptr<KxImage_, ImageDestroyer> owned(adjusted);
    if (KxImgProc_ImageAdjustColors(m_sideBarLevel.get(), adjusted, brightness, contrast, static_cast<float>(gamma))
        != KX_OK)
        return false;
    if (enhanceText)
        KxImgProc_ImageBinarization(adjusted, adjusted, 4, 120, 51, 41);
    unsigned char* data = nullptr;
    KxBase_GetImageData(adjusted, &data);
    // copy() detaches the pixels from adjusted, which is destroyed when owned leaves scope.
    const QImage level = QImage(data, info.width, info.height, info.widthStep, QImage::Format_RGB888).copy();
    return m_view->showPreviewLevel(level, shift) == KX_OK;
}

void MainWindow::on_dialog_sideBar_finish(bool ok)
{
    // Cancel gives the page back the flag it had before the preview: an
    // earlier unsaved edit must still be offered for saving.
    if (ok)
        m_modified = true;
    else if (m_sideBarPreview)
        m_modified = m_modifiedBeforeSideBar;
    m_sideBarPreview = false;
    updateActionStatus();
    if (ok) {
        // After OK the page has changed: the reduced level is dropped and the side bar is given
        // what the viewer now shows.
        m_sideBarLevel.reset();
        if (KxImage shown = viewerImage(m_view))
            m_sideBar->setImage(shown);
        if (m_autoSave)
            on_act_save_triggered();
    }
    m_sideBar->enableUI(false);
    // An expanded bar is folded away by emitting the push button's clicked signal, as a click
    // would.
    if (m_sideBarExpanded)
        emit m_pbtn_push->clicked();
}

// Shown, the bar's right edge meets the window's; hidden, it lies just past it. Both are centred
// vertically. With a window 1000 wide and a bar 200 wide, x is 800 shown and 1000 hidden.
QRect MainWindow::sideBarGeometry(bool shown) const
{
    const int w = m_sideBar->width(), h = m_sideBar->height();
    return QRect(shown ? width() - w : width(), height() / 2 - h / 2, w, h);
}

QRect MainWindow::sideBarButtonGeometry(bool shown) const
{
    // The 25 by 50 button sits against the bar's left edge when shown and at the window's right
    // edge when hidden. With 1000 and 200 that is x 775 or 975.
    const int w = 25, h = 50;
    const int x = shown ? width() - m_sideBar->width() - w : width() - w;
    return QRect(x, height() / 2 - h / 2, w, h);
}

void MainWindow::updateSideBar()
{
    if (!m_sideBar || !m_pbtn_push)
        return;
    // Both animations are created once, together, so on_m_pbtn_push_clicked can rely on both when
    // the first exists.
    if (!m_sideBarAnimation) {
        m_sideBarAnimation = new QPropertyAnimation(m_sideBar, "geometry", this);
        m_sideBarAnimation->setDuration(kSlideMs);
        m_sideBarAnimation->setEasingCurve(QEasingCurve::InOutSine);
        m_pushAnimation = new QPropertyAnimation(m_pbtn_push, "geometry", this);
        m_pushAnimation->setDuration(kSlideMs);
        m_pushAnimation->setEasingCurve(QEasingCurve::InOutSine);
    }
    // Stopped first so a running slide does not overwrite the hidden geometry set next.
    m_sideBarAnimation->stop();
    m_pushAnimation->stop();
    m_sideBar->setGeometry(sideBarGeometry(false));
    m_pbtn_push->setGeometry(sideBarButtonGeometry(false));
    m_sideBar->raise();
    m_pbtn_push->raise();
}

void MainWindow::on_m_pbtn_push_clicked()
{
    if (!m_sideBar || !m_sideBarAnimation)
        return;
    const bool show = !m_sideBarExpanded;
    m_sideBarAnimation->stop();
    m_pushAnimation->stop();
    // Starting from the current geometry lets a click in mid slide turn back from where the bar
    // is.
    m_sideBarAnimation->setStartValue(m_sideBar->geometry());
    m_sideBarAnimation->setEndValue(sideBarGeometry(show));
    m_pushAnimation->setStartValue(m_pbtn_push->geometry());
    m_pushAnimation->setEndValue(sideBarButtonGeometry(show));
    // ">>" while the bar is out, "<<" while it is folded away.
    m_pbtn_push->setText(show ? ">>" : "<<");
    m_sideBar->raise();
    m_pbtn_push->raise();
    m_sideBarAnimation->start();
    m_pushAnimation->start();
    m_sideBarExpanded = show;
    updateActionStatus();
}
