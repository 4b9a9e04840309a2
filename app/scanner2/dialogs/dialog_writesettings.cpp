// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_writesettings.h"
#include "ui_dialog_writesettings.h"

#include <QCoreApplication>

#include "configstore.h"

namespace {

// The filter text is stored untranslated and only marked for translation; saveFormatFilter
// translates it under the "SaveFormat" context each time it is called, so the text follows the
// language installed at that moment.
struct FormatEntry {
    const char* filter;
    const char* extension;
};

// Row i must match SaveFormatIndex value i, because filters and extensions are both looked up by
// that index; for example SaveFormat_TIF (6) gives ".tif".
const FormatEntry kFormats[SaveFormat_Count] = {
    {QT_TRANSLATE_NOOP("SaveFormat", "JPG - JPEG / JFIF(*.jpg)"), ".jpg"},
    {QT_TRANSLATE_NOOP("SaveFormat", "BMP - Windows Bitmap(*.bmp)"), ".bmp"},
    {QT_TRANSLATE_NOOP("SaveFormat", "PNG - Portable Network Graphics(*.png)"), ".png"},
    {QT_TRANSLATE_NOOP("SaveFormat", "PPM - Portable PixMap(*.ppm)"), ".ppm"},
    {QT_TRANSLATE_NOOP("SaveFormat", "PGM - Portable GreyMap(*.pgm)"), ".pgm"},
    {QT_TRANSLATE_NOOP("SaveFormat", "PBM - Portable BitMap(*.pbm)"), ".pbm"},
    {QT_TRANSLATE_NOOP("SaveFormat", "TIF - TIFF Revision 6(*.tif)"), ".tif"},
    {QT_TRANSLATE_NOOP("SaveFormat", "PDF - Portable Document Format(*.pdf)"), ".pdf"},
    {QT_TRANSLATE_NOOP("SaveFormat", "OFD - Open Fixed-layout Document(*.ofd)"), ".ofd"},
    {QT_TRANSLATE_NOOP("SaveFormat", "GIF - Graphics Interchange Format(*.gif)"), ".gif"},
};

// Every table lookup passes through this check, so a negative index or one at SaveFormat_Count or
// above yields an empty string instead of reading past the array.
bool validIndex(int index)
{
    return index >= 0 && index < SaveFormat_Count;
}

bool showsTiffOptions(int index)
{
    return index == SaveFormat_TIF;
}

// PDF and OFD get the JPEG quality controls rather than the TIFF ones.
bool showsJpegOptions(int index)
{
    return index == SaveFormat_JPG || index == SaveFormat_PDF || index == SaveFormat_OFD;
}

} // namespace

QString saveFormatFilter(int index)
{
    if (!validIndex(index))
        return QString();
    return QCoreApplication::translate("SaveFormat", kFormats[index].filter);
}

QStringList saveFormatFilters()
{
    QStringList filters;
    for (int i = 0; i < SaveFormat_Count; ++i)
        filters << saveFormatFilter(i);
    return filters;
}

QString saveFormatExtension(int index)
{
    return validIndex(index) ? QString::fromLatin1(kFormats[index].extension) : QString();
}

// True for indexes 0, 6, 7 and 8; the other six formats have nothing to set.
bool saveFormatHasOptions(int index)
{
    return showsJpegOptions(index) || showsTiffOptions(index);
}

// Values come back unchecked; the range checks happen where they are used: the dialog constructor
// falls back on bad combo indexes and makeSaveInfo bounds the qualities.
SaveParam SaveParam::load()
{
    SaveParam p;
    p.jpegQuality = getCfgValue("saveParam", "jpegQuality", 80);
    p.tiffCompBW = getCfgValue("saveParam", "tiffCompBW", 1);
    p.tiffCompClr = getCfgValue("saveParam", "tiffCompClr", 1);
    p.tiffQuality = getCfgValue("saveParam", "tiffQuality", 80);
    return p;
}

void SaveParam::store() const
{
    saveCfgValue("saveParam", "jpegQuality", jpegQuality);
    saveCfgValue("saveParam", "tiffCompBW", tiffCompBW);
    saveCfgValue("saveParam", "tiffCompClr", tiffCompClr);
    saveCfgValue("saveParam", "tiffQuality", tiffQuality);
}

