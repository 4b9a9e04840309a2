// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's document list: following the strip, item and page
// navigation, the page field, the save question, lost files, open, insert,
// drops, close, delete, close all, move, image information and full screen.
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "configstore.h"
#include "dialog_fullscreen.h"
#include "dialog_imageinfo.h"
#include "kxlineedit.h"
#include "mainwindow.h"
#include "testenv.h"
#include "testimages.h"
#include "ui_mainwindow.h"

namespace {

using orvotest::ModalScript;
using orvotest::cancel;
using orvotest::click;
using orvotest::clickChild;

KxImage makeImage(int width, int height, int type, int dpi, int seed)
{
    return orvotest::makePatternImage(width, height, type, dpi, dpi, seed);
}

bool writeImage(const QString& path, int width, int height, int type = KX_IMAGE_RGB, int dpi = 200, int seed = 0)
{
    KxImage image = makeImage(width, height, type, dpi, seed);
    if (!image)
        return false;
    KxImgFmtSaveInfo info = {90, 1, 80};
    // The path goes to the library as UTF-8 bytes. The temporary byte array lives until the end of
    // the full expression, so it stays valid for the whole call.
    const KxResult r = KxImgFmt_SaveImage(image, 0, &info, path.toUtf8().constData());
    // The image is released whether or not the save worked. Only after that is the result turned
    // into the return value.
    KxBase_DestroyImage(image);
    return r == KX_OK;
}

// A TIFF whose pages are 10, 20, 30... pixels wide, so the page shown can be
// told by the viewer's image width.
bool writePagedTiff(const QString& path, int pages)
{
    // The writer starts null, so the extra !writer check also catches an open that reports KX_OK
    // without handing back a writer.
    KxImgFmtWriter writer = nullptr;
    if (KxImgFmt_OpenImageWriter(path.toUtf8().constData(), KX_FMT_TIFF, &writer) != KX_OK || !writer)
        return false;
    bool ok = true;
    // Page p is 10*(p+1) pixels wide and 10 high, with seed p. For three pages the widths are 10,
    // 20 and 30, and the tests read them back through viewerImageSize().width().
    for (int p = 0; p < pages; ++p) {
        KxImage image = makeImage(10 * (p + 1), 10, KX_IMAGE_RGB, 100, p);
        KxImgFmtSaveInfo info = {80, 5, 80};
        // Once any page fails, ok stays false and the save call is skipped by short-circuit. Later
        // pages are still built and released, but they are not written.
        ok = ok && image && KxImgFmt_SaveImageToWriter(writer, image, &info) == KX_OK;
        KxBase_DestroyImage(image);
    }
    // The close call comes first in the expression, so it runs even after a failed page. A page
    // failure or a close failure both give false.
    return KxImgFmt_CloseImageWriter(writer) == KX_OK && ok;
}

// QImageReader reads only the header size. A missing or unreadable file gives an invalid QSize,
// and the tests compare that against QSize() for deleted files.
QSize imageSizeOnDisk(const QString& path)
{
    return QImageReader(path).size();
}

} // namespace

// Qt Test case that drives one MainWindow per test function. Each test works on its own copy of
// the fixtures and reaches into the window's private members to check its cursor fields, labels
// and flags.
class TestDocuments : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created for every test by init and deleted by cleanup, so no state carries from one test to
    // the next.
    MainWindow* m_win = nullptr;
    // Bumped before use by caseDir, so the folders are case1, case2 and so on, one per call even
    // across data rows.
    int m_caseNo = 0;

    // The window's thumbnail strip. Item counts, names and the strip's own current item are all
    // read from it.
    KxImgThumb* thumb() const { return m_win->m_thumb; }
    // Paths pass through getStdFileName before they reach the strip. Expected names are built the
    // same way, so comparisons with nameAt and m_currFilePath use identical strings.
    QString stdName(const QString& p) const { return getStdFileName(p); }

    // A fresh folder with copies of the fixtures for one test case, so that
    // saving or deleting never touches another case's files.
    QString caseDir()
    {
        // The counter is incremented before the name is formatted, so the first case folder is
        // case1.
        const QString dir = m_dir.filePath(QStringLiteral("case%1").arg(++m_caseNo));
        QDir().mkpath(dir);
        // Copy results are not checked. A failed copy would only show up later as a missing or
        // unreadable item.
        for (const char* name : {"a.png", "b.png", "c.png", "three.tif", "grey.pgm"})
            QFile::copy(m_dir.filePath(QStringLiteral("fixtures/") + name), dir + "/" + QLatin1String(name));
        return dir;
    }

    // Builds normalised full paths for names under dir and adds them to the strip in order in one
    // call, passing setCurrent through. The returned list holds the exact stored strings for later
    // comparisons.
    QStringList addFiles(const QString& dir, const QStringList& names, bool setCurrent = false)
    {
        QStringList paths;
        for (const QString& n : names)
            paths << stdName(dir + "/" + n);
        thumb()->addItems(paths, setCurrent);
        return paths;
    }

    // Item count read through the out-parameter getter. The result code is ignored, so n stays 0
    // if nothing is written.
    int count() const
    {
        int n = 0;
        thumb()->getItemCount(&n);
        return n;
    }

    // Name of item i through the out-parameter getter, or an empty string if the getter writes
    // nothing.
    QString nameAt(int i) const
    {
        QString n;
        thumb()->getItemFileName(i, n);
        return n;
    }

    // Size of whatever the main viewer holds. It is an invalid QSize when the viewer has no image
    // or the info call fails, and the tests use that to tell that nothing is shown.
    QSize viewerImageSize() const
    {
        KxImage image = nullptr;
        m_win->m_view->getImage(&image);
        KxImageInfo info = {};
        if (!image || KxBase_GetImageInfo(image, &info) != KX_OK)
            return QSize();
        return QSize(info.width, info.height);
    }

    // Text of a QLabel found by object name anywhere under the window, or an empty string if there
    // is none. Status fields such as lbl_page, lbl_size and lbl_devSts are read this way.
    QString label(const char* name) const
    {
        auto l = m_win->findChild<QLabel*>(QLatin1String(name));
        return l ? l->text() : QString();
    }

    // Replaces the shown page by a different picture and marks it edited, as
    // the editing commands do.
    void editCurrentPage(int width, int height)
    {
        // Only the size of the edited picture is checked later. Its width and height are what tell
        // it apart from the file still on disk.
        KxImage edited = makeImage(width, height, KX_IMAGE_RGB, 200, 7);
        // QVERIFY returns only from this helper on failure. The failure is still recorded against
        // the running test.
        QVERIFY(edited);
        // The local handle is released right after. Later checks read the size back from the
        // viewer, not from this handle.
        QCOMPARE(m_win->m_view->addImage(edited), KX_OK);
        KxBase_DestroyImage(edited);
        // Setting the flag by hand is what makes page switches, close and close-all raise their
        // save questions in the tests below.
        m_win->m_modified = true;
    }

    // Process events long enough for a box that should not open to show up.
    static void settle() { QTest::qWait(50); }

