// SPDX-License-Identifier: GPL-3.0-or-later
// Scanned pages outlive a crash and are never taken from another run: a
// child run of this program scans into the cache and is killed; the next
// start offers its pages back (Yes restores them in scan order, No leaves
// them and never asks again); closing removes only this run's pages; an
// empty cache folder found at start-up goes at exit like one the program
// made; a later start hands its files to the running instance.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "testenv.h"

#include "KxImgThumb.h"
#include "KxSane.h"
#include "cachefolder.h"
#include "configstore.h"
#include "deviceuser.h"
#include "mainwindow.h"
#include "startup.h"

namespace {

const char kChildFlag[] = "--scan-and-wait";
const int kTimeoutMs = 60000;

QString restoreText(int n)
{
    return QString("%1 scanned pages from an earlier session were not saved. Restore them?").arg(n);
}

bool writeImage(const QString& path)
{
    QImage img(16, 12, QImage::Format_RGB888);
    img.fill(Qt::darkCyan);
    return img.save(path);
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

public:
    // The child: scans a feeder batch into the cache through the window,
    // tells the parent its pages once the batch is done, then waits in the
    // "continue scanning?" question until it is killed.
    static int scanAndWait()
    {
        MainWindow w("english");
        w.show();
        KxSaneDevice device = w.m_devUser ? w.m_devUser->device() : nullptr;
        if (!device)
            return 2;
        KxSane_SetDeviceOption(device, "source", "Automatic Document Feeder");
        KxSane_SetDeviceOption(device, "resolution", "25");
        orvotest::answerNextModal(
            [&w](QWidget*) {
                int n = 0;
                w.m_thumb->getItemCount(&n);
                for (int i = 0; i < n; ++i) {
                    QString name;
                    w.m_thumb->getItemFileName(i, name);
                    std::printf("page %s\n", name.toUtf8().constData());
                }
                std::printf("ready\n");
                std::fflush(stdout);
            },
            kTimeoutMs);
        w.findChild<QAction*>("act_acquire")->trigger();
        return qApp->exec();
    }

private:
    QList<QProcess*> m_children;

    // Starts a child run and returns the pages it scanned; it keeps running.
    QStringList startScanningChild()
    {
        auto* child = new QProcess(this);
        m_children << child;
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), {kChildFlag});
        QStringList pages;
        QString pending;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kTimeoutMs) {
            if (!child->waitForReadyRead(200) && child->state() == QProcess::NotRunning)
                break;
            while (child->canReadLine()) {
                const QString line = QString::fromUtf8(child->readLine()).trimmed();
                if (line == QLatin1String("ready"))
                    return pages;
                if (line.startsWith(QLatin1String("page ")))
                    pages << line.mid(5);
            }
        }
        return QStringList{QStringLiteral("<the child did not finish its scan>")};
    }

    void killChildren()
    {
        for (QProcess* child : m_children) {
            child->kill(); // SIGKILL: no clean-up of any kind
            child->waitForFinished();
            delete child;
        }
        m_children.clear();
    }

    static QStringList stripNames(MainWindow& w)
    {
        QStringList names;
        int n = 0;
        w.m_thumb->getItemCount(&n);
        for (int i = 0; i < n; ++i) {
            QString name;
            w.m_thumb->getItemFileName(i, name);
            names << name;
        }
        return names;
    }

    static bool allExist(const QStringList& files)
    {
        for (const QString& f : files)
            if (!QFileInfo::exists(f))
                return false;
        return !files.isEmpty();
    }

    // Closes the window, answering its question with Yes.
    // The first instance: its window opens what later starts hand over.
    struct FirstInstance {
        SingleInstance instance;
        const bool claimed = instance.claim();
        MainWindow window{QStringLiteral("english")};
        FirstInstance()
        {
            window.show();
            connectInstanceToWindow(instance, window);
        }
    };

    // A later start of the program in dir with these arguments.
    static bool startLater(QProcess& later, const QString& dir, const QStringList& args)
    {
        later.setWorkingDirectory(dir);
        later.start(ORVO_PROGRAM, QStringList{"-language=english"} + args);
        return later.waitForStarted();
    }

    static bool closeWindow(MainWindow& w)
    {
        orvotest::ModalScript script({orvotest::click(QMessageBox::Yes)});
        return w.close();
    }

