// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Export command: its refusal without a selection, the
// whole road through both dialogs, the question before replacing files, a
// name too long for its page numbers, and a file that vanished.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "KxImgThumb.h"
#include "configstore.h"
#include "dialog_export.h"
#include "exportfixtures.h"
#include "mainwindow.h"
#include "testenv.h"

using namespace exporttest;
using orvotest::ModalScript;
using orvotest::click;

namespace {

// Answers the Export dialog: folder, format, typed name, Return.
ModalScript::Handler exportDialog(const QString& dir, int format, const QString& name, bool multi = false)
{
    // Returns a handler for the modal script; it captures the arguments by value, so it stays
    // usable after this function returns.
    return [=](QWidget* w) {
        auto dlg = qobject_cast<Dialog_Export*>(w);
        // A dialog other than Dialog_Export is rejected so the script can go on; a widget that is
        // not a dialog is left alone.
        if (!dlg) {
            if (auto d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        dlg->fileDialog()->setDirectory(dir);
        auto combo = dlg->fileDialog()->findChild<QComboBox*>("fileTypeCombo");
        // Each path makes at least one key press move the index. For format 0 the index is set to
        // 1 and Up brings it to 0. For format 2 it is set to 0, Home keeps it there, and two Downs
        // reach 2.
        combo->setCurrentIndex(format == 0 ? 1 : 0);
        QTest::keyClick(combo, format == 0 ? Qt::Key_Up : Qt::Key_Home);
        for (int i = 0; i < format; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        dlg->findChild<QCheckBox*>("cbox_multiPage")->setChecked(multi);
        auto edit = dlg->findChild<QLineEdit*>("customFileNameEdit");
        edit->setText(name);
        // Queued, so returnPressed is delivered after this handler has returned, from the event
        // loop of the running dialog.
        QMetaObject::invokeMethod(edit, "returnPressed", Qt::QueuedConnection);
    };
}

} // namespace

// Each test builds a fresh MainWindow in init() and deletes it in cleanup(). Files go into
// numbered folders under one temporary directory, so no test sees another's output.
class TestExportMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    MainWindow* m_win = nullptr;
    KxImgThumb* m_thumb = nullptr;
    int m_case = 0;

    QString freshDir()
    {
        // The counter is never reset, so every call in the run gets a new folder: case1, case2 and
        // so on.
        const QString dir = getStdFileName(m_tmp.path() + QString("/case%1").arg(++m_case));
        QDir().mkpath(dir);
        return dir;
    }
    void open(const QStringList& files, bool selectAll = true)
    {
        // addItems must report 0. Items are selected by index from 0, which relies on init()
        // having emptied the list.
        QCOMPARE(m_thumb->addItems(files, false), 0u);
        // With selectAll false every item is left unselected; refusedWithoutSelection uses this.
        for (int i = 0; i < files.size(); ++i)
            m_thumb->selectItem(i, selectAll);
    }
    void triggerExport() { m_win->findChild<QAction*>("act_Export")->trigger(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // The cache folder is stored before any MainWindow exists, so every window built in init()
        // reads it.
        const QString cache = getStdFileName(m_tmp.path() + "/Cache") + "/";
        QDir().mkpath(cache);
        saveCfgValue("save", "cachePath", cache);
    }
    void init()
    {
        // Every test starts from the same stored export type.
        saveCfgValue("export", "exportType", 0);
        m_win = new MainWindow("english");
        m_thumb = m_win->findChild<KxImgThumb*>();
        QVERIFY(m_thumb);
        m_thumb->removeAllItems(ThumbRemoveFlag_Default);
    }
    void cleanup()
    {
        delete m_win;
        m_win = nullptr;
    }

    void refusedWithoutSelection()
    {
        const QString dir = freshDir();
        QVERIFY(writePage(dir + "/a.png", 20, 20, 0));
        open({dir + "/a.png"}, false);
        ModalScript script({click(QMessageBox::Ok)});
        triggerExport();
        // Only the tips message is expected; the script records its title and text.
        QTRY_COMPARE(script.count(), 1);
        QCOMPARE(script.at(0).title, QString("tips"));
        QCOMPARE(script.at(0).text, QString("Please select at least one picture before export"));
    }

    // Chosen items as numbered PNG files, then again as one PDF.
    void exportsChosenItems()
    {
        const QString dir = freshDir(), out = freshDir();
        QVERIFY(writeDocument(dir + "/three.tif", {30, 40, 50}));
        QVERIFY(writePage(dir + "/one.jpg", 64, 48));
        open({dir + "/three.tif", dir + "/one.jpg"});
        {
            // Expected order: the export dialog, then the progress window, then Ok on the result
            // message.
            ModalScript script({exportDialog(out, 2, "scan"), orvotest::progressWindow, click(QMessageBox::Ok)});
            triggerExport();
            QTRY_VERIFY(orvotest::seenWithTitle(script, "tip").seen);
            QCOMPARE(orvotest::seenWithTitle(script, "tip").text, QString("export succeed"));
        }
        // The three-page TIFF and the one JPEG give four pages, numbered with three digits from
        // 001 in list order.
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{"scan001.png", "scan002.png", "scan003.png", "scan004.png"}));
        {
            // Format 7 with the multi-page box checked writes all four pages into one PDF named
            // after the typed name.
            ModalScript script({exportDialog(out, 7, "all", true), orvotest::progressWindow, click(QMessageBox::Ok)});
            triggerExport();
            QTRY_VERIFY(orvotest::seenWithTitle(script, "tip").seen);
            QCOMPARE(orvotest::seenWithTitle(script, "tip").text, QString("export succeed"));
        }
        QVERIFY(qpdfCheckPasses(out + "/all.pdf"));
        QCOMPARE(pdfinfoPages(out + "/all.pdf"), 4);
    }

    // Files that would be replaced are asked about once, before anything is
    // written; No leaves them as they were.
    void askBeforeReplacing()
    {
        const QString dir = freshDir(), out = freshDir();
        QVERIFY(writePage(dir + "/a.png", 20, 20, 0, 1));
        QVERIFY(writePage(dir + "/b.png", 30, 30, 0, 2));
        // A file already holding scan002.png's name, with text content, so the check after No can
        // tell it was not replaced.
        QFile old(out + "/scan002.png");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep me");
        old.close();
        open({dir + "/a.png", dir + "/b.png"});
        {
            ModalScript script({exportDialog(out, 2, "scan"), click(QMessageBox::No)});
            triggerExport();
            // Two dialogs are expected: the export dialog and the replace question about
            // scan002.png.
            QTRY_COMPARE(script.count(), 2);
            QCOMPARE(script.at(1).title, QString("Question"));
            QCOMPARE(script.at(1).text, QString("scan002.png already exists.\nDo you want to replace it?"));
            // After a short wait the count is still 2: No brings no progress window and no result
            // message.
            QTest::qWait(100);
            QCOMPARE(script.count(), 2);
        }
        QCOMPARE(readAll(out + "/scan002.png"), QByteArray("keep me"));
        // scan001.png is absent too, so nothing was written before the question was answered.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"scan002.png"});
        {
            ModalScript script({exportDialog(out, 2, "scan"), click(QMessageBox::Yes), orvotest::progressWindow,
                                click(QMessageBox::Ok)});
            triggerExport();
            QTRY_VERIFY(orvotest::seenWithTitle(script, "tip").seen);
            QCOMPARE(orvotest::seenWithTitle(script, "tip").text, QString("export succeed"));
        }
        // The second source page is 30 x 30, so after Yes scan002.png holds b.png's page.
        QCOMPARE(pageSizes(out + "/scan002.png").value(0), QSize(30, 30));
    }

    void nameTooLong()
    {
        const QString dir = freshDir(), out = freshDir();
        QVERIFY(writePage(dir + "/a.png", 20, 20, 0));
        QVERIFY(writePage(dir + "/b.png", 20, 20, 0));
        open({dir + "/a.png", dir + "/b.png"});
        // 200 three-byte characters pass the file dialog but not the limit.
        ModalScript script({exportDialog(out, 2, QString(200, QChar(0x6587))), click(QMessageBox::Ok)});
        triggerExport();
        // The second dialog is the tips message about the name.
        QTRY_COMPARE(script.count(), 2);
        QCOMPARE(script.at(1).title, QString("tips"));
        QVERIFY2(script.at(1).text.contains("511"), qPrintable(script.at(1).text));
        // The refusal leaves the output folder empty.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList());
    }

    // A file that vanished since it was opened: the reader's result text.
    void vanishedFile()
    {
        const QString dir = freshDir(), out = freshDir();
        QVERIFY(writePage(dir + "/a.png", 20, 20, 0));
        QVERIFY(writePage(dir + "/b.png", 20, 20, 0));
        open({dir + "/a.png", dir + "/b.png"});
        // b.png is removed after it was added, so the failure shows up only when the export reads
        // it.
        QVERIFY(QFile::remove(dir + "/b.png"));
        ModalScript script({exportDialog(out, 7, "doc", true), orvotest::progressWindow, click(QMessageBox::Ok)});
        triggerExport();
        QTRY_VERIFY(orvotest::seenWithTitle(script, "tip").seen);
        QCOMPARE(orvotest::seenWithTitle(script, "tip").text, QString("export failed: File does not exist"));
        // The failed export leaves no partial PDF behind.
        QVERIFY(!QFile::exists(out + "/doc.pdf"));
    }
};

ORVO_TEST_MAIN(TestExportMainWindow)
#include "tst_export_mainwindow.moc"
