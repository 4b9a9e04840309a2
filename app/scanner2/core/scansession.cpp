// SPDX-License-Identifier: GPL-3.0-or-later
#include "scansession.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "KxImgProc.h"
#include "configstore.h"

namespace {

QString uuidText()
{
    char buffer[256] = {0};
    KxBase_GetUuid(buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    return QString::fromUtf8(buffer);
}

// The result code a failed file operation is reported with.
KxResult resultOfErrno(int err)
{
    switch (err) {
    case 0:
        return KX_OK;
    case ENOENT:
    case ENOTDIR:
        return KX_E_NOTEXIST;
    case EACCES:
    case EPERM:
    case EROFS:
        return KX_E_ACCESS;
    case ENOMEM:
        return KX_E_NOMEMORY;
    default:
        return KX_E_REFUSED;
    }
}

struct FileParts {
    QString folder; // with its "/"
    QString base;   // name without suffix
    QString suffix; // without the dot
};

FileParts splitName(const QString& name)
{
    FileParts parts;
    const int slash = name.lastIndexOf('/');
    parts.folder = name.left(slash + 1);
    const QString file = name.mid(slash + 1);
    const int dot = file.lastIndexOf('.');
    parts.base = dot < 0 ? file : file.left(dot);
    parts.suffix = dot < 0 ? QString() : file.mid(dot + 1);
    return parts;
}

} // namespace

int renameNoReplace(const QString& from, const QString& to)
{
    const std::string src = getStdString(from);
    const std::string dst = getStdString(to);
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;

    // No such rename on this file system: a hard link cannot replace either.
    if (::link(src.c_str(), dst.c_str()) == 0) {
        ::unlink(src.c_str());
        return 0;
    }
    err = errno;
    if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS)
        return err;

    // Nor hard links (FAT and the like): reserve the name exclusively, then
    // move the file over the placeholder that is ours.
    const int fd = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(src.c_str(), dst.c_str()) != 0) {
        err = errno;
        ::unlink(dst.c_str());
        return err;
    }
    return 0;
}

ScanSession::ScanSession() = default;

ScanSession::~ScanSession()
{
    abort();
}

void ScanSession::start(const AquireIntoSaveParam& param, int insertPos)
{
    abort();
    m_param = param;
    m_insertPos = insertPos;
    m_lastWasBlank = true;
    m_blankBatchIndex = 0;
    m_scanPageCount = 0;
    m_writerPageCount = 0;
}

QString ScanSession::dateSubfolder(const QString& savePath)
{
    return getStdFileName(savePath + QDate::currentDate().toString("yyyy-MM-dd") + "/");
}

void ScanSession::abort()
{
    if (!m_writer)
        return;
    KxImgFmt_AbortImageWriter(m_writer);
    m_writer = nullptr;
    m_scanFileName.clear();
    m_writerPageCount = 0;
}

QString ScanSession::numberedName(const QString& folder, int index, const QString& suffix) const
{
    return folder + m_param.namePrefix + QString("%1").arg(index, qMax(1, m_param.digit), 10, QChar('0')) + "."
        + suffix;
}

KxImgFmtSaveInfo ScanSession::saveInfoFor(KxImage image) const
{
    KxImageInfo info{};
    KxBase_GetImageInfo(image, &info);
    KxImgFmtSaveInfo saveInfo{};
    saveInfo.jpegQuality = static_cast<uint32_t>(qBound(0, m_param.jpegQuality, 100));
    saveInfo.tiffCompression = tiffCompressionFor(info.type, m_param.tiffCompBW, m_param.tiffCompClr);
    saveInfo.tiffJpegQuality = static_cast<uint32_t>(qBound(0, m_param.tiffQuality, 100));
    return saveInfo;
}