// The image's type from KxBase_GetImageInfo lets tiffCompressionFor pick between the
// black-and-white and colour combo choices. Both qualities are clamped, so a stored 150 becomes
// 100 and -5 becomes 0.
KxImgFmtSaveInfo makeSaveInfo(KxImage image, const SaveParam& param)
{
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    KxImgFmtSaveInfo saveInfo = {};
    // Out-of-range stored qualities would otherwise reach the codec as huge
    // unsigned numbers.
    saveInfo.jpegQuality = static_cast<uint32_t>(qBound(0, param.jpegQuality, 100));
    saveInfo.tiffCompression = tiffCompressionFor(info.type, param.tiffCompBW, param.tiffCompClr);
    saveInfo.tiffJpegQuality = static_cast<uint32_t>(qBound(0, param.tiffQuality, 100));
    return saveInfo;
}

Dialog_WriteSettings::Dialog_WriteSettings(int formatIndex, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , ui(new Ui::Dialog_WriteSettings)
    , m_formatIndex(formatIndex)
{
    ui->setupUi(this);
    // This is the minimum size. After adjustSize at the end, the dialog is grown back to at least
    // 454 x 178, so hiding whole groups never shrinks it below this.
    resize(454, 178);

    // The TIFF rows show only for index 6 and the JPEG rows only for 0, 7 and 8, so for any other
    // format both groups are hidden.
    const bool tiff = showsTiffOptions(formatIndex);
    for (QWidget* w : {static_cast<QWidget*>(ui->label_compBW), static_cast<QWidget*>(ui->cbox_compBW),
                       static_cast<QWidget*>(ui->label_compClr), static_cast<QWidget*>(ui->cbox_compClr),
                       static_cast<QWidget*>(ui->label_tiffQuality), static_cast<QWidget*>(ui->spin_tiffQuality)})
        w->setVisible(tiff);
    const bool jpeg = showsJpegOptions(formatIndex);
    for (QWidget* w : {static_cast<QWidget*>(ui->label_lowest), static_cast<QWidget*>(ui->slider_jpegQuality),
                       static_cast<QWidget*>(ui->label_best), static_cast<QWidget*>(ui->label_jpegQuality),
                       static_cast<QWidget*>(ui->spin_jpegQuality)})
        w->setVisible(jpeg);

    const SaveParam p = SaveParam::load();
    // The auto-connected slots keep the slider and its spin box together.
    ui->spin_jpegQuality->setValue(p.jpegQuality);
    ui->slider_jpegQuality->setValue(ui->spin_jpegQuality->value());
    // A stored index outside the combo's entries falls back to 0. For example, a stored 5 with
    // three entries selects the first entry.
    ui->cbox_compBW->setCurrentIndex(p.tiffCompBW >= 0 && p.tiffCompBW < ui->cbox_compBW->count() ? p.tiffCompBW : 0);
    ui->cbox_compClr->setCurrentIndex(p.tiffCompClr >= 0 && p.tiffCompClr < ui->cbox_compClr->count() ? p.tiffCompClr : 0);
    ui->spin_tiffQuality->setValue(p.tiffQuality);
    // This is set by hand because setCurrentIndex only fires the slot on a change. If the stored
    // index equals the combo's starting index, on_cbox_compClr_currentIndexChanged never runs.
    ui->spin_tiffQuality->setEnabled(ui->cbox_compClr->currentIndex() == 2);
    adjustSize();
    resize(qMax(width(), 454), qMax(height(), 178));
}

Dialog_WriteSettings::~Dialog_WriteSettings()
{
    delete ui;
}

// All four values are written whatever the format, so the controls of the hidden group write back
// the values loaded in the constructor unchanged.
void Dialog_WriteSettings::accept()
{
    SaveParam p;
    p.jpegQuality = ui->spin_jpegQuality->value();
    p.tiffCompBW = ui->cbox_compBW->currentIndex();
    p.tiffCompClr = ui->cbox_compClr->currentIndex();
    p.tiffQuality = ui->spin_tiffQuality->value();
    p.store();
    QDialog::accept();
}

// Each side sets the other only when they differ. The echo back from the spin box finds equal
// values and stops, so the two slots never loop.
void Dialog_WriteSettings::on_slider_jpegQuality_valueChanged(int value)
{
    if (ui->spin_jpegQuality->value() != value)
        ui->spin_jpegQuality->setValue(value);
}

void Dialog_WriteSettings::on_spin_jpegQuality_valueChanged(int value)
{
    if (ui->slider_jpegQuality->value() != value)
        ui->slider_jpegQuality->setValue(value);
}

// The TIFF quality applies only to colour compression index 2 (JPEG), so the spin box is enabled
// just for that choice.
void Dialog_WriteSettings::on_cbox_compClr_currentIndexChanged(int index)
{
    ui->spin_tiffQuality->setEnabled(index == 2);
}
