// SPDX-License-Identifier: GPL-3.0-or-later
// Made document pages for the image-processing tests and benchmark: text,
// marks at known places, and the things scanners add (dark borders, skew,
// noise, dust, punched holes, show-through, shadows). Needs a QGuiApplication.
#pragma once

#include "KxBase.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QTransform>
#include <QVector>

#include <cmath>
#include <cstring>

namespace pagemaker {

// Pixels per millimetre at dpi.
inline double mm(int dpi) { return dpi / 25.4; }

// Small filled squares in the four margins, far apart: where they end up
// tells how far a page was turned.
struct Marks {
    QVector<QPointF> centres; // top-left, top-right, bottom-left, bottom-right
    double side = 0;
};

inline Marks marksFor(int w, int h, int dpi)
{
    Marks m;
    m.side = std::max(3.0, 0.6 * mm(dpi));
    const double inX = 0.10 * w, inY = 0.05 * h;
    m.centres = {QPointF(inX, inY), QPointF(w - inX, inY), QPointF(inX, h - inY), QPointF(w - inX, h - inY)};
    return m;
}

// A page of text lines (random words) on paper of the given colour, with the
// four marks; lines fill the page from 12% to 88% of its height.
inline QImage textPage(int w, int h, int dpi, quint32 seed, QColor paper = QColor(246, 246, 244), double pt = 10,
                       int lines = -1)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(6, int(std::lround(pt / 72.0 * dpi))));
    p.setFont(font);
    p.setPen(QColor(25, 25, 30));
    QRandomGenerator rng(seed);
    const double lineStep = font.pixelSize() * 1.6;
    const double left = 0.12 * w, right = 0.88 * w;
    int drawn = 0;
    for (double y = 0.12 * h + font.pixelSize(); y < 0.88 * h && (lines < 0 || drawn < lines); y += lineStep, ++drawn) {
        QString text;
        for (;;) {
            QString word;
            const int len = 2 + rng.bounded(8);
            for (int i = 0; i < len; ++i)
                word += QChar('a' + rng.bounded(26));
            const QString longer = text.isEmpty() ? word : text + ' ' + word;
            if (p.fontMetrics().horizontalAdvance(longer) > right - left)
                break;
            text = longer;
        }
        p.drawText(QPointF(left, y), text);
    }
    const Marks m = marksFor(w, h, dpi);
    for (const QPointF& c : m.centres)
        p.fillRect(QRectF(c.x() - m.side / 2, c.y() - m.side / 2, m.side, m.side), QColor(0, 0, 0));
    return img;
}

// The image turned by degrees (clockwise on screen) about its centre, on a
// canvas of the same size filled with fill.
inline QImage rotated(const QImage& src, double degrees, QColor fill)
{
    QImage out(src.size(), QImage::Format_RGB888);
    out.fill(fill);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(src.width() / 2.0, src.height() / 2.0);
    p.rotate(degrees);
    p.translate(-src.width() / 2.0, -src.height() / 2.0);
    p.drawImage(0, 0, src);
    return out;
}

// Where a point of src ends up under rotated().
inline QPointF turnedPoint(QPointF pt, QSize size, double degrees)
{
    QTransform t;
    t.translate(size.width() / 2.0, size.height() / 2.0);
    t.rotate(degrees);
    t.translate(-size.width() / 2.0, -size.height() / 2.0);
    return t.map(pt);
}

// page laid on a canvas of the scanner's dark background, its centre at
// the canvas's centre plus offset, turned by degrees. corners: where the
// page's corners landed.
inline QImage onBackground(const QImage& page, QSize canvas, double degrees, QPointF offset = QPointF(),
                           QPolygonF* corners = nullptr, QColor background = QColor(12, 12, 14))
{
    QImage out(canvas, QImage::Format_RGB888);
    out.fill(background);
    QTransform t;
    t.translate(canvas.width() / 2.0 + offset.x(), canvas.height() / 2.0 + offset.y());
    t.rotate(degrees);
    t.translate(-page.width() / 2.0, -page.height() / 2.0);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(t);
    p.drawImage(0, 0, page);
    if (corners)
        *corners = t.map(QPolygonF(QRectF(0, 0, page.width(), page.height())));
    return out;
}

// Scanner noise: Gaussian grain of sigma levels plus rare black and white specks.
inline void addNoise(QImage& img, double sigma, quint32 seed)
{
    QRandomGenerator rng(seed);
    const int ch = img.format() == QImage::Format_Grayscale8 ? 1 : 3;
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < img.width() * ch; x += ch) {
            // Box-Muller from two uniforms.
            const double u1 = std::max(1e-12, rng.generateDouble()), u2 = rng.generateDouble();
            const int n = int(std::lround(sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2)));
            const bool speck = rng.bounded(4000) == 0;
            const int speckValue = rng.bounded(2) ? 0 : 255;
            for (int c = 0; c < ch; ++c)
                line[x + c] = uchar(speck ? speckValue : std::clamp(line[x + c] + n, 0, 255));
        }
    }
}

