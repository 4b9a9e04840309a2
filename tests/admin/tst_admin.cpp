// SPDX-License-Identifier: GPL-3.0-or-later
// Administrator account and version service in the main window: sign in and
// out with their reports, the first sign-in with the factory password, the
// device and driver logs, the cache clear's effect on the strip, upgrade
// packages at start-up, the version library's loading rules, a program
// without the library and a crash in a child process.
#include "testenv.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

#include "KxBase.h"
#include "KxImgThumb.h"
#include "configstore.h"
#include "dialog_admin.h"
#include "dialog_clrcache.h"
#include "dialog_passwordchange.h"
#include "mainwindow.h"
#include "passwordstore.h"
#include "ui_mainwindow.h"
#include "versiondll.h"

using namespace orvotest;

namespace {

// Derives the state folder from the library's log path. QDir::cdUp moves to the parent only if
// that parent exists, and a slash is appended so that file names can be joined on directly. For a
// log path of /s/logs/ the result is /s/.
QString stateDir()
{
    // The buffer is zeroed and capped at 512 bytes, so it still reads as a terminated string if
    // the library writes less than the buffer holds.
    char log[512] = { 0 };
    KxBase_GetLogFilePath(log, sizeof(log));
    QDir d(QString::fromUtf8(log));
    d.cdUp();
    return d.absolutePath() + "/";
}

// The version service appends each successful post to this file as one JSON object per line. The
// tests read what was posted from here.
QString outboxPath() { return stateDir() + "version-outbox.jsonl"; }

// Returns an empty list when the file does not exist. That is how a test with no posts sees
// nothing.
QList<QJsonObject> outbox()
{
    QList<QJsonObject> out;
    QFile f(outboxPath());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Splitting on newlines leaves an empty last element after the final newline, so empty lines
    // are skipped. A line that does not parse gives an empty object.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

// Gives only the event names, in the order they were posted. Comparing these lists checks both
// which posts were made and their order.
QStringList events()
{
    QStringList e;
    for (const QJsonObject& o : outbox())
        e << o["event"].toString();
    return e;
}

// Types into a dialog's fields and presses one of its buttons once the
// answering code has returned (so that a box the button opens can be
// answered in turn).
ModalScript::Handler fillAndPress(const QMap<QString, QString>& fields, const QString& button)
{
    // The fields and the button are captured by value because the handler runs later, when the
    // dialog is shown.
    return [fields, button](QWidget* w) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            auto edit = w->findChild<QLineEdit*>(it.key());
            // A failed check inside the handler returns only from the lambda; QtTest still records
            // the failure.
            QVERIFY2(edit, qPrintable(it.key()));
            edit->setText(it.value());
        }
        auto b = w->findChild<QPushButton*>(button);
        QVERIFY2(b, qPrintable(button));
        // The click is deferred to the event loop so that this handler returns first. Any box the
        // click opens can then be given to the script's next handler.
        QTimer::singleShot(0, b, &QPushButton::click);
    };
}

// The sign-in dialog takes the password in its field named lineEdit and is confirmed with
// btn_signIn.
ModalScript::Handler signInWith(const QString& password)
{
    return fillAndPress({ { "lineEdit", password } }, "btn_signIn");
}

// Answers a message box with OK, then presses a button of the dialog below.
ModalScript::Handler okThenPress(const QString& button)
{
    return [button](QWidget* w) {
        // The window below is looked up before OK is clicked, because clicking OK closes the box.
        QWidget* under = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        // If the widget is not a message box, OK is not clicked, but the button below is still
        // pressed when found.
        if (auto box = qobject_cast<QMessageBox*>(w))
            box->button(QMessageBox::Ok)->click();
        if (under)
            if (auto b = under->findChild<QPushButton*>(button))
                QTimer::singleShot(0, b, &QPushButton::click);
    };
}

