// SPDX-License-Identifier: GPL-3.0-or-later
// Viewer painting. Large pages stay fluid by drawing only the visible part of
// the source, and, far zoomed out, by drawing from one box-filtered copy at a
// power-of-two fraction of the page instead of resampling the whole page on
// every paint (which is also what keeps small text readable rather than
// aliased at those scales).
#include "KxImgView.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The image shrunk by 2^shift in both directions, each target pixel the mean
// of its source block (blocks at the right and bottom edges may be partial).
QImage boxDownscale(const unsigned char* data, int w, int h, int stride, int type, int shift)
{
    const int f = 1 << shift;
    const int lw = (w + f - 1) >> shift;
    const int lh = (h + f - 1) >> shift;
    const bool alpha = type == KX_IMAGE_RGBA;
    QImage out(lw, lh, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    std::vector<uint64_t> sums(size_t(lw) * 4);
    for (int ly = 0; ly < lh; ++ly) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = ly << shift;
        const int y1 = std::min(h, y0 + f);
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = data + size_t(y) * size_t(stride);
            for (int bx = 0; bx < lw; ++bx) {
                const int x0 = bx << shift;
                const int x1 = std::min(w, x0 + f);
                uint64_t* s = &sums[size_t(bx) * 4];
                switch (type) {
                case KX_IMAGE_BW: {
                    uint32_t white = 0;
                    for (int x = x0; x < x1; ++x)
                        white += (row[x >> 3] >> (7 - (x & 7))) & 1;
                    s[0] += uint64_t(white) * 255;
                    break;
                }
                case KX_IMAGE_GRAY: {
                    uint32_t v = 0;
                    for (int x = x0; x < x1; ++x)
                        v += row[x];
                    s[0] += v;
                    break;
                }
                case KX_IMAGE_RGB: {
                    uint32_t r = 0, g = 0, b = 0;
                    for (const unsigned char* p = row + 3 * x0; p < row + 3 * x1; p += 3) {
                        r += p[0];
                        g += p[1];
                        b += p[2];
                    }
                    s[0] += r;
                    s[1] += g;
                    s[2] += b;
                    break;
                }
                case KX_IMAGE_RGBA: {
                    // Averaged premultiplied, so transparent pixels add no colour.
                    uint64_t r = 0, g = 0, b = 0, a = 0;
                    for (const unsigned char* p = row + 4 * x0; p < row + 4 * x1; p += 4) {
                        r += uint32_t(p[0]) * p[3];
                        g += uint32_t(p[1]) * p[3];
                        b += uint32_t(p[2]) * p[3];
                        a += p[3];
                    }
                    s[0] += r;
                    s[1] += g;
                    s[2] += b;
                    s[3] += a;
                    break;
                }
                default:
                    break;
                }
            }
        }
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(ly));
        const uint64_t rows = uint64_t(y1 - y0);
        for (int bx = 0; bx < lw; ++bx) {
            const int x0 = bx << shift;
            const uint64_t n = uint64_t(std::min(w, x0 + f) - x0) * rows;
            const uint64_t* s = &sums[size_t(bx) * 4];
            switch (type) {
            case KX_IMAGE_BW:
            case KX_IMAGE_GRAY: {
                const int v = int((s[0] + n / 2) / n);
                dst[bx] = qRgb(v, v, v);
                break;
            }
            case KX_IMAGE_RGB:
                dst[bx] = qRgb(int((s[0] + n / 2) / n), int((s[1] + n / 2) / n), int((s[2] + n / 2) / n));
                break;
            case KX_IMAGE_RGBA: {
                const uint64_t d = n * 255;
                dst[bx] = qRgba(int((s[0] + d / 2) / d), int((s[1] + d / 2) / d), int((s[2] + d / 2) / d),
                                int((s[3] + n / 2) / n));
                break;
            }
            default:
                dst[bx] = qRgb(0, 0, 0);
                break;
            }
        }
    }
    return out;
}

} // namespace

void KxImgView::dropLevel()
{
    m_level = QImage();
    m_levelShift = 0;
}

const QImage* KxImgView::drawSource(double drawScale)
{
    if (!m_highQuality || !m_image || drawScale >= 0.5 || drawScale <= 0)
        return m_qImage;
    // The coarsest level still at least as large as what is drawn, so the
    // final smooth resampling shrinks by less than two.
    int shift = int(std::floor(std::log2(1.0 / drawScale)));
    shift = std::min(shift, 16);
    while (shift > 0 && ((m_qImage->width() >> shift) < 1 || (m_qImage->height() >> shift) < 1))
        --shift;
    if (shift <= 0)
        return m_qImage;
    if (m_levelShift != shift || m_level.isNull()) {
        // Only one level is kept, so showing a page never costs much more
        // than the page itself.
        dropLevel();
        KxImageInfo info{};
        unsigned char* data = nullptr;
        if (KxBase_GetImageInfo(m_image, &info) != KX_OK || KxBase_GetImageData(m_image, &data) != KX_OK || !data)
            return m_qImage;
        m_level = boxDownscale(data, info.width, info.height, info.widthStep, info.type, shift);
        if (m_level.isNull())
            return m_qImage; // no memory for the copy: draw from the page itself
        m_levelShift = shift;
    }
    return &m_level;
}

void KxImgView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
    if (!m_qImage || !m_showImage)
        return;
    const double rw = double(m_showRect.right) - m_showRect.left;
    const double rh = double(m_showRect.bottom) - m_showRect.top;
    if (rw <= 0 || rh <= 0)
        return;

    const QImage* src = drawSource(rw / m_qImage->width());
    const QRectF show(m_showRect.left, m_showRect.top, rw, rh);
    const QRectF visible = show.intersected(QRectF(rect()));
    if (src && !visible.isEmpty()) {
        // Only the source pixels behind the visible part (plus one for the
        // filter) are resampled; the rest of a zoomed-in page costs nothing.
        const double sx = src->width() / rw;
        const double sy = src->height() / rh;
        const int x0 = std::max(0, int(std::floor((visible.left() - show.left()) * sx)) - 1);
        const int y0 = std::max(0, int(std::floor((visible.top() - show.top()) * sy)) - 1);
        const int x1 = std::min(src->width(), int(std::ceil((visible.right() - show.left()) * sx)) + 1);
        const int y1 = std::min(src->height(), int(std::ceil((visible.bottom() - show.top()) * sy)) + 1);
        if (x1 > x0 && y1 > y0) {
            const QRectF source(x0, y0, x1 - x0, y1 - y0);
            const QRectF target(show.left() + x0 / sx, show.top() + y0 / sy, (x1 - x0) / sx, (y1 - y0) / sy);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, m_highQuality);
            painter.drawImage(target, *src, source);
        }
    }
    m_bars.draw(painter, scrollLayout(), m_mouseStatus, m_pressStatus);
}

void KxImgView::resizeEvent(QResizeEvent* event)
{
    m_operate = 0;
    m_operatePos = QPoint(-1, -1);
    m_dragOver = false;
    if (m_image && m_qImage) {
        fitToWindow();
        emitScale();
    }
    updateMoveStatusAndCursor();
    update();
    QWidget::resizeEvent(event);
}