// The folder of a single-page file: the save folder, then the batch and
// the colour subfolders that are switched on.
QString ScanSession::pageFolder(KxImage image)
{
    QString folder = m_param.savePath;
    if (m_param.subFolderByBlank) {
        int32_t isBlank = 0;
        if (KxImgProc_ImageBlankCheck(image, 0, &isBlank) != KX_OK)
            isBlank = 0;
        // The start of a scan counts as following a blank page, so its first
        // non-blank page opens batch 1; a leading blank page stays in batch 0.
        if (!isBlank && m_lastWasBlank)
            ++m_blankBatchIndex;
        m_lastWasBlank = isBlank != 0;
        folder = getStdFileName(folder + QString("batch%1").arg(m_blankBatchIndex) + "/");
    }
    if (m_param.subFolderByColor) {
        KxImageInfo info{};
        KxBase_GetImageInfo(image, &info);
        const char* colour = info.type == KX_IMAGE_BW ? QT_TRANSLATE_NOOP("ScanSession", "binary")
            : info.type == KX_IMAGE_GRAY               ? QT_TRANSLATE_NOOP("ScanSession", "gray")
                                                       : QT_TRANSLATE_NOOP("ScanSession", "rgb");
        folder = getStdFileName(folder + QCoreApplication::translate("ScanSession", colour) + "/");
    }
    return folder;
}

// Hidden, so that a file browser showing the folder meanwhile does not
// offer half a scan; the suffix tells the writer the format.
QString ScanSession::tempName(const QString& folder, const QString& suffix) const
{
    return folder + ".orvoscan-" + uuidText() + "." + suffix;
}

int ScanSession::takeNumberedName(const QString& temp, const QString& folder, const QString& suffix, QString* name)
{
    for (;;) {
        const QString candidate = numberedName(folder, m_param.fileIndex, suffix);
        if (QFileInfo::exists(candidate) || m_avoidNames.contains(candidate)) {
            ++m_param.fileIndex;
            continue;
        }
        if (beforeTakingName)
            beforeTakingName(candidate);
        const int err = renameNoReplace(temp, candidate);
        if (err == EEXIST) {
            // Someone took it since the look: the next number.
            ++m_param.fileIndex;
            continue;
        }
        if (err == 0)
            *name = candidate;
        return err;
    }
}

int ScanSession::takeName(const QString& temp, const QString& folder, QString* name)
{
    if (m_insertPos.load() == -1) {
        const int err = takeNumberedName(temp, folder, m_param.suffix, name);
        if (err == 0)
            ++m_param.fileIndex;
        return err;
    }
    // Inserted pages get a unique name now and their number at the end.
    for (;;) {
        const QString candidate = folder + uuidText() + "." + m_param.suffix;
        const int err = renameNoReplace(temp, candidate);
        if (err == EEXIST)
            continue;
        if (err == 0)
            *name = candidate;
        return err;
    }
}

ScanSession::PageResult ScanSession::addPage(KxImage image)
{
    PageResult result;
    if (!image)
        return result;
    ++m_scanPageCount;
    if ((m_param.evenOdd == 1 && m_scanPageCount % 2 == 0) || (m_param.evenOdd == 2 && m_scanPageCount % 2 == 1))
        return result;

    const KxImgFmtSaveInfo saveInfo = saveInfoFor(image);
    if (m_param.multiFile) {
        if (!m_writer) {
            Q_ASSERT_X(m_scanFileName.isEmpty(), "../../../app/scanner2/core/scansession.cpp", "m_scanFileName.isEmpty()");
            m_writerFolder = m_param.savePath;
            KxResult made = KxBase_CreateDir(getStdString(m_writerFolder).c_str());
            const QString temp = tempName(m_writerFolder, m_param.suffix);
            if (made == KX_OK)
                made = KxImgFmt_OpenImageWriter(getStdString(temp).c_str(), KX_FMT_UNKNOWN, &m_writer);
            if (made != KX_OK) {
                m_writer = nullptr;
                result.kind = PageResult::Failed;
                result.error = made;
                result.lostPages = 1;
                return result;
            }
            m_scanFileName = temp;
        }
        const KxResult saved = KxImgFmt_SaveImageToWriter(m_writer, image, &saveInfo);
        if (saved != KX_OK) {
            // The file cannot be finished any more: what it held is lost
            // from disk, and the caller stops the scan.
            result.kind = PageResult::Failed;
            result.error = saved;
            result.lostPages = m_writerPageCount + 1;
            abort();
            return result;
        }
        ++m_writerPageCount;
        if (m_param.multiMode == 1 && m_writerPageCount >= m_param.multiPages)
            return closeWriter();
        result.kind = PageResult::Preview;
        return result;
    }

    Q_ASSERT_X(!m_writer, "../../../app/scanner2/core/scansession.cpp", "!m_writer");
    const QString folder = pageFolder(image);
    KxResult saved = KxBase_CreateDir(getStdString(folder).c_str());
    const QString temp = tempName(folder, m_param.suffix);
    if (saved == KX_OK)
        saved = KxImgFmt_SaveImage(image, KX_FMT_UNKNOWN, &saveInfo, getStdString(temp).c_str());
    return commitFile(temp, folder, saved, 1);
}