// Names a file in the save dialog and accepts it.
ModalScript::Handler saveAs(const QString& path)
{
    return [path](QWidget* w) {
        // Any dialog that is not a QFileDialog is rejected, so the script does not hang on an
        // unexpected window.
        auto fd = qobject_cast<QFileDialog*>(w);
        if (!fd) {
            qobject_cast<QDialog*>(w)->reject();
            return;
        }
        // The folder and the file name are set separately. fileNameEdit is the name field inside
        // Qt's own file dialog widget.
        fd->setDirectory(QFileInfo(path).absolutePath());
        fd->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(path).fileName());
        // Accepting through the queue lets the handler return before the dialog closes and the
        // caller goes on.
        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
    };
}

// Registered as the handler for file URLs, so opened logs are recorded instead of shown. The slot
// name must match the string given to setUrlHandler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The parent sets ORVO_ADMIN_CHILD when it starts a child. Parent-only tests skip in the child,
// and child tests skip in the parent.
bool childMode() { return qEnvironmentVariableIsSet("ORVO_ADMIN_CHILD"); }

} // namespace

// m_dir holds a temporary folder that lasts the whole test case. Caches, logs and program copies
// go under it.
class TestAdmin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Keeps the order of names. An action that is not found counts as disabled, so comparing
    // against the full list checks that every action both exists and is enabled.
    static QStringList enabledOf(MainWindow& w, const QStringList& names)
    {
        QStringList on;
        for (const QString& n : names) {
            auto a = w.findChild<QAction*>(n);
            if (a && a->isEnabled())
                on << n;
        }
        return on;
    }

    // Signs in, post and all, with the factory default's question answered No.
    static void signIn(MainWindow& w, const QString& password = "quillfen")
    {
        // Read before signing in. With the factory default still in place, a question follows the
        // sign-in dialog, so the script needs a second handler. Answering No leaves the password
        // unchanged.
        const bool factory = PasswordStore::usesFactoryDefault();
        QList<ModalScript::Handler> steps { signInWith(password) };
        if (factory)
            steps << click(QMessageBox::No);
        ModalScript script(steps);
        w.ui->act_signIn->trigger();
        QVERIFY(w.m_adminLogin);
        // A count of 2 on the factory path shows the question was both shown and answered.
        QCOMPARE(script.count(), factory ? 2 : 1);
    }

