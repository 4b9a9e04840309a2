// SPDX-License-Identifier: GPL-3.0-or-later
// The window over a scanner that stops answering mid-batch (the "stuck"
// backend beside this test hangs in the read of its third page): the scan
// ends within the watchdog's bound with the pages so far in the strip, the
// device line says why, the scanner is dropped so that it must be chosen
// again, and the window still closes.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "testenv.h"

#include "KxImgThumb.h"
#include "KxSane.h"
#include "configstore.h"
#include "deviceuser.h"
#include "mainwindow.h"
#include "stuckbackend.h"


class TestScanStuck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_saneDir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_saneDir.isValid());
        QVERIFY(useStuckBackend(m_saneDir.path()));
    }

    void cleanupTestCase() { stuck_release(); }

    void scanEndsWhenTheScannerStopsAnswering()
    {
        MainWindow w("english");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.m_devUser);
        QCOMPARE(w.m_devUser->GetName(), QString("stuck:read"));
        QCOMPARE(KxSane_SetDeviceScanTimeouts(w.m_devUser->device(), 800, 300), KX_OK);

        orvotest::ModalScript boxes({orvotest::click(QMessageBox::Yes), orvotest::click(QMessageBox::Yes)});
        QElapsedTimer clock;
        clock.start();
        w.findChild<QAction*>("act_acquire")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.m_isScanning, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.m_isScanning, 10000);
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(200);

        int n = 0;
        w.m_thumb->getItemCount(&n);
        QCOMPARE(n, 2);
        QVERIFY(!w.m_devUser); // dropped: it has to be opened again
        auto* line = w.findChild<QLabel*>("lbl_devSts");
        QVERIFY(line);
        QCOMPARE(line->text(), QString("Scanning stopped: The scanner stopped responding"));
        QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::red));
        // No "continue scanning?" question for a scanner that is gone.
        QCOMPARE(boxes.count(), 0);

        // The window closes at once: nothing waits for the stuck read.
        clock.restart();
        QVERIFY(w.close());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.at(0).title, QString("Question"));
        QVERIFY(clock.elapsed() < 2000);
    }
};

ORVO_TEST_MAIN(TestScanStuck)
#include "tst_scan_stuck.moc"
