// SPDX-License-Identifier: GPL-3.0-or-later
// Image processing: speed of one tone step and of a side-bar slider step up
// to the repainted viewer, deskew accuracy against unpaper, crop accuracy,
// and wrong answers of the blank check, on made pages. Prints the figures and
// their ratios against the reference measured in the same run.
//
//   bench_imgproc [work folder [tone|slider|deskew|crop|blank...]]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "KxImgFmt.h"
#include "KxImgProc.h"
#include "KxImgView.h"
#include "mainwindow.h"
#include "pagemaker.h"
#include "widget_imgproc_sidebar.h"

using namespace pagemaker;

namespace {

const int kA4W = 2480, kA4H = 3508; // A4 at 300 dpi

double median(std::vector<double> v)
{
    // The vector is taken by copy, so sorting leaves the caller's samples in their order. An empty
    // vector gives NaN.
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    // For 15 samples this is index 7, the 8th smallest. For an even count it is the upper of the
    // two middle values.
    return v[v.size() / 2];
}

QString loadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    // The first three fields are the 1-, 5- and 15-minute load averages. "?" is returned when the
    // file cannot be read.
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

// A colour A4 page at 300 dpi: text on tinted paper with a photo-like block.
QImage a4Colour()
{
    QImage page = textPage(kA4W, kA4H, 300, 42, QColor(244, 240, 228));
    QPainter p(&page);
    QLinearGradient g(0, 0, 800, 600);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(220, 160, 60));
    // A 900 x 700 block at (300, 2400), filled through the gradient brush.
    p.fillRect(QRect(300, 2400, 900, 700), g);
    return page;
}

// ---- tone step -----------------------------------------------------------

void toneStep()
{
    std::printf("== tone step: brightness/contrast/gamma on an A4 300-dpi colour page (%d x %d RGB)\n", kA4W, kA4H);
    const QImage page = a4Colour();
    KxImage source = toKx(page, KX_IMAGE_RGB);
    KxImage target = nullptr;
    // The target has the source's size and type, so the first call writes into a separate image.
    KxBase_CreateImage(kA4W, kA4H, KX_IMAGE_RGB, KX_ORIGIN_TOP, &target);
    std::vector<double> separate, inPlace, lept;
    // There are 15 rounds of each kind, and only their medians are reported.
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        KxImgProc_ImageAdjustColors(source, target, 20 + i, 10, 1.3f);
        separate.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Source and target are the same image here, so each call works on the previous round's
        // result.
        KxImgProc_ImageAdjustColors(target, target, 5, -5, 0.9f);
        inPlace.push_back(t.nsecsElapsed() / 1e6);
    }
    // Reference: Leptonica's own tone curve (one lookup table per channel)
    // on the same pixels held as a 32-bit PIX.
    PIX* pix = pixCreate(kA4W, kA4H, 32);
    // Leptonica's 32-bit PIX keeps one word per pixel, with pixGetWpl words per row, so each row
    // is repacked from three bytes per pixel.
    for (int y = 0; y < kA4H; ++y) {
        const uchar* s = page.constScanLine(y);
        l_uint32* d = pixGetData(pix) + y * pixGetWpl(pix);
        for (int x = 0; x < kA4W; ++x)
            composeRGBPixel(s[3 * x], s[3 * x + 1], s[3 * x + 2], d + x);
    }
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        // Maps values 20 to 235 onto the full range with gamma 1.3, writing back into pix.
        // Repeated calls compound the effect, but only the time is used.
        pixGammaTRC(pix, pix, 1.3f, 20, 235);
        lept.push_back(t.nsecsElapsed() / 1e6);
    }
    pixDestroy(&pix);
    KxBase_DestroyImage(source);
    KxBase_DestroyImage(target);
    // The ratio below uses the in-place figure, so both sides overwrite their input.
    const double ours = median(separate);
    std::printf("KxImgProc_ImageAdjustColors: %.1f ms (into a new image), %.1f ms (in place); goal <= 16 ms\n", ours,
                median(inPlace));
    std::printf("Leptonica pixGammaTRC in place: %.1f ms; ratio ours/Leptonica %.2f\n", median(lept),
                median(inPlace) / median(lept));
}

// ---- slider step to repainted viewer -------------------------------------

