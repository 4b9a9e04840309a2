// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the example pictures of the "Image crop" dialog by running the
// image-processing library on drawn scans: a page lying skewed on the
// scanner's black lid, before and after crop, deskew, convex and concave
// filling, and filling with the page's own colour or white. The pictures
// therefore show what the program really does.
// Run at build time: makeexamples <output folder>; writes the pictures under
// images/image_rsc/example/ and the resource list Scanner_examples.qrc.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTextStream>

#include "resourcelist.h"

#include <cstdio>
#include <cstring>

#include "KxBase.h"
#include "KxImgProc.h"

namespace {

// Output folder from the command line; every picture path is relative to it.
QString g_out;
// Relative paths of the pictures written so far, in order; they become the entries of the resource
// list.
QStringList g_files;
// Set by any failed library call or failed write, so main exits with 1 while still writing every
// picture it can.
bool g_failed = false;

// The lid colour is used both as the scan background and to paint the bite in the torn page, so
// the bite reads as lid showing through.
const QColor kLid(18, 18, 20);
const QColor kWhitePaper(250, 250, 247);
const QColor kCreamPaper(240, 222, 170);

// A page of a letter: a heading, paragraphs of words and a boxed figure.
QImage drawPage(QSize size, const QColor& paper, bool torn)
{
    // Three bytes per pixel is the layout toKx and fromKx copy row by row, so the scan built from
    // this page must keep it.
    QImage page(size, QImage::Format_RGB888);
    page.fill(paper);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    // A fixed seed gives the same word layout on every run, so the pictures do not change between
    // builds.
    QRandomGenerator rng(7);
    // For the 480 x 640 page: margin 48, line height 640 / 34 = 18.
    const int margin = size.width() / 10;
    const int line = size.height() / 34;
    const QColor ink(40, 44, 52);
    p.fillRect(QRect(margin, margin, size.width() / 2, line), QColor(30, 80, 160));
    int y = margin + 2 * line;
    for (int para = 0; para < 4; ++para) {
        // Each paragraph gets 4 to 6 lines; the inner loop also stops at the bottom margin.
        const int lines = 4 + rng.bounded(3);
        for (int i = 0; i < lines && y < size.height() - margin; ++i, y += line * 3 / 2) {
            // The last line of a paragraph ends somewhere between half and three quarters of the
            // page width, like a short final line; other lines run to the right margin.
            const int end = i == lines - 1 ? size.width() / 2 + rng.bounded(size.width() / 4)
                                           : size.width() - margin;
            for (int x = margin; x < end;) {
                const int word = line * (2 + rng.bounded(5)) / 2;
                // The last word of a line is clipped at end, so no block runs past it.
                p.fillRect(QRect(x, y, qMin(word, end - x), line * 2 / 3), ink);
                x += word + line / 2;
            }
        }
        y += line;
        // The figure box comes after the second paragraph and takes six lines of height.
        if (para == 1) {
            p.setPen(QPen(ink, 2));
            p.setBrush(QColor(120, 170, 210));
            p.drawRect(QRect(margin, y, size.width() / 3, line * 5));
            y += line * 6;
        }
    }
    if (torn) {
        // A bite torn out of the right edge: the lid shows through a
        // concave outline.
        p.setPen(Qt::NoPen);
        p.setBrush(kLid);
        const qreal w = size.width(), h = size.height();
        // The triangle starts one pixel past the right edge so the edge pixel is covered too; on
        // 480 x 640 its points are (481, 268.8), (412.8, 320) and (481, 371.2).
        p.drawPolygon(QPolygonF({QPointF(w + 1, h * 0.42), QPointF(w * 0.86, h * 0.5), QPointF(w + 1, h * 0.58)}));
    }
    return page;
}

// The page on the black lid, turned by degrees about the canvas centre, with
// a little sensor noise.
QImage onLid(const QImage& page, QSize canvas, double degrees)
{
    QImage scan(canvas, QImage::Format_RGB888);
    scan.fill(kLid);
    {
        QPainter p(&scan);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the canvas centre before rotating turns the page about its own
        // centre, which is drawn there.
        p.translate(canvas.width() / 2.0, canvas.height() / 2.0);
        p.rotate(degrees);
        p.drawImage(QPointF(-page.width() / 2.0, -page.height() / 2.0), page);
    }
    // A second fixed seed keeps the noise identical between builds.
    QRandomGenerator rng(11);
    for (int y = 0; y < scan.height(); ++y) {
        uchar* row = scan.scanLine(y);
        // Only the pixel bytes of each row are touched (width x 3), not any row padding.
        for (int i = 0; i < scan.width() * 3; ++i) {
            // Each byte moves by -4 to +4 and is clamped to 0..255.
            const int v = row[i] + int(rng.bounded(9)) - 4;
            row[i] = uchar(qBound(0, v, 255));
        }
    }
    return scan;
}

// Returns nullptr when the library cannot create the image; rows are copied one by one because the
// library's row step may differ from the QImage's.
KxImage toKx(const QImage& rgb)
{
    KxImage image = nullptr;
    if (KxBase_CreateImage(rgb.width(), rgb.height(), KX_IMAGE_RGB, KX_ORIGIN_TOP, &image) != KX_OK)
        return nullptr;
    KxImageInfo info{};
    unsigned char* data = nullptr;
    KxBase_GetImageInfo(image, &info);
    KxBase_GetImageData(image, &data);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(data + y * info.widthStep, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    // The library image gets a resolution of 100 dpi in both directions.
    KxBase_SetImageDpi(image, 100, 100);
    return image;
}

// Returns a null QImage for a null handle, a failed query or a non-RGB result.
QImage fromKx(KxImage image)
{
    KxImageInfo info{};
    unsigned char* data = nullptr;
    if (!image || KxBase_GetImageInfo(image, &info) != KX_OK || KxBase_GetImageData(image, &data) != KX_OK
        || info.type != KX_IMAGE_RGB)
        return QImage();
    QImage out(info.width, info.height, QImage::Format_RGB888);
    for (int y = 0; y < info.height; ++y) {
        // A bottom-origin image is flipped: output row y reads library row height - 1 - y.
        const int row = info.origin == KX_ORIGIN_TOP ? y : info.height - 1 - y;
        std::memcpy(out.scanLine(y), data + row * info.widthStep, size_t(info.width) * 3);
    }
    return out;
}

// The library's result for scan, or a null image (and a failed build).
QImage process(const QImage& scan, bool crop, bool deskew, bool fill, bool convex, bool autoColor)
{
    KxImage source = toKx(scan);
    KxImgProcAutoCropParam param{};
    // As the dialog builds it with the advanced parameters off.
    param.convex = fill ? convex : 1;
    param.autoColor = fill ? autoColor : 0;
    param.threshold = 40.0;
    param.noise = 8;
    param.indent = 5;
    param.margin = 0;
    param.smooth = 1;
    KxImage result = nullptr;
    // If toKx failed the library is not called, and the out-of-memory code is reported instead.
    const KxResult rc = source ? KxImgProc_ImageAutoCrop(source, crop, deskew, fill, &param, scan.width(),
                                                         scan.height(), KX_IMAGE_RGB, KX_ORIGIN_TOP, &result)
                               : KX_E_NOMEMORY;
    QImage out = fromKx(result);
    KxBase_DestroyImage(result);
    KxBase_DestroyImage(source);
    // The picture is still returned and saved after a failure; a null image becomes an empty
    // framed square in save.
    if (rc != KX_OK || out.isNull()) {
        fprintf(stderr, "makeexamples: the crop call failed (0x%x)\n", unsigned(rc));
        g_failed = true;
    }
    return out;
}

// Fitted into 100 x 100, centred on a transparent square.
void save(const QImage& img, const char* name)
{
    // Scaling to 98 leaves a pixel on every side for the grey frame drawn just outside the
    // picture; a 680 x 820 scan becomes about 81 x 98 and sits at (9, 1).
    QImage square(100, 100, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    if (!img.isNull()) {
        const QImage small = img.scaled(98, 98, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&square);
        const QPoint at((100 - small.width()) / 2, (100 - small.height()) / 2);
        p.drawImage(at, small);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(QRect(at, small.size()).adjusted(-1, -1, 0, 0));
    }
    // The path is kept relative so the resource list names it the same way at any output folder.
    const QString rel = QString("images/image_rsc/example/%1.png").arg(name);
    const QString path = g_out + "/" + rel;
    QDir().mkpath(QFileInfo(path).path());
    if (!square.save(path, "png")) {
        fprintf(stderr, "makeexamples: cannot write %s\n", qPrintable(path));
        g_failed = true;
        return;
    }
    // A picture is listed only after it has been written.
    g_files << rel;
}

// A right-pointing arrow in the accent blue, 40 x 24, drawn as a single polygon.
void saveArrow()
{
    QImage img(40, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x88, 0xe5));
    QPainterPath path;
    path.addPolygon(QPolygonF({QPointF(2, 8), QPointF(24, 8), QPointF(24, 2), QPointF(38, 12), QPointF(24, 22),
                               QPointF(24, 16), QPointF(2, 16), QPointF(2, 8)}));
    p.drawPath(path);
    p.end();
    const QString rel = "images/image_rsc/example/example_arrow.png";
    QDir().mkpath(g_out + "/images/image_rsc/example");
    if (!img.save(g_out + "/" + rel, "png"))
        g_failed = true;
    g_files << rel;
}

} // namespace

// Exit codes: 2 for a missing argument, 1 for any failed write or library call, 0 otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: makeexamples <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);

