// SPDX-License-Identifier: GPL-3.0-or-later
// A scanner that stops answering: the backend "stuck", built beside this
// test, hangs in sane_read or in sane_cancel. The scan still ends with its
// finished event, the pages so far and a clear error, within the watchdog's
// bound; the device is then unusable until reopened, and neither closing it
// nor a new scan waits for the stuck thread. SANE reads its configuration
// once per process, hence an executable of its own.
#include "testenv.h"

#include "KxBase.h"
#include "KxSane.h"
#include "stuckbackend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>


namespace {

struct Recorder {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<int> events; // 1 working, 0 a page, 2 finished

    static void eventFunc(KxSaneDevice, int32_t event, void* param)
    {
        auto* r = static_cast<Recorder*>(param);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->events.push_back(event);
        r->cond.notify_all();
    }
    static void imageFunc(KxSaneDevice, KxImage, void* param)
    {
        auto* r = static_cast<Recorder*>(param);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->events.push_back(0);
    }
    bool waitFinished(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return !events.empty() && events.back() == 2; });
    }
    std::vector<int> copy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

QString lastError(KxSaneDevice device)
{
    char buf[256] = {0};
    KxSane_GetLastError(device, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

const std::vector<int> kTwoPagesThenFinished{1, 0, 0, 2};

} // namespace

class TestNySaneStuck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_saneDir;
    KxSaneManager m_manager = nullptr;

    KxSaneDevice open(const char* name)
    {
        KxSaneSource source = nullptr;
        if (KxSane_OpenSource(m_manager, 0, &source) != KX_OK)
            return nullptr;
        uint32_t count = 0;
        KxSane_GetDeviceCount(source, &count);
        KxSaneDevice device = nullptr;
        for (uint32_t i = 0; i < count && !device; ++i) {
            char devName[256] = {0}, label[256] = {0};
            KxSane_GetSourceDeviceInfo(source, i, devName, sizeof devName, label, sizeof label);
            if (qstrcmp(devName, name) == 0)
                KxSane_OpenDevice(source, i, &device, nullptr, 0);
        }
        KxSane_CloseSource(source);
        return device;
    }

    static void waitForHang(int hanging)
    {
        QElapsedTimer t;
        t.start();
        while (stuck_hanging() < hanging && t.elapsed() < 5000)
            QTest::qWait(5);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_saneDir.isValid());
        QVERIFY(useStuckBackend(m_saneDir.path()));
        QCOMPARE(KxSane_CreateManager(&m_manager), KX_OK);
    }

    void cleanupTestCase()
    {
        stuck_release();
        KxSane_DestroyManager(m_manager);
    }

    // Read hangs on the third page; cancel hangs at the end of the batch.
    void hangEndsTheScan_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::newRow("read") << QByteArray("stuck:read");
        QTest::newRow("cancel") << QByteArray("stuck:cancel");
    }
    void hangEndsTheScan()
    {
        QFETCH(QByteArray, device);
        KxSaneDevice dev = open(device.constData());
        QVERIFY(dev);
        QCOMPARE(KxSane_IsDeviceUsable(dev), 1);
        QCOMPARE(KxSane_SetDeviceScanTimeouts(dev, 600, 300), KX_OK);
        const int hangingBefore = stuck_hanging();

        Recorder rec;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(KxSane_StartDevice(dev, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        QVERIFY2(rec.waitFinished(5000), "no finished event");
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 300 && took < 3000, qPrintable(QString("finished after %1 ms").arg(took)));
        QCOMPARE(rec.copy(), kTwoPagesThenFinished);
        QCOMPARE(lastError(dev), QStringLiteral("The scanner stopped responding"));
        QCOMPARE(stuck_hanging(), hangingBefore + 1); // left behind, still inside the backend
        QCOMPARE(KxSane_IsDeviceScanning(dev), 0);

        // Unusable until reopened, and nothing waits for the stuck thread.
        QCOMPARE(KxSane_IsDeviceUsable(dev), 0);
        clock.restart();
        QCOMPARE(KxSane_StartDevice(dev, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec),
                 KX_E_OFFLINE);
        char buf[64];
        QCOMPARE(KxSane_GetDeviceOption(dev, "resolution", buf, sizeof buf), KX_E_OFFLINE);
        QCOMPARE(KxSane_SetDeviceOption(dev, "resolution", "75"), KX_E_OFFLINE);
        QCOMPARE(KxSane_ShowDeviceSettingDlg(dev, nullptr), KX_E_OFFLINE);
        QCOMPARE(KxSane_StopDevice(dev), KX_OK);
        QCOMPARE(KxSane_CloseDevice(dev), KX_OK);
        QVERIFY2(clock.elapsed() < 500, "a call waited for the stuck thread");
        QCOMPARE(rec.copy(), kTwoPagesThenFinished); // no event after finished

        // The same device opens again as a fresh one.
        KxSaneDevice again = open(device.constData());
        QVERIFY(again);
        QCOMPARE(KxSane_IsDeviceUsable(again), 1);
        QCOMPARE(KxSane_GetDeviceOption(again, "resolution", buf, sizeof buf), KX_OK);
        QCOMPARE(KxSane_CloseDevice(again), KX_OK);
    }

    // A stop asked for while a read hangs is bounded by the cancel limit,
    // however long the read limit.
    void stopDuringHangingRead()
    {
        KxSaneDevice dev = open("stuck:read");
        QVERIFY(dev);
        QCOMPARE(KxSane_SetDeviceScanTimeouts(dev, 600000, 300), KX_OK);
        const int hangingBefore = stuck_hanging();
        Recorder rec;
        QCOMPARE(KxSane_StartDevice(dev, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        waitForHang(hangingBefore + 1);
        QCOMPARE(stuck_hanging(), hangingBefore + 1);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(KxSane_CloseDevice(dev), KX_OK);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString("close took %1 ms").arg(clock.elapsed())));
        QCOMPARE(rec.copy(), kTwoPagesThenFinished);
    }

    // When the hung calls come back at last, their threads free the closed
    // devices and deliver nothing more.
    void hungCallsReturnLater()
    {
        const int hanging = stuck_hanging();
        QVERIFY(hanging >= 3);
        const int returned = stuck_returned();
        stuck_release();
        QTRY_COMPARE(stuck_returned(), returned + hanging);
        QTRY_COMPARE(stuck_hanging(), 0);
        QTest::qWait(100); // their threads end and free the devices
    }
};

ORVO_TEST_MAIN(TestNySaneStuck)
#include "tst_nysane_stuck.moc"