void sliderStep(const QString& work)
{
    std::printf("== side bar: brightness step to repainted viewer, A4 300-dpi colour page\n");
    // The page goes through a file and openFiles, the same path a user's page takes.
    const QString file = work + "/a4.png";
    KxImage page = toKx(a4Colour(), KX_IMAGE_RGB);
    KxImgFmt_SaveImage(page, 0, nullptr, file.toUtf8().constData());
    KxBase_DestroyImage(page);

    MainWindow win("english");
    win.show();
    win.openFiles({file});
    auto view = win.findChild<KxImgView*>();
    auto bar = win.findChild<Widget_Imgproc_SideBar*>("m_sideBar");
    QElapsedTimer wait;
    wait.start();
    KxImage shown = nullptr;
    // Events are processed in 50 ms slices for up to 20 s, until both the viewer and the side bar
    // hold an image. The page arrives through the event loop.
    while (wait.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        view->getImage(&shown);
        if (shown && bar->image())
            break;
    }
    if (!shown || !bar->image()) {
        std::printf("the page did not open\n");
        return;
    }
    // The widgets are found by object name, so these names must match the side bar's.
    auto spin = bar->findChild<QSpinBox*>("spin_brightness");
    std::vector<double> steps;
    for (int i = 1; i <= 30; ++i) {
        QElapsedTimer t;
        t.start();
        // Values run 3, 6, up to 90. The timing ends after repaint(), which paints at once rather
        // than queuing as update() would.
        spin->setValue(i * 3);
        view->repaint();
        steps.push_back(t.nsecsElapsed() / 1e6);
        // Work queued by the step runs outside the measured time, before the next step starts.
        QCoreApplication::processEvents();
    }
    // Dragging the slider: each step previews on the copy the view draws
    // from; letting go does the whole page.
    auto slider = bar->findChild<QSlider*>("slider_brightness");
    std::vector<double> drag;
    slider->setSliderDown(true);
    for (int i = 1; i <= 30; ++i) {
        QElapsedTimer t;
        t.start();
        // Values run from 97 down to 10 while the slider is held down.
        slider->setValue(100 - i * 3);
        view->repaint();
        drag.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    QElapsedTimer release;
    release.start();
    // Letting go of the slider makes the side bar work on the whole page, and that time is
    // measured here.
    slider->setSliderDown(false);
    view->repaint();
    const double releaseMs = release.nsecsElapsed() / 1e6;
    std::vector<double> repaintOnly;
    // Ten repaints with no change give the painting cost alone, used as the base for the ratios.
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        view->repaint();
        repaintOnly.push_back(t.nsecsElapsed() / 1e6);
    }
    const double ours = median(steps);
    std::printf("slider step to repainted viewer (%dx%d window, viewer at %.0f %%): median %.1f ms, worst %.1f ms; "
                "goal <= 50 ms\n",
                win.width(), win.height(), view->scale() * 100, ours, *std::max_element(steps.begin(), steps.end()));
    std::printf("dragging: median %.1f ms per step (first, which makes the reduced copy, %.1f ms), worst %.1f ms; "
                "letting go (whole page) %.1f ms\n",
                median(drag), drag.front(), *std::max_element(drag.begin() + 1, drag.end()), releaseMs);
    std::printf("repaint alone: %.1f ms; ratio full step/repaint %.1f, drag step/repaint %.1f\n",
                median(repaintOnly), ours / median(repaintOnly), median(drag) / median(repaintOnly));
    win.findChild<QPushButton*>("pbtn_cancel")->click();
}

// ---- deskew ----------------------------------------------------------------

struct DeskewPage {
    // scan is the rotated lid. marks holds the mark centres relative to the text page, and at is
    // the page's offset on the lid; markAngle receives both to find the marks.
    QImage scan;
    Marks marks;
    QPointF at;
};

