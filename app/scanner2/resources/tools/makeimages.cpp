// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's images (action icons, scroll-bar skin, default
// thumbnail, logo) and writes them with the resource list that rcc compiles.
// Run at build time: makeimages <output folder>.
//
// Icons are drawn on a 32-unit grid with strokes of 2 units, so they stay
// legible when shown at 16 pixels.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include "resourcelist.h"
#include <cmath>
#include <functional>

namespace {

// Shared palette: outline ink, blue accent, paper, folder yellows and status colours.
const QColor kInk(0x37, 0x47, 0x4f);      // outlines
const QColor kBlue(0x1e, 0x88, 0xe5);     // accent
const QColor kDarkBlue(0x15, 0x65, 0xc0);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFolder(0xf9, 0xa8, 0x25);
const QColor kFolderDark(0xc1, 0x7f, 0x00);
const QColor kRed(0xe5, 0x39, 0x35);
const QColor kGreen(0x43, 0xa0, 0x47);
const QColor kGrey(0x90, 0xa4, 0xae);

// Output folder; every saved path is relative to it.
QString g_out;
// Relative paths of every image that save wrote, in write order, for the resource list.
QStringList g_files;
// Set on any failed write so main exits with 1 after trying everything.
bool g_failed = false;

using Draw = std::function<void(QPainter&)>;

// Round caps and joins keep the short 2-unit strokes soft when shrunk to 16 pixels.
QPen pen(const QColor& c, double w = 2.0)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Creates the missing folders, writes with the given format and prints the writer's own error
// text; a path goes into the list only after a successful write.
bool save(const QImage& img, const QString& rel, const char* format = "png")
{
    const QString path = g_out + "/" + rel;
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter w(path, format);
    if (!w.write(img)) {
        fprintf(stderr, "makeimages: cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        g_failed = true;
        return false;
    }
    g_files << rel;
    return true;
}

// Renders a drawing made on the 32-unit grid at size px.
QImage render(const Draw& draw, int px)
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(px / 32.0, px / 32.0);
    draw(p);
    p.end();
    return img;
}

bool icon(const QString& rel, const Draw& draw)
{
    return save(render(draw, 32), rel) && save(render(draw, 64), QString(rel).replace(".png", "@2x.png"));
}

// ---- shared shapes -------------------------------------------------------

void page(QPainter& p, const QRectF& r, double fold = 6)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawPath(path);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(Qt::NoBrush);
    p.drawPath(corner);
}

// The back panel carries the tab, rising 3 units past 38 to 48 percent of the width; the front
// panel starts 7 units down and leans, its top edge 2 units wider than its bottom.
void folder(QPainter& p, const QRectF& r)
{
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top());
    back.lineTo(r.left() + r.width() * 0.38, r.top());
    back.lineTo(r.left() + r.width() * 0.48, r.top() + 3);
    back.lineTo(r.right(), r.top() + 3);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    p.setPen(pen(kFolderDark, 1.6));
    p.setBrush(kFolderDark.lighter(130));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(r.left(), r.bottom());
    front.lineTo(r.left() + 3, r.top() + 7);
    front.lineTo(r.right() + 2, r.top() + 7);
    front.lineTo(r.right(), r.bottom());
    front.closeSubpath();
    p.setBrush(kFolder);
    p.drawPath(front);
}

// The handle is drawn before the lens so the lens covers its inner end; inside draws last with the
// lens pen and brush still set unless it sets its own.
void magnifier(QPainter& p, const std::function<void(QPainter&)>& inside)
{
    p.setPen(pen(kInk, 3.2));
    p.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
    p.setPen(pen(kInk, 2.2));
    p.setBrush(QColor(0xe3, 0xf2, 0xfd));
    p.drawEllipse(QPointF(13, 13), 9.5, 9.5);
    inside(p);
}

