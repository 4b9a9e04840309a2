// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of the strip: cells, marks, insertion marker, rubber band, bars.
#include "KxImgThumb.h"

#include <QPainter>
#include <QPen>

#include "KxImgThumbUtil.h"
#include "configstore.h"

// Fills the background, then paints each cell that meets the widget: its thumbnail (or the
// placeholder), its page number, the cache star, its short name and the selection shade. After
// that come the hover, pressed and current-item marks, the insertion line, the rubber band and the
// bars. With the strip hidden or no items, only the background and the bars are painted.
void KxImgThumb::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect widgetRect = rect();
    painter.fillRect(widgetRect, QColor(250, 250, 250));
    if (!m_showThumb || m_model.empty()) {
        DrawScroll(painter);
        return;
    }

    // S is the side of a cell's picture square and T the height of the name band under it, so each
    // cell is S wide and S + T tall.
    const int S = m_itemSize, T = m_itemTextHeight;
    const QPoint origin = contentOrigin();
    const QString cachePath = getCachePath();
    const QString family = QString::fromUtf8("微软雅黑");
    QFont numberFont(family);
    numberFont.setPointSize(std::max(1, S / 4));
    QFont markFont(family, 10);
    QFont nameFont(family, 8);
    const QColor shade128(0, 0, 0, 128);

    for (int i = 0; i < m_model.count(); ++i) {
        const QPoint pos = getItemPos(i) + origin;
        const int x = pos.x(), y = pos.y();
        const QRect cell(x, y, S, S + T);
        // Cells outside the widget are skipped, so painting costs grow with the visible cells
        // only.
        if (!cell.intersects(widgetRect))
            continue;
        const KxImgThumbItem* item = m_model.at(i);
        {
            // The worker may replace item->image in storeThumbnail under this lock; holding it
            // through drawImage keeps the picture alive while it is drawn.
            KxLockGuard guard(m_model.itemsLock());
            const QImage* picture = nullptr;
            int sw = 0, sh = 0;
            if (item->image) {
                picture = item->image;
                sw = item->imageWidth;
                sh = item->imageHeight;
            } else if (m_itemImage && m_defItemImage) {
                picture = m_itemImage;
                sw = m_defItemImage->width();
                sh = m_defItemImage->height();
            }
            if (picture && sw > 0 && sh > 0) {
                int w = sw, h = sh;
                // Pictures are only shrunk, never enlarged, with the aspect ratio kept; qint64
                // keeps S * sh from overflowing. Example: 400x300 with S = 120 gives w = 120, h =
                // 120 * 300 / 400 = 90.
                if (S < sw || S < sh) {
                    if (sw >= sh) {
                        w = S;
                        h = int(qint64(S) * sh / sw);
                    } else {
                        h = S;
                        w = int(qint64(S) * sw / sh);
                    }
                }
                // Doubled coordinates centre the picture in the S x S square without rounding
                // drift. Example: x = 0, S = 120, w = 90 gives left = 15, right = 105.
                const int left = (2 * x + S - w) / 2, right = (2 * x + S + w) / 2;
                const int top = (2 * y + S - h) / 2, bottom = (2 * y + S + h) / 2;
                painter.drawImage(QRect(left, top, right - left, bottom - top), *picture);
            }
        }

        painter.setFont(numberFont);
        painter.setPen(QColor(0, 0, 0, 100));
        // The one-based page number is drawn faintly over the picture in a font a quarter of S
        // high, at least 1 point.
        painter.drawText(QRect(x, y, S, S), Qt::AlignCenter, QString::number(i + 1));

        // Files under the cache path get a star in the top-left corner; the isEmpty check matters
        // because every name starts with an empty string.
        if (!cachePath.isEmpty() && item->fileName.startsWith(cachePath, Qt::CaseSensitive)) {
            painter.setFont(markFont);
            painter.setPen(QColor(0, 0, 0));
            painter.drawText(QRect(x, y, 20, 20), Qt::AlignCenter, QStringLiteral("*"));
        }

        if (T > 0) {
            char name[256] = {0};
            const std::string path = getStdString(item->fileName);
            // When the short name cannot be had, the band stays blank.
            if (KxBase_GetFileName(path.c_str(), name, sizeof(name)) == KX_OK) {
                const QRect band(x, y + S, S, T);
                painter.save();
                // The name stays inside its band rather than spilling into the gap.
                painter.setClipRect(band);
                painter.setFont(nameFont);
                painter.setPen(QColor(0, 0, 0));
                painter.drawText(band, Qt::AlignCenter, QString::fromUtf8(name));
                painter.restore();
            }
        }

        // The translucent shade covers both the picture and the name band.
        if (item->selected)
            painter.fillRect(cell, shade128);
    }

    auto cellOf = [&](int i) {
        const QPoint pos = getItemPos(i) + origin;
        return QRect(pos.x(), pos.y(), S, S + T);
    };
    const int N = m_model.count();
    // Hover and press shades are skipped on selected cells, which are already shaded; the range
    // checks keep indexes outside the list from being used.
    if (m_hotItem >= 0 && m_hotItem < N && !m_model.at(m_hotItem)->selected)
        painter.fillRect(cellOf(m_hotItem), QColor(0, 0, 0, 64));
    if (m_pushItem >= 0 && m_pushItem < N && !m_model.at(m_pushItem)->selected)
        painter.fillRect(cellOf(m_pushItem), QColor(0, 0, 0, 96));
    if (m_currItem >= 0 && m_currItem < N) {
        const QRect c = cellOf(m_currItem);
        painter.setPen(QPen(shade128, 1));
        painter.setBrush(Qt::NoBrush);
        // With a one-pixel pen, a width of S - 1 keeps the outline inside the cell's S x (S + T)
        // pixels.
        painter.drawRect(c.x(), c.y(), S - 1, S + T - 1);
    }
    if (m_insertMarkValid) {
        QPen pen(shade128, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        // The marker ends are kept in content coordinates and moved by the origin only here.
        painter.drawLine(m_insertMarkFrom + origin, m_insertMarkTo + origin);
    }
    if (m_rubberValid) {
        painter.fillRect(QRect(m_rubberRect.left + origin.x(), m_rubberRect.top + origin.y(),
                               m_rubberRect.right - m_rubberRect.left, m_rubberRect.bottom - m_rubberRect.top),
                         shade128);
    }
    // The bars are drawn last so that they lie over any cell beneath them.
    DrawScroll(painter);
}

void KxImgThumb::DrawScroll(QPainter& painter)
{
    if (!m_showThumb)
        return;
    m_scroll.draw(painter, scrollLayout(), m_mouseStatus, m_scrollPressStatus);
}

void KxImgThumb::DrawImage(QPainter& painter, const QRect& target, const QImage* image, const QRect& centre)
{
    // Passes straight through to KxScrollBars::DrawImage.
    KxScrollBars::DrawImage(painter, target, image, centre);
}
