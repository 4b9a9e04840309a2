// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning into a folder through the main window against the virtual
// scanner: the tool-bar button with the scheme chosen in the selector,
// "Scan to..." with its dialog and the running index, a multi-page PDF
// finished by the end of the scan, the insert scan with its continued batch
// and the renumbering, a folder that cannot be written and one that fills up.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>

#include "testenv.h"

#include "KxBase.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "KxSane.h"
#include "configstore.h"
#include "deviceuser.h"
#include "dialog_aquireinto.h"
#include "mainwindow.h"
#include "pages.h"

namespace {

const int kScanTimeoutMs = 120000;
const char* const kContinueText = "This scan is complete. Do you want to continue scanning?";

using orvotest::click;
using orvotest::clickChild;
using orvotest::clickText;
using Script = orvotest::ModalScript;

// A scheme stored the way the dialog stores it.
void storeScheme(const QString& name, const QString& folder, int format = 0, bool multi = false)
{
    const std::string s = getStdString(name);
    saveCfgValue(s.c_str(), "aquireIntoPath", folder);
    saveCfgValue(s.c_str(), "namePrefix", "NYScan");
    saveCfgValue(s.c_str(), "startIndex", 1);
    saveCfgValue(s.c_str(), "digit", 2);
    saveCfgValue(s.c_str(), "format", format);
    saveCfgValue(s.c_str(), "multiFile", multi);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestScanFolder : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> m_w;
    QString m_mountPoint;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path() + "/Scans/"; }
    KxSaneDevice device() { return m_w->m_devUser ? m_w->m_devUser->device() : nullptr; }
    QAction* action(const char* name) { return m_w->findChild<QAction*>(name); }

    void configure(const char* source, const char* mode = "Color")
    {
        QVERIFY(device());
        QCOMPARE(KxSane_SetDeviceOption(device(), "source", source), KX_OK);
        QCOMPARE(KxSane_SetDeviceOption(device(), "mode", mode), KX_OK);
        QCOMPARE(KxSane_SetDeviceOption(device(), "resolution", "25"), KX_OK);
    }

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

    int currentItem()
    {
        int c = -1;
        m_w->m_thumb->getCurrItem(&c);
        return c;
    }

    void waitAnswered(const Script& log, int boxes)
    {
        QTRY_VERIFY_WITH_TIMEOUT(log.count() == boxes, kScanTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_w->m_isScanning, kScanTimeoutMs);
    }

    static void verifyContinue(const orvotest::ModalSeen& s)
    {
        QCOMPARE(s.title, QStringLiteral("Prompt"));
        QCOMPARE(s.text, QString::fromLatin1(kContinueText));
    }

    void newWindow()
    {
        // One window at a time: the scanner opens only once.
        m_w.reset();
        m_w.reset(new MainWindow("english"));
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QVERIFY2(m_w->m_devUser, "the virtual scanner opens at start-up");
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        storeScheme("default scheme", folder());
        saveCfgValue("aquire", "currentKeyName", "default scheme");
        newWindow();
    }

    void cleanup()
    {
        m_w.reset();
        if (!m_mountPoint.isEmpty()) {
            QProcess::execute("umount", {"-l", m_mountPoint});
            m_mountPoint.clear();
        }
        m_dir.reset();
        QDir(getCachePath()).removeRecursively();
        QFile::remove(getCfgFilePath());
    }

    // The selector lists the stored schemes with the current one chosen;
    // choosing another makes it current, and the tool-bar button scans into
    // its folder under numbered names without showing the dialog.
    void toolBarButtonUsesSelectedScheme()
    {
        const QString other = m_dir->path() + "/Other/";
        storeScheme("Office", other, 2);
        saveCfgValue("aquire", "cfgNameList", "Office");
        newWindow();
        auto selector = m_w->findChild<QComboBox*>("m_acquireIntoCfg");
        QVERIFY(selector);
        QCOMPARE(selector->width(), 150);
        QCOMPARE(selector->count(), 2);
        QCOMPARE(selector->currentText(), QStringLiteral("default scheme"));
        selector->setCurrentText("Office");
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("Office"));

        configure("Automatic Document Feeder");
        const Script log({click(QMessageBox::No)});
        QVERIFY(action("m_act_acquireInto2")->isEnabled());
        action("m_act_acquireInto2")->trigger();
        waitAnswered(log, 1);
        verifyContinue(log.at(0));

