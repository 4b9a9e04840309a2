// SPDX-License-Identifier: GPL-3.0-or-later
// The compression options dialog shared by save, export and scan-into-folder,
// the output format table those dialogs number their formats by, and the
// rule that turns the stored options into the image library's save record.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "KxImgFmt.h"
#include "tiffcompression.h"

namespace Ui {
class Dialog_WriteSettings;
}

// Output formats by index: 0 JPG, 1 BMP, 2 PNG, 3 PPM, 4 PGM, 5 PBM, 6 TIF,
// 7 PDF, 8 OFD, 9 GIF.
enum SaveFormatIndex {
    SaveFormat_JPG = 0,
    SaveFormat_BMP,
    SaveFormat_PNG,
    SaveFormat_PPM,
    SaveFormat_PGM,
    SaveFormat_PBM,
    SaveFormat_TIF,
    SaveFormat_PDF,
    SaveFormat_OFD,
    SaveFormat_GIF,
    SaveFormat_Count
};

// File-dialog filter text of a format ("JPG - JPEG / JFIF(*.jpg)"), empty
// when the index is out of range.
QString saveFormatFilter(int index);
// All ten filters in index order.
QStringList saveFormatFilters();
// Extension with its dot (".jpg"), empty when the index is out of range.
QString saveFormatExtension(int index);
// Whether "Compression Option" has anything to offer for the format.
bool saveFormatHasOptions(int index);

// The "saveParam" options as stored (combo indexes and qualities).
struct SaveParam {
    int jpegQuality = 80;
    int tiffCompBW = 1;  // 0 None, 1 LZW, 2 CCITT G4
    int tiffCompClr = 1; // 0 None, 1 LZW, 2 JPEG
    int tiffQuality = 80;

    // Reads the four keys afresh, with their defaults.
    static SaveParam load();
    void store() const;
};

// The save record for this image (its type decides the TIFF compression).
KxImgFmtSaveInfo makeSaveInfo(KxImage image, const SaveParam& param);

class Dialog_WriteSettings : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_WriteSettings(int formatIndex, QWidget* parent = nullptr);
    ~Dialog_WriteSettings() override;

public slots:
    void accept() override;

private slots:
    void on_slider_jpegQuality_valueChanged(int value);
    void on_spin_jpegQuality_valueChanged(int value);
    void on_cbox_compClr_currentIndexChanged(int index);

private:
    Ui::Dialog_WriteSettings* ui;
    int m_formatIndex;
};
