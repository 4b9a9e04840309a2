// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_saveas.h"
#include "ui_dialog_saveas.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegExp>
#include <QRegExpValidator>

#include <functional>

#include "configstore.h"
#include "dialog_writesettings.h"

namespace {

// The embedded file dialog. Its accept can be refused (replacing a file is
// declined) before it hides itself, so the user simply keeps choosing.
class EmbeddedFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    std::function<bool()> acceptCheck;

protected:
    void done(int result) override
    {
        if (result == QDialog::Accepted && acceptCheck && !acceptCheck())
            return;
        QFileDialog::done(result);
    }
};

} // namespace

Dialog_SaveAs::Dialog_SaveAs(bool isSaveAs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , ui(new Ui::Dialog_SaveAs)
{
    ui->setupUi(this);
    resize(586, 437);
    setWindowTitle(isSaveAs ? tr("Save As") : tr("Save"));
    m_folderKey = isSaveAs ? "saveAs" : "save";

    auto fileDialog = new EmbeddedFileDialog(this);
    fileDialog->acceptCheck = [this]() { return preparePath(); };
    m_fileDialog = fileDialog;
    m_fileDialog->setObjectName(QStringLiteral("fileDialog"));
    m_fileDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_fileDialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    // Lay it out as a plain child widget rather than a window of its own.
    m_fileDialog->setWindowFlags(m_fileDialog->windowFlags() & ~Qt::WindowType_Mask);
    m_fileDialog->setSizeGripEnabled(false);
    ui->verticalLayout->insertWidget(0, m_fileDialog);

    // No characters the file systems we meet refuse. A "/" is let through:
    // a name typed or pasted with its folder goes to that folder (or is
    // refused with a message), rather than being silently dropped.
    const QRegExp nameRule(QStringLiteral("[^\\\\:*?\"<>|]+$"), Qt::CaseSensitive, QRegExp::RegExp);
    for (QLineEdit* edit : m_fileDialog->findChildren<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setValidator(new QRegExpValidator(nameRule, edit));

    // The folder this dialog last wrote into, else the documents folder.
    m_fileDialog->setDirectory(dialogStartFolder(m_folderKey));
    m_fileDialog->setNameFilters(saveFormatFilters());
    connect(m_fileDialog, &QFileDialog::accepted, this, &Dialog_SaveAs::on_dialog_accepted);
    connect(m_fileDialog, &QFileDialog::rejected, this, &QDialog::reject);
    connect(m_fileDialog, &QFileDialog::filterSelected, this, &Dialog_SaveAs::on_filterSelected);

    const int suffix = qBound(0, getCfgValue("saveAs", "suffix", 0), int(SaveFormat_Count) - 1);
    m_fileDialog->selectNameFilter(saveFormatFilter(suffix));
    m_formatIndex = suffix;
    ui->btn_option->setEnabled(saveFormatHasOptions(m_formatIndex));
    ui->cbox_subFolder->setChecked(getCfgValue("saveAs", "subFolderByTime", false));
}

Dialog_SaveAs::~Dialog_SaveAs()
{
    delete ui;
}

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

QString Dialog_SaveAs::dateSubFolderName(const QDateTime& when)
{
    return when.toString(QStringLiteral("yy-MM-dd hh.mm.ss"));
}

void Dialog_SaveAs::on_filterSelected(const QString& filter)
{
    m_formatIndex = m_fileDialog->nameFilters().indexOf(filter);
    ui->btn_option->setEnabled(saveFormatHasOptions(m_formatIndex));
}

void Dialog_SaveAs::on_btn_option_clicked()
{
    Dialog_WriteSettings dlg(m_formatIndex, this);
    dlg.exec();
}

bool Dialog_SaveAs::preparePath()
{
    m_pendingPath.clear();
    m_pendingFolder.clear();
    const QString ext = saveFormatExtension(m_formatIndex);
    Q_ASSERT(!ext.isEmpty());
    const QStringList files = m_fileDialog->selectedFiles();
    if (ext.isEmpty() || files.isEmpty() || files.first().isEmpty())
        return false;

    const QString file = files.first();
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    QString folder = file.left(slash + 1);
    const QString name = file.mid(slash + 1);
    // A name typed with a folder part lands in that folder, which must exist.
    if (!QFileInfo(folder).isDir()) {
        QMessageBox::warning(this, windowTitle(), missingFolderMessage(folder));
        return false;
    }
    if (name.isEmpty())
        return false;
    m_chosenFolder = folder;
    if (ui->cbox_subFolder->isChecked()) {
        folder += dateSubFolderName(QDateTime::currentDateTime());
        m_pendingFolder = folder;
    }

    QString path = folder + QLatin1Char('/') + name;
    const bool extended = !name.endsWith(ext, Qt::CaseSensitive);
    if (extended)
        path += ext;
    path = getStdFileName(path);
    // The file dialog asked about replacing the name as typed; a file that
    // only the added extension makes an existing one is asked about here.
    if (extended && QFileInfo::exists(path)) {
        const QString question = tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return false;
    }
    m_pendingPath = path;
    return true;
}

void Dialog_SaveAs::on_dialog_accepted()
{
    if (m_pendingPath.isEmpty() && !preparePath()) {
        m_fileDialog->show();
        return;
    }
    // A folder that cannot be made shows up as the save's own failure.
    if (!m_pendingFolder.isEmpty())
        QDir().mkpath(m_pendingFolder);
    m_savePath = m_pendingPath;

    rememberDialogFolder(m_folderKey, m_chosenFolder);
    saveCfgValue("saveAs", "suffix", m_formatIndex);
    saveCfgValue("saveAs", "subFolderByTime", ui->cbox_subFolder->isChecked());
    accept();
}