// Dust: small dark specks up to 0.3 mm across.
inline void addDust(QImage& img, int dpi, int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double r = (0.05 + 0.1 * rng.generateDouble()) * mm(dpi);
        p.setBrush(QColor(40 + rng.bounded(60), 40 + rng.bounded(60), 40 + rng.bounded(60)));
        p.drawEllipse(QPointF(rng.bounded(img.width()), rng.bounded(img.height())), r, r);
    }
}

// A punched hole (6 mm) 12 mm from the left edge, the dark lid showing through.
inline void addHole(QImage& img, int dpi, double yFraction)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 18, 20));
    p.drawEllipse(QPointF(12 * mm(dpi), img.height() * yFraction), 3 * mm(dpi), 3 * mm(dpi));
}

// The dark scan border: bands along the top and the left edge.
inline void addDarkBorder(QImage& img, int dpi)
{
    QPainter p(&img);
    p.fillRect(QRectF(0, 0, img.width(), 4 * mm(dpi)), QColor(10, 10, 10));
    p.fillRect(QRectF(0, 0, 3 * mm(dpi), img.height()), QColor(10, 10, 10));
}

// Faint mirrored text from the other side of the sheet.
inline void addShowThrough(QImage& img, int dpi, quint32 seed)
{
    const QImage back = textPage(img.width(), img.height(), dpi, seed, QColor(255, 255, 255), 11);
    const QImage mirrored = back.mirrored(true, false);
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        const uchar* b = mirrored.constScanLine(y);
        for (int x = 0; x < img.width() * 3; ++x) {
            // Paper lets about an eighth of the ink's darkness through.
            const int dark = (255 - b[x]) / 8;
            line[x] = uchar(std::max(0, line[x] - dark));
        }
    }
}

// A pen stroke of a signature, bottom right.
inline void addSignature(QImage& img, int dpi)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 30, 120), 0.45 * mm(dpi), Qt::SolidLine, Qt::RoundCap));
    const double u = mm(dpi);
    const QPointF o(img.width() * 0.6, img.height() * 0.8);
    QPainterPath path(o);
    path.cubicTo(o + QPointF(8 * u, -10 * u), o + QPointF(10 * u, 6 * u), o + QPointF(18 * u, -2 * u));
    path.cubicTo(o + QPointF(24 * u, -8 * u), o + QPointF(26 * u, 4 * u), o + QPointF(36 * u, 0));
    p.drawPath(path);
}

// A small red stamp: a ring of 16 mm with a word inside.
inline void addStamp(QImage& img, int dpi)
{
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = mm(dpi);
    p.setPen(QPen(QColor(200, 40, 40), 0.6 * u));
    p.setBrush(Qt::NoBrush);
    const QPointF c(img.width() * 0.3, img.height() * 0.7);
    p.drawEllipse(c, 8 * u, 8 * u);
    QFont font("DejaVu Sans");
    font.setPixelSize(int(3 * u));
    p.setFont(font);
    p.drawText(QRectF(c.x() - 8 * u, c.y() - 3 * u, 16 * u, 6 * u), Qt::AlignCenter, "PAID");
}

// Uneven lighting: the page darkens towards its right edge down to factor.
inline void addShadow(QImage& img, double factor)
{
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const double t = double(x) / img.width();
            const double f = 1.0 - (1.0 - factor) * t * t;
            for (int c = 0; c < 3; ++c)
                line[3 * x + c] = uchar(std::lround(line[3 * x + c] * f));
        }
    }
}

// ---- Between QImage (RGB888) and KxImage of every type -----------------

