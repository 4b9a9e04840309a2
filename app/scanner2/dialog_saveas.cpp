// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_saveas.h"
#include "ui_dialog_saveas.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegExp>
#include <QRegExpValidator>

#include "configstore.h"
#include "dialog_writesettings.h"

// Embeds a non-native save dialog as a child widget, limits what may be typed as a name, and
// restores the last format and subfolder choice from the "saveAs" settings.
Dialog_SaveAs::Dialog_SaveAs(bool isSaveAs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , ui(new Ui::Dialog_SaveAs)
{
    ui->setupUi(this);
    resize(586, 437);
    setWindowTitle(isSaveAs ? tr("Save As") : tr("Save"));

    m_fileDialog = new QFileDialog(this);
    m_fileDialog->setObjectName(QStringLiteral("fileDialog"));
    m_fileDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_fileDialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    // Lay it out as a plain child widget rather than a window of its own.
    m_fileDialog->setWindowFlags(m_fileDialog->windowFlags() & ~Qt::WindowType_Mask);
    m_fileDialog->setSizeGripEnabled(false);
    ui->verticalLayout->insertWidget(0, m_fileDialog);

    // No separators or characters the file systems we meet refuse.
    const QRegExp nameRule(QStringLiteral("[^\\\\/:*?\"<>|]+$"), Qt::CaseSensitive, QRegExp::RegExp);
    // The validator goes on each child edit named "fileNameEdit"; when none is found, the name
    // field is left unlimited.
    for (QLineEdit* edit : m_fileDialog->findChildren<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setValidator(new QRegExpValidator(nameRule, edit));

    m_fileDialog->setNameFilters(saveFormatFilters());
    connect(m_fileDialog, &QFileDialog::accepted, this, &Dialog_SaveAs::on_dialog_accepted);
    connect(m_fileDialog, &QFileDialog::rejected, this, &QDialog::reject);
    connect(m_fileDialog, &QFileDialog::filterSelected, this, &Dialog_SaveAs::on_filterSelected);

    // Clamped into the format range: a stored -1 gives 0, and a value at or past SaveFormat_Count
    // gives the last format.
    const int suffix = qBound(0, getCfgValue("saveAs", "suffix", 0), int(SaveFormat_Count) - 1);
    m_fileDialog->selectNameFilter(saveFormatFilter(suffix));
    // Set by hand here to match the selected filter; after this, on_filterSelected tracks the
    // user's choice.
    m_formatIndex = suffix;
    ui->btn_option->setEnabled(saveFormatHasOptions(m_formatIndex));
    ui->cbox_subFolder->setChecked(getCfgValue("saveAs", "subFolderByTime", false));
}

Dialog_SaveAs::~Dialog_SaveAs()
{
    delete ui;
}

// Each getter reads SaveParam::load() at call time; this dialog holds none of these values itself.
int Dialog_SaveAs::getJpegQuality() const
{
    return SaveParam::load().jpegQuality;
}

int Dialog_SaveAs::getTiffCompressionBW() const
{
    return SaveParam::load().tiffCompBW;
}

int Dialog_SaveAs::getTiffCompression() const
{
    return SaveParam::load().tiffCompClr;
}

int Dialog_SaveAs::getTiffQuality() const
{
    return SaveParam::load().tiffQuality;
}

void Dialog_SaveAs::set_current_directory(const QString& dir)
{
    m_fileDialog->setDirectory(dir);
}

// The pattern gives a two-digit year, month and day, a space, then hour.minute.second joined by
// dots, so the folder name holds no ':' of the kind the name rule refuses.
QString Dialog_SaveAs::dateSubFolderName(const QDateTime& when)
{
    return when.toString(QStringLiteral("yy-MM-dd hh.mm.ss"));
}

void Dialog_SaveAs::on_filterSelected(const QString& filter)
{
    // The filter's position in nameFilters() is taken as the format index; a text that is not in
    // the list gives -1.
    m_formatIndex = m_fileDialog->nameFilters().indexOf(filter);
    ui->btn_option->setEnabled(saveFormatHasOptions(m_formatIndex));
}

void Dialog_SaveAs::on_btn_option_clicked()
{
    Dialog_WriteSettings dlg(m_formatIndex, this);
    dlg.exec();
}

void Dialog_SaveAs::on_dialog_accepted()
{
    const QString ext = saveFormatExtension(m_formatIndex);
    Q_ASSERT(!ext.isEmpty());
    const QStringList files = m_fileDialog->selectedFiles();
    if (ext.isEmpty() || files.isEmpty() || files.first().isEmpty()) {
        // The file dialog hid itself on accepting; keep choosing.
        m_fileDialog->show();
        return;
    }

    const QString file = files.first();
    // For "/d/scan" the folder is "/d/" and the name is "scan"; with no '/', slash is -1, the
    // folder is empty and the whole text is the name.
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    QString folder = file.left(slash + 1);
    const QString name = file.mid(slash + 1);

    if (ui->cbox_subFolder->isChecked()) {
        folder += dateSubFolderName(QDateTime::currentDateTime());
        // A folder that cannot be made shows up as the save's own failure.
        QDir().mkpath(folder);
    }

    // With the dated subfolder, folder "/d/" has become "/d/<stamp>", and this '/' places the name
    // inside it.
    QString path = folder + QLatin1Char('/') + name;
    // The check is case-sensitive: if ext were ".pdf", "scan" would become "scan.pdf" and
    // "scan.pdf" would stay as typed.
    if (!name.endsWith(ext, Qt::CaseSensitive))
        path += ext;
    m_savePath = getStdFileName(path);

    // Stored only on a successful save, so a cancelled dialog keeps the previous format and
    // subfolder choice.
    saveCfgValue("saveAs", "suffix", m_formatIndex);
    saveCfgValue("saveAs", "subFolderByTime", ui->cbox_subFolder->isChecked());
    accept();
}
