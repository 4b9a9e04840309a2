// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the strip's tests: image files on disk, a signal log, event
// makers and cell positions computed from the strip's own layout.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <QUrl>
#include <QtTest>

#include "KxImgThumb.h"

namespace thumbtest {

// Writes an image file whose format follows the suffix.
inline QString makeImage(const QString& dir, const QString& name, int w = 40, int h = 30,
                         QColor colour = QColor(200, 60, 60))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir + "/" + name;
    if (!img.save(path))
        qWarning("could not write %s", qPrintable(path));
    return path;
}

inline QStringList makeImages(const QString& dir, int n, const QString& stem = "p", int w = 40, int h = 30)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << makeImage(dir, QString("%1%2.png").arg(stem).arg(i), w, h);
    return out;
}

// Records the strip's signals in emission order.
class SignalLog : public QObject
{
public:
    explicit SignalLog(KxImgThumb* t)
    {
        connect(t, &KxImgThumb::itemCountChanged, this, [this](int n) { log << QString("count:%1").arg(n); });
        connect(t, &KxImgThumb::currItemChanged, this, [this](int i) { log << QString("curr:%1").arg(i); });
        connect(t, &KxImgThumb::itemSelectingChanged, this, [this]() { log << "sel"; });
        connect(t, &KxImgThumb::itemDoubleClicked, this, [this](int i) { log << QString("dbl:%1").arg(i); });
        connect(t, QOverload<int>::of(&KxImgThumb::contextMenuEvent), this,
                [this](int i) { log << QString("menu:%1").arg(i); });
        connect(t, &KxImgThumb::keyDeleteDown, this, [this]() { log << "del"; });
        connect(t, &KxImgThumb::drop, this, [this](const QObject*, const QStringList& names, int pos) {
            log << QString("drop:%1:%2").arg(pos).arg(names.size());
        });
    }
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;
};

// The file names of the strip in display order, without folders.
inline QStringList names(const KxImgThumb& t)
{
    int n = 0;
    t.getItemCount(&n);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QString f;
        t.getItemFileName(i, f);
        out << QFileInfo(f).fileName();
    }
    return out;
}

inline QList<int> selected(const KxImgThumb& t)
{
    int n = 0;
    t.getItemCount(&n);
    QList<int> out;
    for (int i = 0; i < n; ++i) {
        bool s = false;
        t.itemIsSelect(i, &s);
        if (s)
            out << i;
    }
    return out;
}

inline int current(const KxImgThumb& t)
{
    int c = -2;
    t.getCurrItem(&c);
    return c;
}

// Widget position of a cell's top-left corner and centre.
inline QPoint cellTopLeft(const KxImgThumb& t, int i)
{
    const ThumbRect r = t.getShowRect();
    return t.getItemPos(i) + QPoint(int(std::lround(r.left)), int(std::lround(r.top)));
}

inline QPoint cellCentre(const KxImgThumb& t, int i)
{
    const int s = t.getItemSize();
    return cellTopLeft(t, i) + QPoint(s / 2, (s + t.getItemTextHeight()) / 2);
}

// A mouse move with buttons held (QTest's own move does not carry them).
inline void moveMouse(QWidget* w, const QPoint& p, Qt::MouseButtons buttons)
{
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline QMimeData* urlMime(const QStringList& files)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    return mime;
}

} // namespace thumbtest
