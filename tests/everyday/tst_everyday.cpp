// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a user meets it: stopping a scan mid-batch, where the
// save dialogs open and where a typed folder leads, scanned pages that stay
// unsaved after their items are closed, delete into the trash, an unreadable
// page that says why, the scanner library's dialogs in Chinese, the zoom
// keys, and pages read and saved without holding the window still.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>

#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "KxSane.h"
#include "configstore.h"
#include "deviceuser.h"
#include "mainwindow.h"
#include "startup.h"
#include "testenv.h"
#include "ui_mainwindow.h"

namespace {

using orvotest::ModalScript;
using orvotest::cancel;
using orvotest::click;

// Builds an image of the given size and type, fills it with a byte pattern so the file is not
// blank, saves it to path through KxImgFmt_SaveImage, and returns true only if both the creation
// and the save report KX_OK. If creation fails it returns false at once, with no image to destroy.
bool writeImage(const QString& path, int width, int height, int type = KX_IMAGE_RGB)
{
    KxImage image = nullptr;
    if (KxBase_CreateImage(width, height, type, KX_ORIGIN_TOP, &image) != KX_OK)
        return false;
    KxImageInfo info = {};
    KxBase_GetImageInfo(image, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(image, &data);
    // The inner loop runs over widthStep bytes, not width pixels, so any row padding is filled as
    // well. For example, x=10, y=2 gives (70 + 26) & 0xff = 96.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < info.widthStep; ++x)
            data[y * info.widthStep + x] = static_cast<unsigned char>((x * 7 + y * 13) & 0xff);
    KxImgFmtSaveInfo save = {90, 1, 80};
    const KxResult r = KxImgFmt_SaveImage(image, 0, &save, path.toUtf8().constData());
    // The image is destroyed whether or not the save succeeded, and only then is the result
    // compared.
    KxBase_DestroyImage(image);
    return r == KX_OK;
}

// The save dialog's embedded file dialog: type a name and accept it.
void typeAndAccept(QWidget* dialog, const QString& name)
{
    // A failed QVERIFY here returns from this helper only. The failure is still recorded against
    // the running test.
    auto fd = dialog->findChild<QFileDialog*>("fileDialog");
    QVERIFY(fd);
    auto edit = fd->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(name);
    // Queued, so the file dialog accepts the typed name from the event loop after this handler has
    // returned, not inside the handler the modal script is running.
    QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
}

// The export dialog: type a name in its name field and press Return.
void typeExportName(QWidget* dialog, const QString& name)
{
    // Emitting returnPressed from the event loop runs whatever is connected to it, as if the user
    // had pressed Return in the field.
    auto edit = dialog->findChild<QLineEdit*>("customFileNameEdit");
    QVERIFY(edit);
    edit->setText(name);
    QMetaObject::invokeMethod(edit, "returnPressed", Qt::QueuedConnection);
}

QString dialogFolder(QWidget* dialog)
{
    auto fd = dialog->findChild<QFileDialog*>("fileDialog");
    // The trailing slash and getStdFileName put the folder in the same form as the expected paths
    // the tests build, such as docs and target. The result is an empty string when the dialog
    // holds no embedded file dialog.
    return fd ? getStdFileName(fd->directory().absolutePath() + "/") : QString();
}

} // namespace

// Each test gets a fresh MainWindow from init(), which cleanup() deletes. The temporary folder and
// the case counter live for the whole run.
class TestEveryday : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    MainWindow* m_win = nullptr;
    // Advanced only by caseDir(). postScannedPages also puts its current value into the cached
    // file names.
    int m_caseNo = 0;

    KxImgThumb* thumb() const { return m_win->m_thumb; }
    // Looks the action up by object name in the window's children; the tests use it directly
    // without a null check.
    QAction* action(const char* name) const { return m_win->findChild<QAction*>(name); }

    QString caseDir()
    {
        // Each call takes the next case number. For example, the third call makes <temp>/case3/
        // with its parents, and the trailing slash lets callers append file names.
        const QString dir = getStdFileName(m_dir.filePath(QStringLiteral("case%1").arg(++m_caseNo))) + "/";
        QDir().mkpath(dir);
        return dir;
    }

    int count() const
    {
        // n stays 0 unless getItemCount writes to it.
        int n = 0;
        thumb()->getItemCount(&n);
        return n;
    }

    QString nameAt(int i) const
    {
        QString n;
        thumb()->getItemFileName(i, n);
        return n;
    }

    QString deviceStatus() const
    {
        auto l = m_win->findChild<QLabel*>("lbl_devSts");
        // Reads the status label by object name. The result is an empty string if no such label
        // exists.
        return l ? l->text() : QString();
    }

    bool viewerHasImage() const
    {
        KxImage image = nullptr;
        m_win->m_view->getImage(&image);
        return image != nullptr;
    }

