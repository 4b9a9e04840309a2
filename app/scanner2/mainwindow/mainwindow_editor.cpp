// SPDX-License-Identifier: GPL-3.0-or-later
// Main window: the image editor. The shown page is handed to the editor
// without a copy of its pixels; what comes back replaces it as a 24-bit page
// of the same resolution, to be saved like any other edit.
#include "mainwindow_p.h"

#include <QImage>
#include <QMessageBox>

#include "dialog_imageeditor.h"
#include "kxqimage.h"

QImage MainWindow::wrapPageImage(KxImage image)
{
    QImage page = wrapKxImage(image);
    if (page.isNull())
        return page;
    // Metadata only: the pixels stay shared.
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    if (KxBase_GetImageDpi(image, &xDpi, &yDpi) == KX_OK && xDpi > 0 && yDpi > 0) {
        page.setDotsPerMeterX(qRound(xDpi / 0.0254));
        page.setDotsPerMeterY(qRound(yDpi / 0.0254));
    }
    return page;
}

KxImage MainWindow::imageFromEdited(const QImage& edited, int xDpi, int yDpi)
{
    int32_t type = 0;
    switch (edited.format()) {
    case QImage::Format_Mono:
        type = KX_IMAGE_BW;
        break;
    case QImage::Format_Grayscale8:
        type = KX_IMAGE_GRAY;
        break;
    case QImage::Format_RGB888:
        type = KX_IMAGE_RGB;
        break;
    case QImage::Format_RGBA8888:
        type = KX_IMAGE_RGBA;
        break;
    default:
        return nullptr;
    }
    const KxImageInfo info = {edited.width(), edited.height(), type, int32_t(edited.bytesPerLine()), KX_ORIGIN_TOP};
    KxImage image = nullptr;
    if (KxBase_CreateImageWithData(edited.constBits(), &info, &image) != KX_OK || !image)
        return nullptr;
    KxBase_SetImageDpi(image, xDpi, yDpi);
    return image;
}

void MainWindow::on_act_imageEdit_triggered()
{
    KxImage image = nullptr;
    m_view->getImage(&image);
    if (!image)
        return;
    int32_t xDpi = 0;
    int32_t yDpi = 0;
    KxBase_GetImageDpi(image, &xDpi, &yDpi);
    const QImage page = wrapPageImage(image);
    if (page.isNull())
        return;
    const QString file = m_currFilePath;
    const int pageIndex = m_multiIndex;

    Dialog_ImageEditor dlg(this);
    dlg.setImage(page);
    if (dlg.exec() != QDialog::Accepted)
        return;

    // The editor worked on a copy of the pixels it was shown; should a
    // scanned page have taken the viewer meanwhile, the drawing belongs to
    // another page and is not laid over this one.
    KxImage shown = nullptr;
    m_view->getImage(&shown);
    if (shown != image || m_currFilePath != file || m_multiIndex != pageIndex) {
        QMessageBox::information(this, tr("tips"),
                                 tr("The page changed while it was being edited; the drawing was not applied."));
        return;
    }

    const QImage edited = dlg.exportImage();
    if (edited.isNull())
        return;
    KxImage result = imageFromEdited(edited, xDpi, yDpi);
    if (!result)
        return;
    // The viewer keeps a copy of its own.
    const KxResult shownResult = m_view->addImage(result);
    KxBase_DestroyImage(result);
    if (shownResult != KX_OK)
        return;
    refreshSideBarAfterEdit();

    m_modified = true;
    updateStatusBarPixelInfo();
    updateActionStatus();
    if (m_autoSave)
        on_act_save_triggered();
}