        QStringList expected;
        for (int i = 1; i <= 10; ++i)
            expected << other + QString("NYScan%1.png").arg(i, 3, 10, QChar('0'));
        QCOMPARE(stripNames(), expected);
        QCOMPARE(filesIn(other).size(), 10);
        QCOMPARE(m_w->m_scanIntoFileList, expected);
        QCOMPARE(currentItem(), 9);
        QVERIFY(!QFileInfo::exists(folder()));
    }

    // "Scan to..." shows the dialog; its "Ok and Scan" starts the scan, and
    // the next time the dialog proposes the number after the last file.
    void scanToDialogContinuesTheIndex()
    {
        configure("Flatbed");
        int proposed = -1;
        Script log({clickChild("pushButton_okAndScan"), click(QMessageBox::No)});
        action("act_acquireInto")->trigger();
        waitAnswered(log, 2);
        QCOMPARE(log.at(0).title, QStringLiteral("Batch scanning"));
        verifyContinue(log.at(1));
        QCOMPARE(stripNames(), QStringList{folder() + "NYScan001.jpg"});
        QCOMPARE(scanpages::widthOf(folder() + "NYScan001.jpg") > 0, true);

        log = Script({clickText("Do NOT clear, then start scan"),
                      [&](QWidget* w) {
                          proposed = w->findChild<QSpinBox*>("spin_index")->value();
                          w->findChild<QPushButton*>("pushButton_okAndScan")->click();
                      },
                      click(QMessageBox::No)});
        action("act_acquireInto")->trigger();
        waitAnswered(log, 3);
        QCOMPARE(proposed, 2);
        QCOMPARE(stripNames(), (QStringList{folder() + "NYScan001.jpg", folder() + "NYScan002.jpg"}));

        // Cancelling the dialog starts nothing.
        log = Script({clickText("Do NOT clear, then start scan"), clickChild("pushButton_Cancel")});
        action("act_acquireInto")->trigger();
        QTRY_COMPARE(log.count(), 2);
        QTest::qWait(300);
        QVERIFY(!m_w->m_isScanning);
        QCOMPARE(stripNames().size(), 2);
    }

    // All pages of a feeder batch in one PDF: written while the scan runs,
    // finished by the end of the scan.
    void multiPagePdfFinishedAtTheEnd()
    {
        storeScheme("default scheme", folder(), 7, true);
        configure("Automatic Document Feeder", "Gray");
        const Script log({click(QMessageBox::No)});
        action("m_act_acquireInto2")->trigger();
        waitAnswered(log, 1);
        QCOMPARE(stripNames(), QStringList{folder() + "NYScan001.pdf"});
        QCOMPARE(filesIn(folder()), QStringList{"NYScan001.pdf"});
        QCOMPARE(scanpages::pagesByReader(folder() + "NYScan001.pdf"), 10);
        QProcess qpdf;
        qpdf.start("qpdf", {"--check", folder() + "NYScan001.pdf"});
        QVERIFY(qpdf.waitForFinished(30000));
        QCOMPARE(qpdf.exitCode(), 0);
    }

    // Four pages scanned into the folder, then an insert scan before the
    // second one, continued once: the continued batch goes behind the first
    // and the numbers follow the strip afterwards, each file keeping its
    // page.
    void insertScanRenumbers()
    {
        configure("Flatbed");
        Script log({click(QMessageBox::Yes), click(QMessageBox::Yes), click(QMessageBox::Yes), click(QMessageBox::No)});
        action("m_act_acquireInto2")->trigger();
        waitAnswered(log, 4);
        QStringList before = stripNames();
        QCOMPARE(before.size(), 4);
        QList<qulonglong> inodes;
        for (const QString& n : before)
            inodes << scanpages::inodeOf(n);

        m_w->m_thumb->setCurrItem(1);
        QTRY_COMPARE(m_w->m_currIndex, 1);
        QStringList during;
        log = Script({[](QWidget* w) {
                          w->findChild<QRadioButton*>("rbtn_beforeCurrent")->click();
                          qobject_cast<QDialog*>(w)->accept();
                      },
                      [&](QWidget* w) {
                          during = stripNames();
                          click(QMessageBox::Yes)(w);
                      },
                      click(QMessageBox::No)});
        action("act_insertFromScanner")->trigger();
        waitAnswered(log, 3);
        QCOMPARE(log.at(0).className, QStringLiteral("Dialog_InsertIndex"));
        // After the first batch: the new page sits before the former second.
        QCOMPARE(during.size(), 5);
        QCOMPARE(during[0], before[0]);
        QCOMPARE(during[2], before[1]);

        const QStringList after = stripNames();
        QStringList expected;
        for (int i = 1; i <= 6; ++i)
            expected << folder() + QString("NYScan%1.jpg").arg(i, 3, 10, QChar('0'));
        QCOMPARE(after, expected);
        QCOMPARE(filesIn(folder()), QStringList({"NYScan001.jpg", "NYScan002.jpg", "NYScan003.jpg", "NYScan004.jpg",
                                                 "NYScan005.jpg", "NYScan006.jpg"}));
        QCOMPARE(scanpages::inodeOf(after[0]), inodes[0]);
        QCOMPARE(scanpages::inodeOf(after[3]), inodes[1]);
        QCOMPARE(scanpages::inodeOf(after[4]), inodes[2]);
        QCOMPARE(scanpages::inodeOf(after[5]), inodes[3]);
        QVERIFY(!inodes.contains(scanpages::inodeOf(after[1])));
        QVERIFY(!inodes.contains(scanpages::inodeOf(after[2])));
        QCOMPARE(currentItem(), 2); // the last page inserted
        QVERIFY(m_w->m_insertScanFileList.isEmpty());
        QStringList listed = m_w->m_scanIntoFileList;
        listed.sort();
        QCOMPARE(listed, expected);
    }

    // A folder that cannot be made stops the command before the scanner
    // moves, with the folder named in the box and on the status line.
    void folderWithoutWriteAccess()
    {
        const QString blocker = m_dir->path() + "/plainfile";
        {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a folder");
        }
        storeScheme("default scheme", blocker + "/Scans/");
        for (const char* command : {"m_act_acquireInto2", "act_insertFromScanner"}) {
            QList<Script::Handler> answers;
            if (QByteArray(command) == "act_insertFromScanner")
                answers << [](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); };
            answers << click(QMessageBox::Ok);
            const Script log(answers);
            action(command)->trigger();
            QTRY_COMPARE(log.count(), answers.size());
            QCOMPARE(log.seen().last().title, QStringLiteral("error"));
            QCOMPARE(log.seen().last().text, QString("aquireinto folder limit:%1").arg(blocker + "/Scans/"));
            QTest::qWait(300);
            QVERIFY(!m_w->m_isScanning);
            QVERIFY(stripNames().isEmpty());
        }
    }

    // The folder fills up in the middle of a feeder batch: the feeder stops,
    // the pages written are listed and whole, the page that did not fit
    // stays shown, and the box says how many pages were not written.
    void folderFillsUpMidBatch()
    {
        m_mountPoint = m_dir->path() + "/small";
        QDir().mkpath(m_mountPoint);
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=500k", "tmpfs", m_mountPoint}) != 0) {
            m_mountPoint.clear();
            QSKIP("cannot mount a small tmpfs here (needs root); the full-folder case is not run");
        }
        const QString target = m_mountPoint + "/";
        storeScheme("default scheme", target, 1); // BMP, 180 KB a page: two fit
        configure("Automatic Document Feeder");
        const Script log({click(QMessageBox::Yes), click(QMessageBox::Ok), click(QMessageBox::No)});
        action("m_act_acquireInto2")->trigger();
        waitAnswered(log, 3);
        QCOMPARE(log.at(0).title, QStringLiteral("tips")); // less than 1 GB free
        QCOMPARE(log.at(1).title, QStringLiteral("Error"));
        QVERIFY2(log.at(1).text.contains("could not be written to the folder " + target), qPrintable(log.at(1).text));
        verifyContinue(log.at(2));

        const QStringList names = stripNames();
        QVERIFY2(!names.isEmpty() && names.size() < 10, qPrintable(QString::number(names.size())));
        QStringList listed;
        for (const QString& n : names) {
            QVERIFY(scanpages::widthOf(n) > 0);
            listed << QFileInfo(n).fileName();
        }
        QCOMPARE(filesIn(target), listed);
        KxImage shown = nullptr;
        m_w->m_view->getImage(&shown);
        QVERIFY(shown);
    }
};

ORVO_TEST_MAIN(TestScanFolder)
#include "tst_scanfolder.moc"