private slots:
    // Runs once before all tests. It writes the fixtures each case copies and sizes them so the
    // shown file can be told by size: a 40*30 RGB, b 50*20 RGB, c 30*30 grey, grey.pgm 16*12 grey,
    // three.tif pages 10, 20 and 30 wide.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString fx = m_dir.filePath("fixtures");
        QVERIFY(QDir().mkpath(fx));
        QVERIFY(writeImage(fx + "/a.png", 40, 30));
        QVERIFY(writeImage(fx + "/b.png", 50, 20));
        QVERIFY(writeImage(fx + "/c.png", 30, 30, KX_IMAGE_GRAY));
        QVERIFY(writeImage(fx + "/grey.pgm", 16, 12, KX_IMAGE_GRAY));
        QVERIFY(writePagedTiff(fx + "/three.tif", 3));
        // Stored before any MainWindow is built in init. The cache path is given with a trailing
        // slash.
        saveCfgValue("save", "cachePath", m_dir.filePath("Cache") + "/");
    }

    // Auto-save is stored off before the window is built. The strip is then emptied, so every test
    // starts with no items and no current file.
    void init()
    {
        saveCfgValue("save", "autoSave", false);
        m_win = new MainWindow("english");
        m_win->m_thumb->removeAllItems(ThumbRemoveFlag_Default);
    }

    // Clearing m_modified before the delete keeps the window's teardown away from its
    // unsaved-edits handling.
    void cleanup()
    {
        m_win->m_modified = false;
        delete m_win;
        m_win = nullptr;
    }

    // Walks the strip with previous, next, first, last and the page-number dialog. After each move
    // it checks the cursor fields and the status labels.
    void itemNavigation()
    {
        const QString dir = caseDir();
        addFiles(dir, {"a.png", "b.png", "c.png"});
        QCOMPARE(m_win->m_currIndex, -1);

        // with no current item "previous" goes to the first item
        m_win->on_act_previous_triggered();
        QCOMPARE(m_win->m_currIndex, 0);
        QCOMPARE(m_win->m_currFilePath, stdName(dir + "/a.png"));
        QCOMPARE(m_win->m_multiPageCount, 1);
        QCOMPARE(m_win->m_multiIndex, 0);
        QCOMPARE(viewerImageSize(), QSize(40, 30));
        // Here lbl_page shows the 1-based item position over the item count: the first of three
        // reads 1/3.
        QCOMPARE(label("lbl_page"), QStringLiteral("1/3"));
        // lbl_size reads width*height*bits. The RGB a.png gives 40*30*24; the grey c.png later
        // gives 30*30*8.
        QCOMPARE(label("lbl_size"), QStringLiteral("40*30*24"));

        m_win->on_act_previous_triggered(); // at the first item: nothing
        QCOMPARE(m_win->m_currIndex, 0);
        // ui_trigger fails the test if the action is disabled. These moves therefore also check
        // that next is enabled at item 0 and last at item 1.
        ui_trigger(m_win->ui->act_next);
        QCOMPARE(m_win->m_currIndex, 1);
        ui_trigger(m_win->ui->act_last);
        QCOMPARE(m_win->m_currIndex, 2);
        QCOMPARE(label("lbl_size"), QStringLiteral("30*30*8"));
        m_win->on_act_next_triggered(); // at the last item: nothing
        QCOMPARE(m_win->m_currIndex, 2);
        QCOMPARE(label("lbl_page"), QStringLiteral("3/3"));
        ui_trigger(m_win->ui->act_first);
        QCOMPARE(m_win->m_currIndex, 0);
        // At the first item previous is disabled and next is enabled, matching the no-op call made
        // earlier.
        QVERIFY(!m_win->ui->act_previous->isEnabled());
        QVERIFY(m_win->ui->act_next->isEnabled());

        // "Jump to...": number 3 is the third item; cancel leaves it alone
        {
            // The handler runs on the dialog that opens. It sets the spin box to the 1-based
            // number 3, which must become index 2.
            ModalScript script({[](QWidget* w) {
                w->findChild<QSpinBox*>()->setValue(3);
                qobject_cast<QDialog*>(w)->accept();
            }});
            m_win->on_act_openPageNum_triggered();
            QCOMPARE(script.titles(), QStringList{"Open Page"});
            QCOMPARE(m_win->m_currIndex, 2);
        }
        {
            // The value is changed before reject. A dialog that applied its spin box anyway would
            // show up as a move to index 0.
            ModalScript script({[](QWidget* w) {
                w->findChild<QSpinBox*>()->setValue(1);
                qobject_cast<QDialog*>(w)->reject();
            }});
            m_win->on_act_openPageNum_triggered();
            QCOMPARE(script.count(), 1);
            QCOMPARE(m_win->m_currIndex, 2);
        }

        // an empty strip: nothing moves
        thumb()->removeAllItems(ThumbRemoveFlag_Default);
        // Removing every item resets the cursor: index -1, empty path, page index -1, and the
        // labels fall back to 0/0 and 0*0*0.
        QCOMPARE(m_win->m_currIndex, -1);
        QVERIFY(m_win->m_currFilePath.isEmpty());
        QCOMPARE(m_win->m_multiIndex, -1);
        QCOMPARE(label("lbl_page"), QStringLiteral("0/0"));
        QCOMPARE(label("lbl_size"), QStringLiteral("0*0*0"));
        m_win->on_act_previous_triggered();
        m_win->on_act_next_triggered();
        m_win->on_act_first_triggered();
        m_win->on_act_last_triggered();
        // None of the four moves may pick an item when the strip is empty.
        QCOMPARE(m_win->m_currIndex, -1);
    }

    // The three.tif pages are 10, 20 and 30 wide, so viewerImageSize().width() identifies the page
    // shown. For example, index 1 gives 20.
    void pageNavigation()
    {
        const QString dir = caseDir();
        addFiles(dir, {"three.tif", "a.png"});
        // The window's fields are checked right after setCurrItem returns. The switch must
        // therefore update them before the call ends.
        thumb()->setCurrItem(0);
        QCOMPARE(m_win->m_multiPageCount, 3);
        QCOMPARE(m_win->m_multiIndex, 0);
        QCOMPARE(viewerImageSize().width(), 10);

        m_win->on_act_previousPage_triggered(); // already on the first page
        QCOMPARE(m_win->m_multiIndex, 0);
        m_win->on_act_nextPage_triggered();
        QCOMPARE(m_win->m_multiIndex, 1);
        QCOMPARE(viewerImageSize().width(), 20);
        m_win->on_act_nextPage_triggered();
        QCOMPARE(m_win->m_multiIndex, 2);
        QCOMPARE(viewerImageSize().width(), 30);
        // lbl_size follows the page, not the file: page 3 is 30*10 at 24 bits.
        QCOMPARE(label("lbl_size"), QStringLiteral("30*10*24"));
        m_win->on_act_nextPage_triggered(); // already on the last page
        QCOMPARE(m_win->m_multiIndex, 2);
        // On the last page next-page is disabled and previous-page stays enabled.
        QVERIFY(!m_win->ui->act_nextPage->isEnabled());
        QVERIFY(m_win->ui->act_previousPage->isEnabled());
        m_win->on_act_firstPage_triggered();
        QCOMPARE(m_win->m_multiIndex, 0);
        m_win->on_act_lastPage_triggered();
        QCOMPARE(m_win->m_multiIndex, 2);
        m_win->on_act_previousPage_triggered();
        QCOMPARE(m_win->m_multiIndex, 1);

        // moving to another file starts at its first page
        m_win->on_act_next_triggered();
        QCOMPARE(m_win->m_multiPageCount, 1);
        QCOMPARE(m_win->m_multiIndex, 0);
        m_win->on_act_previous_triggered();
        // Coming back to the TIFF starts at page 0, not at page 1 where it was left.
        QCOMPARE(m_win->m_multiIndex, 0);
        QCOMPARE(viewerImageSize().width(), 10);
    }

    // Each row types text into the page field. page is the 0-based index expected afterwards, and
    // rejected input keeps the first page.
    void pageField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::newRow("second page") << "2" << 1;
        QTest::newRow("last page") << "3" << 2;
        // Typed numbers are 1-based, so 0 and 4 both fall outside 1..3 for the three-page file.
        QTest::newRow("zero is ignored") << "0" << 0;
        QTest::newRow("past the count is ignored") << "4" << 0;
        // 2-3 is not a single number, so the field rejects it rather than taking its leading 2.
        QTest::newRow("not a number is ignored") << "2-3" << 0;
        QTest::newRow("empty is ignored") << "" << 0;
    }
    // The finished slot is called directly after setText. On valid input the width becomes
    // 10*(page+1); typing 3 gives index 2 and width 30.
    void pageField()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        const QString dir = caseDir();
        addFiles(dir, {"three.tif"}, true);
        QCOMPARE(m_win->m_multiIndex, 0);
        m_win->m_multiPageLineEdit->setText(typed);
        m_win->on_multiPageLineEditFinished();
        QCOMPARE(m_win->m_multiIndex, page);
        QCOMPARE(viewerImageSize().width(), 10 * (page + 1));
        // the field shows the page again, not what was typed
        QCOMPARE(m_win->m_multiPageLineEdit->text(), QStringLiteral("%1/3").arg(page + 1));
    }

    // button is the object name clicked in the save box, and an empty name means the box is
    // closed. saved says whether a.png is rewritten; autoSave whether later switches save
    // silently.
    void saveQuestionWhenLeavingEditedPage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("Yes") << "pbtn_yes" << true << false;
        // pbtn_yesToAll saves and also turns auto-save on for this window.
        QTest::newRow("save, do not remind again") << "pbtn_yesToAll" << true << true;
        QTest::newRow("No") << "pbtn_No" << false << false;
        // Closing the box counts as declining to save.
        QTest::newRow("window closed") << "" << false << false;
    }
    void saveQuestionWhenLeavingEditedPage()
    {
        QFETCH(QString, button);
        QFETCH(bool, saved);
        QFETCH(bool, autoSave);
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png", "c.png"});
        thumb()->setCurrItem(0);
        editCurrentPage(60, 45);
        // Read before the answer, so the later checks can show that no answer changed the stored
        // value.
        const QString storedBefore = getCfgValue("save", "autoSave", QStringLiteral("unset"));

        {
            // An empty button name means the box is closed through its window instead of a button.
            ModalScript script({button.isEmpty() ? ModalScript::Handler([](QWidget* w) { w->close(); })
                                                 : clickChild(button)});
            // Switching to item 1 raises the question about the edited item 0.
            thumb()->setCurrItem(1);
            QVERIFY(script.count() >= 1);
            QCOMPARE(script.at(0).className, QStringLiteral("Dialog_SaveMessageBox"));
            QCOMPARE(script.at(0).title, QStringLiteral("Dialog"));
            // a "save succeed" note may follow a save without auto-save
            QCOMPARE(script.count(), saved && !autoSave ? 2 : 1);
        }
        // a.png on disk becomes 60*45 only when saved; otherwise it keeps its 40*30.
        QCOMPARE(imageSizeOnDisk(files.at(0)), saved ? QSize(60, 45) : QSize(40, 30));
        QCOMPARE(m_win->m_currIndex, 1);
        // Whatever the answer, the switch goes ahead: b.png is shown and the edited flag is
        // cleared.
        QCOMPARE(viewerImageSize(), QSize(50, 20));
        QVERIFY(!m_win->m_modified);
        // Both the window's flag and the checked state of the menu action follow the answer.
        QCOMPARE(m_win->m_autoSave, autoSave);
        QCOMPARE(m_win->ui->act_autoSave->isChecked(), autoSave);
        // the answer never writes the stored setting
        QCOMPARE(getCfgValue("save", "autoSave", QStringLiteral("unset")), storedBefore);

        if (autoSave) {
            // later switches save silently and say so in the status line
            editCurrentPage(70, 35);
            // With no handlers, any modal window would still be counted, and none may open here.
            ModalScript script;
            thumb()->setCurrItem(2);
            settle();
            QCOMPARE(script.count(), 0);
            // b.png, the item being left, now holds the 70*35 edit.
            QCOMPARE(imageSizeOnDisk(files.at(1)), QSize(70, 35));
            QCOMPARE(label("lbl_devSts"),
                     QStringLiteral("Automatically save the edited the edited iamge when switching pictures. "
                                    "To cancel, uncheck the menu item: image-> automatically save"));
            QCOMPARE(getCfgValue("save", "autoSave", QStringLiteral("unset")), storedBefore);
        }
    }

    // The asked row answers the save question Yes; the auto-save row saves without asking. Both
    // end in the same failed save.
    void failedSaveKeepsTheEditedPage_data()
    {
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("asked") << false;
        QTest::newRow("auto save") << true;
    }
    // The save target is replaced by a non-empty folder, so the save must fail. After the error
    // box, both the strip and the cursor return to the edited item, which keeps its unsaved
    // picture.
    void failedSaveKeepsTheEditedPage()
    {
        QFETCH(bool, autoSave);
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png"});
        thumb()->setCurrItem(0);
        editCurrentPage(60, 45);
        m_win->m_autoSave = autoSave;
        // The file became a folder that is not empty: no save can replace it.
        QVERIFY(QFile::remove(files.at(0)));
        QVERIFY(QDir().mkpath(files.at(0) + "/keep"));

        // Without auto-save, the question comes first and is answered Yes. In both cases the error
        // box is answered Ok.
        QList<ModalScript::Handler> answers;
        if (!autoSave)
            answers << clickChild("pbtn_yes");
        answers << click(QMessageBox::Ok);
        {
            ModalScript script(answers);
            thumb()->setCurrItem(1);
            // QTRY_COMPARE processes events and polls until both boxes have been seen or the
            // timeout passes.
            QTRY_COMPARE(script.count(), answers.size());
            // The last recorded box must be the save error. Its full text goes into the failure
            // message.
            QVERIFY2(script.at(answers.size() - 1).text.startsWith("save image doc failed: "),
                     qPrintable(script.at(answers.size() - 1).text));
        }
        // Back on the edited page, edits still there and still unsaved.
        QTRY_COMPARE(nameAt(m_win->m_currIndex), files.at(0));
        // Reads the strip's own current item. That item must also return to 0, not only the
        // window's m_currIndex.
        auto stripCurrent = [this]() {
            int current = -1;
            thumb()->getCurrItem(&current);
            return current;
        };
        QTRY_COMPARE(stripCurrent(), 0);
        QCOMPARE(m_win->m_currIndex, 0);
        QCOMPARE(viewerImageSize(), QSize(60, 45));
        QVERIFY(m_win->m_modified);
        // Turned off again before cleanup deletes the window.
        m_win->m_autoSave = false;
    }

    // Moving the edited item keeps the same file current. No save question opens, and the edits
    // stay in the viewer unsaved while the file on disk is untouched.
    void sameFileAtAnotherPositionAsksNothing()
    {
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png", "c.png"});
        thumb()->setCurrItem(0);
        editCurrentPage(60, 45);
        ModalScript script;
        QCOMPARE(thumb()->moveItemsTo({files.at(0)}, 2), KX_OK);
        settle();
        QCOMPARE(script.count(), 0);
        // m_currIndex must follow the item to its new position, which is checked through nameAt.
        QCOMPARE(nameAt(m_win->m_currIndex), files.at(0));
        QCOMPARE(m_win->m_currFilePath, files.at(0));
        QVERIFY(m_win->m_modified);
        QCOMPARE(viewerImageSize(), QSize(60, 45)); // the edited page stays
        QCOMPARE(imageSizeOnDisk(files.at(0)), QSize(40, 30));
    }

    void fileLost_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("Yes removes the item") << true;
        QTest::newRow("No keeps it") << false;
    }
    // Checks the question asked when the current item's file is gone, for both answers. It then
    // checks that a file which exists but cannot be read opens no box.
    void fileLost()
    {
        QFETCH(bool, remove);
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png"});
        // Filled so the test can see the lost file dropped from this list too when it is removed.
        m_win->m_scanIntoFileList = files;
        QVERIFY(QFile::remove(files.at(1))); // gone behind the program's back

        // The lost-file question is answered Yes or No, depending on the row.
        ModalScript script({click(remove ? QMessageBox::Yes : QMessageBox::No)});
        thumb()->setCurrItem(1);
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.at(0).title, QStringLiteral("Question"));
        QCOMPARE(script.at(0).text, QStringLiteral("file lost, remove it?"));
        if (remove) {
            QCOMPARE(count(), 1);
            QCOMPARE(nameAt(0), files.at(0));
            QCOMPARE(m_win->m_scanIntoFileList, QStringList{files.at(0)});
            // the cursor follows whatever the strip made current
            int curr = -2;
            // curr starts at -2, so a value that was never written cannot pass as -1.
            thumb()->getCurrItem(&curr);
            QCOMPARE(m_win->m_currIndex, curr);
            QCOMPARE(m_win->m_currFilePath, curr == -1 ? QString() : files.at(0));
        } else {
            QCOMPARE(count(), 2);
            QCOMPARE(m_win->m_currIndex, 1);
            // Keeping a lost file leaves it current with zero pages and an empty viewer. The size
            // and mouse labels reset.
            QCOMPARE(m_win->m_multiPageCount, 0);
            QCOMPARE(viewerImageSize(), QSize());
            QCOMPARE(label("lbl_size"), QStringLiteral("0*0*0"));
            QCOMPARE(label("lbl_mousePos"), QStringLiteral("X:0, Y:0"));
            QCOMPARE(m_win->m_scanIntoFileList, files);
        }

        // an existing file that cannot be read is simply not shown
        QFile junk(dir + "/junk.png");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        ModalScript quiet;
        // junk.png becomes current on adding. The window records its path but shows nothing and
        // opens no box.
        addFiles(dir, {"junk.png"}, true);
        settle();
        QCOMPARE(quiet.count(), 0);
        QCOMPARE(m_win->m_currFilePath, stdName(dir + "/junk.png"));
        QCOMPARE(viewerImageSize(), QSize());
    }

    // deleting picks the delete key over the close action. confirm answers the delete question and
    // plays no part in the close row.
    void closeAndDelete_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("close") << false << true;
        QTest::newRow("delete, Yes") << true << true;
        QTest::newRow("delete, No") << true << false;
    }
    void closeAndDelete()
    {
        QFETCH(bool, deleting);
        QFETCH(bool, confirm);
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png", "c.png"});
        m_win->m_scanIntoFileList = files;
        thumb()->setCurrItem(1);
        // Item 2 is added to the selection. Close and delete then act on items 1 and 2, while item
        // 1 holds unsaved edits.
        thumb()->selectItem(2, true);
        editCurrentPage(60, 45);

        // The save question is always answered No, so the edits are dropped.
        QList<ModalScript::Handler> answers{click(QMessageBox::No)};
        if (deleting)
            answers << click(confirm ? QMessageBox::Yes : QMessageBox::No);
        ModalScript script(answers);
        // Delete goes through the key handler; close goes through the menu action.
        if (deleting)
            m_win->on_keyDeleteDown();
        else
            m_win->ui->act_closeFile->trigger();

        // first the edited current page, then (for delete) the deletion
        QCOMPARE(script.count(), deleting ? 2 : 1);
        QCOMPARE(script.at(0).title, QStringLiteral("Question"));
        QCOMPARE(script.at(0).text, QStringLiteral("modified, save it?"));
        if (deleting) {
            QCOMPARE(script.at(1).title, QStringLiteral("tips"));
            QCOMPARE(script.at(1).text, QStringLiteral("Are you sure to delete selected file?"));
        }
        // Close always removes both items. Delete removes them only when confirmed, and only then
        // are the files removed from disk.
        const bool removed = !deleting || confirm;
        QCOMPARE(count(), removed ? 1 : 3);
        QCOMPARE(nameAt(0), files.at(0));
        QCOMPARE(QFile::exists(files.at(1)), !(deleting && confirm));
        QCOMPARE(QFile::exists(files.at(2)), !(deleting && confirm));
        QCOMPARE(QFile::exists(files.at(0)), true);
        QCOMPARE(m_win->m_scanIntoFileList, removed ? QStringList{files.at(0)} : files);
        if (removed)
            QVERIFY(m_win->m_currIndex == -1 || m_win->m_currFilePath == files.at(0));
        // declining to save dropped the edits but did not rewrite the file
        QCOMPARE(imageSizeOnDisk(files.at(1)), deleting && confirm ? QSize() : QSize(50, 20));
    }

    // While m_isScanning is set, close, delete and close-all change nothing. After the flag is
    // cleared, closing the unedited current item asks nothing and leaves its file on disk.
    void closeWithoutEditsAsksNothingAndScanningRefuses()
    {
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png"});
        thumb()->setCurrItem(0);
        ModalScript script;
        m_win->m_isScanning = true;
        m_win->on_act_closeFile_triggered();
        m_win->on_act_deleteFile_triggered();
        m_win->on_act_closeAll_triggered();
        QCOMPARE(count(), 2);
        m_win->m_isScanning = false;
        m_win->on_act_closeFile_triggered();
        settle();
        QCOMPARE(script.count(), 0);
        QCOMPARE(count(), 1);
        // The closed item was a.png, so b.png is the only item left.
        QCOMPARE(nameAt(0), files.at(1));
        QVERIFY(QFile::exists(files.at(0)));
    }

    // Close-all answers the one save question No. It then clears the strip, the scan list, the
    // last save path and every cursor field, but deletes no file.
    void closeAll()
    {
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png"});
        m_win->m_scanIntoFileList = files;
        // Set only so the test can see close-all clear it.
        m_win->m_lastSavePath = dir + "/saved.jpg";
        thumb()->setCurrItem(1);
        editCurrentPage(60, 45);
        ModalScript script({click(QMessageBox::No)});
        m_win->on_act_closeAll_triggered();
        QCOMPARE(script.titles(), QStringList{"Question"});
        QCOMPARE(count(), 0);
        QVERIFY(m_win->m_scanIntoFileList.isEmpty());
        QVERIFY(m_win->m_lastSavePath.isEmpty());
        QCOMPARE(m_win->m_currIndex, -1);
        QVERIFY(m_win->m_currFilePath.isEmpty());
        QCOMPARE(m_win->m_multiPageCount, 0);
        QCOMPARE(m_win->m_multiIndex, -1);
        QVERIFY(!m_win->m_modified);
        QCOMPARE(viewerImageSize(), QSize());
        QVERIFY(QFile::exists(files.at(0)) && QFile::exists(files.at(1)));
    }

    // The move-to dialog's spin box starts at the current item's 1-based number. Setting 3 moves
    // the selected a and b after c, giving the order c, a, b.
    void moveTo()
    {
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png", "c.png"});
        thumb()->setCurrItem(0);
        thumb()->selectItem(1, true);
        ModalScript script({[](QWidget* w) {
            auto spin = w->findChild<QSpinBox*>();
            // The handler changes the value only when it starts at 1. A dialog starting elsewhere
            // is accepted unchanged and fails the order checks.
            if (spin->value() == 1) // starts at the current item
                spin->setValue(3);
            qobject_cast<QDialog*>(w)->accept();
        }});
        m_win->m_act_moveTo->trigger();
        QCOMPARE(script.titles(), QStringList{"move to"});
        QCOMPARE(nameAt(0), files.at(2));
        QCOMPARE(nameAt(1), files.at(0));
        QCOMPARE(nameAt(2), files.at(1));
        // The current file stays a.png, and the cursor index follows it to position 1.
        QCOMPARE(m_win->m_currFilePath, files.at(0));
        QCOMPARE(nameAt(m_win->m_currIndex), files.at(0));
    }

    // act_sortPages is refused while scanning. Otherwise it reorders the strip and the cursor
    // follows the shown file.
    void bookSorting()
    {
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png", "c.png"});
        thumb()->setCurrItem(1);
        m_win->m_isScanning = true;
        m_win->on_act_sortPages_triggered();
        m_win->m_isScanning = false;
        // While scanning the order stays a, b, c, so b.png is still at index 1.
        QCOMPARE(nameAt(1), files.at(1));
        // fronts first, then the backs in reverse: a, c, b
        m_win->ui->act_sortPages->trigger();
        QCOMPARE(nameAt(0), files.at(0));
        QCOMPARE(nameAt(1), files.at(2));
        QCOMPARE(nameAt(2), files.at(1));
        // the shown page moved with its item
        QCOMPARE(m_win->m_currFilePath, files.at(1));
        // b.png ends up last, so the cursor index is 2 and lbl_page reads 3/3.
        QCOMPARE(m_win->m_currIndex, 2);
        QCOMPARE(label("lbl_page"), QStringLiteral("3/3"));
    }

    // The first argument of the drop handlers names the drag source. The strip as source marks its
    // own items; null or the viewer count as outside files in these calls.
    void drops()
    {
        const QString dir = caseDir();
        const QStringList files = addFiles(dir, {"a.png", "b.png", "c.png"});
        thumb()->setCurrItem(0);
        // strip items dropped on the strip move
        m_win->on_thumbDrop(thumb(), {files.at(2)}, 0);
        QCOMPARE(count(), 3);
        QCOMPARE(nameAt(0), files.at(2));
        // outside files dropped on the strip are inserted there
        const QString tif = stdName(dir + "/three.tif");
        // The TIFF from outside is inserted at position 1, so the count becomes 4.
        m_win->on_thumbDrop(nullptr, {tif}, 1);
        QCOMPARE(count(), 4);
        QCOMPARE(nameAt(1), tif);
        // strip items dropped on the viewer do nothing
        m_win->on_viewerDrop(thumb(), {files.at(0)});
        QCOMPARE(count(), 4);
        // outside files dropped on the viewer are appended and shown
        const QString pgm = stdName(dir + "/grey.pgm");
        // grey.pgm is appended as the fifth item and shown at once, at 16*12.
        m_win->on_viewerDrop(m_win->m_view, {pgm});
        QCOMPARE(count(), 5);
        QCOMPARE(nameAt(4), pgm);
        QCOMPARE(m_win->m_currFilePath, pgm);
        QCOMPARE(viewerImageSize(), QSize(16, 12));
        // nothing lands on the strip while a scan runs
        m_win->m_isScanning = true;
        // This is the shared fixture path, which is not in the strip. A refusal is therefore the
        // only reason the count stays 5.
        m_win->on_thumbDrop(nullptr, {stdName(m_dir.filePath("fixtures/a.png"))}, 0);
        m_win->m_isScanning = false;
        QCOMPARE(count(), 5);
    }

    void openAndInsert()
    {
        const QString dir = caseDir();
        // Makes a handler that fills the file dialog's name field with quoted names and accepts
        // it. Any other dialog is rejected so it cannot block the test.
        auto chooser = [dir](const QString& names) {
            return [dir, names](QWidget* w) {
                auto fd = qobject_cast<QFileDialog*>(w);
                if (!fd) {
                    qobject_cast<QDialog*>(w)->reject();
                    return;
                }
                fd->setDirectory(dir);
                // The lookup expects Qt's widget-based file dialog, whose name field carries this
                // object name.
                fd->findChild<QLineEdit*>("fileNameEdit")->setText(names);
                // Queued, so accept runs from the dialog's event loop after this handler has
                // returned.
                QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
            };
        };
        {
            // Two quoted names in the one field select both files.
            ModalScript script({chooser("\"a.png\" \"b.png\"")});
            m_win->ui->act_open->trigger();
            QCOMPARE(script.titles(), QStringList{"Open images"});
        }
        QCOMPARE(count(), 2);
        QCOMPARE(nameAt(0), stdName(dir + "/a.png"));
        QCOMPARE(nameAt(1), stdName(dir + "/b.png"));
        // Makes b.png current before inserting.
        thumb()->setCurrItem(1);
        {
            ModalScript script({chooser("\"c.png\" \"grey.pgm\"")});
            m_win->ui->act_insert->trigger();
            QCOMPARE(script.titles(), QStringList{"Insert images"});
        }
        // inserted before the current item
        QCOMPARE(count(), 4);
        // c.png and grey.pgm land at 1 and 2, and b.png shifts to 3.
        QCOMPARE(nameAt(1), stdName(dir + "/c.png"));
        QCOMPARE(nameAt(2), stdName(dir + "/grey.pgm"));
        QCOMPARE(nameAt(3), stdName(dir + "/b.png"));
        // the dialog offers exactly the supported kinds of file
        {
            QStringList filters;
            ModalScript script({[&filters](QWidget* w) {
                if (auto fd = qobject_cast<QFileDialog*>(w))
                    filters = fd->nameFilters();
                qobject_cast<QDialog*>(w)->reject();
            }});
            m_win->on_act_open_triggered();
            // A single filter with no description lists every accepted extension.
            QCOMPARE(filters, QStringList{"(*.jpg *.jpeg *.png *.bmp *.ppm *.pgm *.pbm *.pdf *.tif *.tiff *.ofd *.gif)"});
        }
        // Rejecting the dialog adds nothing.
        QCOMPARE(count(), 4);
    }

    // imageValues are the column-1 texts of the tree's second group, in order. page is how many
    // next-page steps to take first.
    void imageInformation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("imageValues");
        // A 2480*3508 mono image at 300 dpi: 2480/300 = 8.27 in and 3508/300 = 11.69 in. Times
        // 2.54, these give 21.00 x 29.70 cm.
        QTest::newRow("A4 at 300 dpi")
            << "a4.tif" << 0
            << QStringList{"tif", "2480", "3508", "1", "Mono", "300 x 300",
                           "21.00 x 29.70 cm, 8.27 x 11.69 inches", "0"};
        // A PGM carries no resolution, so both rows built from it read Not supported.
        QTest::newRow("PGM has no resolution")
            << "grey.pgm" << 0
            << QStringList{"pgm", "16", "12", "8", "Gray", "Not supported", "Not supported", "0"};
        // Page 3 of three.tif is 30*10 at 100 dpi: 0.30 in is 0.76 cm and 0.10 in is 0.25 cm. The
        // last row is the 0-based page index 2.
        QTest::newRow("third page") << "three.tif" << 2
                                    << QStringList{"tif", "30", "10", "24", "Color", "100 x 100",
                                                   "0.76 x 0.25 cm, 0.30 x 0.10 inches", "2"};
    }
    void imageInformation()
    {
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QStringList, imageValues);
        const QString dir = caseDir();
        // a4.tif is written only for its own row, since the fixtures hold no such file.
        if (file == "a4.tif") {
            KxImage a4 = makeImage(2480, 3508, KX_IMAGE_BW, 300, 1);
            QVERIFY(a4);
            KxImgFmtSaveInfo info = {80, 4, 80};
            QCOMPARE(KxImgFmt_SaveImage(a4, 0, &info, (dir + "/a4.tif").toUtf8().constData()), KX_OK);
            KxBase_DestroyImage(a4);
        }
        // first() is the normalised path of the one added file, used below for the file rows.
        const QString path = addFiles(dir, {file}, true).first();
        // Each next-page step moves one page, so page 2 needs two steps.
        for (int i = 0; i < page; ++i)
            m_win->on_act_nextPage_triggered();

        QStringList fileRows;
        QStringList imageRows;
        // Group 0 holds the file rows and group 1 the image rows, both read from column 1. A
        // missing tree leaves both lists empty, so the comparisons fail.
        ModalScript script({[&](QWidget* w) {
            auto tree = w->findChild<QTreeWidget*>();
            for (int i = 0; tree && i < tree->topLevelItem(0)->childCount(); ++i)
                fileRows << tree->topLevelItem(0)->child(i)->text(1);
            for (int i = 0; tree && i < tree->topLevelItem(1)->childCount(); ++i)
                imageRows << tree->topLevelItem(1)->child(i)->text(1);
            qobject_cast<QDialog*>(w)->accept();
        }});
        m_win->ui->act_imageInfo->trigger();
        QCOMPARE(script.titles(), QStringList{"Image information"});
        QCOMPARE(imageRows, imageValues);
        // Six file rows are expected; rows 3 and 5 are not checked.
        QCOMPARE(fileRows.size(), 6);
        const QFileInfo fi(path);
        QCOMPARE(fileRows.at(0), fi.completeBaseName());
        QCOMPARE(fileRows.at(1), fi.absoluteFilePath());
        // The size row must end with the byte count in parentheses, grouped by the dialog's own
        // helper.
        QVERIFY2(fileRows.at(2).endsWith(" (" + Dialog_ImageInfo::groupedNumber(fi.size()) + ")"),
                 qPrintable(fileRows.at(2)));
        QCOMPARE(fileRows.at(4), fi.lastModified().toString("yyyy-MM-dd hh:mm:ss"));
    }

    // Image information must open nothing when no file is open, nor for a current file that could
    // not be read.
    void imageInformationNeedsAPicture()
    {
        ModalScript script;
        m_win->on_act_imageInfo_triggered(); // nothing open
        const QString dir = caseDir();
        QFile junk(dir + "/junk.png");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("xx");
        junk.close();
        addFiles(dir, {"junk.png"}, true); // current, but nothing to show
        m_win->on_act_imageInfo_triggered();
        settle();
        QCOMPARE(script.count(), 0);
    }

    // The dialog is built straight from a path list and opens on file 1, page 0. Here btn_next and
    // btn_pre step pages, while btn_nextPage and btn_prePage step files, as the checks below show.
    void fullScreenNavigation()
    {
        const QString dir = caseDir();
        const QStringList files{stdName(dir + "/a.png"), stdName(dir + "/three.tif"), stdName(dir + "/c.png")};
        // three.tif opens first, so the page count is 3 and the shown width 10.
        Dialog_FullScreen fs(nullptr, files, 1, 0);
        QCOMPARE(fs.windowTitle(), QStringLiteral("Full Screen"));
        QVERIFY(fs.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(fs.windowState() & Qt::WindowFullScreen);
        auto btn = [&fs](const char* name) { return fs.findChild<QPushButton*>(QLatin1String(name)); };
        auto view = fs.findChild<KxImgView*>("view");
        QVERIFY(view);
        // 0 when the view holds no image, as after a vanished file.
        auto shownWidth = [view]() {
            KxImage image = nullptr;
            view->getImage(&image);
            KxImageInfo info = {};
            return image && KxBase_GetImageInfo(image, &info) == KX_OK ? info.width : 0;
        };
        QCOMPARE(fs.pageCount(), 3);
        QCOMPARE(shownWidth(), 10);
        QCOMPARE(btn("btn_exit")->text(), QStringLiteral("Exit fullscreen"));
        // Left and Right belong to the file buttons; Ctrl+Left and Ctrl+Right to the page buttons.
        QCOMPARE(btn("btn_prePage")->shortcut(), QKeySequence("Left"));
        QCOMPARE(btn("btn_nextPage")->shortcut(), QKeySequence("Right"));
        QCOMPARE(btn("btn_pre")->shortcut(), QKeySequence("Ctrl+Left"));
        QCOMPARE(btn("btn_next")->shortcut(), QKeySequence("Ctrl+Right"));

        // On page 0 the page-back button is disabled.
        QVERIFY(!btn("btn_pre")->isEnabled());
        QVERIFY(btn("btn_next")->isEnabled());
        btn("btn_next")->click();
        btn("btn_next")->click();
        QCOMPARE(fs.multiIndex(), 2);
        QCOMPARE(shownWidth(), 30);
        QVERIFY(!btn("btn_next")->isEnabled());
        QVERIFY(btn("btn_pre")->isEnabled());

        // next file starts at its first page; on the last file it stops
        btn("btn_nextPage")->click();
        QCOMPARE(fs.currIndex(), 2);
        QCOMPARE(fs.multiIndex(), 0);
        QCOMPARE(fs.pageCount(), 1);
        // c.png is 30 wide, like the page just left, so the width alone does not show the change;
        // currIndex and pageCount do.
        QCOMPARE(shownWidth(), 30);
        QVERIFY(!btn("btn_nextPage")->isEnabled());
        // Invoked directly, past the disabled button, the slot still does not move beyond the last
        // file.
        QMetaObject::invokeMethod(&fs, "on_btn_nextPage_clicked");
        QCOMPARE(fs.currIndex(), 2);
        // On a single-page file the page slot keeps page 0.
        QMetaObject::invokeMethod(&fs, "on_btn_next_clicked");
        QCOMPARE(fs.multiIndex(), 0);

        // Two file steps back from c.png reach a.png.
        btn("btn_prePage")->click();
        btn("btn_prePage")->click();
        QCOMPARE(fs.currIndex(), 0);
        QVERIFY(!btn("btn_prePage")->isEnabled());
        QMetaObject::invokeMethod(&fs, "on_btn_prePage_clicked");
        QCOMPARE(fs.currIndex(), 0);
        QCOMPARE(shownWidth(), 40);

        // the keys (a button's shortcut clicks it after a short animation):
        // Left on the first file does nothing, Right and Ctrl+Right move
        // on, Right on the last file does nothing
        QApplication::setActiveWindow(&fs);
        // Shortcuts only fire once the dialog is the active window, so the key clicks wait for
        // that.
        QVERIFY(QTest::qWaitForWindowActive(&fs));
        QTest::keyClick(view, Qt::Key_Left);
        // A fixed wait lets any delayed click happen before the check that nothing moved.
        QTest::qWait(300);
        QCOMPARE(fs.currIndex(), 0);
        QTest::keyClick(view, Qt::Key_Right);
        QTRY_COMPARE(fs.currIndex(), 1);
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        // Ctrl+Right steps to page 1 within three.tif.
        QTRY_COMPARE(fs.multiIndex(), 1);
        QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
        QTRY_COMPARE(fs.multiIndex(), 0);
        QTest::keyClick(view, Qt::Key_Right);
        QTRY_COMPARE(fs.currIndex(), 2);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::qWait(300);
        QCOMPARE(fs.currIndex(), 2);
        QTest::keyClick(view, Qt::Key_Left);
        QTRY_COMPARE(fs.currIndex(), 1);
        QTest::keyClick(view, Qt::Key_Left);
        QTRY_COMPARE(fs.currIndex(), 0);

        // a file that vanished leaves the view empty and the buttons usable
        QVERIFY(QFile::remove(files.at(1)));
        // three.tif was deleted, so moving onto it gives zero pages and an empty view, while both
        // file buttons stay enabled.
        btn("btn_nextPage")->click();
        QCOMPARE(fs.currIndex(), 1);
        QCOMPARE(fs.pageCount(), 0);
        QCOMPARE(shownWidth(), 0);
        QVERIFY(btn("btn_nextPage")->isEnabled() && btn("btn_prePage")->isEnabled());
    }

    // The controls start at 0.7 opacity and fade after about a second without activity. A mousePos
    // signal from the view restores 0.7 on the panel and the exit button at once.
    void fullScreenControlsFade()
    {
        const QString dir = caseDir();
        Dialog_FullScreen fs(nullptr, {stdName(dir + "/a.png")}, 0, 0);
        auto panel = fs.findChild<QWidget*>("contrlWidget");
        auto exit = fs.findChild<QWidget*>("btn_exit");
        auto panelEffect = qobject_cast<QGraphicsOpacityEffect*>(panel->graphicsEffect());
        auto exitEffect = qobject_cast<QGraphicsOpacityEffect*>(exit->graphicsEffect());
        QVERIFY(panelEffect && exitEffect);
        QCOMPARE(panelEffect->opacity(), 0.7);
        // a second after the last page or move the controls start to fade
        QTRY_VERIFY_WITH_TIMEOUT(panelEffect->opacity() < 0.69 && exitEffect->opacity() < 0.69, 3000);
        // moving the mouse over the picture brings them back
        emit fs.findChild<KxImgView*>("view")->mousePos(3, 4);
        QCOMPARE(panelEffect->opacity(), 0.7);
        QCOMPARE(exitEffect->opacity(), 0.7);
        // Half a second is inside the one-second delay, so no fade has begun.
        QTest::qWait(500);
        QCOMPARE(panelEffect->opacity(), 0.7); // still within the second
    }

    // The window hides while full screen is open. It shows again, with m_dlgFullScreen cleared and
    // the dialog deleted, whichever way full screen ends: Escape from the view, the exit button or
    // a close.
    void fullScreenFromTheWindowAndBack()
    {
        const QString dir = caseDir();
        addFiles(dir, {"a.png", "three.tif"});
        thumb()->setCurrItem(1);
        // Page 1 of three.tif is shown, and full screen must open on the same file and page.
        m_win->on_act_nextPage_triggered();
        // Shown first so that its hiding can be checked.
        m_win->show();
        m_win->ui->act_fullscreen->trigger();
        // The QPointer becomes null once the dialog is deleted, which the later QTRY_VERIFY waits
        // for.
        QPointer<Dialog_FullScreen> fs = m_win->m_dlgFullScreen;
        QVERIFY(fs);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(fs->currIndex(), 1);
        QCOMPARE(fs->multiIndex(), 1);
        // browsing in full screen leaves the window's current item alone
        fs->findChild<QPushButton*>("btn_prePage")->click();
        QCOMPARE(m_win->m_currIndex, 1);
        emit fs->findChild<KxImgView*>("view")->escape();
        QVERIFY(m_win->isVisible());
        QVERIFY(!m_win->m_dlgFullScreen);
        // Deletion may come later from the event loop, so this polls.
        QTRY_VERIFY(fs.isNull());

        // the exit button, and closing the window by other means, come back too
        for (int way = 0; way < 2; ++way) {
            m_win->ui->act_fullscreen->trigger();
            fs = m_win->m_dlgFullScreen;
            QVERIFY(fs);
            QVERIFY(!m_win->isVisible());
            if (way == 0)
                fs->findChild<QPushButton*>("btn_exit")->click();
            else
                fs->close();
            QVERIFY(m_win->isVisible());
            QVERIFY(!m_win->m_dlgFullScreen);
            QTRY_VERIFY(fs.isNull());
        }
    }

private:
    // Fails with the action's object name if it is disabled. Because QVERIFY2 returns from this
    // helper on failure, a disabled action is never triggered.
    void ui_trigger(QAction* action)
    {
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
    }
};

ORVO_TEST_MAIN(TestDocuments)
#include "tst_documents.moc"
