// SPDX-License-Identifier: GPL-3.0-or-later
// Run by hand, not a test: how a 600-dpi A4 colour page (4960 x 7016 RGB)
// behaves in the viewer: time to take it, to paint the fitted view, to zoom
// step by step and to pan, and how much memory showing it costs.
//   QT_QPA_PLATFORM=offscreen ./bench_view
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "KxImgView.h"

namespace {

// Reads the VmRSS line of /proc/self/status in kB: "VmRSS:   123456 kB" loses its first six
// characters, is trimmed to "123456 kB", and the first space-separated field gives 123456. Returns
// -1 if the file cannot be opened or holds no such line.
long rssKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Median milliseconds of n renders of the widget.
double paintMs(KxImgView& v, int n = 7)
{
    // One target sized like the widget serves every render, so the timings exclude allocating it.
    QImage target(v.size(), QImage::Format_RGB32);
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer clock;
        clock.start();
        v.render(&target);
        t.push_back(clock.nsecsElapsed() / 1e6);
    }
    // With the default n of 7 the sorted middle is t[3], so up to three slow or fast renders on
    // either side leave the result unchanged.
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int W = 4960, H = 7016;
    KxImgView v;
    v.resize(1200, 900);
    v.show();

    KxImage page = nullptr;
    if (KxBase_CreateImage(W, H, KX_IMAGE_RGB, KX_ORIGIN_TOP, &page) != KX_OK) {
        std::fprintf(stderr, "no memory for the page\n");
        return 1;
    }
    KxImageInfo info{};
    unsigned char* data = nullptr;
    KxBase_GetImageInfo(page, &info);
    KxBase_GetImageData(page, &data);
    // Rows are addressed by widthStep, which may exceed W * 3; only the first W * 3 bytes of each
    // row get the pattern.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W * 3; ++x)
            data[size_t(y) * info.widthStep + x] = static_cast<unsigned char>((x * 7 + y * 3) & 255);
    // Counts whole rows including any padding; with none, 14880 * 7016 bytes come to about 99.6
    // MiB.
    const double pageMiB = double(info.widthStep) * H / (1024.0 * 1024.0);

    // Three RSS readings split the cost: growth across addImage is counted as the viewer's copy,
    // and growth across the first paint as its downscaled copy.
    const long before = rssKiB();
    QElapsedTimer clock;
    clock.start();
    v.addImage(page);
    const double addMs = clock.nsecsElapsed() / 1e6;
    QImage target(v.size(), QImage::Format_RGB32);
    target.fill(0);
    const long beforePaint = rssKiB();
    clock.restart();
    v.render(&target);
    const double firstPaintMs = clock.nsecsElapsed() / 1e6;
    const long shown = rssKiB();
    KxBase_DestroyImage(page); // the caller may drop its page at once

    std::printf("page %d x %d RGB, %.1f MiB\n", W, H, pageMiB);
    std::printf("addImage                 %7.1f ms\n", addMs);
    std::printf("first paint at fit       %7.1f ms (scale %.3f)\n", firstPaintMs, v.scale());
    std::printf("paint at fit             %7.1f ms\n", paintMs(v));
    std::printf("memory: the viewer's copy %6.1f MiB, downscaled copy %5.1f MiB\n", (beforePaint - before) / 1024.0,
                (shown - beforePaint) / 1024.0);

    // Each step is timed with its paint, and only the slowest of the 30 is kept.
    double worstZoom = 0;
    for (int i = 0; i < 30; ++i) {
        clock.restart();
        v.zoomIn(nullptr);
        v.render(&target);
        worstZoom = std::max(worstZoom, clock.nsecsElapsed() / 1e6);
    }
    std::printf("worst zoom step + paint  %7.1f ms (30 steps in to %.1fx)\n", worstZoom, v.scale());
    for (int i = 0; i < 30; ++i)
        v.zoomOut(nullptr);
    v.realSize();
    std::printf("paint at 1:1             %7.1f ms\n", paintMs(v));
    // The middle of the 1200 x 900 widget.
    const KxPoint centre{600, 450};
    for (int i = 0; i < 6; ++i)
        v.zoomIn(&centre);
    std::printf("paint at %.1fx            %7.1f ms\n", v.scale(), paintMs(v));
    // Back to the fitted view, then three steps in from there for the last timing.
    v.fitWndSize();
    v.zoomIn(nullptr);
    v.zoomIn(nullptr);
    v.zoomIn(nullptr);
    std::printf("paint at %.2fx           %7.1f ms\n", v.scale(), paintMs(v));
    return 0;
}
