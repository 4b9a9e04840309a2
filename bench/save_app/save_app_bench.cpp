// SPDX-License-Identifier: GPL-3.0-or-later
// Saving through the program: a 600-dpi A4 colour page (4960 x 7016) is
// opened in an offscreen main window and saved with Save As in each format,
// the way a user does it (the save dialog answered, the success box closed).
// Prints how long each save took and how long the interface thread was kept
// from its event loop meanwhile (a 5 ms timer measures the gaps), then times
// ImageMagick's `convert` writing the same page in the same formats and
// prints the ratios.
//   QT_QPA_PLATFORM=offscreen build/bin/save_app_bench [work folder]
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KxBase.h"
#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "mainwindow.h"

namespace {

struct Format {
    const char* filter; // the save dialog's filter text
    const char* ext;
};

const Format kFormats[] = {
    {"JPG - JPEG / JFIF(*.jpg)", "jpg"},
    {"PNG - Portable Network Graphics(*.png)", "png"},
    {"TIF - TIFF Revision 6(*.tif)", "tif"},
    {"PDF - Portable Document Format(*.pdf)", "pdf"},
    {"GIF - Graphics Interchange Format(*.gif)", "gif"},
};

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

// A page with something on it: smooth colour, and dark bars like lines of text.
bool makePage(const QString& jpg, const QString& ppm)
{
    const int W = 4960, H = 7016;
    KxImage page = nullptr;
    if (KxBase_CreateImage(W, H, KX_IMAGE_RGB, KX_ORIGIN_TOP, &page) != KX_OK)
        return false;
    KxBase_SetImageDpi(page, 600, 600);
    KxImageInfo info{};
    unsigned char* data = nullptr;
    KxBase_GetImageInfo(page, &info);
    KxBase_GetImageData(page, &data);
    for (int y = 0; y < H; ++y) {
        unsigned char* row = data + size_t(y) * size_t(info.widthStep);
        const bool textLine = (y / 40) % 3 == 0 && y > 300 && y < H - 300;
        for (int x = 0; x < W; ++x) {
            unsigned char* p = row + 3 * x;
            if (textLine && x > 300 && x < W - 300 && ((x / 23) % 5) != 0) {
                p[0] = p[1] = p[2] = 20;
            } else {
                p[0] = static_cast<unsigned char>(235 + (x * 20) / W);
                p[1] = static_cast<unsigned char>(235 + (y * 20) / H);
                p[2] = 230;
            }
        }
    }
    const KxImgFmtSaveInfo q = {90, 1, 80};
    const bool ok = KxImgFmt_SaveImage(page, 0, &q, jpg.toUtf8().constData()) == KX_OK
        && KxImgFmt_SaveImage(page, 0, nullptr, ppm.toUtf8().constData()) == KX_OK;
    KxBase_DestroyImage(page);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const QString work = QString::fromLocal8Bit(argc > 1 ? argv[1] : "/tmp/orvoscan-bench-saveapp");
    QDir(work).removeRecursively();
    QDir().mkpath(work + "/home/Documents");
    QDir().mkpath(work + "/out");
    const QByteArray home = QFile::encodeName(work + "/home");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    // The virtual scanner, as every run of the program here: without any
    // scanner the window would stop at "Scanner not found!" before it shows.
    qputenv("SANE_CONFIG_DIR", ORVO_VIRTUAL_SCANNER_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    const QString jpg = work + "/page.jpg", ppm = work + "/page.ppm";
    if (!makePage(jpg, ppm)) {
        std::printf("cannot make the page\n");
        return 1;
    }
    std::printf("Save As of a 600-dpi A4 colour page (4960 x 7016) through the program; load average %s\n",
                qPrintable(loadAverage()));

    MainWindow w("english");
    w.show();
    auto* thumb = w.findChild<KxImgThumb*>();
    auto* view = w.findChild<KxImgView*>();
    if (!thumb || !view) {
        std::printf("no strip or viewer\n");
        return 1;
    }
    thumb->addItems({jpg}, true);
    thumb->setCurrItem(0);
    QElapsedTimer wait;
    wait.start();
    KxImage shown = nullptr;
    while (!shown && wait.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        view->getImage(&shown);
    }
    if (!shown) {
        std::printf("the page did not show\n");
        return 1;
    }

    int failed = 0;
    for (const Format& f : kFormats) {
        const QString target = work + "/out/page." + f.ext;
        QFile::remove(target);
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1, lastCpu = 0, worstGap = 0, worstCpu = 0;
        qint64 acceptedAt = -1, doneAt = -1;
        QString answer;
        bool finished = false;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&]() {
            const qint64 now = clock.nsecsElapsed() / 1000;
            const qint64 cpu = threadCpuUs();
            // Only the save itself counts: from the accepted dialog to the
            // box that reports how it went.
            if (acceptedAt >= 0 && doneAt < 0 && last >= 0) {
                worstGap = std::max(worstGap, now - last);
                worstCpu = std::max(worstCpu, cpu - lastCpu);
            }
            last = now;
            lastCpu = cpu;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (acceptedAt >= 0 && doneAt < 0)
                    doneAt = now;
                answer = box->text();
                box->accept();
                finished = true;
                return;
            }
            if (acceptedAt < 0) {
                auto* fd = modal->findChild<QFileDialog*>("fileDialog");
                if (!fd)
                    return;
                fd->selectNameFilter(QString::fromLatin1(f.filter));
                emit fd->filterSelected(QString::fromLatin1(f.filter));
                fd->setDirectory(work + "/out");
                fd->selectFile(QStringLiteral("page"));
                acceptedAt = clock.nsecsElapsed() / 1000;
                QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
            }
        });
        ticker.start();
        w.findChild<QAction*>("act_saveAs")->trigger();
        while (!finished && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ticker.stop();
        const double seconds = (doneAt - acceptedAt) / 1e6;
        const bool ok = finished && QFileInfo(target).size() > 0;
        if (!ok) {
            std::printf("%s: the save failed (%s)\n", f.ext, qPrintable(answer));
            ++failed;
            continue;
        }

        // The reference: ImageMagick writing the same page.
        QElapsedTimer ref;
        ref.start();
        QProcess convert;
        convert.start("convert", {ppm, work + "/out/ref." + f.ext});
        const bool refOk = convert.waitForFinished(-1) && convert.exitCode() == 0;
        const double refSeconds = ref.nsecsElapsed() / 1e9;
        std::printf("%s: program %.2f s (longest interface-thread block %.1f ms, %.1f ms of it its own work), "
                    "convert %s, ratio of speeds %s\n",
                    f.ext, seconds, worstGap / 1000.0, worstCpu / 1000.0,
                    refOk ? qPrintable(QString::number(refSeconds, 'f', 2) + " s") : "failed",
                    refOk ? qPrintable(QString::number(refSeconds / seconds, 'f', 2)) : "-");
    }
    std::printf("goal: no interface-thread block above 50 ms while saving\n");
    return failed ? 1 : 0;
}
