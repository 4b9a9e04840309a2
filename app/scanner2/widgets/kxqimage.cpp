// SPDX-License-Identifier: GPL-3.0-or-later
#include "kxqimage.h"

QImage wrapKxImage(KxImage image)
{
    KxImageInfo info{};
    unsigned char* data = nullptr;
    // The handle, its info and its pixel pointer must all be reachable. Any failure gives a null
    // QImage, never a partial wrapper.
    if (!image || KxBase_GetImageInfo(image, &info) != KX_OK || KxBase_GetImageData(image, &data) != KX_OK || !data)
        return QImage();
    if (info.width < 1 || info.height < 1)
        return QImage();
    QImage::Format format = QImage::Format_Invalid;
    switch (info.type) {
    case KX_IMAGE_BW:
        format = QImage::Format_Mono;
        break;
    case KX_IMAGE_GRAY:
        format = QImage::Format_Grayscale8;
        break;
    case KX_IMAGE_RGB:
        format = QImage::Format_RGB888;
        break;
    case KX_IMAGE_RGBA:
        format = QImage::Format_RGBA8888;
        break;
    // Any other type gives a null image. The header covers this case as the types Qt has no format
    // for.
    default:
        return QImage();
    }
    // widthStep is passed as bytes per line, so rows with padding are read the way the library
    // lays them out.
    QImage view(data, info.width, info.height, info.widthStep, format);
    // The wrapper is the buffer's only, writable, user: giving it colours
    // does not copy the pixels.
    if (!view.isNull() && format == QImage::Format_Mono)
        view.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return view;
}
