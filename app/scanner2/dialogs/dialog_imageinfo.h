// SPDX-License-Identifier: GPL-3.0-or-later
// The image-information box: file properties and image properties as two
// expanded groups of key/value rows. The texts are built by the helpers
// below so that the main window and the tests share one formatting.
#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class Dialog_ImageInfo;
}

class Dialog_ImageInfo : public QDialog
{
    Q_OBJECT

public:
    Dialog_ImageInfo(const QStringList& fileKeys, const QStringList& fileValues,
                     const QStringList& imageKeys, const QStringList& imageValues,
                     QWidget* parent = nullptr);
    ~Dialog_ImageInfo() override;

    // values cut or padded (with "None") to the length of keys.
    static QStringList makeList(const QStringList& keys, QStringList values);

    // "1.50 MB (1,572,864)": the size in the largest unit up to GB that
    // leaves more than 1024, then the exact byte count.
    static QString fileSizeText(qint64 bytes);
    // The byte count with "," between groups of three digits.
    static QString groupedNumber(qint64 value);
    // Bits per pixel of a base-library image type, as this box shows it.
    static int depthOfImageType(int type);
    // "Mono", "Gray" or "Color" for a depth.
    static QString colorModelText(int depth);
    // "300 x 300".
    static QString dpiText(int xDpi, int yDpi);
    // "21.00 x 29.70 cm, 8.27 x 11.69 inches"; a zero resolution gives 0.
    static QString printSizeText(int width, int height, int xDpi, int yDpi);
    // Whether the image-file library's format type carries no resolution.
    static bool formatHasNoResolution(int formatType);

private:
    Ui::Dialog_ImageInfo* ui;
};
