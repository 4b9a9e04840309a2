// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning through the program: five feeder batches of ten A4 colour pages
// at 300 dpi go into the page cache through the real scan command of an
// offscreen main window (the first batch started by the command, the others
// by answering Yes to "continue scanning"). Prints pages per second and how
// long the interface thread was kept from its event loop, then times
// `scanimage --batch --format=pnm` + `cjpeg -quality 100` on the same
// virtual scanner and prints the ratio.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "KxBase.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "KxSane.h"
#include "configstore.h"
#include "deviceuser.h"
#include "mainwindow.h"

namespace {

const int kBatches = 5;
const int kPagesPerBatch = 10; // the virtual feeder holds ten sheets

struct Gaps {
    QElapsedTimer clock;
    qint64 last = -1;
    std::vector<qint64> values; // microseconds between two ticks
    std::vector<qint64> ends;   // when each of those gaps ended
    // Gaps over 50 ms: when they ended, how long they were, and how much of
    // that the interface thread spent running (the rest it waited for a core).
    struct Long {
        qint64 end, gap, cpu;
    };
    std::vector<Long> long_;
    qint64 lastCpu = 0;
    static qint64 threadCpuUs()
    {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
    }
    void tick()
    {
        const qint64 now = clock.nsecsElapsed() / 1000;
        const qint64 cpu = threadCpuUs();
        if (last >= 0) {
            values.push_back(now - last);
            ends.push_back(now);
            if (now - last > 50000)
                long_.push_back({now, now - last, cpu - lastCpu});
        }
        last = now;
        lastCpu = cpu;
    }
};

// Other work on the machine skews both runs; printed with the results.
QString loadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList filesIn(const QString& dir, const QString& pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
}

} // namespace

// A friend of the main window: it reaches the strip and the open device.
class ScanAppBench
{
public:
    // Pages per second through the program, or -1 when the run failed.
    double runProgram()
    {
        MainWindow w("english");
        w.show();
        QApplication::processEvents();
        if (!w.m_devUser) {
            std::printf("program: no scanner opened\n");
            return -1;
        }
        KxSaneDevice dev = w.m_devUser->device();
        const bool configured = KxSane_SetDeviceOption(dev, "source", "Automatic Document Feeder") == KX_OK
            && KxSane_SetDeviceOption(dev, "mode", "Color") == KX_OK
            && KxSane_SetDeviceOption(dev, "depth", "8") == KX_OK
            && KxSane_SetDeviceOption(dev, "resolution", "300") == KX_OK
            && KxSane_SetDeviceOption(dev, "br-x", "210") == KX_OK
            && KxSane_SetDeviceOption(dev, "br-y", "297") == KX_OK;
        if (!configured) {
            std::printf("program: cannot configure the virtual scanner\n");
            return -1;
        }

        // Answers the boxes of the run: Yes to continue until the last batch,
        // then No; anything else unexpected is refused and counted.
        Gaps gaps;
        int finishedBatches = 0;
        int unexpected = 0;
        qint64 lastAnswerUs = -1;
        bool done = false;
        QTimer answerer;
        answerer.setInterval(2);
        QObject::connect(&answerer, &QTimer::timeout, [&]() {
            auto box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->text() == QLatin1String("This scan is complete. Do you want to continue scanning?")) {
                ++finishedBatches;
                std::printf("  batch %d finished at %.3f s\n", finishedBatches, gaps.clock.nsecsElapsed() / 1e9);
                const bool more = finishedBatches < kBatches;
                box->button(more ? QMessageBox::Yes : QMessageBox::No)->click();
                if (!more) {
                    done = true;
                    lastAnswerUs = gaps.clock.nsecsElapsed() / 1000;
                }
            } else {
                std::printf("program: unexpected box \"%s\"\n", qPrintable(box->text()));
                ++unexpected;
                box->reject();
            }
        });
        answerer.start();

        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&]() { gaps.tick(); });

        QElapsedTimer elapsed;
        gaps.clock.start();
        ticker.start();
        elapsed.start();
        w.findChild<QAction*>("act_acquire")->trigger();
        while (!done && unexpected == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The last pages may still be on their way to the strip.
        int count = 0;
        QElapsedTimer settle;
        settle.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            w.m_thumb->getItemCount(&count);
        } while (count < kBatches * kPagesPerBatch && settle.elapsed() < 10000);
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        ticker.stop();
        answerer.stop();

        const QString cache = getCachePath();
        const int files = filesIn(cache, "*.jpg").size();
        std::printf("program: %d pages in the strip, %d cache files, in %.2f s\n", count, files, seconds);

        // The scan ends with the last answer; what follows is the selection
        // of the last page, reported on its own.
        std::vector<qint64> v;
        qint64 selection = 0;
        {
            for (size_t i = 0; i < gaps.values.size(); ++i) {
                if (gaps.ends[i] <= lastAnswerUs)
                    v.push_back(gaps.values[i]);
                else
                    selection = std::max(selection, gaps.values[i]);
            }
        }
        std::sort(v.begin(), v.end());
        if (!v.empty()) {
            const qint64 worst = v.back();
            const qint64 p99 = v[std::min(v.size() - 1, size_t(v.size() * 0.99))];
            const qint64 median = v[v.size() / 2];
            std::printf("interface thread during the scan: longest gap between 5 ms ticks %.1f ms (99th percentile %.1f ms, "
                        "median %.1f ms, %zu ticks)\n",
                        worst / 1000.0, p99 / 1000.0, median / 1000.0, v.size());
            m_worstGapMs = std::max(m_worstGapMs, worst / 1000.0);
        }
        std::printf("after the scan, selecting the last page blocked the interface thread for %.1f ms\n",
                    selection / 1000.0);
        for (const auto& g : gaps.long_)
            std::printf("  gap of %.1f ms ending at %.3f s, %.1f ms of it running\n", g.gap / 1000.0, g.end / 1e6,
                        g.cpu / 1000.0);
        viewerCosts(w);
        QDir(cache).removeRecursively();
        if (unexpected || count != kBatches * kPagesPerBatch || files != count)
            return -1;
        return count / seconds;
    }

    double m_worstGapMs = -1;

