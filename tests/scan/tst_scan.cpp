// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning through the main window against the virtual scanner: batches into
// the page cache, continuing and the clear question, file types per mode, a
// jam mid-batch, choosing another device, a cache without write access, and
// a small, then full, cache volume.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <atomic>

#include "testenv.h"

#include "KxBase.h"
#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "KxSane.h"
#include "cachefolder.h"
#include "configstore.h"
#include "deviceuser.h"
#include "mainwindow.h"

namespace {

// Two minutes per wait; `waitAnswered` applies it to each of its two waits separately, so one scan
// may take up to twice this before the test fails.
const int kScanTimeoutMs = 120000;
// Compared exactly, in English, because `init` builds the window with the "english" language; this
// question ends every scan in these tests.
const char* const kContinueText = "This scan is complete. Do you want to continue scanning?";
// The device line's text when no device is open, compared after the device choice is cancelled.
const char* const kSelectText = "Please go to 'Menu Bar ->Scan' to select a device";

using orvotest::click;
using orvotest::clickText;
using Seen = orvotest::ModalSeen;
// One script at a time: a script refuses the boxes beyond its answers.
using SeenLog = orvotest::ModalScript;

// Reads a file through the image library. `format` is written only when a pointer is given. If
// loading fails, `info` stays all zeros, so a width of 0 marks an unreadable file, which
// `smallThenFullCacheVolume` relies on.
KxImageInfo fileInfo(const QString& name, int32_t* format = nullptr)
{
    KxImageInfo info{};
    KxImage image = nullptr;
    const std::string path = getStdString(name);
    if (format)
        KxImgFmt_GetImgFmtType(path.c_str(), format);
    if (KxImgFmt_LoadImage(path.c_str(), 0, nullptr, 0, KX_ORIGIN_TOP, &image) == KX_OK)
        KxBase_GetImageInfo(image, &info);
    KxBase_DestroyImage(image);
    return info;
}

} // namespace

// Each test gets a fresh window from `init`. `cleanup` removes the cache folder, the configuration
// file and any mount, so no test sees another's pages, settings or volume.
class TestScan : public QObject
{
    Q_OBJECT

private:
    // Reset in `cleanup` before the cache folder is removed, so the window is gone before its
    // files are deleted.
    std::unique_ptr<MainWindow> m_w;
    // Non-empty only while `smallThenFullCacheVolume` has a file system mounted here; `cleanup`
    // unmounts it and clears the path.
    QString m_mountPoint;

    // Null when the window holds no device user, as after a cancelled device choice.
    KxSaneDevice device() { return m_w->m_devUser ? m_w->m_devUser->device() : nullptr; }

    // A failed check inside this helper is recorded but only returns from the helper, so the
    // calling test goes on with its next step.
    void setOption(const char* name, const char* value)
    {
        QVERIFY(device());
        QCOMPARE(KxSane_SetDeviceOption(device(), name, value), KX_OK);
    }

    // Small pages keep the suite fast where the size is not the point.
    void configure(const char* source, const char* mode = "Color", const char* depth = "8")
    {
        setOption("source", source);
        setOption("mode", mode);
        setOption("depth", depth);
        // At 25 dpi an A4 sheet is about 8.27 in × 25 ≈ 206 px wide, which is the range
        // `feederBatchIntoCache` checks.
        setOption("resolution", "25");
    }

    QAction* action(const char* name) { return m_w->findChild<QAction*>(name); }

    // Asks the strip for its count, then for each file name by index, so the list keeps the
    // strip's order; the tests compare before and after scans in that order.
    QStringList stripNames()
    {
        QStringList names;
        int n = 0;
        m_w->m_thumb->getItemCount(&n);
        for (int i = 0; i < n; ++i) {
            QString name;
            m_w->m_thumb->getItemFileName(i, name);
            names << name;
        }
        return names;
    }

    // Starts at -1, so -1 comes back if the strip writes nothing.
    int currentItem()
    {
        int c = -1;
        m_w->m_thumb->getCurrItem(&c);
        return c;
    }

    QLabel* deviceLine() { return m_w->findChild<QLabel*>("lbl_devSts"); }
    // The error state is read only from the label's text colour being pure red; no other flag is
    // checked.
    bool deviceLineIsError() { return deviceLine()->palette().color(QPalette::WindowText) == QColor(Qt::red); }

    // Returns zeros when the viewer holds no image, so a width of 0 means nothing is shown.
    KxImageInfo viewerInfo()
    {
        KxImageInfo info{};
        KxImage image = nullptr;
        m_w->m_view->getImage(&image);
        if (image)
            KxBase_GetImageInfo(image, &info);
        return info;
    }