// A text page on a larger white lid, turned by degrees: the skew can only be
// told from the text lines.
DeskewPage deskewPage(double degrees)
{
    const int dpi = 150;
    DeskewPage d;
    // The lid leaves 150 pixels left and right and 100 pixels above and below the page: 1000 +
    // 2×150 = 1300 and 1300 + 2×100 = 1500.
    QImage lid(1300, 1500, QImage::Format_RGB888);
    lid.fill(QColor(246, 246, 244));
    d.marks = marksFor(1000, 1300, dpi);
    d.at = QPointF(150, 100);
    {
        QPainter p(&lid);
        p.drawImage(d.at, textPage(1000, 1300, dpi, 21));
        // Marks of 3 mm, which unpaper's filters leave alone.
        const double side = 3 * mm(dpi);
        for (const QPointF& c : d.marks.centres)
            p.fillRect(QRectF(d.at + c - QPointF(side / 2, side / 2), QSizeF(side, side)), Qt::black);
    }
    // Corners uncovered by the turn are filled with the lid colour, so no dark wedges give the
    // angle away.
    d.scan = rotated(lid, degrees, QColor(246, 246, 244));
    return d;
}

bool writePnm(const QImage& rgb, const QString& path)
{
    // Converted to RGB888 first, so Qt writes a colour PPM whatever the source format.
    return rgb.convertToFormat(QImage::Format_RGB888).save(path, "PPM");
}

void deskew(const QString& work)
{
    std::printf("== deskew: text pages (1000 x 1300 at 150 dpi on a white lid), residual skew in degrees\n");
    std::printf("(measured on each result by four 3-mm marks near the page's corners; nan: a mark was lost)\n");
    // execute returns the shell's exit code, and command -v exits 0 only when unpaper is on PATH.
    const bool haveUnpaper = QProcess::execute("sh", {"-c", "command -v unpaper >/dev/null"}) == 0;
    if (!haveUnpaper)
        std::printf("unpaper is not installed: scripts/setup installs it\n");
    std::printf("%8s %10s %10s %10s %10s\n", "angle", "ours", "ms", "unpaper", "ms");
    double worstOurs = 0, worstPeer = 0, sumOursMs = 0, sumPeerMs = 0;
    int oursOk = 0, peerOk = 0, n = 0;
    // Six magnitudes with both signs make 12 pages. The 10 pages up to 15 degrees are the "/10" in
    // the summary.
    for (double a : {0.3, 0.7, 2.0, 5.0, 15.0, 30.0}) {
        for (int sign : {1, -1}) {
            const double angle = a * sign;
            const DeskewPage d = deskewPage(angle);
            KxImage source = toKx(d.scan, KX_IMAGE_GRAY, KX_ORIGIN_TOP, 150);
            KxImgProcAutoCropParam p{1, 0, 40.0, 8, 5, 0, 1};
            KxImage result = nullptr;
            QElapsedTimer t;
            t.start();
            KxImgProc_ImageAutoCrop(source, 0, 1, 0, &p, d.scan.width(), d.scan.height(), KX_IMAGE_GRAY, 1, &result);
            const double oursMs = t.nsecsElapsed() / 1e6;
            // The residual comes from the marks on the result, not from the library's own
            // estimate. It is NaN when no result came back.
            const double ours = result ? markAngle(fromKx(result), d.marks, d.at, 40) : std::nan("");
            KxBase_DestroyImage(result);
            KxBase_DestroyImage(source);

            double peer = std::nan(""), peerMs = std::nan("");
            if (haveUnpaper) {
                const QString in = work + "/skew.ppm", out = work + "/skew-out.ppm";
                // Any old output is removed first, so a failed run cannot be measured on the
                // previous angle's file.
                QFile::remove(out);
                writePnm(d.scan, in);
                QProcess proc;
                t.restart();
                // unpaper as it comes, searching as far as ours does.
                proc.start("unpaper", {"--overwrite", "-q", "--deskew-scan-range", "30", in, out});
                // Each unpaper run may take up to 120 s.
                proc.waitForFinished(120000);
                peerMs = t.nsecsElapsed() / 1e6;
                const QImage o(out);
                if (!o.isNull())
                    peer = markAngle(o.convertToFormat(QImage::Format_RGB888), d.marks, d.at, 40);
            }
            std::printf("%8.1f %10.3f %10.0f %10.3f %10.0f\n", angle, ours, oursMs, peer, peerMs);
            ++n;
            sumOursMs += oursMs;
            // Without unpaper, peerMs is NaN, so the unpaper mean and the ratio print nan.
            sumPeerMs += peerMs;
            // Only angles up to 15 degrees count toward the goal; the 30-degree pages are printed
            // only.
            if (a <= 15) {
                if (!std::isnan(ours) && std::fabs(ours) <= 0.1)
                    ++oursOk;
                if (!std::isnan(peer) && std::fabs(peer) <= 0.1)
                    ++peerOk;
                // A lost mark counts as 99 degrees, so the worst residual shows it.
                worstOurs = std::max(worstOurs, std::isnan(ours) ? 99.0 : std::fabs(ours));
                worstPeer = std::max(worstPeer, std::isnan(peer) ? 99.0 : std::fabs(peer));
            }
        }
    }
    std::printf("up to 15 degrees: within 0.1 degree ours %d/10, unpaper %d/10; worst residual ours %.3f, "
                "unpaper %.3f (99 = page lost); goal <= 0.1\n",
                oursOk, peerOk, worstOurs, worstPeer);
    std::printf("mean time ours %.0f ms, unpaper %.0f ms; ratio ours/unpaper %.2f\n", sumOursMs / n, sumPeerMs / n,
                sumOursMs / sumPeerMs);
}