// A KxImage of the given type (1 to 6) from an RGB888 picture; grey as the
// base library converts it, 1-bit at grey >= 128 = white.
inline KxImage toKx(const QImage& rgb, int type, int origin = KX_ORIGIN_TOP, int dpi = 300)
{
    const QImage src = rgb.convertToFormat(QImage::Format_RGB888);
    KxImage image = nullptr;
    if (KxBase_CreateImage(src.width(), src.height(), type, origin, &image) != KX_OK)
        return nullptr;
    KxImageInfo info;
    unsigned char* data = nullptr;
    KxBase_GetImageInfo(image, &info);
    KxBase_GetImageData(image, &data);
    for (int y = 0; y < src.height(); ++y) {
        const uchar* s = src.constScanLine(y);
        unsigned char* d = data + size_t(origin == KX_ORIGIN_TOP ? y : src.height() - 1 - y) * info.widthStep;
        if (type == KX_IMAGE_BW)
            std::memset(d, 0, info.widthStep);
        for (int x = 0; x < src.width(); ++x) {
            const int r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
            const int grey = (299 * r + 587 * g + 114 * b + 500) / 1000;
            switch (type) {
            case KX_IMAGE_BW: if (grey >= 128) d[x >> 3] |= uchar(0x80 >> (x & 7)); break;
            case KX_IMAGE_GRAY: d[x] = uchar(grey); break;
            case KX_IMAGE_BGR: d[3 * x] = uchar(b); d[3 * x + 1] = uchar(g); d[3 * x + 2] = uchar(r); break;
            case KX_IMAGE_RGB: d[3 * x] = uchar(r); d[3 * x + 1] = uchar(g); d[3 * x + 2] = uchar(b); break;
            case KX_IMAGE_BGRA: d[4 * x] = uchar(b); d[4 * x + 1] = uchar(g); d[4 * x + 2] = uchar(r); d[4 * x + 3] = 255; break;
            case KX_IMAGE_RGBA: d[4 * x] = uchar(r); d[4 * x + 1] = uchar(g); d[4 * x + 2] = uchar(b); d[4 * x + 3] = 255; break;
            }
        }
    }
    KxBase_SetImageDpi(image, dpi, dpi);
    return image;
}

// An RGB888 picture of a KxImage of any type and origin.
inline QImage fromKx(KxImage image)
{
    KxImageInfo info;
    unsigned char* data = nullptr;
    if (!image || KxBase_GetImageInfo(image, &info) != KX_OK || KxBase_GetImageData(image, &data) != KX_OK)
        return QImage();
    QImage out(info.width, info.height, QImage::Format_RGB888);
    for (int y = 0; y < info.height; ++y) {
        const unsigned char* s = data + size_t(info.origin == KX_ORIGIN_TOP ? y : info.height - 1 - y) * info.widthStep;
        uchar* d = out.scanLine(y);
        for (int x = 0; x < info.width; ++x) {
            int r = 0, g = 0, b = 0;
            switch (info.type) {
            case KX_IMAGE_BW: r = g = b = (s[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
            case KX_IMAGE_GRAY: r = g = b = s[x]; break;
            case KX_IMAGE_BGR: b = s[3 * x]; g = s[3 * x + 1]; r = s[3 * x + 2]; break;
            case KX_IMAGE_RGB: r = s[3 * x]; g = s[3 * x + 1]; b = s[3 * x + 2]; break;
            case KX_IMAGE_BGRA: b = s[4 * x]; g = s[4 * x + 1]; r = s[4 * x + 2]; break;
            case KX_IMAGE_RGBA: r = s[4 * x]; g = s[4 * x + 1]; b = s[4 * x + 2]; break;
            }
            d[3 * x] = uchar(r); d[3 * x + 1] = uchar(g); d[3 * x + 2] = uchar(b);
        }
    }
    return out;
}

// Centre of the dark pixels (grey < 100) within radius of guess, or a null
// point when there are none: finds a mark after a page was turned back.
inline QPointF findMark(const QImage& rgb, QPointF guess, double radius)
{
    double sx = 0, sy = 0, n = 0;
    const int x0 = std::max(0, int(guess.x() - radius)), x1 = std::min(rgb.width() - 1, int(guess.x() + radius));
    const int y0 = std::max(0, int(guess.y() - radius)), y1 = std::min(rgb.height() - 1, int(guess.y() + radius));
    for (int y = y0; y <= y1; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = x0; x <= x1; ++x) {
            const int grey = (299 * line[3 * x] + 587 * line[3 * x + 1] + 114 * line[3 * x + 2]) / 1000;
            if (grey < 100) {
                const double wgt = 100 - grey;
                sx += wgt * (x + 0.5);
                sy += wgt * (y + 0.5);
                n += wgt;
            }
        }
    }
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF();
}

// Angle in degrees (clockwise on screen positive) of the line through the
// two top marks and the two bottom marks, averaged; NaN when a mark is lost.
inline double markAngle(const QImage& rgb, const Marks& expected, QPointF shift, double radius)
{
    double sum = 0;
    for (int pair = 0; pair < 2; ++pair) {
        const QPointF a = findMark(rgb, expected.centres[2 * pair] + shift, radius);
        const QPointF b = findMark(rgb, expected.centres[2 * pair + 1] + shift, radius);
        if (a.isNull() || b.isNull())
            return std::nan("");
        sum += std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / M_PI;
    }
    return sum / 2;
}

} // namespace pagemaker