// Angles are in degrees on a y-down grid, so 0 points right and 90 points down; the base is size
// behind the tip and 1.2 x size wide, e.g. tip (26, 16), angle 0, size 6 gives (20, 19.6) and (20,
// 12.4).
void arrowHead(QPainter& p, QPointF tip, double angleDeg, double size, const QColor& c)
{
    const double a = angleDeg * M_PI / 180.0;
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF nrm(-dir.y(), dir.x());
    QPolygonF tri;
    tri << tip << tip - dir * size + nrm * size * 0.6 << tip - dir * size - nrm * size * 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tri);
}

// y is the top of the body; the lid sits in the 4 units above it, and the green line is the lamp.
void scanner(QPainter& p, double y = 14)
{
    // Flatbed: body, glass and lid.
    p.setPen(pen(kInk, 1.6));
    p.setBrush(QColor(0xcf, 0xd8, 0xdc));
    p.drawRoundedRect(QRectF(2, y, 28, 12), 2, 2);
    p.setBrush(kInk.lighter(150));
    p.drawRoundedRect(QRectF(2, y - 4, 28, 4), 1.5, 1.5);
    p.setPen(pen(kGreen, 2));
    p.drawLine(QPointF(6, y + 8), QPointF(14, y + 8));
}

// The gradient's bright centre is above and left of the disc centre, so the button looks lit from
// the top left.
void roundButton(QPainter& p, const QColor& c)
{
    QRadialGradient g(QPointF(12, 10), 18);
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c);
    p.setPen(pen(c.darker(130), 1.4));
    p.setBrush(g);
    p.drawEllipse(QPointF(16, 16), 14, 14);
}

// x is the column of the point: a left chevron has its point at x - 3 and arms back at x + 4.
void chevron(QPainter& p, double x, bool left, const QColor& c, double w = 3)
{
    p.setPen(pen(c, w));
    p.setBrush(Qt::NoBrush);
    QPolygonF line;
    if (left)
        line << QPointF(x + 4, 9) << QPointF(x - 3, 16) << QPointF(x + 4, 23);
    else
        line << QPointF(x - 4, 9) << QPointF(x + 3, 16) << QPointF(x - 4, 23);
    p.drawPolyline(line);
}

// Arc angles are in sixteenths of a degree: clockwise sweeps from 160 to 30 degrees, anticlockwise
// from 20 to 150, and the head sits at the arc's open end.
void rotateArrow(QPainter& p, bool clockwise)
{
    page(p, QRectF(10, 10, 13, 17), 4);
    p.setPen(pen(kBlue, 2.6));
    p.setBrush(Qt::NoBrush);
    QRectF arc(4, 3, 24, 24);
    if (clockwise) {
        p.drawArc(arc, 160 * 16, -130 * 16);
        arrowHead(p, QPointF(29, 12), 80, 6, kBlue);
    } else {
        p.drawArc(arc, 20 * 16, 130 * 16);
        arrowHead(p, QPointF(3, 12), 100, 6, kBlue);
    }
}

// A head disc and a rounded body; it is drawn in the left part of the grid so a shield can overlap
// the lower right.
void person(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(13, 9), 6, 6);
    QPainterPath body;
    body.moveTo(2, 29);
    body.cubicTo(2, 18, 24, 18, 24, 29);
    body.closeSubpath();
    p.drawPath(body);
}

// Point at the top centre, straight shoulders down to 20 percent of the height, two curves meeting
// at the bottom point, and a white tick inside.
void shield(QPainter& p, const QRectF& r)
{
    QPainterPath s;
    s.moveTo(r.center().x(), r.top());
    s.lineTo(r.right(), r.top() + r.height() * 0.2);
    s.cubicTo(r.right(), r.top() + r.height() * 0.7, r.center().x() + 2, r.bottom() - 1, r.center().x(), r.bottom());
    s.cubicTo(r.center().x() - 2, r.bottom() - 1, r.left(), r.top() + r.height() * 0.7, r.left(),
              r.top() + r.height() * 0.2);
    s.closeSubpath();
    p.setPen(pen(kDarkBlue.darker(120), 1.4));
    p.setBrush(kGreen);
    p.drawPath(s);
    p.setPen(pen(kPaper, 1.8));
    p.drawPolyline(QPolygonF() << QPointF(r.left() + r.width() * 0.3, r.center().y())
                               << QPointF(r.center().x() - 0.5, r.center().y() + r.height() * 0.18)
                               << QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.3));
}