    // Waits for the scan's boxes to be answered and the scan state to settle.
    void waitAnswered(const SeenLog& log, int boxes)
    {
        // The boxes are awaited first and the end of scanning second, so callers read the strip
        // only after the last answer and the end of the scan.
        QTRY_VERIFY_WITH_TIMEOUT(log.count() == boxes, kScanTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_w->m_isScanning, kScanTimeoutMs);
    }

    static void verifyContinueQuestion(const Seen& s)
    {
        QCOMPARE(s.title, QStringLiteral("Prompt"));
        QCOMPARE(s.text, QString::fromLatin1(kContinueText));
    }

private slots:
    // Fails the whole run unless SANE is pointed at the virtual scanner's configuration, since
    // every test here expects that device to open.
    void initTestCase()
    {
        QCOMPARE(QString::fromLocal8Bit(qgetenv("SANE_CONFIG_DIR")), QStringLiteral(ORVO_VIRTUAL_SCANNER_DIR));
    }

    void init()
    {
        // The "english" argument makes the window's texts match the English strings compared
        // below.
        m_w.reset(new MainWindow("english"));
        m_w->show();
        // The window must be exposed before the device line and actions are checked.
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QVERIFY2(m_w->m_devUser, "the virtual scanner opens at start-up");
        QCOMPARE(deviceLine()->text(), QString("Device %1 is open").arg(m_w->m_devUser->GetName()));
        QVERIFY(!deviceLineIsError());
    }

    void cleanup()
    {
        // The window is destroyed first, then its cache folder and configuration file are removed.
        m_w.reset();
        QDir(getCachePath()).removeRecursively();
        QFile::remove(getCfgFilePath());
        if (!m_mountPoint.isEmpty()) {
            // A lazy unmount (`-l`) detaches the volume even if something still holds it open.
            QProcess::execute("umount", {"-l", m_mountPoint});
            m_mountPoint.clear();
        }
    }

    // A feeder batch lands in the cache as ten JPEG pages, each appearing in
    // the strip while the scan still runs; No selects the last page.
    void feederBatchIntoCache()
    {
        configure("Automatic Document Feeder");
        const QString cache = getCachePath();
        // The cache must not exist beforehand, so the check at the end proves the scan created it.
        QVERIFY(!QFileInfo::exists(cache));

        QList<int> countsWhileScanning;
        // `watch` is the connection's context object, so the connection ends when this test
        // returns.
        QObject watch;
        connect(m_w->m_thumb, &KxImgThumb::itemCountChanged, &watch, [&](int count) {
            // Counts are recorded only while scanning, to show that pages reach the strip before
            // the batch ends.
            if (m_w->m_isScanning)
                countsWhileScanning << count;
        });
        const SeenLog log = SeenLog({click(QMessageBox::No)});
        QVERIFY(action("act_acquire")->isEnabled());
        action("act_acquire")->trigger();
        waitAnswered(log, 1);
        verifyContinueQuestion(log.at(0));

        const QStringList names = stripNames();
        QCOMPARE(names.size(), 10);
        // `value(0)` gives 0 when no count was recorded, so this also fails if nothing appeared
        // during the scan.
        QCOMPARE(countsWhileScanning.value(0), 1);
        for (const QString& name : names) {
            QVERIFY2(name.startsWith(cache), qPrintable(name)); // drawn with the cache mark "*"
            QVERIFY2(name.endsWith(".jpg"), qPrintable(name));
            int32_t format = 0;
            const KxImageInfo info = fileInfo(name, &format);
            QCOMPARE(format, KX_FMT_JPEG);
            QCOMPARE(info.type, KX_IMAGE_RGB);
            QVERIFY(info.width > 200 && info.width < 215); // A4 at 25 dpi
        }
        // Ten distinct names in a set show that no two pages share a cache file.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 10);
        QVERIFY2(isMarkedCacheDir(cache), "the scan created the cache folder and marked it as ours");

        // Index 9 is the last of ten pages.
        QCOMPARE(currentItem(), 9);
        const KxImageInfo last = fileInfo(names.last());
        const KxImageInfo shown = viewerInfo();
        QCOMPARE(shown.width, last.width);
        QCOMPARE(shown.height, last.height);
        QVERIFY(action("act_acquire")->isEnabled());
        QVERIFY(!deviceLineIsError());
    }