private slots:
    // In child mode this returns at once, so the child neither checks m_dir nor writes the cache
    // path.
    void initTestCase()
    {
        if (childMode())
            return;
        // The folder must exist before any test builds paths under it.
        QVERIFY(m_dir.isValid());
        // A cache of its own so that closing windows touches nothing else.
        saveCfgValue("save", "cachePath", m_dir.filePath("pages/Cache/"));
    }

    // Runs before each test. It clears the stored password and deletes the outbox, so each test's
    // event list starts empty.
    void init()
    {
        saveCfgValue("login", "password", QString());
        QFile::remove(outboxPath());
    }

    // ---- the version library -----------------------------------------------

    void versionLibraryBesideTheProgramIsUsed()
    {
        if (childMode())
            QSKIP("parent only");
        // A default-constructed VersionDll has already loaded the library beside the program. That
        // is why the Load call below answers 1.
        VersionDll v;
        QVERIFY(v.IsValid());
        QCOMPARE(v.Load(), 1u); // loaded already
        QCOMPARE(v.PostUserLoginInfo("Scanner", "Orvo"), 0u);
        char version[64] = { 0 };
        QCOMPARE(v.GetCurrVersion("Scanner", "Orvo", version, sizeof(version)), 0u);
        QVERIFY(QRegularExpression("^\\d+(\\.\\d+)*$").match(version).hasMatch());
        int32_t order = 0;
        // The comparison is numeric per part. 4.10 against 4.9 compares 10 with 9 and gives 1,
        // where comparing as text would rank "4.10" lower.
        QCOMPARE(v.CompareVersion("4.10", "4.9", &order), 0u);
        QCOMPARE(order, 1);
        QCOMPARE(v.PostDeviceLockInfo("test:0", "m", "s", "f", 1), 0u);
        // Only the two posts add lines. GetCurrVersion and CompareVersion leave the outbox as it
        // was.
        QCOMPARE(events(), (QStringList { "user_login", "device_lock" }));
        // The first Free answers 0, then the object is invalid, and a second Free answers 1. After
        // that, posts answer 1 and add no line, so the count stays at 2.
        QCOMPARE(v.Free(), 0u);
        QVERIFY(!v.IsValid());
        QCOMPARE(v.Free(), 1u);
        QCOMPARE(v.PostUserLoginInfo("Scanner", "Orvo"), 1u);
        QCOMPARE(events().size(), 2);
    }

    // Three rows: a folder with no library, which is created by the test itself, and two stub
    // builds. One lacks KxVersion_PostDeviceLockInfo, and the other gives a null manager.
    void brokenLibraryIsTreatedAsAbsent_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no library") << m_dir.filePath("empty/");
        QTest::newRow("last call missing") << QString(ORVO_VERSION_STUBS_DIR "/version_no_last_call/");
        QTest::newRow("no manager") << QString(ORVO_VERSION_STUBS_DIR "/version_no_manager/");
    }

    void brokenLibraryIsTreatedAsAbsent()
    {
        if (childMode())
            QSKIP("parent only");
        QFETCH(QString, folder);
        // mkpath makes the empty folder exist, so that loading fails for lack of a library rather
        // than for lack of a folder.
        QDir().mkpath(folder);
        VersionDll v;
        // Free answering 0 here shows that construction had loaded a library. LoadFrom must then
        // drop it and report the broken one as absent.
        QCOMPARE(v.Free(), 0u);
        // All three rows must answer 1 and leave the object invalid. This holds even where every
        // call but one resolves, or where the manager comes back null.
        QCOMPARE(v.LoadFrom(folder), 1u);
        QVERIFY(!v.IsValid());
        QCOMPARE(v.Free(), 1u);
        // Every call answers 1; the stand-ins would have answered 0.
        char buf[16];
        int32_t n = 0;
        KxServerConfig cfg;
        QCOMPARE(v.GetServerConfig(&cfg), 1u);
        QCOMPARE(v.PostCrashInfo("Scanner", "Orvo", "crash", "/tmp/x.dmp", "0x0"), 1u);
        QCOMPARE(v.GetCurrVersion("Scanner", "Orvo", buf, sizeof(buf)), 1u);
        QCOMPARE(v.CompareVersion("1", "2", &n), 1u);
        QCOMPARE(v.PostUserLoginInfo("Scanner", "Orvo"), 1u);
        QCOMPARE(v.PostUserLogoutInfo("Scanner", "Orvo"), 1u);
        QCOMPARE(v.PostUserCloseInfo("Scanner", "Orvo"), 1u);
        QCOMPARE(v.PostDeviceLockInfo("a", "b", "c", "d", 1), 1u);
        // No post reached the service, so the outbox is never created.
        QVERIFY(!QFile::exists(outboxPath()));
    }

    void upgradePackagesAreRemovedAtStartUp()
    {
        if (childMode())
            QSKIP("parent only");
        // Upgrade packages are looked for in the config folder that the library reports.
        char cfg[512] = { 0 };
        KxBase_GetConfigPath(cfg, sizeof(cfg));
        const QString dir = QString::fromUtf8(cfg);
        // The cases are a lowercase .exe, an uppercase .EXE, another extension, a plain target,
        // and a folder named .exe with a file inside. A symbolic link named .exe is added below.
        for (const char* name : { "a.exe", "b.EXE", "c.deb", "target.bin", "folder.exe/inside.exe" }) {
            QDir().mkpath(QFileInfo(dir + name).absolutePath());
            QFile f(dir + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(dir + "target.bin", dir + "link.exe"));
        {
            // The window is scoped so that it is built and destroyed, running the start-up
            // clean-up, before the checks run.
            MainWindow w("english");
        }
        // Only a.exe goes. The upper-case name, the folder and its content, and the link all stay.
        // The next lines check this.
        QVERIFY(!QFileInfo::exists(dir + "a.exe"));
        for (const char* kept : { "b.EXE", "c.deb", "target.bin", "folder.exe/inside.exe" })
            QVERIFY2(QFileInfo::exists(dir + kept), kept);
        QVERIFY(QFileInfo(dir + "link.exe").isSymLink());
        // The config folder is shared with the other tests, so everything made here is removed
        // again.
        QDir(dir + "folder.exe").removeRecursively();
        for (const char* name : { "b.EXE", "c.deb", "target.bin", "link.exe" })
            QFile::remove(dir + name);
    }

    // ---- sign in and out ---------------------------------------------------

    void signInAndOut()
    {
        if (childMode())
            QSKIP("parent only");
        MainWindow w("english");
        // The virtual scanner must be open. Without it, the admin actions would not be tested
        // against a device user.
        QVERIFY2(w.m_devUser, "the virtual scanner opens at start-up");
        const QStringList adminActions = { "act_passwordChange", "act_signOut", "act_log", "act_clrCache",
                                           "act_device_log", "act_driver_log" };
        QCOMPARE(enabledOf(w, { "act_signIn" }), QStringList { "act_signIn" });
        QCOMPARE(enabledOf(w, adminActions), QStringList());

        // A wrong password and Cancel: still signed out, nothing posted.
        {
            // Handlers in order: the wrong password, then OK on the warning, then Cancel on the
            // sign-in dialog below it.
            ModalScript script({ signInWith("wrong_pw1"), okThenPress("btn_cancel") });
            w.ui->act_signIn->trigger();
            QCOMPARE(script.titles(), (QStringList { "Account sign in", "Warning" }));
            QCOMPARE(script.text(1), QString("Password incorrect. Please try again."));
        }
        QVERIFY(!w.m_adminLogin);
        QVERIFY(events().isEmpty());

        signIn(w);
        QCOMPARE(enabledOf(w, adminActions), adminActions);
        QCOMPARE(enabledOf(w, { "act_signIn" }), QStringList());
        // Signing in makes exactly one post, carrying the application and OEM names.
        QList<QJsonObject> posted = outbox();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted[0]["event"].toString(), QString("user_login"));
        QCOMPARE(posted[0]["application"].toString(), QString("Scanner"));
        QCOMPARE(posted[0]["oem"].toString(), QString("Orvo"));

        // Signing in again is refused while signed in.
        {
            ModalScript script;
            // Calling the slot directly bypasses the disabled action. qWait gives any deferred
            // dialog time to appear, and none may.
            w.on_act_signIn_triggered();
            QTest::qWait(50);
            QCOMPARE(script.count(), 0);
        }

        // No keeps the administrator signed in.
        {
            ModalScript script({ click(QMessageBox::No) });
            w.ui->act_signOut->trigger();
            QCOMPARE(script.titles(), QStringList { "Question" });
            QCOMPARE(script.text(0), QString("Sure to sign out administrator account?"));
        }
        QVERIFY(w.m_adminLogin);
        QCOMPARE(enabledOf(w, adminActions), adminActions);
        // Answering No posts nothing, so only the login event is listed.
        QCOMPARE(events(), QStringList { "user_login" });

        {
            ModalScript script({ click(QMessageBox::Yes) });
            w.ui->act_signOut->trigger();
            QCOMPARE(script.count(), 1);
        }
        QVERIFY(!w.m_adminLogin);
        QCOMPARE(enabledOf(w, adminActions), QStringList());
        QCOMPARE(events(), (QStringList { "user_login", "user_logout" }));
        // The logout post carries the OEM name as well.
        QCOMPARE(outbox()[1]["oem"].toString(), QString("Orvo"));

        // Closing posts the close report.
        w.show();
        {
            // Closing asks a question first. Yes lets the window close, and the close posts
            // user_close.
            ModalScript script({ click(QMessageBox::Yes) });
            QVERIFY(w.close());
        }
        QCOMPARE(events(), (QStringList { "user_login", "user_logout", "user_close" }));
    }

    void firstSignInOffersToChangeTheFactoryPassword()
    {
        if (childMode())
            QSKIP("parent only");
        MainWindow w("english");
        {
            // Handlers in order: the factory password, Yes to the offer to change it, then the
            // change dialog's old, new and confirm fields with btn_ok.
            ModalScript script({ signInWith("quillfen"), click(QMessageBox::Yes),
                                 fillAndPress({ { "lineEdit_oldPassword", "quillfen" },
                                                { "lineEdit_newPassword", "Orvo_Admin_7" },
                                                { "lineEdit_confirmPassword", "Orvo_Admin_7" } },
                                              "btn_ok") });
            w.ui->act_signIn->trigger();
            QCOMPARE(script.titles(), (QStringList { "Account sign in", "Question", "Change password" }));
        }
        QVERIFY(w.m_adminLogin);
        // After the change, the factory default no longer applies, and only the new password
        // checks out.
        QVERIFY(!PasswordStore::usesFactoryDefault());
        QVERIFY(PasswordStore::check("Orvo_Admin_7"));
        QVERIFY(!PasswordStore::check("quillfen"));

        // Next time: the new password, and no question about the default.
        {
            ModalScript script({ click(QMessageBox::Yes) });
            w.ui->act_signOut->trigger();
        }
        {
            // With the factory default gone, only the sign-in dialog appears. qWait gives a
            // question the time to show if one were asked.
            ModalScript script({ signInWith("Orvo_Admin_7") });
            w.ui->act_signIn->trigger();
            QTest::qWait(50);
            QCOMPARE(script.titles(), QStringList { "Account sign in" });
        }
        QVERIFY(w.m_adminLogin);

        // Changing it again from the menu.
        {
            // The menu change needs the current password as the old one, and opens a single
            // dialog.
            ModalScript script({ fillAndPress({ { "lineEdit_oldPassword", "Orvo_Admin_7" },
                                                { "lineEdit_newPassword", "Second_pw_8" },
                                                { "lineEdit_confirmPassword", "Second_pw_8" } },
                                              "btn_ok") });
            w.ui->act_passwordChange->trigger();
            QCOMPARE(script.count(), 1);
        }
        QVERIFY(PasswordStore::check("Second_pw_8"));
        QVERIFY(!PasswordStore::check("Orvo_Admin_7"));
    }

    // ---- device and driver logs --------------------------------------------

    void deviceAndDriverLogs()
    {
        if (childMode())
            QSKIP("parent only");
        MainWindow w("english");
        QVERIFY(w.m_devUser);
        // Setting the flag and refreshing the actions enables the log actions without a sign-in
        // dialog or a login post.
        w.m_adminLogin = true;
        w.updateActionStatus();
        UrlCatcher catcher;
        // File URLs go to the catcher's open slot, so nothing is opened outside the test.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QString dir = m_dir.filePath("logs");
        QDir().mkpath(dir);
        {
            ModalScript script({ saveAs(dir + "/device.txt") });
            w.ui->act_device_log->trigger();
            QCOMPARE(script.titles(), QStringList { "Select log file path" });
        }
        {
            ModalScript script({ saveAs(dir + "/driver.txt") });
            w.ui->act_driver_log->trigger();
            QCOMPARE(script.count(), 1);
        }
        QFile device(dir + "/device.txt");
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.readAll().contains("Device: "));
        QFile driver(dir + "/driver.txt");
        QVERIFY(driver.open(QIODevice::ReadOnly));
        QVERIFY(driver.readAll().contains("SANE version"));
        // Each saved log is opened once, in order. The paths go through getStdFileName, as the
        // program passes them.
        QCOMPARE(catcher.urls, (QList<QUrl> { QUrl::fromLocalFile(getStdFileName(dir + "/device.txt")),
                                              QUrl::fromLocalFile(getStdFileName(dir + "/driver.txt")) }));

        // A log the library cannot write (the device is full): the message,
        // and nothing is opened.
        catcher.urls.clear();
        {
            // Writing to /dev/full fails for lack of space. Handlers in order: name the file,
            // answer Yes, then OK on the message.
            ModalScript script({ saveAs("/dev/full"), click(QMessageBox::Yes), click(QMessageBox::Ok) });
            w.ui->act_device_log->trigger();
            // The last box is titled "tips", and it carries the message checked next.
            QVERIFY2(script.titles().endsWith("tips"), qPrintable(script.titles().join(",")));
            QCOMPARE(script.seen().last().text, QString("The device does not support this operation"));
        }
        // Cancelling the file choice is no failure: no message, nothing opened.
        {
            ModalScript script({ cancel() });
            w.ui->act_driver_log->trigger();
            QTest::qWait(50);
            QCOMPARE(script.titles(), QStringList { "Select log file path" });
        }
        // The handler is removed first. The empty list then shows that neither the failed save nor
        // the cancel opened a URL.
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(catcher.urls.isEmpty());
    }

    // ---- the cache clear and the strip ---------------------------------------

    void cacheClearRemovesOnlyCacheItemsFromTheStrip()
    {
        if (childMode())
            QSKIP("parent only");
        // getStdFileName makes the paths match the names the strip stores, so the comparison of
        // item names below holds.
        const QString cache = getStdFileName(m_dir.filePath("strip/Cache")) + "/";
        QVERIFY(createCacheDir(cache));
        // Set before the window is built, so the window uses this cache folder.
        saveCfgValue("save", "cachePath", cache);
        const QString outside = getStdFileName(m_dir.filePath("strip/kept.png"));
        QImage img(20, 20, QImage::Format_RGB888);
        img.fill(Qt::red);
        // The outside file lies between two cache files, so removing items that are not next to
        // each other is checked too.
        QVERIFY(img.save(cache + "p1.png"));
        QVERIFY(img.save(outside));
        QVERIFY(img.save(cache + "p2.png"));

        MainWindow w("english");
        w.m_adminLogin = true;
        w.updateActionStatus();
        // insertItems answers 0 when all three items go in.
        QCOMPARE(w.m_thumb->insertItems({ cache + "p1.png", outside, cache + "p2.png" }, 0, true, false), 0u);
        {
            // The first handler presses btn_clr on the cache dialog, deferred. Then Yes answers
            // the question, and OK on the information box is followed by pbtn_cancel on the dialog
            // below.
            ModalScript script({ [](QWidget* d) {
                                    QTimer::singleShot(0, d->findChild<QPushButton*>("btn_clr"), &QPushButton::click);
                                },
                                 click(QMessageBox::Yes), okThenPress("pbtn_cancel") });
            w.ui->act_clrCache->trigger();
            QCOMPARE(script.titles(), (QStringList { "Cache settings", "Question", "Information" }));
            QCOMPARE(script.text(2), QString("Cache clear successfully."));
        }
        // One item is left, at index 0, and it is the file outside the cache.
        int n = 0;
        w.m_thumb->getItemCount(&n);
        QCOMPARE(n, 1);
        QString name;
        w.m_thumb->getItemFileName(0, name);
        QCOMPARE(name, outside);
        // The cache folder itself is gone, while the file outside it is kept.
        QVERIFY(!QFileInfo::exists(cache));
        QVERIFY(QFileInfo::exists(outside));
        // Restores the cache path that initTestCase set, for the tests after this one.
        saveCfgValue("save", "cachePath", m_dir.filePath("pages/Cache/"));
    }

    // ---- child processes ---------------------------------------------------

    void programWithoutTheLibrary()
    {
        if (childMode())
            QSKIP("parent only");
        // The program copied into a folder of its own, its other libraries
        // found through the library path: no version library beside it.
        const QString dir = m_dir.filePath("nolib");
        QDir().mkpath(dir);
        const QString exe = dir + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // QFile::copy does not overwrite, so any copy left from an earlier run is removed first.
        QFile::remove(exe);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), exe));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVO_ADMIN_CHILD", "1");
        // The copy lives alone in its folder, so its other shared libraries are found through
        // LD_LIBRARY_PATH in the build folder.
        env.insert("LD_LIBRARY_PATH", ORVO_BIN_DIR);
        p.setProcessEnvironment(env);
        // The argument names one test function, so the child runs only childWithoutLibrary.
        p.start(exe, { "childWithoutLibrary" });
        // The child may take up to 120 seconds.
        QVERIFY(p.waitForFinished(120000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.constData());
        // The PASS line shows the function really ran. In the parent it would have been skipped.
        QVERIFY2(out.contains("PASS   : TestAdmin::childWithoutLibrary()"), out.constData());
    }

    void childWithoutLibrary()
    {
        if (!childMode())
            QSKIP("runs in a child process");
        MainWindow w("english");
        // There is no version library beside the copy, so none is loaded.
        QVERIFY(!w.m_versionDll->IsValid());
        signIn(w);
        {
            ModalScript script({ click(QMessageBox::Yes) });
            w.ui->act_signOut->trigger();
        }
        QVERIFY(!w.m_adminLogin);
        w.show();
        {
            ModalScript script({ click(QMessageBox::Yes) });
            QVERIFY(w.close());
        }
        // Sign-in, sign-out and close all still work, yet nothing is posted and no outbox file
        // appears.
        QVERIFY(!QFile::exists(outboxPath()));
    }

    void crashInAChildLeavesTheReport()
    {
        if (childMode())
            QSKIP("parent only");
        char log[512] = { 0 };
        KxBase_GetLogFilePath(log, sizeof(log));
        // The dump is expected under the log path as crash.dmp. Any copy left from before is
        // removed so that an old file cannot pass.
        const QString dump = QString::fromUtf8(log) + "crash.dmp";
        QFile::remove(dump);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVO_ADMIN_CHILD", "1");
        // The parent's state folder is handed over under another name. The child puts it back as
        // XDG_STATE_HOME before building its window, so the outbox and dump land where the parent
        // reads.
        env.insert("ORVO_ADMIN_STATE", qgetenv("XDG_STATE_HOME"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), { "childCrash" });
        QVERIFY(p.waitForFinished(120000));
        // The child must die by a signal, not exit normally.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        QVERIFY(QFileInfo::exists(dump));
        // The crash is the only line posted. It carries the application, the OEM name and the
        // description "crash".
        const QList<QJsonObject> lines = outbox();
        QCOMPARE(lines.size(), 1);
        const QJsonObject crash = lines[0];
        QCOMPARE(crash["event"].toString(), QString("crash"));
        QCOMPARE(crash["application"].toString(), QString("Scanner"));
        QCOMPARE(crash["oem"].toString(), QString("Orvo"));
        QCOMPARE(crash["description"].toString(), QString("crash"));
        // The fault address the child wrote to.
        QCOMPARE(crash["address"].toString(), QString("0x0000000000000010"));
        // The dump copy named in the post must lie in the state folder. It is a text report that
        // starts with "Crash report" and names SIGSEGV.
        const QString copy = crash["dump"].toString();
        QVERIFY(copy.startsWith(stateDir()));
        QFile c(copy);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray text = c.readAll();
        QVERIFY(text.startsWith("Crash report"));
        QVERIFY(text.contains("SIGSEGV"));
    }

    void childCrash()
    {
        if (!childMode())
            QSKIP("runs in a child process");
        // Restores the state folder the parent chose before the window is built.
        qputenv("XDG_STATE_HOME", qgetenv("ORVO_ADMIN_STATE"));
        MainWindow w("english");
        // The library must be loaded so that the crash can be posted.
        QVERIFY(w.m_versionDll->IsValid());
        // Writing to address 0x10 raises SIGSEGV. The parent expects this address as
        // 0x0000000000000010. volatile keeps the write from being dropped as having no use.
        volatile std::uintptr_t address = 0x10;
        *reinterpret_cast<volatile int*>(address) = 1;
    }
};

ORVO_TEST_MAIN(TestAdmin)
#include "tst_admin.moc"