// ---- crop ------------------------------------------------------------------

void crop()
{
    std::printf("== auto-crop: an A4 page at 150 dpi pasted on black at a small angle, crop and deskew\n");
    std::printf("%8s %8s %16s %16s %10s\n", "angle", "canvas", "result", "expected", "error %");
    double worst = 0;
    // Four angles and two margins make eight cases.
    for (double angle : {0.0, 0.8, -1.5, 3.0}) {
        for (int margin : {40, 150}) {
            const int w = 1240, h = 1754, dpi = 150, indent = 5;
            QImage page = textPage(w, h, dpi, 17);
            addNoise(page, 3, 5);
            // With margin 40 the canvas is 1240+80+60 = 1380 by 1754+80+40 = 1874.
            const QSize canvas(w + 2 * margin + 60, h + 2 * margin + 40);
            QImage scan = onBackground(page, canvas, angle, QPointF(20, -10));
            addNoise(scan, 4, 9);
            KxImage source = toKx(scan, KX_IMAGE_RGB, KX_ORIGIN_TOP, dpi);
            KxImgProcAutoCropParam p{1, 0, 40.0, 8, indent, 0, 1};
            KxImage result = nullptr;
            KxImgProc_ImageAutoCrop(source, 1, 1, 0, &p, canvas.width(), canvas.height(), KX_IMAGE_RGB, 1, &result);
            KxImageInfo info{};
            if (result)
                KxBase_GetImageInfo(result, &info);
            // The indent passed in the parameters is taken off each edge, so the expected size is
            // 1230 x 1744. The two uses of indent must change together.
            const int ew = w - 2 * indent, eh = h - 2 * indent;
            // The crop's edges against the page's true edges, as a share of
            // the page's size.
            const double err = 100.0 * std::max(std::abs(info.width - ew) / double(w), std::abs(info.height - eh) / double(h));
            // A missing result counts as 100 %. info stays zeroed, so the row prints 0x0.
            worst = std::max(worst, result ? err : 100.0);
            std::printf("%8.1f %8d %7dx%-8d %7dx%-8d %10.2f\n", angle, margin, info.width, info.height, ew, eh, err);
            KxBase_DestroyImage(result);
            KxBase_DestroyImage(source);
        }
    }
    std::printf("worst crop error %.2f %% of the page's size; goal <= 1 %%\n", worst);
}

// ---- blank check -------------------------------------------------------------

