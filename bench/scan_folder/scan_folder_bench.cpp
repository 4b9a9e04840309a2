// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning into a folder through the program: five feeder batches of ten A4
// colour pages at 300 dpi from the virtual scanner go through the tool bar's
// scan-into button of an offscreen main window (the first batch started by
// the button, the others by answering Yes to "continue scanning"), (a) as
// numbered JPEG files of quality 80 and (b) as one multi-page PDF per batch.
// Prints pages per second and the longest time the interface thread was kept
// from its event loop, then times the reference tools on the same virtual
// scanner in the same run: `scanimage --batch --format=pnm` followed by
// `cjpeg -quality 80` on each page, and for (b) `img2pdf` on each batch's
// JPEG files. Prints the ratios.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include "KxSane.h"
#include "KxImgThumb.h"
#include "configstore.h"
#include "deviceuser.h"
#include "mainwindow.h"

namespace {

const int kBatches = 5;
const int kPagesPerBatch = 10; // the virtual feeder holds ten sheets
const char* const kDpi = "300";

qint64 threadCpuUs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

QString loadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList filesIn(const QString& dir, const QString& pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

int pdfPages(const QString& file)
{
    QByteArray out;
    if (!run("pdfinfo", {file}, &out))
        return -1;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The scheme the tool-bar button scans with: the default scheme, stored the
// way "Ok and Scan" stores it.
void storeScheme(const QString& folder, bool pdf)
{
    const char* s = "default scheme";
    saveCfgValue("aquire", "currentKeyName", s);
    saveCfgValue(s, "aquireIntoPath", folder);
    saveCfgValue(s, "namePrefix", "Page");
    saveCfgValue(s, "startIndex", 1);
    saveCfgValue(s, "digit", 2);
    saveCfgValue(s, "format", pdf ? 7 : 0);
    saveCfgValue(s, "multiFile", pdf);
    saveCfgValue(s, "multiAll", true);
    saveCfgValue(s, "multiCustom", false);
    saveCfgValue("saveParam", "jpegQuality", 80);
}

struct Result {
    double pagesPerSecond = -1;
    double worstGapMs = -1;
    double worstCpuMs = -1;
};

} // namespace

// A friend of the main window: it reaches the open device and the strip.
class ScanFolderBench
{
public:
    static Result runProgram(const QString& folder, bool pdf)
    {
        QDir(folder).removeRecursively();
        storeScheme(folder, pdf);
        Result result;
        MainWindow w("english");
        w.show();
        QApplication::processEvents();
        if (!w.m_devUser) {
            std::printf("program: no scanner opened\n");
            return result;
        }
        KxSaneDevice dev = w.m_devUser->device();
        const bool configured = KxSane_SetDeviceOption(dev, "source", "Automatic Document Feeder") == KX_OK
            && KxSane_SetDeviceOption(dev, "mode", "Color") == KX_OK
            && KxSane_SetDeviceOption(dev, "depth", "8") == KX_OK
            && KxSane_SetDeviceOption(dev, "resolution", kDpi) == KX_OK
            && KxSane_SetDeviceOption(dev, "br-x", "210") == KX_OK
            && KxSane_SetDeviceOption(dev, "br-y", "297") == KX_OK;
        if (!configured) {
            std::printf("program: cannot configure the virtual scanner\n");
            return result;
        }

        // The interface thread's gaps between 5 ms ticks while the scan runs,
        // and how much of the longest it spent running (the rest it waited
        // for a core).
        QElapsedTimer clock;
        qint64 last = -1, lastCpu = 0, worst = 0, worstCpu = 0;
        bool scanning = true;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&]() {
            const qint64 now = clock.nsecsElapsed() / 1000, cpu = threadCpuUs();
            if (last >= 0 && scanning) {
                worst = std::max(worst, now - last);
                worstCpu = std::max(worstCpu, cpu - lastCpu);
            }
            last = now;
            lastCpu = cpu;
        });

        int finished = 0, unexpected = 0;
        QTimer answerer;
        answerer.setInterval(2);
        QObject::connect(&answerer, &QTimer::timeout, [&]() {
            auto box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->text() == QLatin1String("This scan is complete. Do you want to continue scanning?")) {
                ++finished;
                const bool more = finished < kBatches;
                if (!more)
                    scanning = false;
                box->button(more ? QMessageBox::Yes : QMessageBox::No)->click();
            } else {
                std::printf("program: unexpected box \"%s\"\n", qPrintable(box->text()));
                ++unexpected;
                box->reject();
            }
        });
        answerer.start();