ScanSession::PageResult ScanSession::commitFile(const QString& temp, const QString& folder, KxResult written,
                                                int pages)
{
    PageResult result;
    if (written == KX_OK) {
        QString name;
        const int err = takeName(temp, folder, &name);
        if (err == 0) {
            result.kind = PageResult::Posted;
            result.fileName = name;
            return result;
        }
        QFile::remove(temp);
        written = resultOfErrno(err);
    }
    result.kind = PageResult::Failed;
    result.error = written;
    result.lostPages = pages;
    return result;
}

ScanSession::PageResult ScanSession::closeWriter()
{
    const int pages = m_writerPageCount;
    const KxResult closed = KxImgFmt_CloseImageWriter(m_writer);
    m_writer = nullptr;
    m_writerPageCount = 0;
    const QString temp = m_scanFileName;
    m_scanFileName.clear();
    return commitFile(temp, m_writerFolder, closed, pages);
}

ScanSession::PageResult ScanSession::finish()
{
    if (!m_writer)
        return PageResult();
    return closeWriter();
}

void ScanSession::renumber(const QStringList& strip, int from, QStringList& scanIntoFileList,
                           QStringList& insertScanFileList,
                           const std::function<void(const QString&, const QString&)>& tellStrip)
{
    // Free the numbers of the pages behind the inserted ones: each moves to
    // a unique name first, so that no rename below can meet a file that is
    // still to move.
    QStringList freeNames;
    // A name the strip still shows (a page whose file went away) is not
    // handed out again: the strip would refuse it.
    m_avoidNames = QSet<QString>(strip.begin(), strip.end());
    for (int i = qMax(0, from); i < strip.size(); ++i) {
        const QString name = strip.at(i);
        if (!scanIntoFileList.contains(name))
            continue;
        const FileParts parts = splitName(name);
        QString temp;
        int err = EEXIST;
        while (err == EEXIST) {
            temp = parts.folder + uuidText() + "." + parts.suffix;
            err = renameNoReplace(name, temp);
        }
        if (err != 0) {
            // It keeps its name and its number.
            KxBase_WriteInfo(2, "renumber: cannot move %s (errno %d)", getStdString(name).c_str(), err);
            continue;
        }
        if (tellStrip)
            tellStrip(name, temp);
        m_avoidNames.remove(name);
        scanIntoFileList.removeAll(name);
        freeNames.append(parts.base);
        insertScanFileList.append(temp);
    }

    // Hand the numbers out in strip order: the inserted pages first, then
    // the pages that were moved aside; fresh numbers when the freed ones
    // run out.
    for (const QString& name : insertScanFileList) {
        const FileParts parts = splitName(name);
        QString target;
        int err = EEXIST;
        while (err == EEXIST && !freeNames.isEmpty()) {
            const QString candidate = parts.folder + freeNames.takeFirst() + "." + parts.suffix;
            if (QFileInfo::exists(candidate) || m_avoidNames.contains(candidate))
                continue;
            err = renameNoReplace(name, candidate);
            if (err == 0)
                target = candidate;
        }
        if (err == EEXIST) {
            err = takeNumberedName(name, parts.folder, parts.suffix, &target);
            if (err == 0)
                ++m_param.fileIndex;
        }
        if (err != 0) {
            KxBase_WriteInfo(2, "renumber: cannot rename %s (errno %d)", getStdString(name).c_str(), err);
            scanIntoFileList.append(name);
            continue;
        }
        if (tellStrip)
            tellStrip(name, target);
        m_avoidNames.insert(target);
        scanIntoFileList.append(target);
    }
    insertScanFileList.clear();
    m_avoidNames.clear();
}