private slots:
    void init()
    {
        QFile::remove(getCfgFilePath());
        QDir(getCachePath()).removeRecursively();
    }

    void cleanup() { killChildren(); }

    // A killed run's pages come back: Yes restores them in scan order as
    // unsaved pages, and closing then removes them; a page file that never
    // got listed (written mid-way, or a stray) is neither offered nor touched.
    void killedRunIsRestored()
    {
        const QStringList pages = startScanningChild();
        QVERIFY2(pages.size() >= 2 && allExist(pages), qPrintable(pages.join('\n')));
        killChildren();
        const QString cache = getStdFileName(getCachePath());
        QVERIFY(pages.first().startsWith(cache));
        const QString partial = cache + "f81d4fae-7dec-11d0-a765-00a0c91e6bf6.jpg.tmp";
        QVERIFY(writeImage(cache + "unlisted.png"));
        QFile(partial).open(QIODevice::WriteOnly);

        MainWindow w("english");
        w.show();
        {
            orvotest::ModalScript script({orvotest::click(QMessageBox::Yes)});
            w.offerEarlierScans();
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).title, QString("Question"));
            QCOMPARE(script.at(0).text, restoreText(pages.size()));
        }
        QCOMPARE(stripNames(w), pages);
        QCOMPARE(w.cacheFolder()->runPages(), pages);
        QVERIFY(w.hasUnsavedPictures());

        // Taken back: not offered to a later start again.
        QVERIFY(CacheFolder().earlierPages(cache).isEmpty());

        QVERIFY(closeWindow(w));
        for (const QString& page : pages)
            QVERIFY2(!QFileInfo::exists(page), qPrintable(page));
        QVERIFY(QFileInfo::exists(cache + "unlisted.png"));
        QVERIFY(QFileInfo::exists(partial));
    }

    // No leaves the pages for the cache manager: closing keeps them, and the
    // next start does not ask again.
    void killedRunIsLeft()
    {
        const QStringList pages = startScanningChild();
        QVERIFY2(pages.size() >= 2 && allExist(pages), qPrintable(pages.join('\n')));
        killChildren();
        {
            MainWindow w("english");
            w.show();
            {
                orvotest::ModalScript script({orvotest::click(QMessageBox::No)});
                w.offerEarlierScans();
                QCOMPARE(script.count(), 1);
                QCOMPARE(script.at(0).text, restoreText(pages.size()));
            }
            QVERIFY(stripNames(w).isEmpty());
            QVERIFY(closeWindow(w));
        }
        QVERIFY(allExist(pages));
        MainWindow again("english");
        again.show();
        {
            orvotest::ModalScript none;
            again.offerEarlierScans();
            QCOMPARE(none.count(), 0);
        }
        QVERIFY(closeWindow(again));
        QVERIFY(allExist(pages));
    }

    // A second instance beside a running one neither offers nor removes the
    // first one's pages, and the folder they are in stays.
    void secondInstanceLeavesFirstsPages()
    {
        const QStringList pages = startScanningChild();
        QVERIFY2(pages.size() >= 2 && allExist(pages), qPrintable(pages.join('\n')));
        {
            MainWindow w("english");
            w.show();
            {
                orvotest::ModalScript none;
                w.offerEarlierScans();
                QCOMPARE(none.count(), 0);
            }
            QVERIFY(closeWindow(w));
        }
        QVERIFY(allExist(pages));
    }

    // The cache folder found at start-up: an empty one becomes the
    // program's and goes at exit; one holding the user's files is neither
    // marked nor touched.
    void cacheFolderAtStartUp_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty") << true;
        QTest::newRow("holding a file of the user's") << false;
    }
    void cacheFolderAtStartUp()
    {
        QFETCH(bool, empty);
        const QString cache = getCachePath();
        QVERIFY(QDir().mkpath(cache));
        if (!empty)
            QVERIFY(writeImage(cache + "mine.png"));
        {
            MainWindow w("english");
            w.show();
            QCOMPARE(isMarkedCacheDir(cache), empty);
            QVERIFY(closeWindow(w));
        }
        QCOMPARE(QFileInfo::exists(cache), !empty);
        if (!empty)
            QVERIFY(QFileInfo::exists(cache + "mine.png"));
    }

    // What a run file can make the program offer: only existing plain page
    // files of that folder, each once, from runs whose process is gone.
    void runFilesOfferOnlyTheirOwnPages()
    {
        const QString cache = getStdFileName(getCachePath());
        QVERIFY(QDir().mkpath(cache));
        QTemporaryDir outside;
        QVERIFY(writeImage(outside.filePath("thesis.png")));
        for (const char* name : {"a.png", "b.png", "c.png"})
            QVERIFY(writeImage(cache + name));
        QVERIFY(QFile::link(outside.filePath("thesis.png"), cache + "link.png"));
        auto runFile = [&](const QString& name, const QString& identity, const QStringList& pages) {
            QFile f(cache + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("orvoscan run\n" + identity.toUtf8());
            for (const QString& p : pages)
                f.write("page=" + p.toUtf8() + "\n");
        };
        // An earlier boot's run, and one that died taking the first one over.
        runFile(".orvoscan-run-1-1", "pid=1\nboot=another-boot\nstart=1\n",
                {"b.png", "../" + QFileInfo(outside.path()).fileName() + "/thesis.png", outside.filePath("thesis.png"),
                 "link.png", "gone.png", ".orvoscan-cache"});
        runFile(".orvoscan-run-2-2", "pid=2\nboot=another-boot\nstart=2\n", {"b.png", "a.png"});
        // A live process (this one, under another name) keeps its pages.
        runFile(".orvoscan-run-live", QString("pid=%1\n").arg(QCoreApplication::applicationPid()), {"c.png"});

        CacheFolder folder;
        QCOMPARE(folder.earlierPages(cache), QStringList({cache + "b.png", cache + "a.png"}));
        QCOMPARE(folder.takeEarlierPages(cache), QStringList({cache + "b.png", cache + "a.png"}));
        QVERIFY(folder.earlierPages(cache).isEmpty());
        folder.removeRunPages(cache);
        QVERIFY(!QFileInfo::exists(cache + "a.png") && !QFileInfo::exists(cache + "b.png"));
        QVERIFY(QFileInfo::exists(cache + "c.png"));
        QVERIFY(QFileInfo::exists(cache + ".orvoscan-run-live"));
        QVERIFY(QFileInfo::exists(outside.filePath("thesis.png")));
    }

    // One instance per user: a second claim fails while the first holds on.
    void secondClaimFails()
    {
        auto* first = new SingleInstance;
        QVERIFY(first->claim());
        SingleInstance second;
        QVERIFY(!second.claim());
        delete first; // as if the first instance ended
        SingleInstance third;
        QVERIFY(third.claim());
    }

    // A later start of the program gives its files (a relative path and a
    // file:// URL) to the running instance, whose window opens them, and
    // exits.
    void laterStartHandsOverFiles()
    {
        if (!QFileInfo(ORVO_PROGRAM).isExecutable())
            QSKIP("the program is not built in this tree");
        QTemporaryDir dir;
        QVERIFY(writeImage(dir.filePath("a b.png")));
        QVERIFY(writeImage(dir.filePath("c.png")));

        FirstInstance first;
        QVERIFY(first.claimed);
        MainWindow& w = first.window;

        QProcess later;
        QVERIFY(startLater(later, dir.path(), {"a b.png", QUrl::fromLocalFile(dir.filePath("c.png")).toString()}));
        QElapsedTimer clock;
        clock.start();
        while (later.state() != QProcess::NotRunning && clock.elapsed() < 20000)
            QTest::qWait(20); // the window must answer meanwhile
        QCOMPARE(later.state(), QProcess::NotRunning);
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
        QTRY_COMPARE(stripNames(w), QStringList({getStdFileName(dir.filePath("a b.png")),
                                                 getStdFileName(dir.filePath("c.png"))}));
        QVERIFY(closeWindow(w));
    }

    // A handed-over file that makes the window ask something (one it cannot
    // open) is dealt with once the hand-over is over: the later start has
    // gone and its connection with it by the time the box is answered, and
    // the window runs on and takes the next hand-over.
    void handOverThatAsksKeepsRunning()
    {
        if (!QFileInfo(ORVO_PROGRAM).isExecutable())
            QSKIP("the program is not built in this tree");
        QTemporaryDir dir;
        {
            QFile notes(dir.filePath("notes.txt"));
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("not a picture\n");
        }
        QVERIFY(writeImage(dir.filePath("c.png")));

        FirstInstance first;
        QVERIFY(first.claimed);
        MainWindow& w = first.window;

        {
            QProcess later;
            bool laterEnded = false;
            orvotest::ModalScript boxes({[&](QWidget* box) {
                laterEnded = later.waitForFinished(20000) || later.state() == QProcess::NotRunning;
                QTest::qWait(200); // its connection closes meanwhile
                orvotest::click(QMessageBox::Ok)(box);
            }});
            QVERIFY(startLater(later, dir.path(), {"notes.txt"}));
            QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 20000);
            QCOMPARE(boxes.at(0).text, QString("unsupported file format"));
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QVERIFY(laterEnded);
            QCOMPARE(later.exitCode(), 0);
            QTest::qWait(100);
        }

        QProcess next;
        QVERIFY(startLater(next, dir.path(), {"c.png"}));
        QTRY_COMPARE_WITH_TIMEOUT(stripNames(w), QStringList{getStdFileName(dir.filePath("c.png"))}, 20000);
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
        QVERIFY(closeWindow(w));
    }
};

int main(int argc, char** argv)
{
    // A child keeps the parent's private home: it is the same user's next run.
    const bool child = argc > 1 && qstrcmp(argv[1], kChildFlag) == 0;
    if (!child)
        orvotest::isolateEnvironment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (child)
        return TestRecovery::scanAndWait();
    TestRecovery tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_recovery.moc"