        QElapsedTimer elapsed;
        clock.start();
        ticker.start();
        elapsed.start();
        w.findChild<QAction*>("m_act_acquireInto2")->trigger();
        while (scanning && unexpected == 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        ticker.stop();
        answerer.stop();

        // Check what was written with independent readers.
        int pages = 0;
        const QStringList files = filesIn(folder, "*");
        for (const QString& f : files)
            pages += pdf ? pdfPages(folder + f) : (f.endsWith(".jpg") ? 1 : 0);
        int items = 0;
        w.m_thumb->getItemCount(&items);
        std::printf("program: %d files (%d pages, %d in the strip) in %.2f s\n", int(files.size()), pages, items,
                    seconds);
        const int expectedFiles = pdf ? kBatches : kBatches * kPagesPerBatch;
        if (unexpected || pages != kBatches * kPagesPerBatch || files.size() != expectedFiles || items != expectedFiles)
            return result;
        result.pagesPerSecond = pages / seconds;
        result.worstGapMs = worst / 1000.0;
        result.worstCpuMs = worstCpu / 1000.0;
        return result;
    }
};

static double runReference(const QString& work, bool pdf)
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
                          "--resolution", kDpi, "-x", "210", "-y", "297", "--format=pnm",
                          QString("--batch=%1/b%2-%d.pnm").arg(dir).arg(b)});
        QStringList jpegs;
        for (const QString& pnm : filesIn(dir, QString("b%1-*.pnm").arg(b))) {
            const QString in = dir + "/" + pnm;
            const QString out = in.left(in.size() - 4) + ".jpg";
            if (!run("cjpeg", {"-quality", "80", "-outfile", out, in})) {
                ok = false;
                break;
            }
            QFile::remove(in);
            jpegs << out;
            ++pages;
        }
        if (ok && pdf) {
            ok = run("img2pdf", QStringList{"-o", QString("%1/b%2.pdf").arg(dir).arg(b)} + jpegs);
            for (const QString& j : jpegs)
                QFile::remove(j);
        }
    }
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    std::printf("scanimage + cjpeg%s: %d pages in %.2f s\n", pdf ? " + img2pdf" : "", pages, seconds);
    QDir(dir).removeRecursively();
    if (!ok || pages != kBatches * kPagesPerBatch)
        return -1;
    return pages / seconds;
}

int main(int argc, char** argv)
{
    const QString work = QString::fromLocal8Bit(argc > 1 ? argv[1] : "/tmp/orvoscan-bench-scanfolder");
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

    int failed = 0;
    for (const bool pdf : {false, true}) {
        const char* what = pdf ? "one multi-page PDF per batch" : "numbered JPEG files (quality 80)";
        std::printf("== %d feeder batches of %d A4 colour pages at %s dpi into a folder as %s\n", kBatches,
                    kPagesPerBatch, kDpi, what);
        // Two rounds, alternating, so that other work on the machine weighs
        // on both sides alike; the better run of each side counts.
        Result ours;
        double peer = -1, worstGap = 0, worstCpu = 0;
        bool ok = true;
        for (int round = 1; ok && round <= 2; ++round) {
            std::printf("-- round %d, load average %s\n", round, qPrintable(loadAverage()));
            const double p = runReference(work, pdf);
            const Result o = ScanFolderBench::runProgram(work + "/Scans/", pdf);
            std::printf("reference: %.2f pages/s; program: %.2f pages/s, longest interface-thread block %.1f ms "
                        "(%.1f ms of it running)\n",
                        p, o.pagesPerSecond, o.worstGapMs, o.worstCpuMs);
            if (p < 0 || o.pagesPerSecond < 0) {
                std::printf("a run failed; no ratio\n");
                ok = false;
                ++failed;
            }
            peer = std::max(peer, p);
            ours.pagesPerSecond = std::max(ours.pagesPerSecond, o.pagesPerSecond);
            worstGap = std::max(worstGap, o.worstGapMs);
            worstCpu = std::max(worstCpu, o.worstCpuMs);
        }
        if (!ok)
            continue;
        std::printf("%s: ratio program / reference tools %.2f (best of two: %.2f vs %.2f pages/s; goal >= 0.90)\n",
                    what, ours.pagesPerSecond / peer, ours.pagesPerSecond, peer);
        std::printf("%s: longest interface-thread block %.1f ms, at most %.1f ms of its own work (goal <= 50 ms)\n",
                    what, worstGap, worstCpu);
    }
    QDir(work + "/Scans").removeRecursively();
    return failed ? 1 : 0;
}