// A rounded blue gradient square with a white page, grey-blue text lines and a green scan line
// across the page.
void drawLogo(QPainter& p)
{
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(0x42, 0xa5, 0xf5));
    g.setColorAt(1, QColor(0x0d, 0x47, 0xa1));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    // A page passing under the scan line.
    p.setBrush(kPaper);
    p.setPen(Qt::NoPen);
    QPainterPath sheet;
    sheet.moveTo(9, 6);
    sheet.lineTo(20, 6);
    sheet.lineTo(24, 10);
    sheet.lineTo(24, 26);
    sheet.lineTo(9, 26);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(pen(QColor(0x90, 0xca, 0xf9), 1.3));
    for (double y : {12.0, 15.5, 19.0, 22.5})
        p.drawLine(QPointF(12, y), QPointF(21, y));
    p.setPen(pen(QColor(0x69, 0xf0, 0xae), 2.4));
    p.drawLine(QPointF(5, 17), QPointF(27, 17));
}

// ---- scroll-bar skin -----------------------------------------------------

const QColor kTrack(0xee, 0xee, 0xee);
const QColor kTrackEdge(0xdd, 0xdd, 0xdd);
// The three entries of each state array are in the order of states in scrollSkin: Normal, Hot,
// Push.
const QColor kThumb[3] = {QColor(0xbd, 0xbd, 0xbd), QColor(0x9e, 0x9e, 0x9e), QColor(0x75, 0x75, 0x75)};
const QColor kBtnBg[3] = {QColor(0xee, 0xee, 0xee), QColor(0xe0, 0xe0, 0xe0), QColor(0xbd, 0xbd, 0xbd)};
const QColor kBtnArrow[3] = {QColor(0x75, 0x75, 0x75), QColor(0x42, 0x42, 0x42), QColor(0x21, 0x21, 0x21)};