    // The canvas leaves a 100-pixel lid border around the unturned page on each side, so a turned
    // page still fits on the lid.
    const QSize pageSize(480, 640), canvas(680, 820);
    const QImage plain = drawPage(pageSize, kWhitePaper, false);
    // A slight 3-degree turn: the crop picture removes the lid border, and the fill picture paints
    // over it instead.
    const QImage black = onLid(plain, canvas, 3.0);
    save(black, "example_black_before");
    save(process(black, true, false, false, true, true), "example_crop_after");
    save(process(black, false, false, true, true, true), "example_black_after");

    // A larger -9 degree turn so the deskew result is plainly visible.
    const QImage skewed = onLid(plain, canvas, -9.0);
    save(skewed, "example_deskew_before");
    save(process(skewed, false, true, false, true, true), "example_deskew_after");

    // The torn page shows the difference between convex filling, which closes over the bite, and
    // concave filling, which follows it.
    const QImage torn = onLid(drawPage(pageSize, kWhitePaper, true), canvas, 5.0);
    save(torn, "example_fillblack_before");
    save(process(torn, false, false, true, true, false), "example_fillblack_convex");
    save(process(torn, false, false, true, false, false), "example_fillblack_concave");

    // Cream paper shows filling with the page's own colour (autoColor on) against the default fill
    // (autoColor off).
    const QImage cream = onLid(drawPage(pageSize, kCreamPaper, false), canvas, -4.0);
    save(cream, "example_fillcolor_before");
    save(process(cream, false, false, true, true, true), "example_fillcolor_auto");
    save(process(cream, false, false, true, true, false), "example_fillcolor_default");

    saveArrow();

    // The resource list is written even if some picture failed; only a failure here ends main
    // early.
    if (!writeResourceList(g_out + "/Scanner_examples.qrc", g_files)) {
        fprintf(stderr, "makeexamples: cannot write the resource list\n");
        return 1;
    }
    return g_failed ? 1 : 0;
}
