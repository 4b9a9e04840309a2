// SPDX-License-Identifier: GPL-3.0-or-later
// Language start-up, the configuration store, log housekeeping, the files
// named on the command line and what an installation puts in place.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <sys/stat.h>
#include <utime.h>

#include "configstore.h"
#include "mainwindow.h"
#include "startup.h"
#include "testenv.h"

class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Reads the whole configuration file as UTF-8. An absent or unreadable file yields an empty
    // string, so the contains checks simply fail.
    QString rawConfig() const
    {
        QFile f(getCfgFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // QtTest calls init before every test function, so each one starts like a first start, with no
    // configuration file.
    void init() { QFile::remove(getCfgFilePath()); }

    // With no file present, resolveLanguage must choose chinese and also create the file under the
    // test home's .config folder, with a [global] section holding the choice.
    void noConfigStartsChineseAndWritesIt()
    {
        QVERIFY(!QFile::exists(getCfgFilePath()));
        QCOMPARE(resolveLanguage({"orvoscan"}), QString("chinese"));
        QVERIFY(QFile::exists(getCfgFilePath()));
        QVERIFY(getCfgFilePath().startsWith(orvotest::homePath() + "/.config/"));
        QVERIFY(rawConfig().contains("[global]"));
        QVERIFY(rawConfig().contains("language=chinese"));
    }

    // With an empty configuration, only the exact lowercase values "english" and "chinese" after
    // "-language=" count. A capitalised, empty or unknown value yields chinese. Among repeated
    // options the last one wins. The first element is the program name and is never read as an
    // option.
    void languageArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("english") << QStringList{"p", "-language=english"} << "english";
        QTest::newRow("capitalised") << QStringList{"p", "-language=English"} << "chinese";
        QTest::newRow("empty") << QStringList{"p", "-language="} << "chinese";
        QTest::newRow("unknown") << QStringList{"p", "-language=fr"} << "chinese";
        QTest::newRow("last wins") << QStringList{"p", "-language=english", "-x", "-language=chinese"} << "chinese";
        QTest::newRow("last wins 2") << QStringList{"p", "-language=chinese", "-language=english"} << "english";
        QTest::newRow("program name ignored") << QStringList{"-language=english"} << "chinese";
    }
    void languageArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(resolveLanguage(args), expected);
        // The resolved language must be written to [global], so the "none" default must never come
        // back.
        QCOMPARE(getCfgValue("global", "language", QString("none")), expected);
    }

    // A stored english is used when no option is given. A stored value that is neither name falls
    // back to chinese.
    void languagePersistsToNextStart()
    {
        QCOMPARE(resolveLanguage({"p", "-language=english"}), QString("english"));
        QCOMPARE(resolveLanguage({"p"}), QString("english"));
        saveCfgValue("global", "language", QString("klingon"));
        QCOMPARE(resolveLanguage({"p"}), QString("chinese"));
    }

    // Each call installs two translators and returns a number that depends on the language. All
    // four are removed afterwards, so later tests run without them.
    void translationsReportCodePage()
    {
        QTranslator a, b;
        QCOMPARE(installTranslations("english", a, b), 20127);
        QTranslator c, d;
        QCOMPARE(installTranslations("chinese", c, d), 936);
        QCoreApplication::removeTranslator(&a);
        QCoreApplication::removeTranslator(&b);
        QCoreApplication::removeTranslator(&c);
        QCoreApplication::removeTranslator(&d);
    }

    void valuesRoundTrip()
    {
        // The default comes back while the key has never been written.
        QCOMPARE(getCfgValue("saveParam", "jpegQuality", 80), 80);
        saveCfgValue("saveParam", "jpegQuality", 93);
        QCOMPARE(getCfgValue("saveParam", "jpegQuality", 80), 93);

        // Bools are stored as 0/1 and any non-zero number reads as true.
        saveCfgValue("save", "autoSave", true);
        // The raw file must hold the bool as 1, not as a word.
        QVERIFY(rawConfig().contains("autoSave=1"));
        QCOMPARE(getCfgValue("save", "autoSave", false), true);
        // An integer 7 stored in the same key must read as true through a bool default.
        saveCfgValue("save", "autoSave", 7);
        QCOMPARE(getCfgValue("save", "autoSave", false), true);
        saveCfgValue("save", "autoSave", false);
        QCOMPARE(getCfgValue("save", "autoSave", true), false);

        // A C string default must not be taken for a bool.
        QCOMPARE(getCfgValue("aquire", "currentKeyName", "aquire"), QString("aquire"));

        // UTF-8 values and section names survive.
        const QString scheme = QString::fromUtf8("扫描方案");
        // Both the section name and the value are non-ASCII. The section is passed as a UTF-8 byte
        // string and must be found again the same way.
        saveCfgValue(scheme.toUtf8().constData(), "namePrefix", QString::fromUtf8("文件"));
        QCOMPARE(getCfgValue(scheme.toUtf8().constData(), "namePrefix", QString("NYScan")), QString::fromUtf8("文件"));
    }

    // A 600-character value reads back as its first 511 characters. Each "x" is one byte, so the
    // character count and the byte count agree here.
    void longStringIsCutTo511Bytes()
    {
        const QString value(600, QChar('x'));
        saveCfgValue("global", "long", value);
        const QString back = getCfgValue("global", "long", QString());
        QCOMPARE(back.size(), 511);
        QCOMPARE(back, value.left(511));
    }

    // Without a setting, the cache path is a Cache folder below the home's Documents folder. A
    // cachePath setting replaces it, and a trailing slash is added, so "/tmp/elsewhere" becomes
    // "/tmp/elsewhere/".
    void cachePathDefaultsUnderDocuments()
    {
        const QString path = getCachePath();
        QVERIFY(path.endsWith("/Cache/"));
        QVERIFY2(path.startsWith(orvotest::homePath() + "/Documents/"), qPrintable(path));
        saveCfgValue("save", "cachePath", QString("/tmp/elsewhere"));
        QCOMPARE(getCachePath(), QString("/tmp/elsewhere/"));
    }

    // createCacheDir marks a folder it makes itself. removeCacheDirIfMarked then deletes it, with
    // the page file inside, and returns true.
    void cacheFolderRemovedOnlyWhenMarked()
    {
        const QString root = orvotest::homePath() + "/cachetest/";
        const QString ours = root + "ours/";
        QVERIFY(createCacheDir(ours));
        QVERIFY(isMarkedCacheDir(ours));
        QFile page(ours + "page.jpg");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        QVERIFY(removeCacheDirIfMarked(ours));
        QVERIFY(!QFile::exists(ours));

        // A folder the user picked that already holds files is not marked.
        const QString users = root + "users/";
        QVERIFY(QDir().mkpath(users));
        QFile keep(users + "thesis.odt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // For a folder that already holds files, createCacheDir still succeeds but leaves no mark.
        // Removal then refuses and returns false, and the user's file survives.
        QVERIFY(createCacheDir(users));
        QVERIFY(!isMarkedCacheDir(users));
        QVERIFY(!removeCacheDirIfMarked(users));
        QVERIFY(QFile::exists(users + "thesis.odt"));
    }

    // Only files ending in lowercase .log that are more than 14 days old must go. A 14-day-old
    // .log, a .txt, an uppercase .LOG and a directory named sub.log must all stay.
    void overdueLogsDeleted()
    {
        const QString dir = orvotest::homePath() + "/logs/";
        // sub.log is made as a directory, so the name filter alone would match it.
        QVERIFY(QDir().mkpath(dir + "sub.log"));
        struct Case { const char* name; int days; bool removed; };
        const Case cases[] = {
            {"a.log", 15, true}, {"b.log", 14, false}, {"c.txt", 100, false}, {"x.LOG", 100, false},
            {"d.log", 200, true},
        };
        const QDateTime now = QDateTime::currentDateTime();
        for (const Case& c : cases) {
            const QString path = dir + c.name;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            // A few minutes of slack either side of the day boundary.
            const qint64 secs = qint64(c.days) * 86400 + (c.removed ? 300 : -300);
            struct utimbuf t;
            // For example, b.log gets 14 * 86400 - 300 = 1209300 seconds, five minutes short of
            // the limit. a.log gets 15 * 86400 + 300 = 1296300 seconds.
            t.actime = t.modtime = time_t(now.toSecsSinceEpoch() - secs);
            QCOMPARE(utime(QFile::encodeName(path).constData(), &t), 0);
        }
        deleteOverdueLogFilesIn(dir);
        for (const Case& c : cases)
            QVERIFY2(QFile::exists(dir + c.name) != c.removed, c.name);
        QVERIFY(QFileInfo(dir + "sub.log").isDir());
        deleteOverdueLogFilesIn(dir + "missing/"); // nothing happens
    }

    void osName()
    {
        // GetOSName must match the first space-separated word of the first line of /etc/issue, or
        // be empty when that file cannot be read.
        const std::string name = GetOSName();
        QFile issue("/etc/issue");
        if (!issue.open(QIODevice::ReadOnly)) {
            QCOMPARE(name, std::string());
            return;
        }
        const QByteArray first = issue.readLine().split(' ').value(0).trimmed();
        QCOMPARE(QByteArray::fromStdString(name), first);
    }

    void programWritesLanguageOnFirstStart()
    {
        if (!QFileInfo(ORVO_PROGRAM).isExecutable())
            QSKIP("the program is not built in this tree");
        // A fresh home: the program creates config.ini with language=chinese,
        // and -language=english persists to the next start.
        QTemporaryDir home;
        // HOME and the XDG folders point into a temporary directory, so the child process reads
        // and writes only a fresh configuration. The offscreen platform lets it start without a
        // display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString ini = home.path() + "/.config/orvoscan/config.ini";
        auto contents = [&]() {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        // Starts the program, lets it settle and checks what it stored.
        auto startOnce = [&](const QStringList& args, const QString& expected) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(ORVO_PROGRAM, args);
            QVERIFY(p.waitForStarted());
            // Waits 1.5 seconds, then polls for up to 20 seconds for the expected line. The
            // process is then killed, not asked to quit, so the file must already be on disk.
            QTest::qWait(1500);
            QTRY_VERIFY_WITH_TIMEOUT(contents().contains("language=" + expected), 20000);
            p.kill();
            p.waitForFinished();
            QVERIFY(contents().contains("[global]"));
            QVERIFY(contents().contains("language=" + expected));
        };
        // Three starts share one home: the first writes chinese, the second switches to english
        // through the option, and the third keeps english with no option.
        startOnce({}, "chinese");
        startOnce({"-language=english"}, "english");
        startOnce({}, "english");
    }

    // "Open with" hands paths and file:// URLs; options are not files.
    void fileArgumentsFromCommandLine_data()
    {
        // Relative paths resolve against the given folder, so "../up.png" becomes "/work/up.png".
        // File URLs with an empty or localhost host are decoded, and "%20" becomes a space. Other
        // schemes, and file URLs naming another host, are dropped. Arguments starting with "-" are
        // options until the first "--", after which every argument is a file, including
        // "-dash.png" and a second "--". The program name is never a file.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        const QStringList none;
        QTest::newRow("none") << QStringList{"orvoscan"} << none;
        QTest::newRow("language only") << QStringList{"orvoscan", "-language=english"} << none;
        QTest::newRow("relative and absolute")
            << QStringList{"orvoscan", "scan 1.jpg", "../up.png", "/abs/x.tif"}
            << QStringList{"/work/dir/scan 1.jpg", "/work/up.png", "/abs/x.tif"};
        QTest::newRow("file URLs") << QStringList{"orvoscan", "file:///abs/a%20b.pdf", "file://localhost/abs/c.ofd"}
                                   << QStringList{"/abs/a b.pdf", "/abs/c.ofd"};
        QTest::newRow("other URLs skipped")
            << QStringList{"orvoscan", "https://example.org/a.png", "smb://host/share/b.png", "file://host/c.png"}
            << none;
        QTest::newRow("options skipped, files after --")
            << QStringList{"orvoscan", "-language=english", "-x", "--", "-dash.png", "--"}
            << QStringList{"/work/dir/-dash.png", "/work/dir/--"};
    }
    void fileArgumentsFromCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        // The working folder is passed in, so the result does not depend on where the tests run.
        QCOMPARE(fileArguments(arguments, "/work/dir"), files);
        // The language still comes from its own argument.
        if (arguments.contains("-language=english"))
            QCOMPARE(resolveLanguage(arguments), QString("english"));
    }

    // The help command finds the manual in the build tree and where an
    // installation puts it.
    void helpManualFound()
    {
        QTemporaryDir dir;
        const QString bin = dir.path() + "/bin";
        QVERIFY(QDir().mkpath(bin));
        // The ../doc/ place next to bin is returned when no manual exists anywhere, and also
        // whenever a manual exists there.
        const QString partPlace = bin + "/../doc/OrvoScan_App_Help_manual.pdf";
        QCOMPARE(MainWindow::findHelpManual(bin, "Debian"), partPlace); // none: the message names this one
        QVERIFY(QDir().mkpath(dir.path() + "/share/doc/orvoscan"));
        const QString installed = bin + "/../share/doc/orvoscan/OrvoScan_App_Help_manual.pdf";
        QVERIFY(QFile(installed).open(QIODevice::WriteOnly));
        // Only the installed share/doc copy exists at this point, so it is the one found.
        QCOMPARE(MainWindow::findHelpManual(bin, "Debian"), installed);
        QVERIFY(QDir().mkpath(dir.path() + "/doc"));
        QVERIFY(QFile(partPlace).open(QIODevice::WriteOnly));
        // With both copies present, the ../doc/ copy takes precedence over the installed one.
        QCOMPARE(MainWindow::findHelpManual(bin, "Debian"), partPlace);
    }

    // cmake --install: the desktop entry opens files and passes
    // desktop-file-validate; the manual lands in share/doc/orvoscan/, where
    // the help command of the installed program finds it.
    void installation()
    {
        if (!QFileInfo(ORVO_PROGRAM).isExecutable())
            QSKIP("the program is not built in this tree");
        QTemporaryDir prefix;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Installs the current build tree into a temporary prefix, allowing up to two minutes.
        install.start("cmake", {"--install", ORVO_BUILD_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        // On failure, the merged install output becomes the failure message.
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        const QString manual = prefix.path() + "/share/doc/orvoscan/OrvoScan_App_Help_manual.pdf";
        QVERIFY(QFileInfo(manual).isFile());
        // Compared by canonical path, because the returned path goes through bin/../ while the
        // expected one does not.
        QCOMPARE(QFileInfo(MainWindow::findHelpManual(prefix.path() + "/bin", "Debian")).canonicalFilePath(),
                 QFileInfo(manual).canonicalFilePath());

        const QString entry = prefix.path() + "/share/applications/orvoscan.desktop";
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The desktop entry must pass the opened files as %F. Its MimeType line must list every
        // type shown, each followed by a semicolon.
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        QVERIFY(lines.contains("Exec=orvoscan %F"));
        const QString mime = lines.filter(QRegularExpression("^MimeType=")).value(0);
        for (const char* type : {"image/jpeg", "image/png", "image/bmp", "image/tiff", "image/gif",
                                 "image/x-portable-pixmap", "application/pdf", "application/ofd"})
            QVERIFY2(mime.contains(QLatin1String(type) + ";"), type);
        QVERIFY(QFileInfo(prefix.path() + "/share/mime/packages/orvoscan-ofd.xml").isFile());

        // The validator must exit with 0 and print nothing, so warnings fail the test as well.
        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/setup brings it)");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {entry});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray said = validate.readAll();
        QVERIFY2(validate.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    }
};

ORVO_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
