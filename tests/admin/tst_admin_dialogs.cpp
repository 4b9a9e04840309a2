// SPDX-License-Identifier: GPL-3.0-or-later
// Administrator dialogs and the password store: sign in, change password,
// the cache settings and the log manager, each without the main window.
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include "KxBase.h"
#include "configstore.h"
#include "dialog_admin.h"
#include "dialog_clrcache.h"
#include "dialog_logmanager.h"
#include "dialog_passwordchange.h"
#include "passwordstore.h"

using namespace orvotest;

namespace {

// Returns the raw bytes of the config file, so tests can search for a plaintext or scrambled
// password anywhere in it, not only under the key they read back. If the file cannot be opened,
// the result is an empty array.
QByteArray configText()
{
    QFile f(getCfgFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates any missing parent folders first, so callers can name nested paths such as
// "sub/deeper/b.bmp" directly. QVERIFY returns from this helper only, but the failure is still
// recorded against the running test.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Reads a whole file. An unreadable or missing file gives an empty array, which compares unequal
// to every non-empty expected content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Picks a folder in the non-native directory dialog the next time one opens.
ModalScript::Handler chooseFolder(const QString& dir)
{
    // The handler runs on the next modal widget the script sees. If that widget is not a
    // QFileDialog, it is rejected so the test is not left waiting on it.
    return [dir](QWidget* w) {
        auto fd = qobject_cast<QFileDialog*>(w);
        if (!fd) {
            qobject_cast<QDialog*>(w)->reject();
            return;
        }
        fd->setDirectory(dir);
        // The accept call is queued, so it runs from the dialog's own event loop after this
        // handler returns and after the directory has been set.
        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
    };
}

// Stands in for the desktop's file opener. QDesktopServices::setUrlHandler is given the slot name
// "open", and every URL it forwards is appended to urls in arrival order.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TestAdminDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives each case a fresh, empty subfolder of the shared temporary folder. Whatever an earlier
    // run or data row left behind is removed before the folder is recreated.
    QString caseDir(const QString& name)
    {
        const QString d = m_dir.filePath(name);
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        return d;
    }

private slots:
    // QtTest calls this before every test function and every data row. It blanks both login keys
    // so each test starts from the state that emptyStoredPasswordKeepsTheFactoryDefault checks.
    void init()
    {
        saveCfgValue("login", "password", QString());
        saveCfgValue("login", "defaultPassword", QString());
    }

    // ---- the password store ------------------------------------------------

    void scrambledFormOfEarlierVersions_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("stored");
        // Worked row for "abcdef": columns of two are read as a,e then b,f then c,+ then d,+,
        // which gives "aebfc+d+". The 20-character row shows columns of five, each ending in '+'.
        QTest::newRow("abc") << "abc" << "abc+";
        QTest::newRow("abcdef") << "abcdef" << "aebfc+d+";
        QTest::newRow("8 characters") << "Ab3!@#%^" << "A@+b#+3%+!^+";
        QTest::newRow("20 characters") << "abcdefghijklmnopqrst" << "aeimq+" "bfjnr+" "cgkos+" "dhlpt+";
    }

    void scrambledFormOfEarlierVersions()
    {
        QFETCH(QString, plain);
        QFETCH(QString, stored);
        QCOMPARE(PasswordStore::transpose(plain), stored);
        // The stored length is the plain length rounded up to the next multiple of four, and
        // always grows by at least one. For example, 3 becomes 4, 6 becomes 8, 8 becomes 12 and 20
        // becomes 24.
        QCOMPARE(stored.size(), plain.size() + 4 - plain.size() % 4);
        QCOMPARE(PasswordStore::untranspose(stored), plain);
    }

    // With both keys blank, only the exact built-in default is accepted. Case, a shortened form
    // and the empty string are all refused. Setting defaultPassword then replaces the built-in
    // value.
    void emptyStoredPasswordKeepsTheFactoryDefault()
    {
        QVERIFY(PasswordStore::usesFactoryDefault());
        QVERIFY(PasswordStore::check("quillfen"));
        QVERIFY(!PasswordStore::check("quillfe"));
        QVERIFY(!PasswordStore::check("Quillfen"));
        QVERIFY(!PasswordStore::check(""));
        // The default is a setting.
        saveCfgValue("login", "defaultPassword", QString("Factory_2024"));
        // Once defaultPassword is set, the new default is accepted and the built-in one stops
        // working. The following usesFactoryDefault check shows that neither check wrote a stored
        // password.
        QVERIFY(PasswordStore::check("Factory_2024"));
        QVERIFY(!PasswordStore::check("quillfen"));
        // Checking writes nothing.
        QVERIFY(PasswordStore::usesFactoryDefault());
    }

    void storedPasswordIsAnArgon2idHash()
    {
        // store returns whether the write succeeded. Afterwards the password key holds an argon2id
        // string rather than the factory-default state.
        QVERIFY(PasswordStore::store("Secret_123"));
        QVERIFY(!PasswordStore::usesFactoryDefault());
        const QString stored = getCfgValue("login", "password", QString());
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        // The whole file is searched for both the plaintext and the old transposed form, so
        // neither is written anywhere in it.
        QVERIFY(!configText().contains("Secret_123"));
        QVERIFY(!configText().contains(PasswordStore::transpose("Secret_123").toUtf8()));
        QVERIFY(PasswordStore::check("Secret_123"));
        QVERIFY(!PasswordStore::check("Secret_124"));
        QVERIFY(!PasswordStore::check("quillfen"));
        // Salted: the same password hashes differently each time.
        QVERIFY(PasswordStore::hash("Secret_123") != PasswordStore::hash("Secret_123"));
    }

    // Seeds the config with the transposed form that earlier versions stored, to test how it is
    // migrated.
    void scrambledValueIsReplacedByTheHashAtSignIn()
    {
        const QString scrambled = PasswordStore::transpose("Legacy_pw1");
        saveCfgValue("login", "password", scrambled);
        // A wrong password changes nothing.
        QVERIFY(!PasswordStore::check("Legacy_pw2"));
        // A failed check must leave the old value exactly as it was. Migration happens only after
        // a correct password.
        QCOMPARE(getCfgValue("login", "password", QString()), scrambled);
        // The right one is accepted once in the old form...
        QVERIFY(PasswordStore::check("Legacy_pw1"));
        // ...and the old form is gone from config.ini.
        QVERIFY(getCfgValue("login", "password", QString()).startsWith("$argon2id$"));
        QVERIFY(!configText().contains(scrambled.toUtf8()));
        QVERIFY(!configText().contains("Legacy_pw1"));
        // The second check runs against the new hash, which shows the migrated value still accepts
        // the same password.
        QVERIFY(PasswordStore::check("Legacy_pw1"));
        QVERIFY(!PasswordStore::check("quillfen"));
    }

    void unsavablePasswordIsReported()
    {
        // config.ini's place taken by a folder: the store cannot write it.
        const QString cfg = getCfgFilePath();
        // Removing the file and making a folder at its path turns every later write to it into a
        // failure.
        QFile::remove(cfg);
        QVERIFY(QDir().mkpath(cfg));
        const bool stored = PasswordStore::store("Another_1");
        // The folder is removed before the result is verified, because a failing QVERIFY returns
        // early and would otherwise leave the config path blocked for every later test.
        QDir(cfg).removeRecursively();
        QVERIFY(!stored);
    }

    void passwordNeverReachesTheLog()
    {
        PasswordStore::store("Log_Secret_9");
        PasswordStore::check("Log_Secret_9");
        PasswordStore::check("Log_Wrong_9");
        // Writing one ordinary line makes sure at least one log file exists, so the isEmpty check
        // below means the logs were actually read.
        KxBase_WriteInfo(2, "password store checked");
        const QString logDir = Dialog_LogManager::logDirectory();
        QByteArray all;
        // logDirectory ends with '/' (logManagerLists checks this), so plain concatenation gives
        // full paths.
        for (const QString& name : QDir(logDir).entryList(QDir::Files))
            all += readFile(logDir + name);
        QVERIFY(!all.isEmpty());
        QVERIFY(!all.contains("Log_Secret_9"));
        QVERIFY(!all.contains("Log_Wrong_9"));
    }

    // ---- sign in -----------------------------------------------------------

    void signInDialog()
    {
        int checks = 0;
        // The counter shows the dialog calls the checker exactly once per sign-in click. It must
        // be 2 after one wrong and one right attempt.
        Dialog_Admin dlg([&checks](const QString& s) { ++checks; return s == "Right_pw1"; });
        QCOMPARE(dlg.windowTitle(), QString("Account sign in"));
        auto edit = dlg.findChild<QLineEdit*>("lineEdit");
        auto signIn = dlg.findChild<QPushButton*>("btn_signIn");
        auto show = dlg.findChild<QCheckBox*>("cbtn_showPassword");
        QVERIFY(edit && signIn && show);
        QCOMPARE(edit->maxLength(), 20);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->placeholderText(), QString("Type password"));
        // Sign in is enabled only while the field holds text. It follows every edit, including
        // clearing the field.
        QVERIFY(!signIn->isEnabled());
        edit->setText("x");
        QVERIFY(signIn->isEnabled());
        edit->clear();
        QVERIFY(!signIn->isEnabled());
        show->setChecked(true);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        show->setChecked(false);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);