    // Sets every item's selection to whether its index is listed, so the old selection is cleared.
    // Listed indexes beyond the item count are ignored.
    void selectOnly(const QList<int>& indexes)
    {
        for (int i = 0; i < count(); ++i)
            thumb()->selectItem(i, indexes.contains(i));
    }

    // Pages as a scan into the cache posts them.
    QStringList postScannedPages(int n)
    {
        // Writes n 30x20 files into the cache folder and emits post_new_image for each, as a scan
        // does. With case number 2, page 1 becomes <cache>/scan2-1.jpg. On the first failed write
        // it returns an empty list, and any pages already posted stay posted.
        QStringList names;
        const QString cache = getCachePath();
        QDir().mkpath(cache);
        for (int i = 0; i < n; ++i) {
            const QString name = getStdFileName(cache + QStringLiteral("scan%1-%2.jpg").arg(m_caseNo).arg(i));
            if (!writeImage(name, 30, 20))
                return {};
            emit m_win->post_new_image(name);
            names << name;
        }
        return names;
    }

    // The device is null when the window has no device user.
    KxSaneDevice device() const { return m_win->m_devUser ? m_win->m_devUser->device() : nullptr; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the cache at a Cache folder inside the temporary directory, so every scanned page
        // of the run lands there.
        saveCfgValue("save", "cachePath", m_dir.filePath("Cache") + "/");
    }

    void init()
    {
        // Auto-save is turned off before the window is built, so posted pages stay unsaved and the
        // unsaved questions appear.
        saveCfgValue("save", "autoSave", false);
        m_win = new MainWindow("english");
        m_win->show();
        // Key clicks and screen grabs in the tests need the window actually exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
    }

    void cleanup()
    {
        // Drops the modified flag and the unsaved-scan list before deleting the window, so a
        // test's leftover pages are not carried into its teardown.
        m_win->m_modified = false;
        m_win->m_unsavedScans.clear();
        delete m_win;
        m_win = nullptr;
    }

    // ---- a scan can be stopped --------------------------------------------

    void stopMidBatchKeepsThePagesSoFar()
    {
        // Feeder source, colour, a low resolution and a read delay with a long duration slow each
        // page down. This keeps the batch still running when Esc arrives.
        QVERIFY(device());
        for (auto kv : {std::make_pair("source", "Automatic Document Feeder"), std::make_pair("mode", "Color"),
                        std::make_pair("resolution", "25"), std::make_pair("read-delay", "1"),
                        std::make_pair("read-delay-duration", "100000")})
            QCOMPARE(KxSane_SetDeviceOption(device(), kv.first, kv.second), KX_OK);
        QVERIFY(!action("act_stopScan")->isEnabled());
        QVERIFY(action("act_stopScan")->shortcut() == QKeySequence(Qt::Key_Escape));

        // Answers the end-of-scan question with No, so no further batch starts.
        ModalScript script({click(QMessageBox::No)});
        action("act_acquire")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(m_win->m_isScanning, 20000);
        QVERIFY(action("act_stopScan")->isEnabled());
        QVERIFY(m_win->ui->menu_scan->isEnabled()); // the stop entry must be reachable
        QVERIFY(m_win->ui->menu_scan->actions().contains(action("act_stopScan")));
        // At least two pages must arrive before the stop, so that keeping "the pages so far" has
        // something to check.
        QTRY_VERIFY_WITH_TIMEOUT(count() >= 2, 60000);
        QVERIFY2(deviceStatus().startsWith(QString::fromUtf8("Scanning… ")), qPrintable(deviceStatus()));

        // Esc stops it, as the tool-bar button and the menu entry do.
        QApplication::setActiveWindow(m_win);
        // The window was made active first so that the key event reaches its shortcut.
        QTest::keyClick(m_win, Qt::Key_Escape);
        // The stop request is recorded at once by the key press. The scan itself ends later, which
        // is why the following checks wait.
        QVERIFY(m_win->m_scanStopRequested);
        QTRY_COMPARE_WITH_TIMEOUT(script.count(), 1, 60000);
        // The finished event came as after any scan.
        QCOMPARE(script.at(0).text, QStringLiteral("This scan is complete. Do you want to continue scanning?"));
        QTRY_VERIFY(!m_win->m_isScanning);
        const int kept = count();
        // At least the two pages seen earlier are kept, and fewer than ten shows that the stop cut
        // the feed short.
        QVERIFY2(kept >= 2 && kept < 10, qPrintable(QString::number(kept)));
        for (int i = 0; i < kept; ++i)
            QVERIFY(QFileInfo(nameAt(i)).isFile());
        // The status names the kept count. For example, 3 pages give "Scan stopped; 3 page(s)
        // kept".
        QCOMPARE(deviceStatus(), QStringLiteral("Scan stopped; %1 page(s) kept").arg(kept));
        QVERIFY(!action("act_stopScan")->isEnabled());
        // Puts the read delay back for later tests that use the device, then forgets and deletes
        // the kept pages so that no unsaved question appears at cleanup.
        KxSane_SetDeviceOption(device(), "read-delay", "0");
        m_win->m_unsavedScans.clear();
        thumb()->removeAllItems(ThumbRemoveFlag_DeleteFile);
    }

