// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_imageinfo.h"
#include "ui_dialog_imageinfo.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

#include "KxImgFmt.h"

// The four lists become two groups, "File" and "Image", each with one row per key in the keys'
// order.
Dialog_ImageInfo::Dialog_ImageInfo(const QStringList& fileKeys, const QStringList& fileValues,
                                   const QStringList& imageKeys, const QStringList& imageValues,
                                   QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ImageInfo)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(600, 400);
    ui->pbtn_ok->setText(tr("ok"));

    QTreeWidget* tree = ui->treeWidget;
    tree->setColumnCount(2);
    tree->setColumnWidth(0, 180);
    tree->header()->setStretchLastSection(true);
    tree->setWordWrap(true);
    tree->setAlternatingRowColors(true);
    // The box only shows values; nothing can be edited.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto addGroup = [tree](const QString& title, const QStringList& keys, const QStringList& values) {
        auto group = new QTreeWidgetItem(tree, QStringList{title});
        // Padding to the key count lets each row read a value by index, even when there are fewer
        // values than keys.
        const QStringList filled = makeList(keys, values);
        for (int i = 0; i < keys.size(); ++i)
            new QTreeWidgetItem(group, QStringList{keys.at(i), filled.at(i)});
    };
    addGroup(tr("File"), fileKeys, fileValues);
    addGroup(tr("Image"), imageKeys, imageValues);
    tree->expandAll();
}

Dialog_ImageInfo::~Dialog_ImageInfo()
{
    delete ui;
}

QStringList Dialog_ImageInfo::makeList(const QStringList& keys, QStringList values)
{
    // Example: three keys with one value give that value and two "None". Five values for three
    // keys lose the last two.
    while (values.size() > keys.size())
        values.removeLast();
    while (values.size() < keys.size())
        values.append(tr("None"));
    return values;
}

QString Dialog_ImageInfo::groupedNumber(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Commas go in from the right every three digits. "1572864" gets one before position 4 and one
    // before position 1, giving "1,572,864".
    for (int pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString Dialog_ImageInfo::fileSizeText(qint64 bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    double s = static_cast<double>(bytes);
    int count = 0;
    // The unit table ends at GB: larger files are shown as that many GB.
    while (s > 1024 && count < 3) {
        s /= 1024;
        ++count;
    }
    // Example: 1572864 bytes is divided twice, to 1536 and then 1.5, giving "1.50 MB (1,572,864)".
    // Exactly 1024 bytes is not greater than 1024, so it stays "1024.00 B".
    return QStringLiteral("%1 %2 (%3)")
        .arg(s, 0, 'f', 2)
        .arg(QLatin1String(units[count]))
        .arg(groupedNumber(bytes));
}

int Dialog_ImageInfo::depthOfImageType(int type)
{
    switch (type) {
    case KX_IMAGE_GRAY:
        return 8;
    case KX_IMAGE_BGR:
    case KX_IMAGE_RGB:
        return 24;
    case KX_IMAGE_BGRA:
    case KX_IMAGE_RGBA:
        return 32;
    default:
        // Any type not listed here counts as 1 bit, which colorModelText shows as "Mono".
        return 1;
    }
}

QString Dialog_ImageInfo::colorModelText(int depth)
{
    if (depth == 1)
        return tr("Mono");
    if (depth == 8)
        return tr("Gray");
    // 24, 32 and every depth other than 1 and 8 are shown as colour.
    return tr("Color");
}

QString Dialog_ImageInfo::dpiText(int xDpi, int yDpi)
{
    return QStringLiteral("%1 x %2").arg(xDpi).arg(yDpi);
}

QString Dialog_ImageInfo::printSizeText(int width, int height, int xDpi, int yDpi)
{
    // Pixels divided by dots per inch give inches, and times 2.54 give centimetres. For example,
    // 2480 pixels at 300 dpi give 21.00 cm and 8.27 inches. A zero resolution yields 0 instead of
    // a division.
    const double w = xDpi != 0 ? width * 2.54 / xDpi : 0.0;
    const double h = yDpi != 0 ? height * 2.54 / yDpi : 0.0;
    return QStringLiteral("%1 x %2 cm, %3 x %4 inches")
        .arg(w, 0, 'f', 2)
        .arg(h, 0, 'f', 2)
        .arg(w / 2.54, 0, 'f', 2)
        .arg(h / 2.54, 0, 'f', 2);
}

bool Dialog_ImageInfo::formatHasNoResolution(int formatType)
{
    // True only for the PBM, PGM and PPM format types.
    return formatType == KX_FMT_PBM || formatType == KX_FMT_PGM || formatType == KX_FMT_PPM;
}