    // Continuing repeats the same kind of scan; a second command asks about
    // the pages already listed, and each answer does what it says.
    void continueAndClearQuestion()
    {
        configure("Automatic Document Feeder");
        // Yes to the first question starts one more sheet; No to the second ends the run, so there
        // are two pages in all.
        SeenLog log = SeenLog({click(QMessageBox::Yes), click(QMessageBox::No)});
        action("act_acquireSingle")->trigger();
        waitAnswered(log, 2);
        verifyContinueQuestion(log.at(0));
        verifyContinueQuestion(log.at(1));
        // One sheet each time, not the rest of the feeder.
        QCOMPARE(stripNames().size(), 2);
        QCOMPARE(currentItem(), 1);

        // Asked because the strip already holds pages when a new scan command comes.
        const QString clearText = "Already exist images in image list.\nDo you want to clear?";
        log = SeenLog({clickText("cancel")});
        action("act_acquireSingle")->trigger();
        QTRY_COMPARE(log.count(), 1);
        QCOMPARE(log.at(0).title, QStringLiteral("Question"));
        QCOMPARE(log.at(0).text, clearText);
        QCOMPARE(QSet<QString>(log.at(0).buttons.begin(), log.at(0).buttons.end()),
                 (QSet<QString>{"Clear, then start scan", "Do NOT clear, then start scan", "cancel"}));
        // Gives a scan time to start, so the next check shows that cancel really started none.
        QTest::qWait(300);
        QVERIFY(!m_w->m_isScanning);
        QCOMPARE(stripNames().size(), 2);

        const QStringList before = stripNames();
        log = SeenLog({clickText("Do NOT clear, then start scan"), click(QMessageBox::No)});
        action("act_acquireSingle")->trigger();
        waitAnswered(log, 2);
        verifyContinueQuestion(log.at(1));
        // Not clearing keeps the first two names in place and appends the new page: 2 + 1 = 3, and
        // the current item is index 2.
        QCOMPARE(stripNames().mid(0, 2), before);
        QCOMPARE(stripNames().size(), 3);
        QCOMPARE(currentItem(), 2);

        log = SeenLog({clickText("Clear, then start scan"), click(QMessageBox::No)});
        action("act_acquireSingle")->trigger();
        waitAnswered(log, 2);
        verifyContinueQuestion(log.at(1));
        QCOMPARE(stripNames().size(), 1);
        // After clearing, the single page is a new file, not one of the earlier names.
        QVERIFY(!before.contains(stripNames().at(0)));
        QCOMPARE(currentItem(), 0);
    }

    // A jam after the third sheet keeps the three pages, says why on the
    // device line, and still ends with the usual question.
    void feederJamKeepsPages()
    {
        configure("Automatic Document Feeder");
        KxSaneDevice dev = device();
        // These are atomic because the handler runs on the scanner's thread (`DirectConnection`)
        // while the test thread reads them.
        std::atomic<int> posted{0};
        // Starts at a failure value, so the check after the scan proves the jam option was
        // actually set.
        std::atomic<KxResult> jamSet{KX_E_REFUSED};
        QObject watch;
        // Runs on the scanner's thread, between two sheets.
        connect(
            m_w.get(), &MainWindow::post_new_image, &watch,
            [&](QString) {
                // Setting the option after the third posted page makes the next sheet's read
                // report a jam, leaving exactly three pages.
                if (++posted == 3)
                    jamSet = KxSane_SetDeviceOption(dev, "read-return-value", "SANE_STATUS_JAMMED");
            },
            Qt::DirectConnection);
        SeenLog log = SeenLog({click(QMessageBox::No)});
        action("act_acquire")->trigger();
        waitAnswered(log, 1);
        verifyContinueQuestion(log.at(0));
        QCOMPARE(jamSet.load(), KX_OK);

        const QStringList names = stripNames();
        QCOMPARE(names.size(), 3);
        for (const QString& name : names)
            QVERIFY(QFileInfo(name).isFile());
        QCOMPARE(currentItem(), 2);
        QCOMPARE(deviceLine()->text(), QStringLiteral("Scanning stopped: Document feeder jammed"));
        QVERIFY(deviceLineIsError());

        // The next clean scan puts the device line back.
        setOption("read-return-value", "Default");
        // A new script replaces the first, which would refuse further boxes.
        log = SeenLog({clickText("Do NOT clear, then start scan"), click(QMessageBox::No)});
        action("act_acquireSingle")->trigger();
        waitAnswered(log, 2);
        // The one clean sheet joins the three kept pages: 3 + 1 = 4.
        QCOMPARE(stripNames().size(), 4);
        QCOMPARE(deviceLine()->text(), QString("Device %1 is open").arg(m_w->m_devUser->GetName()));
        QVERIFY(!deviceLineIsError());
    }

