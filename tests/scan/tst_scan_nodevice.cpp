// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a scanner layer that lists no device: one message at
// start-up, none opened, and the same message when the user asks for one.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include "testenv.h"

#include "mainwindow.h"

class TestScanNoDevice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_saneDir;

private slots:
    // Before anything initialises SANE: a scanner layer that loads no
    // backend, so its source counts no device. (The virtual scanner itself
    // cannot be told to have none: SANE's test backend crashes when its
    // test.conf asks for zero devices.)
    void initTestCase()
    {
        QVERIFY(m_saneDir.isValid());
        QFile dll(m_saneDir.filePath("dll.conf"));
        QVERIFY(dll.open(QIODevice::WriteOnly));
        dll.write("# no backend\n");
        dll.close();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_saneDir.path()));
    }

    void noScannerFound()
    {
        const QString notFound = "Scanner not found!";
        const QString selectText = "Please go to 'Menu Bar ->Scan' to select a device";

        auto first = orvotest::answerNextMessageBox(QMessageBox::Ok);
        MainWindow w("english");
        QVERIFY(first->seen);
        QCOMPARE(first->title, QStringLiteral("Prompt"));
        QCOMPARE(first->text, notFound);
        // Shown once only.
        auto second = orvotest::answerNextMessageBox(QMessageBox::Ok, 500);
        w.show();
        QTest::qWait(700);
        QVERIFY(!second->seen);

        QVERIFY(!w.m_devUser);
        QVERIFY(w.m_devUserMgr);
        auto* line = w.findChild<QLabel*>("lbl_devSts");
        QCOMPARE(line->text(), selectText);
        QVERIFY(!w.findChild<QAction*>("act_acquire")->isEnabled());

        auto again = orvotest::answerNextMessageBox(QMessageBox::Ok);
        w.findChild<QAction*>("act_selectDevice")->trigger();
        QVERIFY(again->seen);
        QCOMPARE(again->title, QStringLiteral("Prompt"));
        QCOMPARE(again->text, notFound);
        QVERIFY(!w.m_devUser);
        QCOMPARE(line->text(), selectText);
        QVERIFY(w.isEnabled());
        QVERIFY(w.m_allowClose);
    }
};

ORVO_TEST_MAIN(TestScanNoDevice)
#include "tst_scan_nodevice.moc"
