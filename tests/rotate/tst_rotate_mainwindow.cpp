// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's rotate commands (the viewer's page, the edited flag,
// auto-save) and its multiple rotation (the choice dialog, the files each
// choice turns, the progress window's result and the strip and viewer
// brought up to date).
#include <QAction>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "KxImgThumb.h"
#include "KxImgView.h"
#include "configstore.h"
#include "dialog_multirotate.h"
#include "dialog_multirotateimagefile.h"
#include "mainwindow.h"
#include "widget_imgproc_sidebar.h"
#include "rotatefixtures.h"
#include "testenv.h"

using namespace rotatetest;
using orvotest::ModalScript;
using orvotest::click;

namespace {

// Answers the choice dialog with a rotation and a page choice, clicked as
// a user would.
ModalScript::Handler choose(int rotation, int pages)
{
    return [=](QWidget* w) {
        auto dlg = qobject_cast<Dialog_MultiRotate*>(w);
        // A modal that is not the choice dialog is rejected unanswered and nothing is clicked in
        // it.
        if (!dlg) {
            if (auto d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        // The ids are button-group ids, which the choiceDialog test pins down: rotation 0, 1 and 2
        // are 90°, 180° and -90°, and pages 0 to 4 are current, selected, odd, even and all.
        // Clicking the buttons sets the choices the way a user does before OK accepts.
        dlg->rotationGroup()->button(rotation)->click();
        dlg->pageGroup()->button(pages)->click();
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
}

// Reads a file's width and height back from disk, independent of the viewer's copy.
QSize fileSize(const QString& path)
{
    KxImgFmtLoadInfo info = {};
    // A failed load, such as a missing file, gives an invalid QSize, which compares unequal to
    // every real size.
    if (KxImgFmt_LoadImage(utf8(path).c_str(), 0, &info, 0, KX_ORIGIN_TOP, nullptr) != 0)
        return QSize();
    return QSize(info.width, info.height);
}

} // namespace

// Each test gets a new MainWindow from init, and cleanup deletes it. Every case writes its files
// under m_tmp, in its own subfolder from freshDir.
class TestRotateMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    MainWindow* m_win = nullptr;
    // Counts the folders freshDir hands out: the third call gives the subfolder case3, so no two
    // tests share files.
    int m_case = 0;

    QString freshDir()
    {
        const QString dir = getStdFileName(m_tmp.path() + QString("/case%1").arg(++m_case));
        QDir().mkpath(dir);
        return dir;
    }
    void open(const QStringList& files)
    {
        QCOMPARE(m_win->m_thumb->addItems(files, false), 0u);
    }
    void makeCurrent(int index)
    {
        // The window may follow the strip's current item only later, so QTRY waits until
        // m_currIndex and the viewer's displayed image catch up.
        QCOMPARE(m_win->m_thumb->setCurrItem(index), 0u);
        QTRY_COMPARE(m_win->m_currIndex, index);
        QTRY_VERIFY(m_win->m_view->displayImage());
    }
    QSize shownSize(QPoint* dpi = nullptr)
    {
        // Returns an empty QSize when the viewer holds no image; dpi is filled only when there is
        // one.
        KxImage image = nullptr;
        m_win->m_view->getImage(&image);
        if (!image)
            return QSize();
        if (dpi) {
            int32_t x = 0, y = 0;
            KxBase_GetImageDpi(image, &x, &y);
            *dpi = QPoint(x, y);
        }
        return sizeOf(image);
    }
    QAction* action(const char* name) { return m_win->findChild<QAction*>(name); }
    // Runs the multiple rotation with these choices; the result box's text.
    QString multiRotate(int rotation, int pages)
    {
        // The script answers three modals in turn: the choice dialog, then the progress window,
        // then OK on the result box.
        ModalScript script({choose(rotation, pages), orvotest::progressWindow, click(QMessageBox::Ok)});
        action("act_multiRotate")->trigger();
        // When no box titled "tip" was seen, the titles that did appear are returned instead, so a
        // failing compare names the windows shown.
        const auto box = orvotest::seenWithTitle(script, "tip");
        if (!box.seen)
            return QString("(no result box; seen: %1)").arg(script.titles().join(", "));
        return box.text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Set before any MainWindow exists, so every window built in init finds cachePath inside
        // the temporary dir.
        const QString cache = getStdFileName(m_tmp.path() + "/Cache") + "/";
        QDir().mkpath(cache);
        saveCfgValue("save", "cachePath", cache);
    }
    void init()
    {
        // Auto-save starts off in every test; rotateWithAutoSave turns it on through act_autoSave.
        saveCfgValue("save", "autoSave", false);
        m_win = new MainWindow("english");
        // The strip is emptied so each test sees only the files it opens itself.
        m_win->m_thumb->removeAllItems(ThumbRemoveFlag_Default);
    }
    void cleanup()
    {
        m_win->m_modified = false;
        delete m_win;
        m_win = nullptr;
    }

    // Right then left: the page is back as it was but stays edited; the
    // resolutions turn with it; the file is not touched.
    void rotateCommands()
    {
        const QString file = freshDir() + "/page.png";
        // A 40 by 30 page at 300 by 200 dpi, as the checks after each turn show. Its bytes are
        // kept to prove the file is never rewritten by viewer-only turns.
        QVERIFY(writePage(file, 40, 30, KX_IMAGE_RGB, 85, 300, 200));
        const QByteArray bytes = readAll(file);
        open({file});
        makeCurrent(0);
        QVERIFY(action("act_90Right")->isEnabled());
        QVERIFY(!m_win->m_modified);

        // Set by hand so the check after the turn shows that rotating clears it.
        m_win->m_sideBarPreview = true;
        action("act_90Right")->trigger();
        QPoint dpi;
        // Turning right swaps the sides and the resolutions: 40 by 30 at 300,200 becomes 30 by 40
        // at 200,300.
        QCOMPARE(shownSize(&dpi), QSize(30, 40));
        QCOMPARE(dpi, QPoint(200, 300));
        QVERIFY(m_win->m_modified);
        // The side bar works on the turned page from now on.
        QVERIFY(m_win->m_sideBar->image());
        QCOMPARE(sizeOf(m_win->m_sideBar->image()), QSize(30, 40));
        QVERIFY(!m_win->m_sideBarPreview);
        // Turning left restores 40 by 30 at 300,200, yet the page stays marked edited.
        action("act_90Left")->trigger();
        QCOMPARE(shownSize(&dpi), QSize(40, 30));
        QCOMPARE(dpi, QPoint(300, 200));
        QVERIFY(m_win->m_modified);

        // After the two turns cancel out, the 180° view must equal the file's image turned 180°,
        // with a mean difference of exactly zero.
        KxImage before = load(file);
        action("act_180")->trigger();
        KxImage shown = nullptr;
        m_win->m_view->getImage(&shown);
        KxImage expected = turned(before, 180);
        QCOMPARE(meanDifference(shown, expected), 0.0);
        QCOMPARE(readAll(file), bytes);
        // before and expected are made by the test and released here.
        KxBase_DestroyImage(before);
        KxBase_DestroyImage(expected);
    }

    // Under auto-save the turned page is written at once, without a box.
    void rotateWithAutoSave()
    {
        const QString file = freshDir() + "/page.png";
        QVERIFY(writePage(file, 40, 30));
        open({file});
        makeCurrent(0);
        // The action toggles auto-save, which m_autoSave reflects.
        action("act_autoSave")->trigger();
        QVERIFY(m_win->m_autoSave);
        // A script with no handlers only records modals; empty titles mean no box appeared.
        ModalScript none;
        action("act_90Left")->trigger();
        QCOMPARE(none.titles(), QStringList());
        // The left turn is written at once: 40 by 30 on disk becomes 30 by 40. The edited flag
        // stays clear because nothing is left unsaved.
        QCOMPARE(fileSize(file), QSize(30, 40));
        QVERIFY(!m_win->m_modified);
    }

    // With nothing shown the commands change nothing.
    void rotateRefusedWithoutPage()
    {
        // The slots are called directly while the strip is empty and no page is shown.
        m_win->on_act_90Right_triggered();
        m_win->on_act_180_triggered();
        QVERIFY(!m_win->m_modified);
    }

    void choiceDialog()
    {
        // A new dialog starts at rotation 0 and page choice 0, which are 90° and the current page.
        Dialog_MultiRotate dlg;
        QCOMPARE(dlg.windowTitle(), QString("Multiple rotation"));
        QCOMPARE(dlg.getRotation(), 0);
        QCOMPARE(dlg.getPageType(), 0);
        QStringList titles;
        for (auto* box : dlg.findChildren<QGroupBox*>())
            titles << box->title();
        // Sorted so the check does not rely on the order in which the group boxes are found.
        titles.sort();
        QCOMPARE(titles, (QStringList{"Pages", "Rotation"}));
        const QStringList rotations{"90°", "180°", "-90°"};
        for (int id = 0; id < 3; ++id)
            QCOMPARE(dlg.rotationGroup()->button(id)->text(), rotations.at(id));
        const QStringList pages{"Current page", "Selected pages", "All odd pages", "All even pages", "All pages"};
        for (int id = 0; id < 5; ++id)
            QCOMPARE(dlg.pageGroup()->button(id)->text(), pages.at(id));
        QVERIFY(dlg.rotationGroup()->button(0)->isChecked());
        QVERIFY(dlg.pageGroup()->button(0)->isChecked());
        // Exclusive groups allow only one rotation and one page choice at a time.
        QVERIFY(dlg.rotationGroup()->exclusive() && dlg.pageGroup()->exclusive());
        bool noteFound = false;
        for (auto* label : dlg.findChildren<QLabel*>())
            if (label->text()
                    == "Attentions:\nThis operation will NOT rotate the files that may contain multiple pages, such as "
                       ".pdf, .tif, etc."
                && label->wordWrap())
                noteFound = true;
        QVERIFY(noteFound);
        auto* buttons = dlg.findChild<QDialogButtonBox*>();
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QString("ok"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("cancel"));
        QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        // Choosing -90° and All even pages is read back as ids 2 and 3.
        dlg.rotationGroup()->button(2)->click();
        dlg.pageGroup()->button(3)->click();
        QCOMPARE(dlg.getRotation(), 2);
        QCOMPARE(dlg.getPageType(), 3);
    }

    // "All odd pages" turns items 1, 3 and 5 of five; "All even pages"
    // turns items 2 and 4.
    void oddAndEvenPages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<bool>>("turned");
        // Odd and even count from 1, so odd turns indexes 0, 2 and 4 of the five.
        QTest::newRow("odd") << int(Dialog_MultiRotate::Pages_Odd) << QList<bool>{true, false, true, false, true};
        QTest::newRow("even") << int(Dialog_MultiRotate::Pages_Even) << QList<bool>{false, true, false, true, false};
        QTest::newRow("all") << int(Dialog_MultiRotate::Pages_All) << QList<bool>{true, true, true, true, true};
    }
    void oddAndEvenPages()
    {
        QFETCH(int, pages);
        QFETCH(QList<bool>, turned);
        const QString dir = freshDir();
        QStringList files;
        // Five 30 by 20 pages named p1 to p5, so each name matches its 1-based position.
        for (int i = 0; i < 5; ++i) {
            files << dir + QString("/p%1.png").arg(i + 1);
            QVERIFY(writePage(files.last(), 30, 20));
        }
        open(files);
        // A turned page reads 20 by 30 and an untouched one 30 by 20.
        QCOMPARE(multiRotate(MultiRotateJob::Rotate90, pages), QString("operation success"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(fileSize(files.at(i)), turned.at(i) ? QSize(20, 30) : QSize(30, 20));
    }

    // A selection with a three-page TIFF and two JPEGs: the JPEGs turn, the
    // TIFF stays as it is, and the run succeeds.
    void selectionSkipsDocuments()
    {
        const QString dir = freshDir();
        QVERIFY(writePage(dir + "/a.jpg", 64, 48));
        QVERIFY(writeTiff(dir + "/three.tif", {30, 40, 50}, 20, KX_IMAGE_RGB, 5));
        QVERIFY(writePage(dir + "/b.jpg", 64, 48));
        QVERIFY(writePage(dir + "/c.jpg", 64, 48));
        const QByteArray tiff = readAll(dir + "/three.tif");
        open({dir + "/a.jpg", dir + "/three.tif", dir + "/b.jpg", dir + "/c.jpg"});
        // Items 0 to 2 (a.jpg, three.tif and b.jpg) get true and c.jpg gets false, so c.jpg is
        // expected to stay 64 by 48.
        for (int i = 0; i < 4; ++i)
            m_win->m_thumb->selectItem(i, i < 3);
        // The -90° turn makes a.jpg and b.jpg 48 by 64. The selected TIFF keeps its exact bytes.
        QCOMPARE(multiRotate(MultiRotateJob::RotateMinus90, Dialog_MultiRotate::Pages_Selected),
                 QString("operation success"));
        QCOMPARE(fileSize(dir + "/a.jpg"), QSize(48, 64));
        QCOMPARE(fileSize(dir + "/b.jpg"), QSize(48, 64));
        QCOMPARE(fileSize(dir + "/c.jpg"), QSize(64, 48));
        QCOMPARE(readAll(dir + "/three.tif"), tiff);
    }

    // "Current page" on a multi-page file turns nothing and succeeds.
    void currentMultiPageFile()
    {
        const QString dir = freshDir();
        QVERIFY(writeTiff(dir + "/three.tif", {30, 40, 50}, 20, KX_IMAGE_RGB, 5));
        const QByteArray tiff = readAll(dir + "/three.tif");
        open({dir + "/three.tif"});
        makeCurrent(0);
        // The result box reports success even though the only file was skipped.
        QCOMPARE(multiRotate(MultiRotateJob::Rotate90, Dialog_MultiRotate::Pages_Current),
                 QString("operation success"));
        QCOMPARE(readAll(dir + "/three.tif"), tiff);
    }

    // The current page's file turned on disk comes into the viewer turned,
    // unless the viewer holds an unsaved edit of it.
    void currentFileRefreshed()
    {
        const QString dir = freshDir();
        QVERIFY(writePage(dir + "/page.png", 40, 30));
        open({dir + "/page.png"});
        makeCurrent(0);
        // The file turns on disk to 30 by 40, the viewer reloads it at that size, and no edit is
        // flagged.
        QCOMPARE(multiRotate(MultiRotateJob::Rotate90, Dialog_MultiRotate::Pages_Current),
                 QString("operation success"));
        QCOMPARE(fileSize(dir + "/page.png"), QSize(30, 40));
        QCOMPARE(shownSize(), QSize(30, 40));
        QVERIFY(!m_win->m_modified);

        // A 180° viewer edit keeps 30 by 40 but marks the page edited. The next disk turn makes
        // the file 40 by 30, while the viewer keeps its edited 30 by 40 copy.
        action("act_180")->trigger();
        QVERIFY(m_win->m_modified);
        QCOMPARE(multiRotate(MultiRotateJob::Rotate90, Dialog_MultiRotate::Pages_Current),
                 QString("operation success"));
        QCOMPARE(fileSize(dir + "/page.png"), QSize(40, 30));
        QCOMPARE(shownSize(), QSize(30, 40));
        QVERIFY(m_win->m_modified);
    }

    // The first failure ends the run with its text; files before it stay
    // turned, files after it are untouched.
    void failureReported()
    {
        const QString dir = freshDir();
        // The middle file is deleted after it is in the strip, so the run reaches it and fails
        // with the KX_E_NOTEXIST text. a.png is already 20 by 30 by then, and c.png stays 30 by
        // 20.
        QStringList files{dir + "/a.png", dir + "/gone.png", dir + "/c.png"};
        for (const QString& f : files)
            QVERIFY(writePage(f, 30, 20));
        open(files);
        QVERIFY(QFile::remove(files.at(1)));
        QCOMPARE(multiRotate(MultiRotateJob::Rotate90, Dialog_MultiRotate::Pages_All),
                 QString("multirotate operation failed: ") + m_win->getLogInfo(KX_E_NOTEXIST));
        QCOMPARE(fileSize(files.at(0)), QSize(20, 30));
        QCOMPARE(fileSize(files.at(2)), QSize(30, 20));
    }

    // Cancel, or an empty strip: nothing happens.
    void cancelledOrEmpty()
    {
        {
            // With an empty strip no modal opens at all, not even the choice dialog.
            ModalScript none;
            action("act_multiRotate")->trigger();
            QCOMPARE(none.titles(), QStringList());
        }
        const QString file = freshDir() + "/page.png";
        QVERIFY(writePage(file, 30, 20));
        open({file});
        // Cancel answers the choice dialog; its title is the only one seen, so no progress window
        // or result box follows.
        ModalScript script({orvotest::cancel()});
        action("act_multiRotate")->trigger();
        QCOMPARE(script.titles(), QStringList{"Multiple rotation"});
        QCOMPARE(fileSize(file), QSize(30, 20));
    }

    // The progress window: its bar, its stop button, and its relayed
    // signals reaching the strip through refreshImageFile.
    void progressWindowRelays()
    {
        const QString dir = freshDir();
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir + QString("/p%1.png").arg(i);
            QVERIFY(writePage(files.last(), 30, 20));
        }
        ModalScript script({orvotest::progressWindow, click(QMessageBox::Ok)});
        // The progress window is built directly from three paths and a 180° turn, bypassing the
        // main window.
        Dialog_MultiRotateImageFile progress(files, MultiRotateJob::Rotate180);
        QCOMPARE(progress.windowTitle(), QString("Dialog"));
        QCOMPARE(progress.size(), QSize(400, 300));
        QVERIFY(progress.findChild<QPushButton*>("pushButton"));
        QCOMPARE(progress.findChild<QPushButton*>("pushButton")->text(), QString("stop"));
        // refreshImageFile fires once per file. The last emission's first argument is the third
        // path, which shows the files are handled in list order.
        QSignalSpy refreshed(&progress, &Dialog_MultiRotateImageFile::refreshImageFile);
        progress.exec();
        // Each of the three files emitted refreshImageFile once.
        QCOMPARE(refreshed.count(), 3);
        QCOMPARE(refreshed.at(2).at(0).toString(), files.at(2));
        QCOMPARE(orvotest::seenWithTitle(script, "tip").text, QString("operation success"));
    }
};

ORVO_TEST_MAIN(TestRotateMainWindow)
#include "tst_rotate_mainwindow.moc"