    // Choosing a device drops the open one first (the library would refuse
    // to open the same scanner twice), with the window disabled and closing
    // refused while the choice is shown; cancelling leaves no device.
    void selectDeviceDropsOpenOne()
    {
        // Every field starts at the opposite of the value the test expects, so a handler that
        // never ran fails each check.
        struct During {
            bool windowEnabled = true;
            bool allowClose = true;
            bool closed = true;
            bool hadDevice = true;
            bool dialogEnabled = false;
            QString title;
        };
        // Shared so the handler, which holds its own copy of the pointer, and this test read the
        // same record.
        auto during = std::make_shared<During>();
        auto answerChoice = [&](bool accept) {
            return orvotest::answerNextModal([this, during, accept](QWidget* w) {
                during->windowEnabled = m_w->isEnabled();
                during->allowClose = m_w->m_allowClose;
                during->hadDevice = m_w->m_devUser != nullptr;
                // Tries to close the main window while the choice is shown; this should be
                // refused.
                during->closed = m_w->close();
                during->title = w->windowTitle();
                during->dialogEnabled = w->isEnabled();
                auto dlg = qobject_cast<QDialog*>(w);
                if (accept)
                    dlg->accept();
                else
                    dlg->reject();
            });
        };

        // First round: the choice is accepted, so a device must be open again afterwards.
        auto seen = answerChoice(true);
        m_w->findChild<QAction*>("act_selectDevice")->trigger();
        QVERIFY(seen->seen);
        QCOMPARE(during->title, QStringLiteral("Select Scanner"));
        QVERIFY(!during->windowEnabled);
        QVERIFY2(during->dialogEnabled, "the device list must stay usable");
        QVERIFY(!during->allowClose);
        QVERIFY(!during->closed);
        QVERIFY(!during->hadDevice);
        QVERIFY(m_w->m_devUser);
        QCOMPARE(deviceLine()->text(), QString("Device %1 is open").arg(m_w->m_devUser->GetName()));
        QVERIFY(m_w->isEnabled());
        QVERIFY(m_w->m_allowClose);
        QVERIFY(action("act_acquire")->isEnabled());

        // The new device scans.
        configure("Flatbed");
        {
            const SeenLog log = SeenLog({click(QMessageBox::No)});
            action("act_acquire")->trigger();
            waitAnswered(log, 1);
            QCOMPARE(stripNames().size(), 1);
        }

        // Second round: the choice is rejected. The open device is still dropped before the list
        // is shown, so none is left.
        seen = answerChoice(false);
        m_w->findChild<QAction*>("act_selectDevice")->trigger();
        QVERIFY(seen->seen);
        QVERIFY(!during->hadDevice);
        QVERIFY(!m_w->m_devUser);
        QCOMPARE(deviceLine()->text(), QString::fromLatin1(kSelectText));
        QVERIFY(!deviceLineIsError());
        QVERIFY(!action("act_acquire")->isEnabled());
        // With no device, both scanning and scanner settings are disabled.
        QVERIFY(!action("act_scannerSettings")->isEnabled());
        QVERIFY(m_w->isEnabled());
        QVERIFY(m_w->m_allowClose);
    }

