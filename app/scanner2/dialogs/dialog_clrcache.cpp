// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_clrcache.h"
#include "ui_dialog_clrcache.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "KxBase.h"

namespace {

// Visits every file below path; folder links are not followed, so a link
// loop or a link to a big folder elsewhere does not count.
template <typename F>
void forEachFile(const QString& path, F f)
{
    // An empty path yields no files at all, so a size or count query on an unset cache path gives
    // 0 instead of walking the current folder.
    if (path.isEmpty())
        return;
    // Hidden and system files are listed too, so the size and count match what removal would
    // delete; "." and ".." are left out.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Only the marker that sits directly in path is skipped; a file of the same name in a
        // subfolder is still visited and counted.
        if (fi.fileName() == QLatin1String(kCacheMarkerName) && fi.absolutePath() == QDir(path).absolutePath())
            continue;
        f(fi);
    }
}

} // namespace

Dialog_ClrCache::Dialog_ClrCache(std::function<QString(unsigned int)> resultText, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ClrCache)
    , m_resultText(std::move(resultText))
{
    // The path is read-only here, so only the browse button or the stored cache path can set it;
    // the labels are filled at once for the current folder.
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    const QString path = getCachePath();
    ui->lineEdit_path->setText(path);
    ui->lineEdit_path->setReadOnly(true);
    setInformation(path);
}

Dialog_ClrCache::~Dialog_ClrCache()
{
    delete ui;
}

qint64 Dialog_ClrCache::getDirSize(const QString& path)
{
    qint64 size = 0;
    // Sums QFileInfo::size of every visited file, so the total is file contents only, with no
    // folder entries.
    forEachFile(path, [&size](const QFileInfo& fi) { size += fi.size(); });
    return size;
}

qint64 Dialog_ClrCache::getFileNum(const QString& path)
{
    qint64 n = 0;
    forEachFile(path, [&n](const QFileInfo&) { ++n; });
    return n;
}

bool Dialog_ClrCache::clrCache(const QString& path)
{
    // The path must keep its trailing separator: "D:/x/Cache/" passes, while "D:/x/Cache" and
    // "D:/x/" are refused before anything is touched.
    if (path.isEmpty() || !(path.endsWith(QLatin1String("Cache/")) || path.endsWith(QLatin1String("Cache\\"))))
        return false;
    // "Cache/" names the link itself, not where it leads: a cache folder that
    // is a link to another folder is not emptied through it.
    QString folder = path;
    // Drops the trailing separator so that QFileInfo looks at the folder entry itself and can see
    // whether it is a link.
    folder.chop(1);
    if (QFileInfo(folder).isSymLink())
        return false;
    // The actual removal, and the check that the folder carries the program's marker, are left to
    // the configuration store; its result is returned unchanged.
    return removeCacheDirIfMarked(path);
}

Dialog_ClrCache::SizeTexts Dialog_ClrCache::sizeTexts(qint64 size)
{
    static const char* const units[] = { "B", "KB", "MB", "GB" };
    double scaled = double(size);
    int unit = 0;
    // Divides only while the value is above 1024 and stops at GB: 1024 bytes stays "1024.00 B",
    // 1025 gives "1.00 KB", and sizes beyond the GB range still read in GB.
    while (scaled > 1024 && unit < 3) {
        scaled *= 1.0 / 1024;
        ++unit;
    }
    QString digits = QString::number(size);
    // Inserts a comma every three digits from the right: "1025" has size 4, so i starts at 1 and
    // gives "1,025". The isDigit test keeps "-100" from becoming "-,100".
    for (int i = digits.size() - 3; i > 0 && digits.at(i - 1).isDigit(); i -= 3)
        digits.insert(i, QLatin1Char(','));
    SizeTexts t;
    t.number = QString::number(scaled, 'f', 2);
    t.unit = QString::fromLatin1(units[unit]);
    t.bytes = QStringLiteral("(") + digits + QStringLiteral(" Byte)");
    return t;
}

QString Dialog_ClrCache::cachePathForChoice(const QString& chosen)
{
    QString path = chosen;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // A choice that already ends in "cache", in any letter case, is used as it is; "D:/scans"
    // becomes "D:/scans/Cache/".
    if (!path.endsWith(QLatin1String("Cache/"), Qt::CaseInsensitive))
        path += QLatin1String("Cache/");
    return getStdFileName(path);
}

void Dialog_ClrCache::setInformation(const QString& path)
{
    const SizeTexts t = sizeTexts(getDirSize(path));
    ui->lbl_sizeValue->setText(t.number);
    ui->lbl_sizeUnit->setText(t.unit);
    ui->lbl_sizeBytes->setText(t.bytes);
    // Walks the folder a second time for the count, so size and count can differ when files change
    // in between.
    ui->lbl_fileNum->setText(QString::number(getFileNum(path)));
}

void Dialog_ClrCache::on_btn_directory_clicked()
{
    // Starts at the shown path; an empty result means the browse was cancelled, and the path is
    // left as it was.
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Browse directory"), ui->lineEdit_path->text());
    if (chosen.isEmpty())
        return;
    QString path = cachePathForChoice(chosen);
    // The standard form has no trailing separator for some inputs.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    ui->lineEdit_path->setText(path);
}

void Dialog_ClrCache::on_btn_clr_clicked()
{
    const QString path = ui->lineEdit_path->text();
    // A missing folder counts as an empty cache, so the user is told before being asked to confirm
    // anything.
    if (path.isEmpty() || !QDir(path).exists()) {
        QMessageBox::information(this, tr("Information"), tr("No cached file is available"));
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Question"),
        tr("Main window contains temporary files, clear cache would remove all of them.\n Continue to clear?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The signal goes out only after a successful removal, so listeners do not drop their
    // temporary files when the folder is still there.
    if (clrCache(path)) {
        emit clearCache();
        QMessageBox::information(this, tr("Information"), tr("Cache clear successfully."));
    } else {
        QMessageBox::warning(this, tr("Warning"), tr("Cache clear failed or incompletely clear."));
    }
    // Refreshes the labels in both outcomes, because a partial removal also changes the size and
    // count.
    setInformation(path);
}

void Dialog_ClrCache::on_pbtn_ok_clicked()
{
    QString path = ui->lineEdit_path->text();
    if (path.isEmpty()) {
        QMessageBox::information(this, tr("tips"), tr("directory can not be empty"));
        return;
    }
    // The path is normalized and ends in "/" before the folder is created, so the saved value
    // always has the form the cache checks expect.
    path = getStdFileName(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const KxResult r = KxBase_CreateDir(getStdString(path).c_str());
    // When no result-text function was given, the raw result number is shown.
    if (r != KX_OK) {
        const QString reason = m_resultText ? m_resultText(r) : QString::number(r);
        QMessageBox::information(this, tr("tips"), tr("create cachePath failed: ") + reason);
        return;
    }
    // A folder made for the cache, or an empty one, is marked as the
    // program's own so that it may be cleared later.
    createCacheDir(path);
    // Saved only after the folder was created and marked, so the configuration never names a cache
    // folder that could not be made.
    saveCfgValue("save", "cachePath", path);
    accept();
}

void Dialog_ClrCache::on_pbtn_cancel_clicked()
{
    reject();
}