// A transparent image of the given size for the skin parts to paint on.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void scrollSkin()
{
    // These names become the file name suffixes of the buttons and sliders.
    const char* states[3] = {"Normal", "Hot", "Push"};
    {
        QImage h = blank(16, 16);
        QPainter p(&h);
        p.fillRect(h.rect(), kTrack);
        p.setPen(kTrackEdge);
        p.drawLine(0, 0, 15, 0);
        p.end();
        save(h, "images/image_rsc/scroll/hScrollImage.png");
        QImage v = blank(16, 16);
        QPainter q(&v);
        q.fillRect(v.rect(), kTrack);
        q.setPen(kTrackEdge);
        q.drawLine(0, 0, 0, 15);
        q.end();
        save(v, "images/image_rsc/scroll/vScrollImage.png");
        QImage n = blank(16, 16);
        n.fill(kTrack);
        save(n, "images/image_rsc/scroll/nullScrollImage.png");
    }
    // Arrow buttons: a small filled triangle pointing the scroll direction.
    const struct { const char* name; double angle; } buttons[] = {
        {"left_", 180}, {"right_", 0}, {"top_", 270}, {"bottom_", 90}};
    // Each of the four directions is written in the three states, twelve button images in all.
    for (const auto& b : buttons) {
        for (int s = 0; s < 3; ++s) {
            QImage img = blank(16, 16);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(img.rect(), kBtnBg[s]);
            // On the y-down grid 270 degrees points up and 90 points down.
            const double a = b.angle * M_PI / 180.0;
            const QPointF c(8, 8);
            const QPointF dir(std::cos(a), std::sin(a));
            const QPointF nrm(-dir.y(), dir.x());
            QPolygonF tri;
            // The tip is 3 pixels ahead of the centre and the base 2 behind, 8 wide: for right_
            // the points are (11, 8), (6, 12) and (6, 4).
            tri << c + dir * 3 << c - dir * 2 + nrm * 4 << c - dir * 2 - nrm * 4;
            p.setPen(Qt::NoPen);
            p.setBrush(kBtnArrow[s]);
            p.drawPolygon(tri);
            p.end();
            save(img, QString("images/image_rsc/scroll/%1%2.png").arg(b.name).arg(states[s]));
        }
    }
    // Sliders: 200 long with 4-pixel rounded ends outside the stretch
    // centre, grip lines in the middle.
    for (int s = 0; s < 3; ++s) {
        // The slider image is 200 long; only its 4-pixel rounded ends must stay out of the
        // stretched centre.
        QImage h = blank(200, 16);
        QPainter p(&h);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kThumb[s]);
        // The 1-pixel inset at the ends and 3 at the sides leaves the bar 10 thick in a 16-pixel
        // image.
        p.drawRoundedRect(QRectF(1, 3, 198, 10), 4, 4);
        p.end();
        save(h, QString("images/image_rsc/scroll/hScrollSlider_%1.png").arg(states[s]));
        QImage v = blank(16, 200);
        QPainter q(&v);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        q.setBrush(kThumb[s]);
        q.drawRoundedRect(QRectF(3, 1, 10, 198), 4, 4);
        q.end();
        save(v, QString("images/image_rsc/scroll/vScrollSlider_%1.png").arg(states[s]));
    }
    // Default cell image while a thumbnail is being made: a blank page.
    QImage def = blank(120, 120);
    QPainter p(&def);
    p.setRenderHint(QPainter::Antialiasing);
    // The default page is drawn on the 32-unit grid scaled by 120 / 32 = 3.75.
    p.scale(120 / 32.0, 120 / 32.0);
    QPainterPath sheet;
    sheet.moveTo(7, 3);
    sheet.lineTo(20, 3);
    sheet.lineTo(26, 9);
    sheet.lineTo(26, 29);
    sheet.lineTo(7, 29);
    sheet.closeSubpath();
    p.setPen(pen(QColor(0xb0, 0xbe, 0xc5), 0.6));
    p.setBrush(QColor(0xfa, 0xfa, 0xfa));
    p.drawPath(sheet);
    p.setPen(pen(QColor(0xcf, 0xd8, 0xdc), 0.8));
    for (double y : {13.0, 16.0, 19.0, 22.0, 25.0})
        p.drawLine(QPointF(10, y), QPointF(23, y));
    p.end();
    save(def, "images/image_rsc/scroll/defItemImage.png");
}