void blank()
{
    std::printf("== blank check: made A4 pages at 150 and 300 dpi, every image type\n");
    struct Case {
        const char* name;
        bool blank;
    };
    const Case cases[] = {{"blank, scanner noise", true},     {"blank, dust and punched holes", true},
                          {"blank, faint show-through", true}, {"blank, dark scan border", true},
                          {"blank, uneven light", true},       {"one line of text", false},
                          {"a signature stroke", false},       {"a small stamp", false}};
    int wrong = 0, total = 0;
    for (int dpi : {150, 300}) {
        // A4 in pixels from millimetres, truncated: at 150 dpi, 1240 x 1753; at 300 dpi, 2480 x
        // 3507.
        const int w = int(210 / 25.4 * dpi), h = int(297 / 25.4 * dpi);
        for (const Case& c : cases) {
            QImage page(w, h, QImage::Format_RGB888);
            const QColor paper(242, 240, 236);
            page.fill(paper);
            // Cases are chosen by words in their names, so names and branches must stay in step.
            // "blank, scanner noise" matches no branch and stays plain paper plus the shared
            // noise.
            const QString name = c.name;
            if (name.contains("dust")) {
                addDust(page, dpi, 80, 5);
                addHole(page, dpi, 0.3);
                addHole(page, dpi, 0.7);
            } else if (name.contains("show")) {
                addShowThrough(page, dpi, 77);
            } else if (name.contains("border")) {
                addDarkBorder(page, dpi);
            } else if (name.contains("uneven")) {
                addShadow(page, 0.45);
            } else if (name.contains("line")) {
                // The marks are covered with paper, and so is everything right of 40 % of the
                // width, leaving a short piece of text on the left.
                page = textPage(w, h, dpi, 3, paper, 10, 1);
                QPainter p(&page);
                const Marks m = marksFor(w, h, dpi);
                for (const QPointF& mc : m.centres)
                    p.fillRect(QRectF(mc.x() - m.side, mc.y() - m.side, 2 * m.side, 2 * m.side), paper);
                p.fillRect(QRectF(w * 0.4, 0, w, h), paper);
            } else if (name.contains("signature")) {
                addSignature(page, dpi);
            } else if (name.contains("stamp")) {
                addStamp(page, dpi);
            }
            // Every case gets the same noise after its own marks.
            addNoise(page, 5, 11);
            QString answers;
            for (int type = 1; type <= 6; ++type) {
                // A fixed threshold at 128 turns the shadow into a black
                // half page: no scanner delivers that as a 1-bit page.
                if (type == KX_IMAGE_BW && name.contains("uneven")) {
                    answers += '-';
                    continue;
                }
                // Each of the six image types is made from the same page.
                KxImage image = toKx(page, type, KX_ORIGIN_TOP, dpi);
                int32_t isBlank = -1;
                const KxResult rc = KxImgProc_ImageBlankCheck(image, 0, &isBlank);
                KxBase_DestroyImage(image);
                // A failed call counts as a wrong answer, just as a wrong verdict does.
                const bool right = rc == KX_OK && (isBlank == 1) == c.blank;
                // Skipped types add '-' and are left out of total.
                answers += right ? '.' : 'X';
                ++total;
                if (!right)
                    ++wrong;
            }
            std::printf("%4d dpi  %-32s %s\n", dpi, c.name, qPrintable(answers));
        }
    }
    std::printf("wrong answers: %d of %d (types 1-6 per page; X = wrong, - = not asked); goal 0\n", wrong, total);
}

} // namespace

int main(int argc, char** argv)
{
    const QString work = QString::fromLocal8Bit(argc > 1 ? argv[1] : "/tmp/orvoscan-bench-imgproc");
    // HOME and the XDG folders point into the work folder, so the window's settings and files stay
    // there. Documents is created beforehand.
    QDir().mkpath(work + "/home/Documents");
    const QByteArray home = QFile::encodeName(work + "/home");
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    // SANE reads its configuration from the folder given at build time.
    qputenv("SANE_CONFIG_DIR", ORVO_VIRTUAL_SCANNER_DIR);
    // The offscreen platform is used unless one is already set, so the window runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment is set before QApplication, so Qt and the window read it at start-up.
    QApplication app(argc, argv);
    // Line buffering makes each result line appear at once when the output is piped.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));
    // Parts to run: all, or those named after the folder.
    QStringList parts;
    // Part names start at argv[2], because argv[1] is the folder, so naming parts requires naming
    // the folder too.
    for (int i = 2; i < argc; ++i)
        parts << QString::fromLatin1(argv[i]);
    auto wanted = [&](const char* part) { return parts.isEmpty() || parts.contains(part); };
    if (wanted("tone"))
        toneStep();
    if (wanted("slider"))
        sliderStep(work);
    if (wanted("deskew"))
        deskew(work);
    if (wanted("crop"))
        crop();
    if (wanted("blank"))
        blank();
    std::printf("load average at end: %s\n", qPrintable(loadAverage()));
    return 0;
}