    // ---- files land where the user expects --------------------------------

    void saveDialogsOpenWhereTheyLastSaved()
    {
        const QString dir = caseDir();
        const QString page = dir + "page.png";
        QVERIFY(writeImage(page, 40, 30));
        // The test waits for the viewer to hold the page before Save As is triggered.
        thumb()->addItems({page}, true);
        QTRY_VERIFY(viewerHasImage());
        const QString docs = getStdFileName(orvotest::homePath() + "/Documents/");
        const QString target = getStdFileName(dir + "out/");
        QVERIFY(QDir().mkpath(target));

        // First time: the documents folder, not the working folder; a name
        // with a folder part goes to that folder; the box names the file.
        QString opened;
        QString informative;
        {
            // The handlers run in the order the modals appear: first the save dialog, then the
            // result box.
            ModalScript first({[&](QWidget* w) {
                                   opened = dialogFolder(w);
                                   // A name with a folder part and no extension. The expected
                                   // result is typed.jpg inside the target folder.
                                   typeAndAccept(w, target + "typed");
                               },
                               [&](QWidget* w) {
                                   informative = qobject_cast<QMessageBox*>(w)->informativeText();
                                   click(QMessageBox::Ok)(w);
                               }});
            m_win->ui->act_saveAs->trigger();
            QTRY_COMPARE(first.count(), 2);
            QCOMPARE(opened, docs);
            QCOMPARE(first.at(1).text, QStringLiteral("save succeed"));
        }
        // Saved as JPEG (the stored format) in the typed folder, and the box
        // names the full path written.
        const QString written = target + "typed.jpg";
        QVERIFY(QFileInfo(written).isFile());
        // The box's informative text is the full path written, with its extension.
        QCOMPARE(informative, written);

        // Next time Save As opens there.
        {
            ModalScript second({[&](QWidget* w) {
                opened = dialogFolder(w);
                // Rejecting the dialog is enough here, since only the folder it opened in is of
                // interest.
                QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
            }});
            m_win->ui->act_saveAs->trigger();
            QTRY_COMPARE(second.count(), 1);
            QCOMPARE(opened, target);
        }

        // A folder that does not exist is refused with a message; nothing is
        // written and the dialog stays for another choice.
        QString refusal;
        ModalScript third({[&](QWidget* w) { typeAndAccept(w, dir + "missing/name"); },
                           [&](QWidget* w) {
                               refusal = qobject_cast<QMessageBox*>(w)->text();
                               // The parent is taken before Ok is clicked, because the box is
                               // closing after the click. Rejecting the parent then ends the save
                               // dialog that stayed open after the refusal.
                               QWidget* saveDialog = w->parentWidget();
                               click(QMessageBox::Ok)(w);
                               QMetaObject::invokeMethod(saveDialog, "reject", Qt::QueuedConnection);
                           }});
        m_win->ui->act_saveAs->trigger();
        QTRY_COMPARE(third.count(), 2);
        QVERIFY2(refusal.startsWith(QStringLiteral("The folder ")), qPrintable(refusal));
        // The refused folder was not created as a side effect.
        QVERIFY(!QFileInfo::exists(dir + "missing"));
        // Waits until both the box and the save dialog are gone before cleanup deletes the window.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    void saveOfAScannedPageUsesItsOwnFolder()
    {
        // The Save dialog of a scanned page keeps its own last folder.
        const QStringList pages = postScannedPages(1);
        QCOMPARE(pages.size(), 1);
        // Makes the posted cache page current so that Save acts on it.
        thumb()->setCurrItem(0);
        QTRY_VERIFY(viewerHasImage());
        QString opened;
        ModalScript script({[&](QWidget* w) {
            opened = dialogFolder(w);
            QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
        }});
        m_win->ui->act_save->trigger();
        QTRY_COMPARE(script.count(), 1);
        QCOMPARE(script.at(0).title, QStringLiteral("Save"));
        // The dialog opens in the documents folder, not in the cache folder where the page lives.
        QCOMPARE(opened, getStdFileName(orvotest::homePath() + "/Documents/"));
    }

    void exportOpensWhereTheLastExportWent()
    {
        const QString dir = caseDir();
        // Two files are added and both are selected, so the export writes two numbered outputs.
        const QString a = dir + "a.png", b = dir + "b.png";
        QVERIFY(writeImage(a, 30, 20));
        QVERIFY(writeImage(b, 30, 20));
        thumb()->addItems({a, b}, false);
        selectOnly({0, 1});
        const QString docs = getStdFileName(orvotest::homePath() + "/Documents/");
        const QString target = dir + "exported/";
        QVERIFY(QDir().mkpath(target));

        // First time in the documents folder. A typed folder that does not
        // exist is refused and the dialog stays; a typed full path then
        // leads to its folder, and the result box names the files written.
        QString opened, refusal, informative;
        // Reacts only to message boxes and ignores any other widget. It is listed twice; the spare
        // copy is dropped by the reset below.
        auto result = [&](QWidget* w) {
            if (auto box = qobject_cast<QMessageBox*>(w)) {
                informative = box->informativeText();
                box->button(QMessageBox::Ok)->click();
            }
        };
        // Held in a unique_ptr so that it can be destroyed before the next dialog opens, instead
        // of at the end of the test.
        auto script = std::make_unique<ModalScript>(QList<ModalScript::Handler>{
                           [&](QWidget* w) {
                                opened = dialogFolder(w);
                                typeExportName(w, dir + "missing/report");
                            },
                            [&](QWidget* w) {
                                refusal = qobject_cast<QMessageBox*>(w)->text();
                                QWidget* exportDialog = w->parentWidget();
                                click(QMessageBox::Ok)(w);
                                // Retypes the name once the refusal box is gone. The export dialog
                                // is the context object, so the call is dropped if that dialog has
                                // been destroyed.
                                QTimer::singleShot(0, exportDialog,
                                                   [=]() { typeExportName(exportDialog, target + "report"); });
                            },
                            result, result});
        m_win->ui->act_Export->trigger();
        // Waits for the result box, since the export runs through several modals.
        QTRY_VERIFY(!informative.isEmpty());
        script.reset(); // its last answer is not for the next dialog
        QCOMPARE(opened, docs);
        QVERIFY2(refusal.startsWith(QStringLiteral("The folder ")) && refusal.contains("missing"),
                 qPrintable(refusal));
        QVERIFY(!QFileInfo::exists(dir + "missing"));
        // The two selected pages become report001.jpg and report002.jpg, listed on separate lines
        // in the informative text.
        QCOMPARE(informative, target + "report001.jpg\n" + target + "report002.jpg");
        QVERIFY(QFileInfo(target + "report002.jpg").isFile());

        // Next time it opens there; a typed folder ("…/") is opened.
        QString reopened, entered, left;
        ModalScript second({[&](QWidget* w) {
            reopened = dialogFolder(w);
            auto edit = w->findChild<QLineEdit*>("customFileNameEdit");
            edit->setText(dir);
            // A direct call, so the typed folder has already taken effect when the folder and the
            // field are read on the next lines.
            QMetaObject::invokeMethod(edit, "returnPressed", Qt::DirectConnection);
            entered = dialogFolder(w);
            left = edit->text();
            qobject_cast<QDialog*>(w)->reject();
        }});
        m_win->ui->act_Export->trigger();
        QTRY_COMPARE(second.count(), 1);
        QCOMPARE(reopened, target);
        QCOMPARE(entered, dir);
        // Entering a folder, written as a path ending in "/", moves the embedded dialog there and
        // empties the name field.
        QCOMPARE(left, QString());
    }

    // The unsaved-scan mark goes as soon as the page is saved, without the
    // pointer passing over the strip: what the window shows is what the
    // strip draws now.
    void savedScannedPageLosesItsMarkAtOnce()
    {
        const QStringList pages = postScannedPages(1);
        QCOMPARE(pages.size(), 1);
        thumb()->setCurrItem(0);
        QTRY_VERIFY(viewerHasImage());
        // The strip's area in window coordinates, used to grab exactly that region from the
        // screen.
        const QRect strip(thumb()->mapTo(m_win, QPoint(0, 0)), thumb()->size());
        // shown is what the screen displays and drawn is what the strip renders right now. Both
        // are converted to RGB32, so equal pixels compare equal.
        auto shown = [&]() {
            return m_win->screen()->grabWindow(m_win->winId(), strip.x(), strip.y(), strip.width(), strip.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        auto drawn = [&]() { return thumb()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // The screen may lag behind the first paint, so this waits until the two images agree
        // before taking the marked image.
        QTRY_VERIFY(!shown().isNull() && shown() == drawn());
        const QImage marked = shown();

        const QString dir = caseDir();
        ModalScript script({[&](QWidget* w) { typeAndAccept(w, dir + "kept"); }, click(QMessageBox::Ok)});
        m_win->ui->act_save->trigger();
        // Compared without waiting, because both modals ran before trigger() returned.
        QCOMPARE(script.count(), 2);
        QCOMPARE(script.at(1).text, QStringLiteral("save succeed"));
        // After the save, the current path is no longer inside the cache folder.
        QVERIFY(!m_win->m_currFilePath.startsWith(getCachePath()));
        QTRY_VERIFY(shown() == drawn());
        // The screen now matches a fresh drawing, and that drawing differs from the marked image
        // captured earlier.
        QVERIFY(shown() != marked);
    }

    // ---- scanned pages are not lost by closing them -----------------------

    void closingUnsavedScannedPagesAsksOnce()
    {
        const QString dir = caseDir();
        const QString user = dir + "user.png";
        QVERIFY(writeImage(user, 20, 20));
        thumb()->addItems({user}, false);
        const QStringList scanned = postScannedPages(3);
        QCOMPARE(scanned.size(), 3);
        // The count is one user file plus three scanned pages. The test selects indexes 1 to 3 as
        // the scanned ones, which expects the posted pages to follow the user file.
        QCOMPARE(count(), 4);

        // In English the question counts the pages.
        QTranslator english;
        // With this translation installed, the question gives the number of pages.
        QVERIFY(english.load(":translation/Scanner_zh_EN.qm"));
        QCoreApplication::installTranslator(&english);
        selectOnly({1, 2, 3});
        {
            ModalScript script({click(QMessageBox::No)});
            m_win->ui->act_closeFile->trigger();
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).text, QStringLiteral("3 scanned pages have not been saved. Close them anyway?"));
            // Answering No closes nothing.
            QCOMPARE(count(), 4);
        }
        QCoreApplication::removeTranslator(&english);
        {
            ModalScript script({click(QMessageBox::Yes)});
            m_win->ui->act_closeFile->trigger();
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).title, QStringLiteral("Question"));
            // Answering Yes closes exactly the three scanned pages, and the user file stays at
            // index 0.
            QCOMPARE(count(), 1);
            QCOMPARE(nameAt(0), user);
        }
        // Closing a user file asks nothing.
        {
            selectOnly({0});
            // A script with no handlers: any modal that appears would be counted.
            ModalScript script;
            m_win->ui->act_closeFile->trigger();
            // Gives any queued modal a chance to appear before the count is checked.
            QTest::qWait(50);
            QCOMPARE(script.count(), 0);
            QCOMPARE(count(), 0);
        }

        // The window still counts them, though no item shows them.
        const QString unsaved = "There are pictures that have not been saved.\nAre you sure to close?";
        {
            ModalScript script({click(QMessageBox::No)});
            // No page is left in the strip, yet the window still asks about unsaved pictures, and
            // close() returns false after No.
            QVERIFY(!m_win->close());
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).title, QStringLiteral("Question"));
            QCOMPARE(script.at(0).text, unsaved);
        }
        // Until the cache is cleared.
        for (const QString& name : scanned)
            QVERIFY(QFile::remove(name));
        {
            ModalScript script({click(QMessageBox::No)});
            QVERIFY(!m_win->close());
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).title, QStringLiteral("tips"));
            QCOMPARE(script.at(0).text, QStringLiteral("Are you sure to close?"));
        }
    }

    void closeAllFromTheMenuAsksAboutScannedPages()
    {
        const QStringList scanned = postScannedPages(2);
        QCOMPARE(count(), 2);
        // The first trigger is answered No and leaves both pages, and the second is answered Yes.
        // The count of 2 shows one question per trigger.
        ModalScript script({click(QMessageBox::No), click(QMessageBox::Yes)});
        m_win->ui->act_closeAll->trigger();
        QCOMPARE(count(), 2);
        m_win->ui->act_closeAll->trigger();
        QCOMPARE(script.count(), 2);
        QCOMPARE(count(), 0);
        for (const QString& name : scanned)
            QFile::remove(name);
    }

    // ---- delete goes to the trash ------------------------------------------

    void deleteMovesToTheTrash()
    {
        const QString dir = caseDir();
        const QString a = dir + "a.png", b = dir + "b.png", c = dir + "c.png";
        for (const QString& f : {a, b, c})
            QVERIFY(writeImage(f, 20, 10));
        thumb()->addItems({a, b, c}, false);
        // Item 1 is both current and the only one selected, so it is the file deleted and the one
        // the viewer loses.
        thumb()->setCurrItem(1);
        QTRY_VERIFY(viewerHasImage());
        selectOnly({1});

        QString informative;
        ModalScript script({[&](QWidget* w) {
            informative = qobject_cast<QMessageBox*>(w)->informativeText();
            click(QMessageBox::Yes)(w);
        }});
        QCOMPARE(m_win->ui->act_deleteFile->shortcut(), QKeySequence(Qt::Key_Delete));
        m_win->ui->act_deleteFile->trigger();
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.at(0).text, QStringLiteral("Are you sure to delete selected file?"));
        QVERIFY2(informative.contains("trash"), qPrintable(informative));
        QVERIFY(!QFileInfo::exists(b));
        // The trash checked is the one under XDG_DATA_HOME, as the freedesktop trash layout
        // defines it: the file goes into files/ and its record into info/ as name.trashinfo.
        const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash/";
        QVERIFY2(QFileInfo(trash + "files/b.png").isFile(),
                 qPrintable(QDir(trash + "files").entryList().join(",") + " in " + trash));
        QVERIFY(QFileInfo(trash + "info/b.png.trashinfo").isFile());
        // The neighbour took the deleted item's place in the viewer.
        QCOMPARE(count(), 2);
        // After b is removed, c, which followed it, becomes current.
        QCOMPARE(m_win->m_currFilePath, c);
        QVERIFY(viewerHasImage());
    }

    void deleteWhereThereIsNoTrashAsksAgain_data()
    {
        QTest::addColumn<bool>("permanently");
        QTest::newRow("No keeps the file and its item") << false;
        QTest::newRow("Yes deletes it") << true;
    }

    void deleteWhereThereIsNoTrashAsksAgain()
    {
        QFETCH(bool, permanently);
        // A trash folder that cannot be made: a plain file in its place.
        const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Trash";
        // Makes sure the parent exists, then removes any trash folder left by earlier tests before
        // a plain file takes its name.
        QDir().mkpath(QFileInfo(trash).path());
        QDir(trash).removeRecursively();
        QFile blocker(trash);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const QString dir = caseDir();
        const QString a = dir + "a.png";
        QVERIFY(writeImage(a, 20, 10));
        thumb()->addItems({a}, false);
        selectOnly({0});
        // The first Yes confirms the delete. The second answer goes to the warning that the file
        // cannot be moved to the trash.
        ModalScript script({click(QMessageBox::Yes), click(permanently ? QMessageBox::Yes : QMessageBox::No)});
        m_win->ui->act_deleteFile->trigger();
        // The blocker is removed once trigger() has returned with both modals answered, so later
        // tests can use the trash again.
        QFile::remove(trash);
        QCOMPARE(script.count(), 2);
        QCOMPARE(script.at(1).title, QStringLiteral("Warning"));
        QVERIFY2(script.at(1).text.startsWith("1 file(s) cannot be moved to the trash. Delete them permanently?"),
                 qPrintable(script.at(1).text));
        // The file survives and its item stays exactly when the warning was answered No.
        QCOMPARE(QFileInfo::exists(a), !permanently);
        QCOMPARE(count(), permanently ? 0 : 1);
    }

    // ---- no silent blanks ------------------------------------------------------

    void unreadablePageSaysWhy()
    {
        const QString dir = caseDir();
        const QString good = dir + "good.png";
        const QString damaged = dir + "damaged.jpg";
        QVERIFY(writeImage(good, 40, 30));
        // Saved large enough that cutting the file to 700 bytes leaves the headers and removes the
        // pixel data.
        QVERIFY(writeImage(damaged, 400, 300));
        {
            // Cut short after the headers: the picture itself is gone.
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(700));
        }
        thumb()->addItems({good, damaged}, false);
        // A script with no handlers, so any question raised while loading the damaged page is
        // counted.
        ModalScript script;
        thumb()->setCurrItem(1);
        QTest::qWait(50);
        QCOMPARE(script.count(), 0); // an existing file: no "file lost" question
        QVERIFY(!viewerHasImage());
        // The message is a fixed first line followed by a reason, which must not be empty.
        const QString message = m_win->m_view->message();
        QVERIFY2(message.startsWith(QStringLiteral("This page cannot be shown.\n")), qPrintable(message));
        QVERIFY(message.size() > QStringLiteral("This page cannot be shown.\n").size());
        QVERIFY2(deviceStatus().startsWith(QStringLiteral("Cannot read ")) && deviceStatus().contains("damaged.jpg"),
                 qPrintable(deviceStatus()));
        // section('\n', 1) takes everything after the first newline. For "This page cannot be
        // shown.\nX" it gives "X", which the status must end with.
        QVERIFY(deviceStatus().endsWith(message.section('\n', 1)));

        // The next good page clears the message.
        thumb()->setCurrItem(0);
        QTRY_VERIFY(viewerHasImage());
        QVERIFY(m_win->m_view->message().isEmpty());
        // Showing a good page puts the device text back in the status.
        QVERIFY2(deviceStatus().startsWith(QStringLiteral("Device ")), qPrintable(deviceStatus()));
    }

    // A long status text (a path) does not make the window wider.
    void longStatusTextKeepsTheWindowSize()
    {
        const QSize size = m_win->size();
        const int minimum = m_win->minimumSizeHint().width();
        // A 200-character folder name makes the status path far wider than the window.
        const QString dir = caseDir() + QString(200, QLatin1Char('d')) + "/";
        QVERIFY(QDir().mkpath(dir));
        const QString damaged = dir + "damaged.png";
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file starts with the PNG signature followed by text, so it is taken as a PNG but
            // cannot be decoded.
            f.write("\x89PNG\r\n\x1a\n not really");
        }
        thumb()->addItems({damaged}, true);
        QTRY_VERIFY(deviceStatus().startsWith(QStringLiteral("Cannot read ")));
        // Lets any pending layout changes run before the sizes are compared.
        QApplication::processEvents();
        QCOMPARE(m_win->minimumSizeHint().width(), minimum);
        QCOMPARE(m_win->size(), size);
        // The full status text stays available as the label's tooltip.
        QCOMPARE(m_win->findChild<QLabel*>("lbl_devSts")->toolTip(), deviceStatus());
    }

    void closingTheCurrentItemShowsItsNeighbour()
    {
        const QString dir = caseDir();
        QStringList files;
        for (const char* n : {"a.png", "b.png", "c.png"}) {
            files << dir + n;
            QVERIFY(writeImage(files.last(), 20, 20));
        }
        thumb()->addItems(files, false);
        // The last of the three items is both current and selected when it is closed.
        thumb()->setCurrItem(2);
        selectOnly({2});
        m_win->ui->act_closeFile->trigger();
        // The last item goes: the one before it is shown.
        QCOMPARE(m_win->m_currFilePath, files.at(1));
        QVERIFY(viewerHasImage());
        thumb()->setCurrItem(0);
        selectOnly({0});
        m_win->ui->act_closeFile->trigger();
        // Closing the first item while b is current leaves b shown, so the viewer still has an
        // image.
        QCOMPARE(m_win->m_currFilePath, files.at(1));
        QVERIFY(viewerHasImage());
    }

    // ---- keys ------------------------------------------------------------------

    void keysAreBoundAndShown()
    {
        QCOMPARE(m_win->ui->act_saveAs->shortcut(), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S));
        QCOMPARE(m_win->ui->act_zoomIn->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_Plus));
        QCOMPARE(m_win->ui->act_zoomOut->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_Minus));
        QCOMPARE(m_win->ui->act_realSize->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_0));
        QCOMPARE(m_win->ui->act_fullscreen->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(m_win->ui->act_deleteFile->shortcut(), QKeySequence(Qt::Key_Delete));
        // The menus belong to the window, so the keys reach the actions.
        QVERIFY(m_win->ui->menu_file->actions().contains(m_win->ui->act_saveAs));
    }

    void zoomKeysStepLikeTheButtons()
    {
        const QString dir = caseDir();
        const QString page = dir + "big.png";
        // Large enough that fitting it into the viewer gives a scale below 0.5.
        QVERIFY(writeImage(page, 3000, 2000));
        thumb()->addItems({page}, true);
        QTRY_VERIFY(viewerHasImage());
        QApplication::setActiveWindow(m_win);
        QTRY_VERIFY(m_win->isActiveWindow());
        const double fitted = m_win->m_view->scale();
        QVERIFY(fitted > 0 && fitted < 0.5);

        // Ctrl+Plus multiplies the scale by 1.2. For example, a fitted 0.2 becomes 0.24, and the
        // ratio check allows 1% either way.
        QTest::keyClick(m_win, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY2(qAbs(m_win->m_view->scale() / fitted - 1.2) < 0.01,
                 qPrintable(QString::number(m_win->m_view->scale() / fitted)));
        const double afterKey = m_win->m_view->scale();
        // Zoom Out divides by the same factor, coming back to the fitted scale within 0.001, and
        // Zoom In then returns to the value after the key.
        m_win->ui->act_zoomOut->trigger(); // the button steps back by the same factor
        QVERIFY(qAbs(m_win->m_view->scale() - fitted) < 0.001);
        m_win->ui->act_zoomIn->trigger();
        QVERIFY(qAbs(m_win->m_view->scale() - afterKey) < 0.001);
        QTest::keyClick(m_win, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(qAbs(m_win->m_view->scale() - fitted) < 0.001);
        QTest::keyClick(m_win, Qt::Key_0, Qt::ControlModifier);
        // Ctrl+0 shows the page at real size, scale 1.0.
        QCOMPARE(m_win->m_view->scale(), 1.0);
    }

    // ---- the scanner library speaks the interface language ------------------

    void scannerDialogsInChinese()
    {
        QVERIFY(device());
        QTranslator qt, program;
        // Installs the Qt and program translations for Chinese. Both are removed at the end of the
        // test so later tests see English.
        installTranslations("chinese", qt, program);
        QString title, groupTitle;
        bool driverTitleKept = false;
        {
            ModalScript script({[&](QWidget* w) {
                title = w->windowTitle();
                if (auto box = w->findChild<QGroupBox*>())
                    groupTitle = box->title();
                // Checks whether any label still shows the driver's "Scan mode:" untranslated.
                for (QLabel* l : w->findChildren<QLabel*>())
                    driverTitleKept = driverTitleKept || l->text() == QLatin1String("Scan mode:");
                qobject_cast<QDialog*>(w)->reject();
            }});
            m_win->ui->act_scannerSettings->trigger();
            QTRY_COMPARE(script.count(), 1);
        }
        QVERIFY2(title.startsWith(QString::fromUtf8("扫描仪设置")), qPrintable(title));
        QCOMPARE(groupTitle, QString::fromUtf8("扫描设置"));
        QVERIFY(driverTitleKept); // the driver's own option titles stay as it gives them

        QString choiceTitle, prompt;
        {
            ModalScript choice({[&](QWidget* w) {
                choiceTitle = w->windowTitle();
                if (auto label = w->findChild<QLabel*>())
                    prompt = label->text();
                // Accepting the chooser keeps a device selected, which the later device() check
                // confirms.
                qobject_cast<QDialog*>(w)->accept();
            }});
            m_win->ui->act_selectDevice->trigger();
            QTRY_COMPARE(choice.count(), 1);
        }
        QCOMPARE(choiceTitle, QString::fromUtf8("选择扫描仪"));
        QCOMPARE(prompt, QString::fromUtf8("请选择要使用的扫描仪："));
        QVERIFY(device());
        QCoreApplication::removeTranslator(&program);
        QCoreApplication::removeTranslator(&qt);
    }

    // ---- the window stays fluid ------------------------------------------------

    void heldViewerKeepsItsImageUntilReleased()
    {
        KxImgView view;
        view.resize(400, 300);
        KxImage a = nullptr, b = nullptr;
        QCOMPARE(KxBase_CreateImage(40, 30, KX_IMAGE_RGB, KX_ORIGIN_TOP, &a), KX_OK);
        QCOMPARE(KxBase_CreateImage(50, 20, KX_IMAGE_GRAY, KX_ORIGIN_TOP, &b), KX_OK);
        QCOMPARE(view.addImage(a), KX_OK);
        KxImage held = nullptr;
        view.getImage(&held);
        // While the view is held, addImage leaves the shown image in place and rotateLeft answers
        // KX_E_REFUSED. After releaseHold, the last added image, 50x20, is shown.
        view.holdImage();
        QCOMPARE(view.addImage(b), KX_OK);
        KxImage still = nullptr;
        view.getImage(&still);
        QCOMPARE(still, held); // a worker may be reading it
        QCOMPARE(view.rotateLeft(), KX_E_REFUSED);
        view.releaseHold();
        KxImage now = nullptr;
        view.getImage(&now);
        KxImageInfo info = {};
        KxBase_GetImageInfo(now, &info);
        QCOMPARE(QSize(info.width, info.height), QSize(50, 20));
        // The test destroys both images it created once the view is done with them.
        KxBase_DestroyImage(a);
        KxBase_DestroyImage(b);
    }

    void preparedPageCarriesItsReducedCopy()
    {
        KxImage page = nullptr;
        QCOMPARE(KxBase_CreateImage(4000, 3000, KX_IMAGE_BGR, KX_ORIGIN_TOP, &page), KX_OK);
        // The fit is 400/4000 = 300/3000 = 0.1. Copies are reduced by powers of two: 1/8 gives
        // 500x375, which is still at least the fitted size, while 1/16 would give 250x187.
        std::unique_ptr<KxImgViewPage> prepared(KxImgView::preparePage(page, QSize(400, 300)));
        // The source is destroyed before the checks, so the prepared page is expected to stand on
        // its own.
        KxBase_DestroyImage(page);
        QVERIFY(prepared && prepared->image);
        KxImageInfo info = {};
        KxBase_GetImageInfo(prepared->image, &info);
        QCOMPARE(info.type, int32_t(KX_IMAGE_RGB)); // shown as RGB
        // Fitted at 1/10: the coarsest copy still larger than that is 1/8.
        QCOMPARE(prepared->levelShift, 3);
        QCOMPARE(prepared->level.size(), QSize(500, 375));
        KxImgView view;
        view.resize(400, 300);
        // release() gives up the unique_ptr's ownership, so the view must take the page. The view
        // then shows it at the prepared scale of 0.1.
        QCOMPARE(view.addPage(prepared.release()), KX_OK);
        QVERIFY(qAbs(view.scale() - 0.1) < 0.001);
    }

    void largePageLoadsWhileTheWindowRuns()
    {
        // A page big enough to take a while to decode: timers keep firing
        // while it loads, and the page then shows as usual.
        const QString dir = caseDir();
        const QString page = dir + "large.png";
        // 4000x5000 grey pixels, large enough that decoding takes a noticeable time.
        QVERIFY(writeImage(page, 4000, 5000, KX_IMAGE_GRAY));
        thumb()->addItems({page}, false);
        int ticks = 0;
        QTimer ticker;
        // A 1 ms timer counts how often the event loop runs while setCurrItem loads the page.
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, [&]() { ++ticks; });
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        thumb()->setCurrItem(0);
        const qint64 took = clock.elapsed();
        ticker.stop();
        QVERIFY(viewerHasImage());
        int shownPage = -1;
        // The viewer reports the file it shows and the page number within it, here page 0.
        QCOMPARE(m_win->m_view->shownSource(&shownPage), page);
        QCOMPARE(shownPage, 0);
        // Only a load that took more than 100 ms can show whether timers kept firing. A faster
        // load gives just a warning.
        if (took > 100)
            QVERIFY2(ticks > 0, qPrintable(QString("the load took %1 ms with no timer run").arg(took)));
        else
            QWARN("the page loaded too fast to tell");
    }
};

ORVO_TEST_MAIN(TestEveryday)
#include "tst_everyday.moc"