        // Wrong: the warning, the dialog stays open.
        edit->setText("Wrong_pw1");
        {
            // ModalScript answers the warning box with OK and records its title and text. Without
            // it, the modal box would block the click.
            ModalScript script({ click(QMessageBox::Ok) });
            signIn->click();
            QCOMPARE(script.count(), 1);
            QCOMPARE(script.at(0).title, QString("Warning"));
            QCOMPARE(script.at(0).text, QString("Password incorrect. Please try again."));
        }
        // After the warning, the result is still 0 and no delay is active, because one failure is
        // below the threshold where waiting starts.
        QCOMPARE(dlg.result(), 0);
        QVERIFY(!dlg.isWaiting());
        edit->setText("Right_pw1");
        signIn->click();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(checks, 2);

        // A separate dialog whose checker accepts anything shows that Cancel alone yields result
        // 0, with no password checked.
        Dialog_Admin other([](const QString&) { return true; });
        other.findChild<QPushButton*>("btn_cancel")->click();
        QCOMPARE(other.result(), 0);
    }

    void wrongPasswordsAreSlowedDown()
    {
        // The first two failures cost nothing, and the third waits 1000 ms. The rows shown double
        // up to 4000 ms at the fifth failure and sit at the 30000 ms ceiling by the eighth and
        // beyond.
        QCOMPARE(Dialog_Admin::retryDelayMs(1), 0);
        QCOMPARE(Dialog_Admin::retryDelayMs(2), 0);
        QCOMPARE(Dialog_Admin::retryDelayMs(3), 1000);
        QCOMPARE(Dialog_Admin::retryDelayMs(4), 2000);
        QCOMPARE(Dialog_Admin::retryDelayMs(5), 4000);
        QCOMPARE(Dialog_Admin::retryDelayMs(8), 30000);
        QCOMPARE(Dialog_Admin::retryDelayMs(100), 30000);

        Dialog_Admin dlg([](const QString& s) { return s == "Right_pw1"; });
        auto edit = dlg.findChild<QLineEdit*>("lineEdit");
        auto signIn = dlg.findChild<QPushButton*>("btn_signIn");
        edit->setText("Wrong_pw1");
        // Three wrong attempts in a row: each shows one warning and selects the wrong text, so the
        // next typing replaces it.
        for (int i = 0; i < 3; ++i) {
            ModalScript script({ click(QMessageBox::Ok) });
            signIn->click();
            QCOMPARE(script.count(), 1);
            // The wrong text is selected, so the next typing replaces it.
            QCOMPARE(edit->selectedText(), QString("Wrong_pw1"));
        }
        // The third failure holds the next try back, even the right one.
        QVERIFY(dlg.isWaiting());
        QVERIFY(!signIn->isEnabled());
        // Typing does not re-enable the button while the delay runs, even for the right password.
        edit->setText("Right_pw1");
        QVERIFY(!signIn->isEnabled());
        // A 3000 ms limit covers the 1000 ms delay that retryDelayMs(3) gives after the third
        // failure.
        QTRY_VERIFY_WITH_TIMEOUT(signIn->isEnabled(), 3000);
        signIn->click();
        QCOMPARE(dlg.result(), 1);
    }

    // ---- change password ---------------------------------------------------

    void okNeedsEightCharactersWhateverTheOldFieldHolds_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all empty") << "" << "" << "" << false;
        QTest::newRow("new 7") << "quillfen" << "abcdefg" << "abcdefgh" << false;
        QTest::newRow("confirm 7") << "quillfen" << "abcdefgh" << "abcdefg" << false;
        QTest::newRow("both 8") << "quillfen" << "abcdefgh" << "abcdefgh" << true;
        QTest::newRow("both 8, old empty") << "" << "abcdefgh" << "abcdefgh" << true;
        // Here the confirm field differs from the new one, yet OK is enabled. Only lengths gate
        // the button, and a mismatch is caught at click time, as changePasswordWarnings shows.
        QTest::newRow("both 8, old long") << "abcdefghijklmnopqrst" << "abcdefgh" << "abcdefgX" << true;
        QTest::newRow("old 8, new short") << "abcdefgh" << "abc" << "abc" << false;
    }

    // Both new fields need at least eight characters for OK to be enabled. The old field is set
    // last, to show that its content, empty or full length, does not change the outcome.
    void okNeedsEightCharactersWhateverTheOldFieldHolds()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirmText);
        QFETCH(bool, enabled);
        Dialog_PasswordChange dlg([](const QString&) { return true; });
        auto ok = dlg.findChild<QPushButton*>("btn_ok");
        QVERIFY(!ok->isEnabled());
        dlg.findChild<QLineEdit*>("lineEdit_newPassword")->setText(newText);
        dlg.findChild<QLineEdit*>("lineEdit_confirmPassword")->setText(confirmText);
        dlg.findChild<QLineEdit*>("lineEdit_oldPassword")->setText(oldText);
        QCOMPARE(ok->isEnabled(), enabled);
    }

    void passwordRulesAndEchoModes()
    {
        Dialog_PasswordChange dlg([](const QString&) { return true; });
        QCOMPARE(dlg.windowTitle(), QString("Change password"));
        // The dialog is shown and exposed because typing through keyClicks and the tooltip both
        // need a visible window with focus.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QStringList names = { "lineEdit_oldPassword", "lineEdit_newPassword", "lineEdit_confirmPassword" };
        const QStringList placeholders = { "Type old password", "Type new password", "Retype new password" };
        for (int i = 0; i < names.size(); ++i) {
            auto field = dlg.findChild<QLineEdit*>(names[i]);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(field->maxLength(), 20);
            QCOMPARE(field->placeholderText(), placeholders[i]);
            // Characters outside the rule are refused, with the tip shown.
            QToolTip::hideText();
            field->setFocus();
            QTest::keyClicks(field, "ab+ c!@#%^&*()_Z9");
            // Of the typed keys, the space and '+' are dropped and every other character is kept
            // in order.
            QCOMPARE(field->text(), QString("abc!@#%^&*()_Z9"));
            QTRY_COMPARE(QToolTip::text(), QString("Password only allowed to use numbers, English and special characters."));
        }
        auto show = dlg.findChild<QCheckBox*>("cbtn_showPassword");
        show->setChecked(true);
        for (const QString& n : names)
            QCOMPARE(dlg.findChild<QLineEdit*>(n)->echoMode(), QLineEdit::Normal);
        // Unchecking the box does not restore the initial Password mode. All three fields switch
        // to PasswordEchoOnEdit instead.
        show->setChecked(false);
        for (const QString& n : names)
            QCOMPARE(dlg.findChild<QLineEdit*>(n)->echoMode(), QLineEdit::PasswordEchoOnEdit);
        QVERIFY(dlg.findChild<QLabel*>("lbl_hint")->wordWrap());
        QToolTip::hideText();
    }

    void changePasswordWarnings()
    {
        // The checker accepts only the built-in default, so the old field decides which warning
        // appears.
        Dialog_PasswordChange dlg([](const QString& s) { return s == "quillfen"; });
        auto oldField = dlg.findChild<QLineEdit*>("lineEdit_oldPassword");
        auto newField = dlg.findChild<QLineEdit*>("lineEdit_newPassword");
        auto confirmField = dlg.findChild<QLineEdit*>("lineEdit_confirmPassword");
        auto ok = dlg.findChild<QPushButton*>("btn_ok");
        // Both the old password and the confirmation are wrong here. Only the old-password warning
        // appears, so that check runs first and stops the click.
        oldField->setText("quillfex");
        newField->setText("NewPass_1");
        confirmField->setText("NewPass_2");
        {
            ModalScript script({ click(QMessageBox::Ok) });
            ok->click();
            QCOMPARE(script.titles(), QStringList { "Warning" });
            QCOMPARE(script.text(0), QString("Old password incorrect.\nPlease try again."));
        }
        oldField->setText("quillfen");
        {
            ModalScript script({ click(QMessageBox::Ok) });
            ok->click();
            QCOMPARE(script.titles(), QStringList { "Warning" });
            QCOMPARE(script.text(0), QString("New password and confirm password are not matched.\nPlease make sure "
                                             "the two passwords are the same."));
        }
        // The fields keep what was typed; the dialog is still open.
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(newField->text(), QString("NewPass_1"));
        // Once confirm matches, OK accepts the dialog, and getNewPassword returns the new field's
        // text.
        confirmField->setText("NewPass_1");
        ok->click();
        QCOMPARE(dlg.result(), 1);
        QCOMPARE(dlg.getNewPassword(), QString("NewPass_1"));
    }

    // ---- cache settings ----------------------------------------------------

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("bytes");
        // Rows show that up to 1024 the size stays in bytes (1024 gives "1024.00" B), that 1025
        // switches to KB as 1025/1024, shown as "1.00", and that GB is the largest unit: 5 TiB
        // shows "5120.00" GB. The bytes text groups digits with commas.
        QTest::newRow("empty") << qint64(0) << "0.00" << "B" << "(0 Byte)";
        QTest::newRow("three digits, no comma") << qint64(999) << "999.00" << "B" << "(999 Byte)";
        QTest::newRow("1024 stays bytes") << qint64(1024) << "1024.00" << "B" << "(1,024 Byte)";
        QTest::newRow("1025 is KB") << qint64(1025) << "1.00" << "KB" << "(1,025 Byte)";
        QTest::newRow("MB") << qint64(1048577) << "1.00" << "MB" << "(1,048,577 Byte)";
        QTest::newRow("GB") << qint64(3) * 1024 * 1024 * 1024 + 1 << "3.00" << "GB" << "(3,221,225,473 Byte)";
        QTest::newRow("beyond GB stays GB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.00" << "GB"
                                            << "(5,497,558,138,880 Byte)";
    }

    void sizeTexts()
    {
        QFETCH(qint64, size);
        QFETCH(QString, number);
        QFETCH(QString, unit);
        QFETCH(QString, bytes);
        // sizeTexts is static, so the number, unit and byte texts can be checked without building
        // a dialog.
        const Dialog_ClrCache::SizeTexts t = Dialog_ClrCache::sizeTexts(size);
        QCOMPARE(t.number, number);
        QCOMPARE(t.unit, unit);
        QCOMPARE(t.bytes, bytes);
    }

    void cacheDialogShowsSizeAndCount()
    {
        const QString cache = caseDir("info/Cache") + "/";
        // createCacheDir also writes the cache marker file. The count below leaves it out.
        QVERIFY(createCacheDir(cache)); // with its marker, which is not counted
        writeFile(cache + "a.jpg", QByteArray(1000, 'a'));
        writeFile(cache + "sub/deeper/b.bmp", QByteArray(25, 'b'));
        writeFile(cache + ".hidden.jpg", QByteArray());
        // The link points at the temporary root, which contains this cache folder itself.
        // Following it would loop, so the totals show it is skipped.
        QVERIFY(QFile::link(m_dir.path(), cache + "loop")); // not followed
        // 1000 + 25 + 0 = 1025 bytes over three files. The nested file and the hidden empty file
        // are counted, while the marker and the link are not.
        QCOMPARE(Dialog_ClrCache::getDirSize(cache), qint64(1025));
        QCOMPARE(Dialog_ClrCache::getFileNum(cache), qint64(3));

        // The dialog reads save/cachePath when it is built, so the path must be saved before
        // construction.
        saveCfgValue("save", "cachePath", cache);
        Dialog_ClrCache dlg;
        QCOMPARE(dlg.findChild<QLineEdit*>("lineEdit_path")->text(), cache);
        QVERIFY(dlg.findChild<QLineEdit*>("lineEdit_path")->isReadOnly());
        // 1025 bytes is just over 1024, so the labels show "1.00" KB, matching the "1025 is KB"
        // row of sizeTexts.
        QCOMPARE(dlg.findChild<QLabel*>("lbl_sizeValue")->text(), QString("1.00"));
        QCOMPARE(dlg.findChild<QLabel*>("lbl_sizeUnit")->text(), QString("KB"));
        QCOMPARE(dlg.findChild<QLabel*>("lbl_sizeBytes")->text(), QString("(1,025 Byte)"));
        QCOMPARE(dlg.findChild<QLabel*>("lbl_fileNum")->text(), QString("3"));
    }

    void browseRule_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // A last folder named Cache, in any case, or a name ending in it such as MyCache, is kept
        // as chosen. Otherwise "/Cache/" is added. A trailing slash on the choice does not double
        // the separator.
        QTest::newRow("…/Scans/Cache") << "/home/user/Scans/Cache" << "/home/user/Scans/Cache/";
        QTest::newRow("…/Scans") << "/home/user/Scans" << "/home/user/Scans/Cache/";
        QTest::newRow("…/Scans/") << "/home/user/Scans/" << "/home/user/Scans/Cache/";
        QTest::newRow("any case") << "/home/user/Scans/cache" << "/home/user/Scans/cache/";
        QTest::newRow("…/MyCache") << "/home/user/MyCache" << "/home/user/MyCache/";
    }

    void browseRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(Dialog_ClrCache::cachePathForChoice(chosen), path);
    }

    void browseThroughTheDialog()
    {
        // The old cache path lies in a separate folder, so a path change after browsing can only
        // come from the choice.
        const QString scans = caseDir("browse/Scans");
        saveCfgValue("save", "cachePath", caseDir("browse/Old/Cache") + "/");
        Dialog_ClrCache dlg;
        {
            ModalScript script({ chooseFolder(scans) });
            dlg.findChild<QPushButton*>("btn_directory")->click();
            QCOMPARE(script.titles(), QStringList { "Browse directory" });
        }
        // Scans does not end in Cache, so "/Cache/" is appended, following browseRule. The chosen
        // folder is passed through getStdFileName before comparison.
        QCOMPARE(dlg.findChild<QLineEdit*>("lineEdit_path")->text(), getStdFileName(scans) + "/Cache/");
        // Cancelled: nothing changes.
        {
            // Cancelling the directory dialog leaves the field exactly as the previous choice set
            // it.
            ModalScript script({ cancel() });
            dlg.findChild<QPushButton*>("btn_directory")->click();
        }
        QCOMPARE(dlg.findChild<QLineEdit*>("lineEdit_path")->text(), getStdFileName(scans) + "/Cache/");
        // OK makes the folder, marks it as the cache and stores it.
        dlg.findChild<QPushButton*>("pbtn_ok")->click();
        // OK creates the folder, writes the marker and stores the path; none of this happens on
        // browsing alone.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(scans + "/Cache").isDir());
        QVERIFY(isMarkedCacheDir(scans + "/Cache/"));
        QCOMPARE(getCfgValue("save", "cachePath", QString()), getStdFileName(scans) + "/Cache/");
    }

    void okThatCannotCreateTheFolderStays()
    {
        const QString base = caseDir("okfail");
        writeFile(base + "/file", "x");
        const QString before = base + "/Cache/";
        saveCfgValue("save", "cachePath", before);
        // This constructor takes a function from an error code to its text. The test then only
        // checks that the message begins with the prefix followed by that text.
        Dialog_ClrCache dlg([](unsigned int code) { return QString("text of %1").arg(code); });
        // A chosen folder below a plain file cannot be made.
        dlg.findChild<QLineEdit*>("lineEdit_path")->setText(base + "/file/Cache/");
        {
            ModalScript script({ click(QMessageBox::Ok) });
            dlg.findChild<QPushButton*>("pbtn_ok")->click();
            QCOMPARE(script.titles(), QStringList { "tips" });
            QVERIFY2(script.text(0).startsWith("create cachePath failed: text of "), qPrintable(script.text(0)));
        }
        // A failed create keeps the dialog open and leaves save/cachePath at its earlier value.
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(getCfgValue("save", "cachePath", QString()), before);
        // An empty path gets its own message, separate from a failed create.
        dlg.findChild<QLineEdit*>("lineEdit_path")->setText(QString());
        {
            ModalScript script({ click(QMessageBox::Ok) });
            dlg.findChild<QPushButton*>("pbtn_ok")->click();
            QCOMPARE(script.titles(), QStringList { "tips" });
            QCOMPARE(script.text(0), QString("directory can not be empty"));
        }
    }

    // Only a folder that has the marker and is named like a cache is cleared. Every refusal below
    // returns false and leaves the contents in place.
    void clearRemovesOnlyTheMarkedCacheFolder()
    {
        const QString base = caseDir("clr");
        // The program's own cache.
        const QString cache = base + "/ours/Cache/";
        QVERIFY(createCacheDir(cache));
        writeFile(cache + "p.jpg", "page");
        // A folder the user chose that holds their own files: no marker.
        const QString user = base + "/user/Cache/";
        writeFile(user + "thesis.odt", "mine");
        // Marked, but not named like a cache.
        const QString pages = base + "/pages/";
        QVERIFY(createCacheDir(pages));
        writeFile(pages + "p.jpg", "page");
        // A cache folder that is a link to another (marked) folder.
        const QString elsewhere = base + "/elsewhere/";
        QVERIFY(createCacheDir(elsewhere));
        writeFile(elsewhere + "keep.txt", "keep");
        QDir().mkpath(base + "/linked");
        QVERIFY(QFile::link(elsewhere, base + "/linked/Cache"));

        // An empty path is refused before anything is touched.
        QVERIFY(!Dialog_ClrCache::clrCache(QString()));
        QVERIFY(!Dialog_ClrCache::clrCache(user));
        QCOMPARE(readFile(user + "thesis.odt"), QByteArray("mine"));
        QVERIFY(!Dialog_ClrCache::clrCache(pages));
        QVERIFY(QFile::exists(pages + "p.jpg"));
        // The link is named Cache and its target carries the marker, yet clearing through it is
        // refused, and the target's file survives.
        QVERIFY(!Dialog_ClrCache::clrCache(base + "/linked/Cache/"));
        QCOMPARE(readFile(elsewhere + "keep.txt"), QByteArray("keep"));
        // The marked folder named Cache is removed entirely, the folder included, not just
        // emptied.
        QVERIFY(Dialog_ClrCache::clrCache(cache));
        QVERIFY(!QFileInfo::exists(cache));
    }

    void clearButton()
    {
        const QString base = caseDir("clrbutton");
        const QString cache = base + "/Cache/";
        saveCfgValue("save", "cachePath", cache);
        {
            Dialog_ClrCache dlg;
            // The spy counts clearCache emissions. It must stay at zero when nothing is there and
            // rise only on a successful clear.
            QSignalSpy cleared(&dlg, &Dialog_ClrCache::clearCache);
            ModalScript script({ click(QMessageBox::Ok) });
            dlg.findChild<QPushButton*>("btn_clr")->click();
            QCOMPARE(script.titles(), QStringList { "Information" });
            // With no cache folder present, the dialog reports that without asking the question
            // first.
            QCOMPARE(script.text(0), QString("No cached file is available"));
            QCOMPARE(cleared.count(), 0);
        }
        QVERIFY(createCacheDir(cache));
        writeFile(cache + "p.jpg", QByteArray(2000, 'p'));
        Dialog_ClrCache dlg;
        QSignalSpy cleared(&dlg, &Dialog_ClrCache::clearCache);
        {
            // Answering No to the question must leave the cached file in place.
            ModalScript script({ click(QMessageBox::No) });
            dlg.findChild<QPushButton*>("btn_clr")->click();
            QCOMPARE(script.titles(), QStringList { "Question" });
            QCOMPARE(script.text(0), QString("Main window contains temporary files, clear cache would remove all of "
                                             "them.\n Continue to clear?"));
        }
        QVERIFY(QFile::exists(cache + "p.jpg"));
        {
            // Two answers, in order: Yes to the question, then OK to the result box.
            ModalScript script({ click(QMessageBox::Yes), click(QMessageBox::Ok) });
            dlg.findChild<QPushButton*>("btn_clr")->click();
            QCOMPARE(script.titles(), (QStringList { "Question", "Information" }));
            QCOMPARE(script.text(1), QString("Cache clear successfully."));
        }
        QCOMPARE(cleared.count(), 1);
        QVERIFY(!QFileInfo::exists(cache));
        // After the clear, the size and count labels are refreshed to zero.
        QCOMPARE(dlg.findChild<QLabel*>("lbl_sizeBytes")->text(), QString("(0 Byte)"));
        QCOMPARE(dlg.findChild<QLabel*>("lbl_fileNum")->text(), QString("0"));

        // A folder the user chose, holding their files: refused, kept, and
        // the labels show what is still there.
        const QString user = base + "/user/Cache/";
        writeFile(user + "thesis.odt", QByteArray(3000, 't'));
        // The path field is writable from code here, so the refusal path can be reached without
        // the folder dialog.
        dlg.findChild<QLineEdit*>("lineEdit_path")->setText(user);
        {
            ModalScript script({ click(QMessageBox::Yes), click(QMessageBox::Ok) });
            dlg.findChild<QPushButton*>("btn_clr")->click();
            QCOMPARE(script.titles(), (QStringList { "Question", "Warning" }));
            QCOMPARE(script.text(1), QString("Cache clear failed or incompletely clear."));
        }
        // A refused clear emits nothing, so the count stays at one.
        QCOMPARE(cleared.count(), 1);
        QVERIFY(QFile::exists(user + "thesis.odt"));
        // The labels are recounted after the refusal and show the 3000 bytes still present.
        QCOMPARE(dlg.findChild<QLabel*>("lbl_sizeBytes")->text(), QString("(3,000 Byte)"));
    }

    // ---- log manager -------------------------------------------------------

    void logManagerLists()
    {
        const QString logDir = Dialog_LogManager::logDirectory();
        QVERIFY(logDir.endsWith('/'));
        // Leftover files from earlier tests are removed first, so the list holds only what this
        // test writes.
        for (const QString& n : QDir(logDir).entryList(QDir::Files))
            QFile::remove(logDir + n);
        writeFile(logDir + "a.log", "a");
        writeFile(logDir + "b.log", "b");
        writeFile(logDir + "notes.txt", "n");
        // A folder named "folder.log" and a link to a real log are both left out of the list,
        // along with notes.txt, as the list check below shows.
        QDir().mkpath(logDir + "folder.log");
        QFile::link(logDir + "a.log", logDir + "link.log");

        Dialog_LogManager dlg;
        auto dirField = dlg.findChild<QLineEdit*>("lineEdit_directory");
        QCOMPARE(dirField->text(), logDir);
        QVERIFY(!dirField->isEnabled());
        auto types = dlg.findChild<QComboBox*>("cbox_fileType");
        QVERIFY(!types->isEnabled());
        QCOMPARE(types->count(), 7);
        QCOMPARE(types->itemText(0), QString("Kxlog(*.KxLog)"));
        QCOMPARE(types->itemText(5), QString("Image(*.jpg,*.bmp,*.png,*.tif)"));
        QCOMPARE(types->itemText(6), QString("log(*.log)"));
        // The type box is disabled and fixed on its last entry, the "*.log" filter.
        QCOMPARE(types->currentIndex(), 6);
        auto list = dlg.findChild<QListWidget*>("listWidget");
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        QCOMPARE(shown, (QStringList { "a.log", "b.log" }));

        UrlCatcher catcher;
        // The handler catches the file URL, so the double-click is checked without opening an
        // outside program.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        emit list->itemDoubleClicked(list->item(1));
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl::fromLocalFile(logDir + "b.log") });
        // The folder and link are removed so later log tests list only plain files.
        QDir(logDir + "folder.log").removeRecursively();
        QFile::remove(logDir + "link.log");
    }

    void logExportNeverOverwrites()
    {
        const QString logDir = Dialog_LogManager::logDirectory();
        for (const QString& n : QDir(logDir).entryList(QDir::Files))
            QFile::remove(logDir + n);
        writeFile(logDir + "a.log", "new a");
        writeFile(logDir + "b.log", "new b");
        writeFile(logDir + "c.log", "new c");
        const QString target = caseDir("export");
        // An older b.log already in the target must survive the export untouched.
        writeFile(target + "/b.log", "older b");

        Dialog_LogManager dlg;
        auto list = dlg.findChild<QListWidget*>("listWidget");
        auto exportButton = dlg.findChild<QPushButton*>("btn_export");
        {
            ModalScript script({ click(QMessageBox::Ok) });
            exportButton->click();
            QCOMPARE(script.titles(), QStringList { "Warning" });
            QCOMPARE(script.text(0), QString("Please select file in the list."));
        }
        // a.log and b.log are selected. c.log stays unselected and must not be copied.
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        // Cancelled folder choice: nothing copied, no message.
        {
            ModalScript script({ cancel() });
            exportButton->click();
            QCOMPARE(script.titles(), QStringList { "Choose saving path" });
        }
        // A cancelled folder choice copies nothing and shows no message box.
        QVERIFY(!QFile::exists(target + "/a.log"));
        {
            ModalScript script({ chooseFolder(target), click(QMessageBox::Ok) });
            exportButton->click();
            QCOMPARE(script.titles(), (QStringList { "Choose saving path", "Information" }));
            QVERIFY2(script.text(1).startsWith("Log files export finished."), qPrintable(script.text(1)));
            // The b.log name collision is counted as one file not copied, rather than overwriting
            // the existing file.
            QVERIFY2(script.text(1).contains("1 file(s) could not be copied"), qPrintable(script.text(1)));
        }
        QCOMPARE(readFile(target + "/a.log"), QByteArray("new a"));
        QCOMPARE(readFile(target + "/b.log"), QByteArray("older b"));
        QVERIFY(!QFile::exists(target + "/c.log"));

        // Into a place that is not a folder: every copy counted as failed.
        QCOMPARE(Dialog_LogManager::exportLogs({ "a.log", "c.log" }, target + "/b.log"), 2);
        // exportLogs returns the number of failed copies. Copying c.log into the folder, where no
        // c.log exists yet, gives zero.
        QCOMPARE(Dialog_LogManager::exportLogs({ "c.log" }, target), 0);
    }

    void logClear()
    {
        const QString logDir = Dialog_LogManager::logDirectory();
        // Writing a line first makes sure the current log file exists when the dialog lists the
        // folder.
        KxBase_WriteInfo(2, "a line before the clear");
        writeFile(logDir + "old.log", "old");
        writeFile(logDir + "keep.txt", "keep");
        Dialog_LogManager dlg;
        auto list = dlg.findChild<QListWidget*>("listWidget");
        // At least old.log and the current log are listed. The exact count depends on files left
        // by earlier tests.
        QVERIFY(list->count() >= 2);
        {
            ModalScript script({ click(QMessageBox::No) });
            dlg.findChild<QPushButton*>("btn_clear")->click();
            QCOMPARE(script.titles(), QStringList { "Question" });
            QCOMPARE(script.text(0), QString("All log files will be cleared.\nContinue to clear?"));
        }
        QVERIFY(QFile::exists(logDir + "old.log"));
        {
            ModalScript script({ click(QMessageBox::Yes), click(QMessageBox::Ok) });
            dlg.findChild<QPushButton*>("btn_clear")->click();
            QCOMPARE(script.titles(), (QStringList { "Question", "Information" }));
            QCOMPARE(script.text(1), QString("All log files cleared."));
        }
        QCOMPARE(list->count(), 0);
        // Every log file is gone, but keep.txt survives, so clearing touches only log files.
        QVERIFY(Dialog_LogManager::logFileNames(logDir).isEmpty());
        QCOMPARE(readFile(logDir + "keep.txt"), QByteArray("keep"));
        // Logging goes on afterwards, into a new file.
        QCOMPARE(KxBase_WriteInfo(2, "a line after the clear"), KX_OK);
        // The next write succeeds and creates exactly one new log file.
        QCOMPARE(Dialog_LogManager::logFileNames(logDir).size(), 1);
    }
};

// ORVO_TEST_MAIN is a macro from testenv.h that builds the test entry point for this class. The
// moc include is needed because UrlCatcher and the test class are declared in this .cpp file with
// Q_OBJECT.
ORVO_TEST_MAIN(TestAdminDialogs)
#include "tst_admin_dialogs.moc"
