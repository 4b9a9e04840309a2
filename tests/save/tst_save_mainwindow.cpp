// SPDX-License-Identifier: GPL-3.0-or-later
// Save and Save As of the main window: user files in their own format, TIFF
// rewrites, scanned pages in the cache, auto-save, refusals and failures.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "configstore.h"
#include "dialog_saveas.h"
#include "mainwindow.h"
#include "testenv.h"
#include "testimages.h"

namespace {

using orvotest::ModalScript;
using orvotest::cancel;
using orvotest::click;
using orvotest::clickChild;

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one and unequal to any earlier content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A page with a recognisable pattern; the seed makes edits visible in the bytes.
KxImage makeImage(int width, int height, int type, int dpi, int seed)
{
    return orvotest::makePatternImage(width, height, type, dpi, dpi, seed);
}

// Writes one TIFF page with the given compression code and the same resolution on both axes. The
// writer is closed even when saving failed, and success needs both the save and the close to
// succeed. A failed open, or a null writer, returns false before anything is written.
bool writeTiff(const QString& path, KxImage image, uint32_t compression, int dpi)
{
    KxImgFmtTiffWriter writer = nullptr;
    if (KxImgFmt_OpenTiffWriter(path.toUtf8().constData(), &writer) != 0 || !writer)
        return false;
    KxImgFmtTiffSaveInfo info = {compression, 80, 2, float(dpi), float(dpi)};
    const KxResult saved = KxImgFmt_SaveImageToTiffWriter(writer, image, &info);
    return KxImgFmt_CloseTiffWriter(writer) == 0 && saved == 0;
}

// Runs the external tiffinfo tool, waiting up to ten seconds. Its standard output and error are
// joined so that a failing check can print whatever the tool said. If the tool is absent, the text
// is empty and every "contains" check fails.
QString tiffinfo(const QString& path)
{
    QProcess p;
    p.start("tiffinfo", {path});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Gives 0 when the file cannot be opened. The result of the count call is not checked, so a failed
// count also leaves 0.
int pageCount(const QString& path)
{
    KxImgFmtReader reader = nullptr;
    if (KxImgFmt_OpenImageReader(path.toUtf8().constData(), 0, &reader) != 0 || !reader)
        return 0;
    int32_t count = 0;
    KxImgFmt_GetImagePageCount(reader, &count);
    KxImgFmt_CloseImageReader(reader);
    return count;
}
// Fills a save file dialog: folder, format, typed name, then accepts it once
// the handler has returned (an overwrite question may follow).
ModalScript::Handler saveDialog(const QString& dir, int format, const QString& name, QString* shownDir = nullptr)
{
    // The handler runs on each modal dialog the script meets. Only a Dialog_SaveAs is filled in.
    return [=](QWidget* w) {
        auto dlg = qobject_cast<Dialog_SaveAs*>(w);
        if (!dlg) {
            // Any other dialog is rejected so it does not stay open.
            if (auto d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        // The folder is read before it is changed, so callers see where the dialog opened on its
        // own.
        if (shownDir)
            *shownDir = dlg->fileDialog()->directory().absolutePath();
        if (!dir.isEmpty())
            dlg->set_current_directory(dir);
        auto combo = dlg->fileDialog()->findChild<QComboBox*>("fileTypeCombo");
        // The format is chosen with key presses, as a user would choose it. The combo is first put
        // off the target so that a change always happens. For format 0 the combo is set to 1, then
        // Up moves it to 0. For format 2 it is set to 0, Home keeps it at 0, and two Downs reach
        // 2.
        if (format >= 0 && combo) {
            combo->setCurrentIndex(format == 0 ? 1 : 0);
            QTest::keyClick(combo, format == 0 ? Qt::Key_Up : Qt::Key_Home);
            for (int i = 0; i < format; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
        }
        dlg->fileDialog()->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // The accept is queued rather than called, so this handler returns before the dialog
        // closes.
        QMetaObject::invokeMethod(dlg->fileDialog(), "accept", Qt::QueuedConnection);
    };
}

} // namespace

class TestSaveMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cache;
    MainWindow* m_win = nullptr;

    // Names are normalised the way the window stores them, so they can be compared with its fields
    // and thumbnail items.
    QString path(const QString& name) const { return getStdFileName(m_dir.filePath(name)); }

    // Makes `file` the current item showing `image` (copied), as if the user
    // had opened it and edited the page.
    void showEdited(const QString& file, KxImage image, int pages = 1)
    {
        // The window's state is set directly, without opening the file. Only the thumbnail item,
        // the current path, the page count and index, the view image and the modified flag are
        // made to match.
        KxImgThumb* thumb = m_win->m_thumb;
        const QString name = getStdFileName(file);
        int count = 0;
        thumb->getItemCount(&count);
        int index = -1;
        // An item that already holds this normalised name is reused, so calling this twice for one
        // file does not add a second item.
        for (int i = 0; i < count && index < 0; ++i) {
            QString n;
            thumb->getItemFileName(i, n);
            if (n == name)
                index = i;
        }
        if (index < 0) {
            QCOMPARE(thumb->addItems({name}, false), 0u);
            // A new item is taken to be appended, so its index is the count taken before adding.
            index = count;
        }
        m_win->m_currIndex = index;
        m_win->m_currFilePath = name;
        m_win->m_multiPageCount = pages;
        m_win->m_multiIndex = 0;
        QCOMPARE(m_win->m_view->addImage(image), 0u);
        // Setting the flag last makes the save paths treat the page as edited.
        m_win->m_modified = true;
    }

    QString statusText() const
    {
        auto label = m_win->findChild<QLabel*>("lbl_devSts");
        // Gives an empty string when the status label is absent, so a comparison with a dialog
        // text then fails.
        return label ? label->text() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The cache folder sits inside the temporary folder and ends in a slash. getCachePath must
        // return it unchanged, because the tests build cache file names by plain concatenation.
        m_cache = getStdFileName(m_dir.filePath("Cache")) + "/";
        QDir().mkpath(m_cache);
        saveCfgValue("save", "cachePath", m_cache);
        QCOMPARE(getCachePath(), m_cache);
    }

    void init()
    {
        // Auto-save is stored as off before each window is built, so a test that turns it on does
        // not leak into the next one.
        saveCfgValue("save", "autoSave", false);
        m_win = new MainWindow("english");
        // Items the new window may already list are removed, so each test starts with an empty
        // thumbnail list.
        m_win->m_thumb->removeAllItems(ThumbRemoveFlag_Default);
    }

    void cleanup()
    {
        // The flag is cleared so the window is destroyed without unsaved edits.
        m_win->m_modified = false;
        delete m_win;
        m_win = nullptr;
    }

    void multiPageFile()
    {
        const QString file = path("two.tif");
        KxImage p1 = makeImage(40, 30, KX_IMAGE_RGB, 200, 1);
        KxImage p2 = makeImage(40, 30, KX_IMAGE_RGB, 200, 2);
        KxImgFmtWriter writer = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(file.toUtf8().constData(), KX_FMT_TIFF, &writer), 0u);
        KxImgFmtSaveInfo info = {80, 5, 80};
        QCOMPARE(KxImgFmt_SaveImageToWriter(writer, p1, &info), 0u);
        QCOMPARE(KxImgFmt_SaveImageToWriter(writer, p2, &info), 0u);
        QCOMPARE(KxImgFmt_CloseImageWriter(writer), 0u);
        // p1 is no longer needed once written. p2 is kept until showEdited has copied it into the
        // view.
        KxBase_DestroyImage(p1);
        QCOMPARE(pageCount(file), 2);
        const QByteArray before = readAll(file);

        showEdited(file, p2, 2);
        KxBase_DestroyImage(p2);
        {
            // On a file with two pages, Save shows no dialog at all, and the bytes compare equal
            // afterwards.
            ModalScript none;
            m_win->on_act_save_triggered();
            QCOMPARE(none.titles(), QStringList());
        }
        QCOMPARE(readAll(file), before);

        // Save As writes the page shown, alone.
        ModalScript script({saveDialog(m_dir.path(), 6, "shown"), click(QMessageBox::Ok)});
        m_win->on_act_saveAs_triggered();
        QCOMPARE(script.titles(), QStringList({"Save As", "tips"}));
        QCOMPARE(script.text(1), QString("save succeed"));
        QCOMPARE(pageCount(path("shown.tif")), 1);
        QCOMPARE(readAll(file), before);
        // The page stays bound to its file and stays modified.
        QCOMPARE(m_win->m_currFilePath, file);
        QVERIFY(m_win->m_modified);
    }

    void tiffRewriteKeepsCompression_data()
    {
        // Each row pairs a TIFF compression code with the scheme name tiffinfo prints for it.
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("oldCompression");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("lzw") << int(KX_IMAGE_RGB) << 5u << "LZW";
        QTest::newRow("none") << int(KX_IMAGE_GRAY) << 1u << "None";
        QTest::newRow("g4") << int(KX_IMAGE_BW) << 4u << "CCITT Group 4";
        QTest::newRow("jpeg") << int(KX_IMAGE_RGB) << 7u << "JPEG";
    }
    void tiffRewriteKeepsCompression()
    {
        QFETCH(int, type);
        QFETCH(uint, oldCompression);
        QFETCH(QString, scheme);
        // Each row uses its own file, named from the data tag, e.g. "keep-lzw.tif".
        const QString file = path(QString("keep-%1.tif").arg(QTest::currentDataTag()));
        KxImage original = makeImage(64, 48, type, 300, 1);
        QVERIFY(writeTiff(file, original, oldCompression, 300));
        KxBase_DestroyImage(original);
        // This checks that the original really has the scheme before the rewrite, so a pass
        // afterwards cannot come from a default.
        QVERIFY(tiffinfo(file).contains("Compression Scheme: " + scheme));

        // The edited page carries its own resolution, which the file takes.
        KxImage edited = makeImage(64, 48, type, 150, 2);
        showEdited(file, edited);
        KxBase_DestroyImage(edited);
        // The bytes are taken after showEdited. showEdited does not write the file, so this is
        // still the original.
        const QByteArray before = readAll(file);
        ModalScript script({click(QMessageBox::Ok)});
        m_win->on_act_save_triggered();
        QCOMPARE(script.titles(), QStringList({"tips"}));
        QCOMPARE(script.text(0), QString("save succeed"));
        QVERIFY(!m_win->m_modified);
        // The file must change and still report the old scheme. Its resolution must become the
        // edited page's 150 rather than the original 300.
        QVERIFY(readAll(file) != before);
        const QString info = tiffinfo(file);
        QVERIFY2(info.contains("Compression Scheme: " + scheme), qPrintable(info));
        QVERIFY2(info.contains("Resolution: 150, 150 pixels/inch"), qPrintable(info));
    }

    void tiffRewriteOfUnreadableFileUsesLzw()
    {
        const QString file = path("broken.tif");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The content cannot be read as TIFF, so there is no old compression to keep.
            f.write("this is not a TIFF file at all");
        }
        KxImage edited = makeImage(32, 32, KX_IMAGE_RGB, 96, 3);
        showEdited(file, edited);
        KxBase_DestroyImage(edited);
        ModalScript script({click(QMessageBox::Ok)});
        m_win->on_act_save_triggered();
        QCOMPARE(script.text(0), QString("save succeed"));
        const QString info = tiffinfo(file);
        QVERIFY2(info.contains("Compression Scheme: LZW"), qPrintable(info));
        // The resolution comes from the edited page, at 96 dpi.
        QVERIFY2(info.contains("Resolution: 96, 96 pixels/inch"), qPrintable(info));
    }

    void tiffRewriteAdaptsCompressionToEditedPage()
    {
        // A G4 file whose page became colour cannot stay G4.
        const QString file = path("was-g4.tif");
        KxImage bw = makeImage(64, 48, KX_IMAGE_BW, 200, 1);
        // Code 4 is written here and reported as "CCITT Group 4" in the table above. The edited
        // page is RGB, so the rewrite reports LZW instead.
        QVERIFY(writeTiff(file, bw, 4, 200));
        KxBase_DestroyImage(bw);
        KxImage colour = makeImage(64, 48, KX_IMAGE_RGB, 200, 4);
        showEdited(file, colour);
        KxBase_DestroyImage(colour);
        ModalScript script({click(QMessageBox::Ok)});
        m_win->on_act_save_triggered();
        QCOMPARE(script.text(0), QString("save succeed"));
        QVERIFY(tiffinfo(file).contains("Compression Scheme: LZW"));
    }

    void userFileInOwnFormatWithAutoSave()
    {
        const QString file = path("page.png");
        KxImage original = makeImage(50, 40, KX_IMAGE_RGB, 72, 1);
        // Format 0 with no options is used for a file named .png. It is read back below by its PNG
        // signature bytes.
        QCOMPARE(KxImgFmt_SaveImage(original, 0, nullptr, file.toUtf8().constData()), 0u);
        KxBase_DestroyImage(original);
        const QByteArray before = readAll(file);
        KxImage edited = makeImage(50, 40, KX_IMAGE_RGB, 72, 5);
        showEdited(file, edited);
        KxBase_DestroyImage(edited);

        // With auto-save on nothing is shown.
        m_win->m_autoSave = true;
        ModalScript none;
        // This is the call a page switch makes. With auto-save on, it writes in place without any
        // dialog, clears the flag and keeps the path.
        m_win->saveForPageSwitch();
        QCOMPARE(none.titles(), QStringList());
        QVERIFY(!m_win->m_modified);
        QCOMPARE(m_win->m_currFilePath, file);
        QVERIFY(readAll(file) != before);
        // The file is still PNG after the rewrite, so its own format is kept.
        QVERIFY(readAll(file).startsWith("\x89PNG"));
    }

    void saveAsCompression_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("compBW");
        QTest::addColumn<int>("compClr");
        QTest::addColumn<QString>("scheme");
        // Rows show that grey pages follow the colour setting. The grey row gets None from
        // tiffCompClr 0 even though tiffCompBW is 2, while each black-and-white row follows
        // tiffCompBW: 2 gives G4 and 1 gives LZW.
        QTest::newRow("bw g4") << int(KX_IMAGE_BW) << 2 << 1 << "CCITT Group 4";
        QTest::newRow("bw lzw") << int(KX_IMAGE_BW) << 1 << 2 << "LZW";
        QTest::newRow("colour jpeg") << int(KX_IMAGE_RGB) << 2 << 2 << "JPEG";
        QTest::newRow("grey none") << int(KX_IMAGE_GRAY) << 2 << 0 << "None";
    }
    void saveAsCompression()
    {
        QFETCH(int, type);
        QFETCH(int, compBW);
        QFETCH(int, compClr);
        QFETCH(QString, scheme);
        saveCfgValue("saveParam", "tiffCompBW", compBW);
        saveCfgValue("saveParam", "tiffCompClr", compClr);
        // Quality is fixed so that only the compression settings differ between rows.
        saveCfgValue("saveParam", "tiffQuality", 80);
        const QString source = path("source.bmp");
        KxImage image = makeImage(120, 90, type, 100, 6);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, source.toUtf8().constData()), 0u);
        // The image is copied into the view before it is destroyed, and the .bmp file is only the
        // page's source path.
        showEdited(source, image);
        KxBase_DestroyImage(image);

        // Spaces in the tag are replaced, so "bw g4" writes "out-bw-g4.tif".
        const QString name = QString("out-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        ModalScript script({saveDialog(m_dir.path(), 6, name), click(QMessageBox::Ok)});
        m_win->on_act_saveAs_triggered();
        QCOMPARE(script.titles(), QStringList({"Save As", "tips"}));
        QCOMPARE(script.text(1), QString("save succeed"));
        const QString info = tiffinfo(path(name + ".tif"));
        QVERIFY2(info.contains("Compression Scheme: " + scheme), qPrintable(info));
    }

    void saveAsJpegInTiffFollowsQuality()
    {
        // Colour setting 2 gives JPEG in TIFF, as in the colour row above.
        saveCfgValue("saveParam", "tiffCompClr", 2);
        const QString source = path("photo.bmp");
        // A large patterned page makes the size gap between the two qualities clear.
        KxImage image = makeImage(256, 256, KX_IMAGE_RGB, 100, 7);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, source.toUtf8().constData()), 0u);
        showEdited(source, image);
        KxBase_DestroyImage(image);

        qint64 sizes[2] = {0, 0};
        const int qualities[2] = {10, 95};
        for (int i = 0; i < 2; ++i) {
            saveCfgValue("saveParam", "tiffQuality", qualities[i]);
            const QString name = QString("q%1").arg(qualities[i]);
            // Each pass saves the same page to its own name, "q10" and then "q95". Only the stored
            // quality differs between them.
            ModalScript script({saveDialog(m_dir.path(), 6, name), click(QMessageBox::Ok)});
            m_win->on_act_saveAs_triggered();
            QCOMPARE(script.text(1), QString("save succeed"));
            QVERIFY(tiffinfo(path(name + ".tif")).contains("Compression Scheme: JPEG"));
            sizes[i] = QFileInfo(path(name + ".tif")).size();
        }
        // The lower quality must give a smaller, non-empty file. Both sizes are printed when the
        // check fails.
        QVERIFY2(sizes[0] > 0 && sizes[0] < sizes[1], qPrintable(QString("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }

    void saveAsRefusesPathOpenInThumbnail()
    {
        const QString other = path("other.png");
        KxImage image = makeImage(20, 20, KX_IMAGE_RGB, 72, 1);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, other.toUtf8().constData()), 0u);
        // other.png is listed in the thumbnail but is not the current page, which is current.png
        // below.
        QCOMPARE(m_win->m_thumb->addItems({other}, false), 0u);
        const QByteArray before = readAll(other);
        const QString current = path("current.png");
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, current.toUtf8().constData()), 0u);
        KxImage edited = makeImage(20, 20, KX_IMAGE_RGB, 72, 9);
        showEdited(current, edited);
        KxBase_DestroyImage(edited);
        KxBase_DestroyImage(image);

        // The file dialog's own overwrite question comes first.
        ModalScript script({saveDialog(m_dir.path(), 2, "other"), click(QMessageBox::Yes), click(QMessageBox::Ok)});
        m_win->on_act_saveAs_triggered();
        QCOMPARE(script.titles(), QStringList({"Save As", "Save As", "tips"}));
        QCOMPARE(script.text(1), QString("other.png already exists.\nDo you want to replace it?"));
        QCOMPARE(script.text(2), QString("find savePath in thumbnail"));
        // The refused target keeps its bytes, and the current page keeps its unsaved flag.
        QCOMPARE(readAll(other), before);
        QVERIFY(m_win->m_modified);
    }

    void cachedPageSavedThroughDialog()
    {
        // A file inside the cache folder makes Save open a dialog titled "Save" instead of writing
        // in place.
        const QString cached = m_cache + "0f1e2d3c.jpg";
        KxImage image = makeImage(60, 40, KX_IMAGE_RGB, 200, 1);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, cached.toUtf8().constData()), 0u);
        const QByteArray cacheBefore = readAll(cached);
        showEdited(cached, image);
        KxBase_DestroyImage(image);
        const int index = m_win->m_currIndex;

        // Cancelling changes nothing.
        {
            ModalScript script({cancel()});
            m_win->on_act_save_triggered();
            QCOMPARE(script.titles(), QStringList({"Save"}));
            // Cancelling sets no last save folder and keeps the edit pending.
            QVERIFY(m_win->m_lastSavePath.isEmpty());
            QVERIFY(m_win->m_modified);
        }

        QTemporaryDir target;
        {
            // The .png is saved into a separate temporary folder, so the cache folder is
            // untouched.
            ModalScript script({saveDialog(target.path(), 2, "scan"), click(QMessageBox::Ok)});
            m_win->on_act_save_triggered();
            QCOMPARE(script.titles(), QStringList({"Save", "tips"}));
            QCOMPARE(script.text(1), QString("save succeed"));
        }
        const QString saved = getStdFileName(target.filePath("scan.png"));
        QVERIFY(readAll(saved).startsWith("\x89PNG"));
        // The cached copy keeps its bytes. The thumbnail item, the current path and the last save
        // path all move to the new file.
        QCOMPARE(readAll(cached), cacheBefore);
        // The item now stands for the saved file.
        QString itemName;
        m_win->m_thumb->getItemFileName(index, itemName);
        QCOMPARE(itemName, saved);
        QCOMPARE(m_win->m_currFilePath, saved);
        QCOMPARE(m_win->m_lastSavePath, saved);
        QVERIFY(!m_win->m_modified);

        // The next scanned page's dialog opens where the last one was saved;
        // scan.png is open as the first item, so that name is refused.
        const QString cached2 = m_cache + "4b5a6978.jpg";
        image = makeImage(60, 40, KX_IMAGE_RGB, 200, 2);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, cached2.toUtf8().constData()), 0u);
        showEdited(cached2, image);
        KxBase_DestroyImage(image);
        QString shownDir;
        {
            // With an empty folder the dialog is left where it opened, and that folder is
            // captured. "scan" again names a file already listed, so the overwrite Yes leads to
            // the refusal tip.
            ModalScript script({saveDialog(QString(), 2, "scan", &shownDir), click(QMessageBox::Yes), click(QMessageBox::Ok)});
            m_win->on_act_save_triggered();
            QCOMPARE(script.titles(), QStringList({"Save", "Save", "tips"}));
            QCOMPARE(script.text(2), QString("find savePath in thumbnail"));
        }
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(shownDir).canonicalPath(), QDir(target.path()).canonicalPath());
        // After the refusal the page still points at its cache file and stays modified.
        QCOMPARE(m_win->m_currFilePath, getStdFileName(cached2));
        QVERIFY(m_win->m_modified);
    }

    void autoSaveOverwritesCacheFileSilently()
    {
        // Two scanned pages; the first is shown and edited, then left.
        const QString first = getStdFileName(m_cache + "a1b2c3d4.jpg");
        const QString second = getStdFileName(m_cache + "e5f60718.jpg");
        // Both pages get the same seed-1 content. Only the first one is edited below.
        for (const QString& f : {first, second}) {
            KxImage image = makeImage(60, 40, KX_IMAGE_RGB, 200, 1);
            QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, f.toUtf8().constData()), 0u);
            KxBase_DestroyImage(image);
        }
        const QByteArray before = readAll(first);
        QCOMPARE(m_win->m_thumb->addItems({first, second}, false), 0u);
        QCOMPARE(m_win->m_thumb->setCurrItem(0), 0u);
        // Making an item current takes effect later, so the check retries until the window has
        // loaded the first file.
        QTRY_COMPARE(m_win->m_currFilePath, first);
        KxImage edited = makeImage(60, 40, KX_IMAGE_RGB, 200, 8);
        QCOMPARE(m_win->m_view->addImage(edited), 0u);
        KxBase_DestroyImage(edited);
        m_win->m_modified = true;

        m_win->m_autoSave = true;
        ModalScript none;
        // Leaving the edited page with auto-save on writes it back over its own cache file, as
        // JPEG, without any dialog.
        QCOMPARE(m_win->m_thumb->setCurrItem(1), 0u);
        QTRY_COMPARE(m_win->m_currFilePath, second);
        QCOMPARE(none.titles(), QStringList());
        QVERIFY(!m_win->m_modified);
        const QByteArray after = readAll(first);
        QVERIFY(after != before);
        QVERIFY(after.startsWith("\xff\xd8"));
        QString name;
        m_win->m_thumb->getItemFileName(0, name);
        QCOMPARE(name, first);
        // An auto-save into the cache does not set the last save path, unlike the dialog save
        // above.
        QVERIFY(m_win->m_lastSavePath.isEmpty());
    }

    void autoSaveReusesOptionsOfLastSave()
    {
        // The options remembered with the last Save dialog win over the
        // stored ones while auto-save skips the dialog.
        saveCfgValue("saveParam", "jpegQuality", 95);
        const QString cached = getStdFileName(m_cache + "c0ffee00.jpg");
        KxImage image = makeImage(256, 256, KX_IMAGE_RGB, 200, 3);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, cached.toUtf8().constData()), 0u);
        m_win->m_autoSave = true;

        qint64 sizes[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            // Each pass marks the page edited again, because a save clears the flag. The same
            // image can be reused since the view takes a copy.
            showEdited(cached, image);
            if (i == 1) {
                // In the second pass a remembered save with quality 10 exists. Only its options
                // are used: the write still goes to the cache file, and earlier.jpg is never
                // created.
                m_win->m_lastSavePath = path("earlier.jpg");
                m_win->m_lastJpegQuality = 10;
            }
            ModalScript none;
            m_win->on_act_save_triggered();
            QCOMPARE(none.titles(), QStringList());
            QVERIFY(!m_win->m_modified);
            QCOMPARE(m_win->m_currFilePath, cached);
            sizes[i] = QFileInfo(cached).size();
        }
        KxBase_DestroyImage(image);
        QVERIFY(!QFile::exists(path("earlier.jpg")));
        // The second file must be the smaller one, showing that quality 10 replaced the stored 95.
        QVERIFY2(sizes[1] < sizes[0], qPrintable(QString("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }

    void failedSaveIsReported()
    {
        // The file's folder was replaced by a plain file behind our back:
        // no write can succeed, whoever runs the test.
        QDir().mkpath(path("gone"));
        const QString file = path("gone/page.png");
        KxImage image = makeImage(30, 30, KX_IMAGE_RGB, 72, 1);
        QCOMPARE(KxImgFmt_SaveImage(image, 0, nullptr, file.toUtf8().constData()), 0u);
        showEdited(file, image);
        KxBase_DestroyImage(image);
        // The folder is replaced by an empty plain file, so the page's path can no longer be
        // written.
        QVERIFY(QDir(path("gone")).removeRecursively());
        QFile blocker(path("gone"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        ModalScript script({click(QMessageBox::Ok)});
        m_win->on_act_save_triggered();
        QCOMPARE(script.titles(), QStringList({"tips"}));
        // The message must carry the prefix followed by a non-empty reason, and the status label
        // shows the same text.
        QVERIFY2(script.text(0).startsWith("save image doc failed: "), qPrintable(script.text(0)));
        QVERIFY(script.text(0).size() > int(strlen("save image doc failed: ")));
        QCOMPARE(statusText(), script.text(0));
        QVERIFY(m_win->m_modified);
        QCOMPARE(m_win->m_currFilePath, file);
        // The blocking file stays empty, so the failed save wrote nothing through it. The page
        // stays modified and keeps its path.
        QCOMPARE(QFileInfo(path("gone")).size(), 0);
    }

    void failedOverwriteKeepsOriginal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "full.png";
        QTest::newRow("tiff") << "full.tif";
    }
    void failedOverwriteKeepsOriginal()
    {
        QFETCH(QString, name);
        // A tiny file system that is full once the original is on it.
        QTemporaryDir mountDir;
        const QString mnt = mountDir.path();
        // Mounting needs privileges. Without them the test is skipped rather than failed.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mnt}) != 0)
            QSKIP("cannot mount a small tmpfs here");
        // The guard unmounts on every exit, including a failed check.
        auto unmount = qScopeGuard([&]() { QProcess::execute("umount", {mnt}); });

        const QString file = getStdFileName(mnt + "/" + name);
        KxImage original = makeImage(64, 64, KX_IMAGE_RGB, 150, 1);
        if (name.endsWith(".tif"))
            QVERIFY(writeTiff(file, original, 1, 150));
        else
            QCOMPARE(KxImgFmt_SaveImage(original, 0, nullptr, file.toUtf8().constData()), 0u);
        KxBase_DestroyImage(original);
        const QByteArray before = readAll(file);
        QVERIFY(!before.isEmpty());
        {
            QFile filler(mnt + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // 4096-byte blocks are written until a write comes up short or a flush fails, which
            // leaves the file system full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }

        KxImage edited = makeImage(64, 64, KX_IMAGE_RGB, 150, 2);
        showEdited(file, edited);
        KxBase_DestroyImage(edited);
        ModalScript script({click(QMessageBox::Ok)});
        m_win->on_act_save_triggered();
        QCOMPARE(script.titles(), QStringList({"tips"}));
        const QString text = script.text(0);
        // The reason must be this exact text when the disk is full.
        QCOMPARE(text, QStringLiteral("save image doc failed: Not enough disk space"));
        QCOMPARE(statusText(), text);
        // The original bytes survive the failed overwrite.
        QCOMPARE(readAll(file), before);
        QVERIFY(m_win->m_modified);
        // The folder must hold only the filler and the original, in name order, so no partial or
        // temporary file is left behind.
        QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"filler", name}));
    }
};

ORVO_TEST_MAIN(TestSaveMainWindow)
#include "tst_save_mainwindow.moc"