// Action icons go under actions/; the help button and the status-bar badge go to their own
// folders.
void actionIcons()
{
    const QString a = "images/image_rsc/actions/";
    icon(a + "open.png", [](QPainter& p) { folder(p, QRectF(2, 6, 27, 21)); });
    // Kept in a variable so saveAs can draw the same floppy shrunk.
    auto floppy = [](QPainter& p) {
        p.setPen(pen(kDarkBlue.darker(130), 1.6));
        p.setBrush(kBlue);
        QPainterPath body;
        body.moveTo(3, 3);
        body.lineTo(24, 3);
        body.lineTo(29, 8);
        body.lineTo(29, 29);
        body.lineTo(3, 29);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 3, 14, 9));
        p.setBrush(QColor(0xe3, 0xf2, 0xfd));
        p.drawRect(QRectF(7, 17, 18, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(17, 5, 3, 5));
    };
    icon(a + "save.png", floppy);
    icon(a + "saveAs.png", [floppy](QPainter& p) {
        p.save();
        p.translate(0, 0);
        // Shrunk to 80 percent toward the top-left corner, the floppy ends near 25.6 units and
        // leaves the lower right for the pencil.
        p.scale(0.8, 0.8);
        floppy(p);
        p.restore();
        // Pencil across the corner.
        p.setPen(pen(kInk, 1.2));
        p.setBrush(kFolder);
        QPolygonF pencil;
        pencil << QPointF(28, 14) << QPointF(31, 17) << QPointF(19, 29) << QPointF(16, 26);
        p.drawPolygon(pencil);
        p.setBrush(kInk);
        QPolygonF tip;
        tip << QPointF(16, 26) << QPointF(19, 29) << QPointF(14.5, 30.5);
        p.drawPolygon(tip);
    });
    icon(a + "close.png", [](QPainter& p) {
        page(p, QRectF(4, 2, 20, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(23, 23), 8, 8);
        p.setPen(pen(kPaper, 2.4));
        p.drawLine(QPointF(20, 20), QPointF(26, 26));
        p.drawLine(QPointF(26, 20), QPointF(20, 26));
    });
    icon(a + "settings.png", [](QPainter& p) {
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees alternate between radius 14 and 11; each adds the points
        // at the start and end of its arc, so tops and gaps are flat and joined by radial edges,
        // giving 8 teeth.
        for (int i = 0; i < teeth * 2; ++i) {
            // The half-step offset of -11.25 degrees centres the first tooth on the 0-degree axis.
            const double ang = (i * M_PI) / teeth - M_PI / (teeth * 2);
            const double r = (i % 2 == 0) ? 14.0 : 11.0;
            const QPointF a1(16 + r * std::cos(ang), 16 + r * std::sin(ang));
            const QPointF a2(16 + r * std::cos(ang + M_PI / teeth), 16 + r * std::sin(ang + M_PI / teeth));
            if (i == 0)
                gear.moveTo(a1);
            else
                gear.lineTo(a1);
            gear.lineTo(a2);
        }
        gear.closeSubpath();
        gear.addEllipse(QPointF(16, 16), 4.5, 4.5);
        // Odd-even filling turns the added circle into a hole in the gear.
        gear.setFillRule(Qt::OddEvenFill);
        p.setPen(pen(kInk, 1.4));
        p.setBrush(kGrey);
        p.drawPath(gear);
    });
    icon(a + "scan.png", [](QPainter& p) {
        page(p, QRectF(9, 1, 14, 15), 4);
        scanner(p, 16);
    });
    icon(a + "scanInto.png", [](QPainter& p) {
        // The scanner sits high so the folder fits below it, and an L-shaped blue arrow leads from
        // under the scanner into the folder.
        scanner(p, 7);
        folder(p, QRectF(12, 18, 17, 12));
        p.setPen(pen(kBlue, 2.4));
        p.drawLine(QPointF(7, 20), QPointF(7, 26));
        p.drawLine(QPointF(7, 26), QPointF(10, 26));
        arrowHead(p, QPointF(14, 26), 0, 5, kBlue);
    });
    icon(a + "fullscreen.png", [](QPainter& p) {
        p.setPen(pen(kInk, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF() << QPointF(4, 11) << QPointF(4, 4) << QPointF(11, 4));
        p.drawPolyline(QPolygonF() << QPointF(21, 4) << QPointF(28, 4) << QPointF(28, 11));
        p.drawPolyline(QPolygonF() << QPointF(28, 21) << QPointF(28, 28) << QPointF(21, 28));
        p.drawPolyline(QPolygonF() << QPointF(11, 28) << QPointF(4, 28) << QPointF(4, 21));
        p.setPen(pen(kBlue, 1.6));
        p.setBrush(QColor(0xbb, 0xde, 0xfb));
        p.drawRect(QRectF(9, 9, 14, 14));
    });
    icon(a + "zoom-fitscreen.png", [](QPainter& p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(QColor(0xe3, 0xf2, 0xfd));
        p.drawRect(QRectF(3, 3, 26, 26));
        p.setPen(pen(kBlue, 2));
        p.drawLine(QPointF(8, 8), QPointF(13, 13));
        p.drawLine(QPointF(24, 24), QPointF(19, 19));
        p.drawLine(QPointF(24, 8), QPointF(19, 13));
        p.drawLine(QPointF(8, 24), QPointF(13, 19));
        arrowHead(p, QPointF(7, 7), 225, 5, kBlue);
        arrowHead(p, QPointF(25, 25), 45, 5, kBlue);
        arrowHead(p, QPointF(25, 7), 315, 5, kBlue);
        arrowHead(p, QPointF(7, 25), 135, 5, kBlue);
    });
    icon(a + "zoom-fitwidth.png", [](QPainter& p) {
        p.setPen(pen(kInk, 2.4));
        p.drawLine(QPointF(3, 6), QPointF(3, 26));
        p.drawLine(QPointF(29, 6), QPointF(29, 26));
        p.setPen(pen(kBlue, 2.4));
        p.drawLine(QPointF(9, 16), QPointF(23, 16));
        arrowHead(p, QPointF(6, 16), 180, 6, kBlue);
        arrowHead(p, QPointF(26, 16), 0, 6, kBlue);
    });
    icon(a + "zoom-origin.png", [](QPainter& p) {
        magnifier(p, [](QPainter& q) {
            q.setPen(pen(kInk, 1.8));
            q.drawLine(QPointF(9, 9), QPointF(9, 17));
            q.drawLine(QPointF(17, 9), QPointF(17, 17));
            q.setPen(Qt::NoPen);
            q.setBrush(kInk);
            q.drawEllipse(QPointF(13, 11), 1.1, 1.1);
            q.drawEllipse(QPointF(13, 15), 1.1, 1.1);
        });
    });
    icon(a + "zoom-in.png", [](QPainter& p) {
        magnifier(p, [](QPainter& q) {
            q.setPen(pen(kBlue, 2.4));
            q.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
            q.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
        });
    });
    icon(a + "zoom-out.png", [](QPainter& p) {
        magnifier(p, [](QPainter& q) {
            q.setPen(pen(kBlue, 2.4));
            q.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
        });
    });
    // File navigation: double chevron; page navigation: single chevron. A
    // round blue base keeps them visible on the black full-screen view too.
    icon(a + "previousfile.png", [](QPainter& p) {
        // Two overlapping chevrons on blue mean file navigation; the page buttons use one chevron
        // on green.
        roundButton(p, kBlue);
        chevron(p, 13, true, kPaper, 2.6);
        chevron(p, 20, true, kPaper, 2.6);
    });
    icon(a + "nextfile.png", [](QPainter& p) {
        roundButton(p, kBlue);
        chevron(p, 12, false, kPaper, 2.6);
        chevron(p, 19, false, kPaper, 2.6);
    });
    icon(a + "previouspage.png", [](QPainter& p) {
        roundButton(p, kGreen);
        chevron(p, 15, true, kPaper, 3);
    });
    icon(a + "nextpage.png", [](QPainter& p) {
        roundButton(p, kGreen);
        chevron(p, 17, false, kPaper, 3);
    });
    icon(a + "contrast.png", [](QPainter& p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Starting at 90 degrees and sweeping 180 fills the left half of the disc.
        p.drawPie(QRectF(3, 3, 26, 26), 90 * 16, 180 * 16);
    });
    icon(a + "rotate-anticlockwise.png", [](QPainter& p) { rotateArrow(p, false); });
    icon(a + "rotate-clockwise.png", [](QPainter& p) { rotateArrow(p, true); });
    icon(a + "cut.png", [](QPainter& p) {
        p.setPen(pen(kInk, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF() << QPointF(8, 2) << QPointF(8, 24) << QPointF(30, 24));
        p.drawPolyline(QPolygonF() << QPointF(2, 8) << QPointF(24, 8) << QPointF(24, 30));
        p.setPen(pen(kBlue, 1.6));
        p.setBrush(QColor(0xbb, 0xde, 0xfb));
        p.drawRect(QRectF(11, 11, 10, 10));
    });
    icon(a + "admin.png", [](QPainter& p) {
        person(p, kInk);
        shield(p, QRectF(18, 14, 12, 16));
    });
    icon(a + "imageEdit.png", [](QPainter& p) {
        p.setPen(pen(kInk, 1.6));
        p.setBrush(QColor(0xe3, 0xf2, 0xfd));
        p.drawRect(QRectF(2, 5, 24, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        QPolygonF hill;
        hill << QPointF(3, 24) << QPointF(10, 15) << QPointF(15, 20) << QPointF(19, 17) << QPointF(25, 24);
        p.drawPolygon(hill);
        p.setBrush(kFolder);
        p.drawEllipse(QPointF(19, 10), 2.5, 2.5);
        p.setPen(pen(kInk, 1.2));
        p.setBrush(kRed);
        QPolygonF pencil;
        pencil << QPointF(27, 12) << QPointF(31, 16) << QPointF(20, 27) << QPointF(16, 23);
        p.drawPolygon(pencil);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF() << QPointF(16, 23) << QPointF(20, 27) << QPointF(14.5, 29));
    });
    icon(a + "sortpages.png", [](QPainter& p) {
        page(p, QRectF(2, 2, 14, 18), 4);
        page(p, QRectF(8, 12, 14, 18), 4);
        p.setPen(pen(kBlue, 2.4));
        p.drawLine(QPointF(27, 5), QPointF(27, 25));
        arrowHead(p, QPointF(27, 30), 90, 6, kBlue);
        arrowHead(p, QPointF(27, 2), 270, 6, kBlue);
    });

    // The help button is written under action/, not actions/.
    icon("images/image_rsc/action/btnHelp.png", [](QPainter& p) {
        roundButton(p, kBlue);
        p.setPen(pen(kPaper, 3));
        p.setBrush(Qt::NoBrush);
        QPainterPath q;
        q.moveTo(11, 12);
        q.cubicTo(11, 5, 21.5, 5, 21.5, 11.5);
        q.cubicTo(21.5, 15.5, 16, 15.5, 16, 19.5);
        p.drawPath(q);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(16, 24.5), 2, 2);
    });

    // The same badge as admin.png but with the figure in blue.
    icon("images/image_rsc/statusbar/statusBar_admin.png", [](QPainter& p) {
        person(p, kBlue);
        shield(p, QRectF(18, 14, 12, 16));
    });
}

void logo()
{
    // The application icon is one 64-pixel picture in ICO format and is listed in the resources.
    save(render(drawLogo, 64), "images/image_rsc/logo/orvo.ico", "ico");
    // The desktop icon is installed as PNG files of these sizes.
    for (int size : {32, 48, 128, 256}) {
        // The desktop PNGs go under icons/<size>/ and are not added to the resource list; a failed
        // one only sets the failure flag, with no message.
        const QString path = g_out + QString("/icons/%1/orvoscan.png").arg(size);
        QDir().mkpath(QFileInfo(path).path());
        if (!render(drawLogo, size).save(path, "png"))
            g_failed = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: makeimages <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);

    // Each step appends to g_files, so the resource list holds actions, then scroll-bar parts,
    // then the logo.
    actionIcons();
    scrollSkin();
    logo();

    // Resource list for rcc: "Scanner_resource" under ":/images/image_rsc/".
    if (!writeResourceList(g_out + "/Scanner_resource.qrc", g_files)) {
        // Failing to write the list ends with 1 at once; otherwise the exit code reports any
        // failed image.
        fprintf(stderr, "makeimages: cannot write the resource list\n");
        return 1;
    }
    return g_failed ? 1 : 0;
}