    // A cache folder that cannot be created stops the command before the
    // scanner moves.
    void cacheWithoutWriteAccess()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath("plainfile");
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a folder");
        }
        const QString cache = blocker + "/Cache/";
        saveCfgValue("save", "cachePath", cache);
        // Confirms the cache path is read back from the configuration just written.
        QCOMPARE(getCachePath(), cache);

        // Both scan commands must refuse in the same way.
        for (const char* command : {"act_acquire", "act_acquireSingle"}) {
            const SeenLog log = SeenLog({click(QMessageBox::Ok)});
            action(command)->trigger();
            QTRY_COMPARE(log.count(), 1);
            QCOMPARE(log.at(0).title, QStringLiteral("error"));
            QCOMPARE(log.at(0).text, QString("cache path folder limit:%1").arg(cache));
            // The device line repeats the box's text, in red.
            QCOMPARE(deviceLine()->text(), log.at(0).text);
            QVERIFY(deviceLineIsError());
            // Gives a scan time to start, so the next checks show that none did.
            QTest::qWait(300);
            QVERIFY(!m_w->m_isScanning);
            QVERIFY(stripNames().isEmpty());
        }
    }

    // On a small volume the user is asked first; on a volume that fills up
    // the scan stops, the pages written are kept, nothing half-written is
    // left, and the page that did not fit is still shown.
    void smallThenFullCacheVolume()
    {
        QTemporaryDir dir;
        m_mountPoint = dir.path();
        // A 160 KiB tmpfs needs mount rights; without them the test is skipped.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=160k", "tmpfs", m_mountPoint}) != 0) {
            // Cleared before skipping, so `cleanup` does not unmount a path that was never
            // mounted.
            m_mountPoint.clear();
            QSKIP("cannot mount a small file system here");
        }
        const QString cache = m_mountPoint + "/Cache/";
        saveCfgValue("save", "cachePath", cache);
        configure("Automatic Document Feeder");

        // 160 KiB is far below 1 GB, so this question comes before every scan on this volume.
        const QString lowText = "Detected that there is less than 1GB of disk space. Do you want to continue?";
        // No stops the command before any page is scanned.
        SeenLog log = SeenLog({click(QMessageBox::No)});
        action("act_acquire")->trigger();
        QTRY_COMPARE(log.count(), 1);
        QCOMPARE(log.at(0).title, QStringLiteral("tips"));
        QCOMPARE(log.at(0).text, lowText);
        QTest::qWait(300);
        QVERIFY(!m_w->m_isScanning);
        QVERIFY(stripNames().isEmpty());

        // Yes passes the space question, Ok answers the write error, and No answers the continue
        // question.
        log = SeenLog({click(QMessageBox::Yes), click(QMessageBox::Ok), click(QMessageBox::No)});
        action("act_acquire")->trigger();
        waitAnswered(log, 3);
        QCOMPARE(log.at(0).text, lowText);
        QCOMPARE(log.at(1).title, QStringLiteral("Error"));
        QVERIFY2(log.at(1).text.contains("could not be written to the folder " + cache + ": Not enough disk space"),
                 qPrintable(log.at(1).text));
        verifyContinueQuestion(log.at(2));
        QVERIFY(deviceLineIsError());

        const QStringList names = stripNames();
        // Some pages fit and not all ten did, so the volume filled mid-batch.
        QVERIFY2(!names.isEmpty() && names.size() < 10, qPrintable(QString::number(names.size())));
        // Hidden files count too; only the cache folder's own bookkeeping files are removed before
        // comparing.
        QStringList onDisk = QDir(cache).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        onDisk.erase(std::remove_if(onDisk.begin(), onDisk.end(), CacheFolder::isBookkeeping), onDisk.end());
        QStringList listed;
        for (const QString& name : names) {
            QVERIFY(fileInfo(name).width > 0);
            listed << QFileInfo(name).fileName();
        }
        onDisk.sort();
        listed.sort();
        // Equal sorted lists mean every file on disk is a listed page, so no half-written file was
        // left.
        QCOMPARE(onDisk, listed);
        // The viewer still holds an image: the page that could not be written.
        QVERIFY(viewerInfo().width > 0);
    }

    // Black-and-white pages are cached as BMP, grey and colour as JPEG.
    void cacheFileFollowsMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("type");
        // Each row gives the scan mode and bit depth, then the expected file suffix, stored format
        // and image type.
        QTest::newRow("colour") << "Color" << "8" << ".jpg" << KX_FMT_JPEG << KX_IMAGE_RGB;
        QTest::newRow("grey") << "Gray" << "8" << ".jpg" << KX_FMT_JPEG << KX_IMAGE_GRAY;
        QTest::newRow("line-art") << "Gray" << "1" << ".bmp" << KX_FMT_BMP << KX_IMAGE_BW;
    }

    void cacheFileFollowsMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, depth);
        QFETCH(QString, suffix);
        QFETCH(int, format);
        QFETCH(int, type);
        // The flatbed gives one page per scan.
        configure("Flatbed", qPrintable(mode), qPrintable(depth));
        const SeenLog log = SeenLog({click(QMessageBox::No)});
        action("act_acquire")->trigger();
        waitAnswered(log, 1);

        const QStringList names = stripNames();
        QCOMPARE(names.size(), 1);
        QVERIFY2(names[0].endsWith(suffix), qPrintable(names[0]));
        int32_t stored = 0;
        const KxImageInfo info = fileInfo(names[0], &stored);
        QCOMPARE(stored, format);
        QCOMPARE(info.type, type);
        // The viewer shows the scanned page, with the same width as the stored file.
        QCOMPARE(viewerInfo().width, info.width);
    }
};

ORVO_TEST_MAIN(TestScan)
#include "tst_scan.moc"
