// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner library against SANE's virtual scanner: device list, scanning
// in every frame format, failures mid-batch, cancel on close, the settings
// dialog and its remembered settings, and the logs.
#include "testenv.h"

#include "KxBase.h"
#include "KxSane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QDoubleSpinBox>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// What the callbacks saw, filled on the library's scan thread.
struct Recorder {
    // One delivered page: its info and dpi as imageFunc read them, plus its packed pixels when
    // keepPixels is set.
    struct Page {
        KxImageInfo info;
        int32_t xDpi, yDpi;
        QByteArray pixels; // rows packed without padding
    };

    // mutex and cond let the test thread wait for events that the scan thread records.
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<int> events; // 1, 2 and 0 for a page
    std::vector<Page> pages;
    // Set before a scan starts; only frameFormats sets it, since it needs the pixels to compare
    // against scanimage.
    bool keepPixels = false;
    // Runs on the scan thread after a page was recorded (page count given).
    std::function<void(KxSaneDevice, int)> onPage;

    // Event callback: records the library's event code and wakes every waiter. waitFinished waits
    // for code 2.
    static void eventFunc(KxSaneDevice, int32_t event, void* param)
    {
        auto* r = static_cast<Recorder*>(param);
        std::lock_guard<std::mutex> lock(r->mutex);
        r->events.push_back(event);
        r->cond.notify_all();
    }

    // Image callback: copies the page's info, dpi and, if asked, its rows, then records event 0
    // and the page under the lock. It calls onPage only after the lock is dropped, so a hook that
    // blocks or calls back into the library does not hold the recorder's mutex.
    static void imageFunc(KxSaneDevice device, KxImage image, void* param)
    {
        auto* r = static_cast<Recorder*>(param);
        Page p{};
        KxBase_GetImageInfo(image, &p.info);
        KxBase_GetImageDpi(image, &p.xDpi, &p.yDpi);
        if (r->keepPixels) {
            unsigned char* data = nullptr;
            KxBase_GetImageData(image, &data);
            // Bytes per pixel for the image types these tests use: type 1 is line art packed eight
            // pixels to a byte (0 here), type 2 is one-byte grey, and any other type is taken as
            // three-byte colour (type 4 here).
            const int bytesPerPixel = p.info.type == 1 ? 0 : p.info.type == 2 ? 1 : 3;
            // For example, a 61-pixel line-art row takes (61 + 7) / 8 = 8 bytes, and a 100-pixel
            // colour row takes 300.
            const int rowBytes = bytesPerPixel ? p.info.width * bytesPerPixel : (p.info.width + 7) / 8;
            // Rows are taken widthStep apart but only rowBytes of each is kept, which drops any
            // row padding, so pixels can be compared directly with a PNM body.
            for (int y = 0; y < p.info.height; ++y)
                p.pixels.append(reinterpret_cast<const char*>(data) + (size_t)y * p.info.widthStep, rowBytes);
        }
        int count;
        {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->events.push_back(0);
            r->pages.push_back(p);
            // The count is read under the same lock as the push, so onPage gets the number of this
            // page.
            count = (int)r->pages.size();
        }
        if (r->onPage)
            r->onPage(device, count);
    }

    // True once the last recorded event is 2, the finish; false if the timeout passes first. Only
    // the last event is checked.
    bool waitFinished(int seconds = 60)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(seconds),
                             [this] { return !events.empty() && events.back() == 2; });
    }

    // Returns a copy made under the lock, because the scan thread may still be appending.
    std::vector<int> eventsCopy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// Builds the event sequence expected for a batch: 1, then a 0 for each page, then 2. For example,
// expectedEvents(2) is {1, 0, 0, 2}.
std::vector<int> expectedEvents(int pages)
{
    std::vector<int> e{1};
    e.insert(e.end(), (size_t)pages, 0);
    e.push_back(2);
    return e;
}

