// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_logmanager.h"
#include "ui_dialog_logmanager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "KxBase.h"
#include "configstore.h"

namespace {

// Used both for the file filter and for the label of the file-type box, so the list and the box
// name the same suffix.
const char* const kLogSuffix = "log";

} // namespace

Dialog_LogManager::Dialog_LogManager(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_LogManager)
    , m_logDir(logDirectory())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    // The folder is the base library's and cannot be changed here.
    ui->lineEdit_directory->setText(m_logDir);
    ui->lineEdit_directory->setEnabled(false);
    ui->btn_directory->setEnabled(false);

    ui->cbox_fileType->addItems({ QStringLiteral("Kxlog(*.KxLog)"), QStringLiteral("Website(*.html)"),
                                  QStringLiteral("Config(*.ini,*.xml)"), QStringLiteral("Text(*.txt)"),
                                  QStringLiteral("PDF(*.pdf)"), QStringLiteral("Image(*.jpg,*.bmp,*.png,*.tif)"),
                                  QStringLiteral("All(*.*)") });
    // Item 6, the last of the seven, is relabelled "log(*.log)" and kept selected; the box is
    // disabled, so this is the only type listed.
    ui->cbox_fileType->setItemText(6, QString::fromLatin1(kLogSuffix) + "(*." + QString::fromLatin1(kLogSuffix) + ")");
    ui->cbox_fileType->setCurrentIndex(6);
    ui->cbox_fileType->setEnabled(false);

    ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fillList();
}

Dialog_LogManager::~Dialog_LogManager()
{
    delete ui;
}

QString Dialog_LogManager::logDirectory()
{
    // The zero-filled buffer keeps the text NUL-terminated for fromUtf8 when the library writes
    // fewer bytes than it holds.
    char dir[512] = { 0 };
    KxBase_GetLogFilePath(dir, sizeof(dir));
    return QString::fromUtf8(dir);
}

QStringList Dialog_LogManager::logFileNames(const QString& dir)
{
    // QDir with an empty path means the current working folder, so an unknown log folder yields no
    // names rather than that folder's files.
    if (dir.isEmpty())
        return {};
    // Sorted by name; hidden files are included and symbolic links left out.
    return QDir(dir).entryList({ QStringLiteral("*.") + QString::fromLatin1(kLogSuffix) },
                               QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

int Dialog_LogManager::exportLogs(const QStringList& names, const QString& target)
{
    // Being static, it reads the folder afresh instead of using m_logDir.
    const QString dir = logDirectory();
    int failed = 0;
    // A name fails when the target exists, is a symbolic link (even a dangling one, which exists()
    // reports as absent) or the copy fails; e.g. three names with one already present return 1.
    for (const QString& name : names) {
        const QString to = QDir(target).filePath(name);
        // QFile::copy never replaces an existing file; say so explicitly all
        // the same, since that is the promise made to the user.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink() || !QFile::copy(QDir(dir).filePath(name), to))
            ++failed;
    }
    return failed;
}

void Dialog_LogManager::fillList()
{
    // Cleared first so refilling after a deletion does not list names twice.
    ui->listWidget->clear();
    ui->listWidget->addItems(logFileNames(m_logDir));
}

void Dialog_LogManager::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    // The item text is a bare file name, joined to the log folder to give the full path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(m_logDir).filePath(item->text())));
}

void Dialog_LogManager::on_btn_export_clicked()
{
    const QList<QListWidgetItem*> selected = ui->listWidget->selectedItems();
    if (selected.isEmpty()) {
        QMessageBox::warning(this, tr("Warning"), tr("Please select file in the list."));
        return;
    }
    const QString target = QFileDialog::getExistingDirectory(this, tr("Choose saving path"));
    // An empty result means the folder choice was cancelled, and nothing is copied.
    if (target.isEmpty())
        return;
    QStringList names;
    for (const QListWidgetItem* item : selected)
        names << item->text();
    const int failed = exportLogs(names, target);
    QString text = tr("Log files export finished.");
    // %n picks the plural form matching the failure count.
    if (failed > 0)
        text += "\n" + tr("%n file(s) could not be copied: a file of the same name exists or the folder cannot be written.",
                          nullptr, failed);
    QMessageBox::information(this, tr("Information"), text);
}

void Dialog_LogManager::on_btn_clear_clicked()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Question"), tr("All log files will be cleared.\nContinue to clear?"), QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const QStringList names = logFileNames(m_logDir);
    // The base library keeps today's file open; it lets go while logging is
    // paused.
    KxBase_DisableInfo();
    // Each file is removed through the base library, given its full path in the log folder.
    for (const QString& name : names)
        KxBase_DeleteFile(getStdString(QDir(m_logDir).filePath(name)).c_str());
    // Logging resumes once every deletion has been tried.
    KxBase_EnableInfo();
    // What is left (a file that could not be removed) stays listed.
    fillList();
    QMessageBox::information(this, tr("Information"), tr("All log files cleared."));
}

void Dialog_LogManager::on_btn_cancel_clicked()
{
    reject();
}