private:
    // What the viewer costs the interface thread for one A4 page: showing a
    // new page while smoothing is off (as during a scan), and turning
    // smoothing back on (as at the end of a batch).
    static void viewerCosts(MainWindow& w)
    {
        KxImage shown = nullptr;
        w.m_view->getImage(&shown);
        KxImage page = nullptr;
        if (!shown || KxBase_CloneImage(shown, 0, 0, &page) != KX_OK)
            return;
        QElapsedTimer t;
        w.m_view->enableHighQuality(false);
        w.m_view->repaint();
        t.start();
        w.m_view->addImage(page);
        w.m_view->repaint();
        const double add = t.nsecsElapsed() / 1e6;
        t.restart();
        w.m_view->enableHighQuality(true);
        w.m_view->repaint();
        const double smooth = t.nsecsElapsed() / 1e6;
        std::printf("viewer: new page shown without smoothing %.1f ms; smoothing switched back on %.1f ms\n", add,
                    smooth);
        KxBase_DestroyImage(page);
    }
};

static double runReference(const QString& work)
{
    const QString dir = work + "/reference";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    int pages = 0;
    bool ok = true;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int b = 0; ok && b < kBatches; ++b) {
        // scanimage ends a feeder batch with a non-zero status when the
        // feeder runs empty; the files tell what it did.
        run("scanimage", {"-d", "test:0", "--source", "Automatic Document Feeder", "--mode", "Color", "--depth", "8",
                          "--resolution", "300", "-x", "210", "-y", "297", "--format=pnm",
                          QString("--batch=%1/b%2-%d.pnm").arg(dir).arg(b)});
        for (const QString& pnm : filesIn(dir, "*.pnm")) {
            const QString in = dir + "/" + pnm;
            const QString out = in.left(in.size() - 4) + ".jpg";
            if (!run("cjpeg", {"-quality", "100", "-outfile", out, in})) {
                ok = false;
                break;
            }
            QFile::remove(in); // the cache keeps only the JPEG, as the program's does
            ++pages;
        }
    }
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    std::printf("scanimage + cjpeg: %d pages in %.2f s\n", pages, seconds);
    QDir(dir).removeRecursively();
    if (!ok || pages != kBatches * kPagesPerBatch)
        return -1;
    return pages / seconds;
}

int main(int argc, char** argv)
{
    const QString work = QString::fromLocal8Bit(argc > 1 ? argv[1] : "/tmp/orvoscan-bench-scanapp");
    QDir().mkpath(work + "/home/Documents");
    // The program's configuration, log and page cache stay in the work folder.
    const QByteArray home = QFile::encodeName(work + "/home");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("SANE_CONFIG_DIR", ORVO_VIRTUAL_SCANNER_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    std::printf("%d feeder batches of %d A4 colour pages at 300 dpi into the page cache (JPEG quality 100)\n",
                kBatches, kPagesPerBatch);
    // Two rounds, alternating, so that other work on the machine weighs on
    // both sides alike; the better run of each side counts.
    ScanAppBench bench;
    double ours = -1, peer = -1;
    for (int round = 1; round <= 2; ++round) {
        std::printf("-- round %d, load average %s\n", round, qPrintable(loadAverage()));
        const double p = runReference(work);
        if (p > 0)
            std::printf("scanimage + cjpeg: %.2f pages/s\n", p);
        std::printf("   load average %s\n", qPrintable(loadAverage()));
        const double o = bench.runProgram();
        if (o > 0)
            std::printf("program:           %.2f pages/s\n", o);
        if (p < 0 || o < 0) {
            std::printf("a run failed; no ratio\n");
            return 1;
        }
        peer = std::max(peer, p);
        ours = std::max(ours, o);
    }
    std::printf("-- best of two: program %.2f pages/s, scanimage + cjpeg %.2f pages/s\n", ours, peer);
    const double ratio = ours / peer;
    std::printf("ratio (program / scanimage + cjpeg): %.2f (goal >= 0.90)\n", ratio);
    std::printf("longest interface-thread block during the scans of both rounds: %.1f ms (goal <= 50 ms)\n",
                bench.m_worstGapMs);
    return 0;
}