QString lastError(KxSaneDevice device)
{
    // Zero-filled, so a call that writes nothing gives an empty string.
    char buf[256] = {0};
    KxSane_GetLastError(device, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

QString option(KxSaneDevice device, const char* name)
{
    char buf[256] = {0};
    // Any failure gives "<unreadable>", so a compare fails showing that text instead of matching
    // an empty value.
    if (KxSane_GetDeviceOption(device, name, buf, sizeof buf) != KX_OK)
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(buf);
}

QString configFile()
{
    char dir[1024] = {0};
    KxBase_GetConfigPath(dir, sizeof dir);
    // config.ini is appended straight onto the returned path, with no separator added.
    return QString::fromUtf8(dir) + QStringLiteral("config.ini");
}

// A PNM file as scanimage writes it: header fields and the raw samples.
struct Pnm {
    QByteArray magic;
    // maxval stays 1 for P4, whose header has no maxval field.
    int width = 0, height = 0, maxval = 1;
    QByteArray data;
};

// Reads the magic, the width, the height and, except for P4, the maxval as whitespace-separated
// tokens, then takes everything after one further byte as the samples. It returns false if the
// width or height is not positive, for example on empty output.
bool parsePnm(const QByteArray& file, Pnm& pnm)
{
    int pos = 0;
    // Skips whitespace and any "#" comment up to the end of its line, then returns the next run of
    // non-whitespace. At the end of the input it returns an empty array, whose toInt() is 0.
    auto token = [&]() {
        for (;;) {
            while (pos < file.size() && isspace((unsigned char)file[pos]))
                ++pos;
            if (pos < file.size() && file[pos] == '#') {
                while (pos < file.size() && file[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        int start = pos;
        while (pos < file.size() && !isspace((unsigned char)file[pos]))
            ++pos;
        return file.mid(start, pos - start);
    };
    pnm.magic = token();
    pnm.width = token().toInt();
    pnm.height = token().toInt();
    if (pnm.magic != "P4")
        pnm.maxval = token().toInt();
    ++pos; // the single whitespace before the samples
    pnm.data = file.mid(pos);
    return pnm.width > 0 && pnm.height > 0;
}

#ifdef ORVO_SANITIZER_BUILD
// These cases make SANE's test backend stop a reader thread it has just
// started. It does so with an asynchronous pthread_cancel: ThreadSanitizer
// cannot deliver that (the reader hangs in write), and under AddressSanitizer
// it can strike inside the sanitizer's allocator and leave its lock taken.
const char kAsyncCancelSkip[] = "the virtual scanner cancels its reader thread asynchronously, "
                                "which the sanitizer runtime cannot survive";
#endif

} // namespace

// Every case runs between init and cleanup, so each one gets its own manager, and any device it
// leaves open is closed.
class TestNySane : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup.
    KxSaneManager m_manager = nullptr;
    std::vector<KxSaneDevice> m_devices; // closed after each case, even a failed one

    // Opens the default device and registers it, so cleanup closes it even if the case fails
    // before calling closeDevice.
    KxSaneDevice openTestDevice()
    {
        KxSaneDevice device = openDevice();
        if (device)
            m_devices.push_back(device);
        return device;
    }

    // Removed from the list before closing, so cleanup does not close the device a second time.
    void closeDevice(KxSaneDevice device)
    {
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
        QCOMPARE(KxSane_CloseDevice(device), KX_OK);
    }

    // Opens device 0 of the default source and closes the source straight away, which the library
    // allows because a device outlives its source. Any failure gives null, and the error text is
    // dropped.
    KxSaneDevice openDevice()
    {
        KxSaneSource source = nullptr;
        if (KxSane_OpenDefaultSource(m_manager, &source) != KX_OK || !source)
            return nullptr;
        KxSaneDevice device = nullptr;
        char error[256];
        KxSane_OpenDevice(source, 0, &device, error, sizeof error);
        KxSane_CloseSource(source);
        return device;
    }

    // Low resolution and the feeder: fast batches where the size is not the point.
    static void feederAtLowResolution(KxSaneDevice device, const char* dpi = "25")
    {
        QCOMPARE(KxSane_SetDeviceOption(device, "source", "Automatic Document Feeder"), KX_OK);
        QCOMPARE(KxSane_SetDeviceOption(device, "resolution", dpi), KX_OK);
    }

private slots:
    void initTestCase()
    {
        // Checks that the environment points SANE at the virtual scanner's configuration before
        // any case runs.
        QCOMPARE(QString::fromLocal8Bit(qgetenv("SANE_CONFIG_DIR")), QStringLiteral(ORVO_VIRTUAL_SCANNER_DIR));
    }

    // A fresh SANE for every case: the virtual scanner keeps its option
    // values as long as SANE stays initialised.
    void init()
    {
        QCOMPARE(KxSane_CreateManager(&m_manager), KX_OK);
        QVERIFY(m_manager);
    }

    // Devices left open by a failed case are closed before the manager that owns SANE is
    // destroyed.
    void cleanup()
    {
        for (KxSaneDevice d : m_devices)
            KxSane_CloseDevice(d);
        m_devices.clear();
        QCOMPARE(KxSane_DestroyManager(m_manager), KX_OK);
        m_manager = nullptr;
    }

    void sourcesAndDeviceInformation()
    {
        KxSaneSource source = nullptr;
        // The only valid source index is 0; index 1 is refused, and no source is handed back.
        QCOMPARE(KxSane_OpenSource(m_manager, 1, &source), KX_E_INVALIDARG);
        QVERIFY(!source);
        QCOMPARE(KxSane_OpenSource(m_manager, 0, &source), KX_OK);
        uint32_t count = 0;
        QCOMPARE(KxSane_GetDeviceCount(source, &count), KX_OK);
        QCOMPARE(count, 1u);
        char name[256], label[256];
        QCOMPARE(KxSane_GetSourceDeviceInfo(source, 0, name, sizeof name, label, sizeof label), KX_OK);
        QCOMPARE(QString(name), QStringLiteral("test:0"));
        QCOMPARE(QString(label), QStringLiteral("Noname frontend-tester"));

        KxSaneDevice device = nullptr;
        // Prefilled with "x", so the empty string checked after a successful open shows that the
        // open cleared it.
        char error[256] = "x";
        QCOMPARE(KxSane_OpenDevice(source, 1, &device, error, sizeof error), KX_E_INVALIDARG);
        QVERIFY(!device);
        QCOMPARE(KxSane_OpenDevice(source, 0, &device, error, sizeof error), KX_OK);
        QVERIFY(device);
        QCOMPARE(QString(error), QString());
        // A second open of the same scanner is refused by SANE, with its reason.
        KxSaneDevice second = nullptr;
        QCOMPARE(KxSane_OpenDevice(source, 0, &second, error, sizeof error), KX_E_SCANNER);
        QVERIFY(!second);
        QCOMPARE(QString(error), QStringLiteral("Device busy"));
        QCOMPARE(KxSane_CloseSource(source), KX_OK); // the device outlives its source

        QCOMPARE(KxSane_GetDeviceName(device, name, sizeof name), KX_OK);
        QCOMPARE(QString(name), QStringLiteral("test:0"));
        // Five bytes hold four characters and the terminator, so the name is cut to "test" and the
        // call still succeeds.
        char tiny[5];
        QCOMPARE(KxSane_GetDeviceName(device, tiny, sizeof tiny), KX_OK);
        QCOMPARE(QString(tiny), QStringLiteral("test"));

        // No roller counter: unlimited life and a count of 0, so no warning.
        KxSaneDeviceCustomInfo info;
        // Filled with a non-zero pattern, so the zero read back below must have been written by
        // the call.
        std::memset(&info, 0x55, sizeof info);
        QCOMPARE(KxSane_GetDeviceCustomInfo(device, &info), KX_OK);
        int32_t rollerCount;
        std::memcpy(&rollerCount, reinterpret_cast<const char*>(&info) + 1064, 4);
        QCOMPARE(rollerCount, 0);
        QCOMPARE(QString(info.backend), QStringLiteral("test"));
        int32_t life = 0;
        QCOMPARE(KxSane_GetDeviceRollerLife(device, &life), KX_OK);
        // Any positive life is greater than the count of 0.
        QVERIFY(life > rollerCount);

        QCOMPARE(KxSane_Login(device, "user", "secret"), KX_OK);
        QCOMPARE(KxSane_Logout(device), KX_OK);
        closeDevice(device);
        // A null device or source is accepted and gives KX_OK.
        QCOMPARE(KxSane_CloseDevice(nullptr), KX_OK);
        QCOMPARE(KxSane_CloseSource(nullptr), KX_OK);
    }

    void deviceChoiceDialog()
    {
        KxSaneSource source = nullptr;
        QCOMPARE(KxSane_OpenSource(m_manager, 0, &source), KX_OK);
        KxSaneDevice device = nullptr;

        // The next modal dialog is rejected, and the open reports this as KX_E_REFUSED with no
        // device.
        auto cancelled = orvotest::answerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        QCOMPARE(KxSane_OpenSelectedDevice(source, nullptr, &device), KX_E_REFUSED);
        QVERIFY(cancelled->seen);
        QVERIFY(!device);

        QString listed;
        // Records the text of the dialog's only list entry, then accepts the dialog, which opens
        // that device.
        auto chosen = orvotest::answerNextModal([&listed](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("devices"));
            if (list && list->count() == 1)
                listed = list->item(0)->text();
            static_cast<QDialog*>(w)->accept();
        });
        QCOMPARE(KxSane_OpenSelectedDevice(source, nullptr, &device), KX_OK);
        QVERIFY(chosen->seen);
        QVERIFY(device);
        QVERIFY2(listed.contains(QStringLiteral("Noname frontend-tester")), qPrintable(listed));
        closeDevice(device);
        KxSane_CloseSource(source);
    }

    // A full feeder batch: ten A4 pages at 300 dpi, then the feeder is empty.
    void feederBatchA4()
    {
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        // The virtual scanner's defaults before any setting is changed: 300 dpi, colour.
        QCOMPARE(option(device, "resolution"), QStringLiteral("300"));
        QCOMPARE(option(device, "mode"), QStringLiteral("Color"));
        QCOMPARE(KxSane_SetDeviceOption(device, "source", "Automatic Document Feeder"), KX_OK);

        Recorder rec;
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        QVERIFY(rec.waitFinished(120));
        QCOMPARE(rec.eventsCopy(), expectedEvents(10));
        for (const Recorder::Page& p : rec.pages) {
            // A4 at 300 dpi: 210 mm / 25.4 * 300 is about 2480 pixels, and 297 mm gives about
            // 3507.8, which becomes 3507.
            QCOMPARE(p.info.width, 2480);
            QCOMPARE(p.info.height, 3507);
            QCOMPARE(p.info.type, 4);
            QCOMPARE(p.info.origin, 1);
            QCOMPARE(p.xDpi, 300);
            QCOMPARE(p.yDpi, 300);
        }
        // A batch that ends because the feeder ran empty after delivering pages leaves no error
        // text.
        QCOMPARE(lastError(device), QString());

        // The next batch finds the feeder refilled.
        Recorder again;
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &again, Recorder::imageFunc, &again), KX_OK);
        QVERIFY(again.waitFinished(120));
        QCOMPARE((int)again.pages.size(), 10);
        closeDevice(device);
    }

    void singleScanTakesOneSheet()
    {
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        feederAtLowResolution(device);
        // Each single scan takes one sheet and delivers exactly one page.
        for (int sheet = 1; sheet <= 10; ++sheet) {
            Recorder rec;
            QCOMPARE(KxSane_StartDeviceWithSingleScan(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec),
                     KX_OK);
            QVERIFY(rec.waitFinished());
            QCOMPARE(rec.eventsCopy(), expectedEvents(1));
        }
        // The virtual feeder holds ten sheets: the eleventh finds it empty,
        // which is reported since not even one page came.
        Recorder empty;
        QCOMPARE(KxSane_StartDeviceWithSingleScan(device, nullptr, Recorder::eventFunc, &empty, Recorder::imageFunc, &empty),
                 KX_OK);
        QVERIFY(empty.waitFinished());
        QCOMPARE(empty.eventsCopy(), expectedEvents(0));
        QCOMPARE(lastError(device), QStringLiteral("Document feeder out of documents"));

        // The flatbed gives one page per start, whichever call starts it.
        QCOMPARE(KxSane_SetDeviceOption(device, "source", "Flatbed"), KX_OK);
        Recorder flatbed;
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &flatbed, Recorder::imageFunc, &flatbed), KX_OK);
        QVERIFY(flatbed.waitFinished());
        QCOMPARE(flatbed.eventsCopy(), expectedEvents(1));
        QCOMPARE(lastError(device), QString()); // cleared by a good scan
        closeDevice(device);
    }

    // Every frame format against scanimage's own rendering of the same scan.
    void frameFormats_data()
    {
        // Each entry is "name=value"; type is the image type the page must report.
        QTest::addColumn<QStringList>("settings"); // name=value
        QTest::addColumn<int>("type");
        QTest::newRow("colour 8-bit") << QStringList{"mode=Color", "depth=8"} << 4;
        QTest::newRow("grey 8-bit") << QStringList{"mode=Gray", "depth=8"} << 2;
        QTest::newRow("line art") << QStringList{"mode=Gray", "depth=1"} << 1;
        QTest::newRow("colour 16-bit") << QStringList{"mode=Color", "depth=16"} << 4;
        QTest::newRow("grey 16-bit") << QStringList{"mode=Gray", "depth=16"} << 2;
        QTest::newRow("three-pass colour") << QStringList{"mode=Color", "depth=8", "three-pass=1", "three-pass-order=GBR"} << 4;
        QTest::newRow("unknown height") << QStringList{"mode=Gray", "depth=8", "hand-scanner=1"} << 2;
        QTest::newRow("grid line art, odd width") << QStringList{"mode=Gray", "depth=1", "test-picture=Grid", "br-x=61"} << 1;
    }

    void frameFormats()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, type);
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        // scanimage is asked for the same scan as the library, so both render the same image.
        QStringList args{"-d", "test:0", "--format=pnm", "--resolution", "30"};
        QCOMPARE(KxSane_SetDeviceOption(device, "resolution", "30"), KX_OK);
        for (const QString& s : settings) {
            // Split at the first '=': "three-pass-order=GBR" gives the name three-pass-order and
            // the value GBR.
            const QString name = s.section('=', 0, 0), value = s.section('=', 1);
            QCOMPARE(KxSane_SetDeviceOption(device, name.toUtf8().constData(), value.toUtf8().constData()), KX_OK);
            // br-x goes to scanimage as -x, a boolean set to 1 becomes --name=yes, and anything
            // else becomes --name value (for example "--depth 8").
            if (name == "br-x")
                args << "-x" << value;
            else if (value == "1" && (name == "three-pass" || name == "hand-scanner"))
                args << "--" + name + "=yes";
            else
                args << "--" + name << value;
        }
        Recorder rec;
        rec.keepPixels = true;
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        QVERIFY(rec.waitFinished());
        QCOMPARE(rec.eventsCopy(), expectedEvents(1));
        closeDevice(device); // scanimage needs the device

        QProcess scanimage;
        scanimage.start(QStringLiteral("scanimage"), args);
        QVERIFY(scanimage.waitForFinished(60000));
        QCOMPARE(scanimage.exitCode(), 0);
        Pnm pnm;
        QVERIFY(parsePnm(scanimage.readAllStandardOutput(), pnm));

        // Exactly one page came, as checked above.
        const Recorder::Page& page = rec.pages.front();
        QCOMPARE(page.info.type, type);
        QCOMPARE(page.info.width, pnm.width);
        QCOMPARE(page.info.height, pnm.height);
        QCOMPARE(page.xDpi, 30);
        QByteArray expected;
        if (pnm.magic == "P4") {
            // PBM: 1 = black; our 1-bit pages: 1 = white. Compare the pixels
            // only, not the padding bits of the last byte.
            const int rowBytes = (pnm.width + 7) / 8;
            // PBM rows are padded to whole bytes, just as the packed line-art rows are in the
            // page.
            QCOMPARE(pnm.data.size(), rowBytes * pnm.height);
            for (int y = 0; y < pnm.height; ++y)
                for (int x = 0; x < pnm.width; ++x) {
                    // For example, pixel x = 10 in row 2 with 8-byte rows is byte 2 * 8 + 1 = 17,
                    // bit 7 - 2 = 5.
                    const int i = y * rowBytes + x / 8, bit = 7 - x % 8;
                    const bool pbmBlack = (pnm.data[i] >> bit) & 1;
                    const bool ourWhite = (page.pixels[i] >> bit) & 1;
                    // The two formats use opposite bit values, so equal bits mean the pixels
                    // differ.
                    if (pbmBlack == ourWhite)
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
                }
            return;
        }
        // The page holds one byte per 16-bit sample, so only the high byte of each PNM sample is
        // kept for the comparison.
        if (pnm.maxval > 255) {
            // 16-bit PNM samples are big-endian: the high byte comes first.
            for (int i = 0; i < pnm.data.size(); i += 2)
                expected.append(pnm.data[i]);
        } else {
            expected = pnm.data;
        }
        QCOMPARE(page.pixels.size(), expected.size());
        QVERIFY(page.pixels == expected);
    }

    // A read failure mid-batch ends it after the pages already delivered,
    // always with the finished event, and leaves SANE's text behind.
    void failureMidBatch_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("text");
        // Each row pairs the status the virtual scanner is made to return with the text the device
        // must report afterwards.
        QTest::newRow("jammed") << QByteArray("SANE_STATUS_JAMMED") << "Document feeder jammed";
        QTest::newRow("cover open") << QByteArray("SANE_STATUS_COVER_OPEN") << "Scanner cover is open";
        QTest::newRow("I/O error") << QByteArray("SANE_STATUS_IO_ERROR") << "Error during device I/O";
        QTest::newRow("no memory") << QByteArray("SANE_STATUS_NO_MEM") << "Out of memory";
        QTest::newRow("access denied") << QByteArray("SANE_STATUS_ACCESS_DENIED") << "Access to resource has been denied";
        QTest::newRow("cancelled") << QByteArray("SANE_STATUS_CANCELLED") << "Operation was canceled";
        QTest::newRow("device busy") << QByteArray("SANE_STATUS_DEVICE_BUSY") << "Device busy";
        // A read that ends before the first line: SANE's own text, not the
        // complaint of the start that would follow.
        QTest::newRow("end of file") << QByteArray("SANE_STATUS_EOF") << "End of file reached";
    }

    void failureMidBatch()
    {
#ifdef ORVO_SANITIZER_BUILD
        QSKIP(kAsyncCancelSkip);
#endif
        QFETCH(QByteArray, status);
        QFETCH(QString, text);
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        feederAtLowResolution(device);

        Recorder rec;
        // Starts as a failure value, so if the hook never runs the check below fails.
        KxResult setResult = KX_E_REFUSED;
        // After the third page the scanner starts failing its reads.
        rec.onPage = [&](KxSaneDevice dev, int count) {
            // Set from the scan thread after the third page, so the reads of the fourth page fail
            // with the row's status.
            if (count == 3)
                setResult = KxSane_SetDeviceOption(dev, "read-return-value", status.constData());
        };
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        QVERIFY(rec.waitFinished());
        QCOMPARE(setResult, KX_OK);
        QCOMPARE(rec.eventsCopy(), expectedEvents(3));
        QCOMPARE(lastError(device), text);

        // Failing from the first read: no page, still both events.
        Recorder none;
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &none, Recorder::imageFunc, &none), KX_OK);
        QVERIFY(none.waitFinished());
        QCOMPARE(none.eventsCopy(), expectedEvents(0));
        QCOMPARE(lastError(device), text);
        closeDevice(device);
    }

    // Closing while a batch runs cancels it and joins its thread; no
    // callback follows. Here the cancel lands between two pages.
    void closeBetweenPages()
    {
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        feederAtLowResolution(device, "10");

        Recorder rec;
        // Starts as KX_OK, so if StopDevice is never called the check for KX_E_REFUSED fails.
        KxResult stopFromCallback = KX_OK;
        std::mutex gate;
        std::condition_variable cond;
        bool firstPage = false, released = false;
        rec.onPage = [&](KxSaneDevice dev, int count) {
            if (count != 1)
                return;
            stopFromCallback = KxSane_StopDevice(dev); // would wait for itself
            std::unique_lock<std::mutex> lock(gate);
            firstPage = true;
            cond.notify_all();
            // Holds the scan thread inside the first page's callback until the test has cancelled,
            // which puts the cancel between page 1 and page 2.
            cond.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
        };
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        {
            std::unique_lock<std::mutex> lock(gate);
            QVERIFY(cond.wait_for(lock, std::chrono::seconds(60), [&] { return firstPage; }));
        }
        // The scan still counts as running while its callback is held, so a second start on the
        // same device is refused.
        QCOMPARE(KxSane_IsDeviceScanning(device), 1);
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_E_REFUSED);
        QCOMPARE(KxSane_CancelDevice(device), KX_OK);
        {
            std::lock_guard<std::mutex> lock(gate);
            // The scan thread has to be let go before closeDevice, because closing joins that
            // thread, which is waiting for released.
            released = true;
            cond.notify_all();
        }
        closeDevice(device);
        QCOMPARE(stopFromCallback, KX_E_REFUSED);
        // Only the first page and then the finish: the cancel stopped the second page.
        QCOMPARE(rec.eventsCopy(), expectedEvents(1));
        // A short pause gives any stray callback time to arrive.
        QTest::qWait(50);
        QCOMPARE(rec.eventsCopy(), expectedEvents(1)); // nothing after the finish
    }

    // The same with the cancel arriving while a page is being read.
    void closeMidPage()
    {
#ifdef ORVO_SANITIZER_BUILD
        QSKIP(kAsyncCancelSkip);
#endif
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        feederAtLowResolution(device, "50");
        // Slows every read, so the second page is still being read when the close arrives.
        QCOMPARE(KxSane_SetDeviceOption(device, "read-delay", "1"), KX_OK);
        QCOMPARE(KxSane_SetDeviceOption(device, "read-delay-duration", "20000"), KX_OK);

        Recorder rec;
        std::mutex gate;
        std::condition_variable cond;
        bool firstPage = false;
        rec.onPage = [&](KxSaneDevice, int count) {
            std::lock_guard<std::mutex> lock(gate);
            firstPage = true;
            cond.notify_all();
        };
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        {
            std::unique_lock<std::mutex> lock(gate);
            QVERIFY(cond.wait_for(lock, std::chrono::seconds(60), [&] { return firstPage; }));
        }
        QTest::qWait(30); // well into the next page, which takes seconds
        closeDevice(device);
        const std::vector<int> events = rec.eventsCopy();
        // At least the start, one page and the finish. How many pages came before the cancel may
        // vary.
        QVERIFY(events.size() >= 3);
        QCOMPARE(events.front(), 1);
        QCOMPARE(events.back(), 2);
        QVERIFY2(rec.pages.size() < 10, "the batch was not cancelled");
        QTest::qWait(50);
        // Nothing may be recorded once the close has returned.
        QCOMPARE(rec.eventsCopy().size(), events.size());
    }

    // The settings dialog applies what the user picks, follows the device's
    // option reloads, and remembers the values for the next start.
    void settingsDialogRemembersPerDevice()
    {
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);

        // Cancel puts everything back.
        auto cancelled = orvotest::answerNextModal([](QWidget* w) {
            // Gray is chosen and then the dialog is rejected, so the device must keep Color.
            if (auto* mode = w->findChild<QComboBox*>(QStringLiteral("mode")))
                emit mode->textActivated(QStringLiteral("Gray"));
            // Lets the dialog act on the choice before it is rejected.
            QCoreApplication::processEvents();
            static_cast<QDialog*>(w)->reject();
        });
        QCOMPARE(KxSane_ShowDeviceSettingDlg(device, nullptr), KX_E_REFUSED);
        QVERIFY(cancelled->seen);
        QCOMPARE(option(device, "mode"), QStringLiteral("Color"));

        // Each flag starts at the opposite of the value expected, so a widget that is never found
        // makes its check fail.
        bool threePassEnabledInColour = false, threePassEnabledInGrey = true, advancedListed = false;
        QString pageSize;
        auto accepted = orvotest::answerNextModal([&](QWidget* w) {
            auto find = [w](const char* name) { return w->findChild<QWidget*>(QString::fromLatin1(name)); };
            if (auto* tp = find("three-pass"))
                threePassEnabledInColour = tp->isEnabled();
            // read-return-value is one of the virtual scanner's advanced options, so finding its
            // widget shows those options are listed.
            advancedListed = find("read-return-value") != nullptr;
            if (auto* size = qobject_cast<QComboBox*>(find("page-size")))
                pageSize = size->currentText();
            if (auto* mode = qobject_cast<QComboBox*>(find("mode")))
                emit mode->textActivated(QStringLiteral("Gray"));
            QCoreApplication::processEvents(); // the form is rebuilt after a reload
            if (auto* tp = find("three-pass"))
                threePassEnabledInGrey = tp->isEnabled();
            if (auto* res = qobject_cast<QDoubleSpinBox*>(find("resolution")))
                res->setValue(75.0);
            if (auto* size = qobject_cast<QComboBox*>(find("page-size"))) {
                // Matched by prefix, because entries may carry more text after the size name, as
                // the A4 check below allows.
                const int a5 = size->findText(QStringLiteral("A5"), Qt::MatchStartsWith);
                size->setCurrentIndex(a5);
                // setCurrentIndex does not emit activated, since Qt sends that only for user
                // interaction, so the signal is emitted by hand.
                emit size->activated(a5);
            }
            QCoreApplication::processEvents();
            if (auto* box = w->findChild<QDialogButtonBox*>())
                box->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(KxSane_ShowDeviceSettingDlg(device, nullptr), KX_OK);
        QVERIFY(accepted->seen);
        QVERIFY(threePassEnabledInColour);
        QVERIFY(!threePassEnabledInGrey);
        QVERIFY(advancedListed);
        QVERIFY2(pageSize.startsWith(QStringLiteral("A4")), qPrintable(pageSize));
        QCOMPARE(option(device, "mode"), QStringLiteral("Gray"));
        QCOMPARE(option(device, "resolution"), QStringLiteral("75"));
        // Picking A5, 148 by 210 mm, sets the bottom-right corner to those values.
        QCOMPARE(option(device, "br-x"), QStringLiteral("148"));
        QCOMPARE(option(device, "br-y"), QStringLiteral("210"));
        closeDevice(device);

        QFile ini(configFile());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray stored = ini.readAll();
        // The chosen values are stored in the configuration file under a section named after the
        // device.
        QVERIFY2(stored.contains("[device/test:0]") && stored.contains("mode=Gray"), stored.constData());

        // A fresh start of SANE (the backend forgets its values) still gets them.
        QCOMPARE(KxSane_DestroyManager(m_manager), KX_OK);
        QCOMPARE(KxSane_CreateManager(&m_manager), KX_OK);
        device = openTestDevice();
        QVERIFY(device);
        QCOMPARE(option(device, "mode"), QStringLiteral("Gray"));
        QCOMPARE(option(device, "resolution"), QStringLiteral("75"));
        QCOMPARE(option(device, "br-y"), QStringLiteral("210"));
        Recorder rec;
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &rec, Recorder::imageFunc, &rec), KX_OK);
        QVERIFY(rec.waitFinished());
        QCOMPARE((int)rec.pages.size(), 1);
        QCOMPARE(rec.pages[0].info.type, 2);
        // 148 mm / 25.4 * 75 gives about 437.0 pixels, and 210 mm gives about 620.1, which becomes
        // 620.
        QCOMPARE(rec.pages[0].info.width, 437); // 148 mm at 75 dpi
        QCOMPARE(rec.pages[0].info.height, 620); // 210 mm at 75 dpi

        // The dialog refuses to open over a running scan (held in its page callback).
        Recorder held;
        std::mutex gate;
        std::condition_variable cond;
        bool inCallback = false, released = false;
        // Holds the scan thread in its page callback, so the scan is still running when the dialog
        // is tried.
        held.onPage = [&](KxSaneDevice, int) {
            std::unique_lock<std::mutex> lock(gate);
            inCallback = true;
            cond.notify_all();
            cond.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
        };
        QCOMPARE(KxSane_StartDevice(device, nullptr, Recorder::eventFunc, &held, Recorder::imageFunc, &held), KX_OK);
        {
            std::unique_lock<std::mutex> lock(gate);
            QVERIFY(cond.wait_for(lock, std::chrono::seconds(60), [&] { return inCallback; }));
        }
        QCOMPARE(KxSane_ShowDeviceSettingDlg(device, nullptr), KX_E_REFUSED);
        {
            std::lock_guard<std::mutex> lock(gate);
            released = true;
            cond.notify_all();
        }
        // The batch finishes normally once its callback is let go.
        QVERIFY(held.waitFinished());
        closeDevice(device);

        // Removes the remembered section, so later cases and runs start from the scanner's
        // defaults.
        QCOMPARE(KxBase_RemoveProfileSection(configFile().toUtf8().constData(), "device/test:0"), KX_OK);
    }

    void logs()
    {
        KxSaneDevice device = openTestDevice();
        QVERIFY(device);
        const QString dir = orvotest::homePath();
        const QString deviceLog = dir + "/device.txt", driverLog = dir + "/driver.txt";
        QCOMPARE(KxSane_GetDeviceLog(device, deviceLog.toUtf8().constData()), KX_OK);
        QCOMPARE(KxSane_GetDriverLog(device, driverLog.toUtf8().constData()), KX_OK);
        QFile f(deviceLog);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The device log names the device and lists its current option values, here still the
        // defaults.
        QVERIFY2(text.contains("Device: test:0") && text.contains("mode = Color") && text.contains("resolution = 300"),
                 text.constData());
        QFile g(driverLog);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray driver = g.readAll();
        QVERIFY2(driver.contains("Backend: test") && driver.contains("SANE version:"), driver.constData());

        // A cancelled file dialog hands over an empty path; a folder that is
        // a regular file cannot take the log.
        QCOMPARE(KxSane_GetDeviceLog(device, ""), KX_E_INVALIDARG);
        const QString blocker = dir + "/blocker";
        QFile b(blocker);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.close();
        // A path that goes through a regular file cannot be written, and the call reports
        // KX_E_ACCESS.
        QCOMPARE(KxSane_GetDriverLog(device, (blocker + "/driver.txt").toUtf8().constData()), KX_E_ACCESS);
        closeDevice(device);
    }
};

ORVO_TEST_MAIN(TestNySane)
#include "tst_nysane.moc"
