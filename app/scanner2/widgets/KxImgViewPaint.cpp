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
#include <memory>
#include <vector>

namespace {

// Deepest level kept; sums of one block stay within 32 bits up to here even
// for premultiplied colour (128 * 128 * 255 * 255 < 2^32).
constexpr int kMaxShift = 7;

// Adds one source row into the block sums acc (C channels per block).
template <int C>
void sumRow(const unsigned char* row, int w, int shift, uint32_t* acc)
{
    const int f = 1 << shift;
    const int full = w >> shift;
    const unsigned char* p = row;
    for (int bx = 0; bx < full; ++bx, acc += C) {
        uint32_t s[C] = {};
        for (int i = 0; i < f; ++i, p += C)
            for (int c = 0; c < C; ++c)
                s[c] += p[c];
        for (int c = 0; c < C; ++c)
            acc[c] += s[c];
    }
    for (int x = full << shift; x < w; ++x, p += C)
        for (int c = 0; c < C; ++c)
            acc[c] += p[c];
}

// RGBA rows are summed premultiplied, so transparent pixels add no colour.
void sumRowRgba(const unsigned char* row, int w, int shift, uint32_t* acc)
{
    for (int x = 0; x < w; ++x, row += 4) {
        uint32_t* a = acc + size_t(x >> shift) * 4;
        const uint32_t alpha = row[3];
        a[0] += row[0] * alpha;
        a[1] += row[1] * alpha;
        a[2] += row[2] * alpha;
        a[3] += alpha;
    }
}

void sumRowMono(const unsigned char* row, int w, int shift, uint32_t* acc)
{
    if (shift >= 3) {
        // Whole bytes fall into one block: count their white bits.
        const int bytes = w >> 3;
        for (int i = 0; i < bytes; ++i)
            acc[(i << 3) >> shift] += uint32_t(__builtin_popcount(row[i])) * 255;
        for (int x = bytes << 3; x < w; ++x)
            acc[x >> shift] += ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255;
        return;
    }
    for (int x = 0; x < w; ++x)
        acc[x >> shift] += ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255;
}

// Halving, the common first level, in one tight pass over row pairs.
// Grey goes to 8-bit grey, RGB to 32-bit.
void halveGrey(const unsigned char* r0, const unsigned char* r1, int w, unsigned char* dst)
{
    const int full = w >> 1;
    for (int bx = 0; bx < full; ++bx, r0 += 2, r1 += 2)
        dst[bx] = static_cast<unsigned char>((r0[0] + r0[1] + r1[0] + r1[1] + 2) >> 2);
    if (w & 1)
        dst[full] = static_cast<unsigned char>((r0[0] + r1[0] + 1) >> 1);
}

void halveRgb(const unsigned char* r0, const unsigned char* r1, int w, QRgb* dst)
{
    const int full = w >> 1;
    for (int bx = 0; bx < full; ++bx, r0 += 6, r1 += 6)
        dst[bx] = qRgb((r0[0] + r0[3] + r1[0] + r1[3] + 2) >> 2, (r0[1] + r0[4] + r1[1] + r1[4] + 2) >> 2,
                       (r0[2] + r0[5] + r1[2] + r1[5] + 2) >> 2);
    if (w & 1)
        dst[full] = qRgb((r0[0] + r1[0] + 1) >> 1, (r0[1] + r1[1] + 1) >> 1, (r0[2] + r1[2] + 1) >> 1);
}

// The image shrunk by 2^shift in both directions, each target pixel the mean
// of its source block (blocks at the right and bottom edges may be partial).
// type is a KxImage type (an 8-bit grey level counts as type 2), or 0 for a
// 32-bit level (RGB32 or premultiplied ARGB32, averaged channel by channel,
// alpha says which). One-bit and grey pages give 8-bit grey, so their copies
// stay small.
QImage boxDownscale(const unsigned char* data, int w, int h, int stride, int type, int shift, bool alpha)
{
    const int f = 1 << shift;
    const int lw = (w + f - 1) >> shift;
    const int lh = (h + f - 1) >> shift;
    const bool grey = type == KX_IMAGE_BW || type == KX_IMAGE_GRAY;
    QImage out(lw, lh,
               grey ? QImage::Format_Grayscale8
                    : (alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32));
    if (out.isNull())
        return out;
    if (shift == 1 && (type == KX_IMAGE_GRAY || type == KX_IMAGE_RGB)) {
        for (int ly = 0; ly < lh; ++ly) {
            const unsigned char* r0 = data + size_t(2 * ly) * size_t(stride);
            const unsigned char* r1 = 2 * ly + 1 < h ? r0 + stride : r0;
            if (type == KX_IMAGE_GRAY)
                halveGrey(r0, r1, w, out.scanLine(ly));
            else
                halveRgb(r0, r1, w, reinterpret_cast<QRgb*>(out.scanLine(ly)));
        }
        return out;
    }
    const int channels = type == KX_IMAGE_BW || type == KX_IMAGE_GRAY ? 1 : type == KX_IMAGE_RGB ? 3 : 4;
    std::vector<uint32_t> sums(size_t(lw) * channels);
    for (int ly = 0; ly < lh; ++ly) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = ly << shift;
        const int y1 = std::min(h, y0 + f);
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = data + size_t(y) * size_t(stride);
            switch (type) {
            case KX_IMAGE_BW:
                sumRowMono(row, w, shift, sums.data());
                break;
            case KX_IMAGE_GRAY:
                sumRow<1>(row, w, shift, sums.data());
                break;
            case KX_IMAGE_RGB:
                sumRow<3>(row, w, shift, sums.data());
                break;
            case KX_IMAGE_RGBA:
                sumRowRgba(row, w, shift, sums.data());
                break;
            default:
                sumRow<4>(row, w, shift, sums.data());
                break;
            }
        }
        unsigned char* greyDst = out.scanLine(ly);
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(ly));
        const uint32_t rows = uint32_t(y1 - y0);
        for (int bx = 0; bx < lw; ++bx) {
            const int x0 = bx << shift;
            const uint32_t n = uint32_t(std::min(w, x0 + f) - x0) * rows;
            const uint32_t* s = &sums[size_t(bx) * channels];
            // Whole blocks divide by a power of two; only edge blocks need a
            // real division (which would dominate the build otherwise).
            const bool whole = n == uint32_t(f) * uint32_t(f);
            const int bits = 2 * shift;
            auto mean = [n, whole, bits](uint32_t v) {
                return whole ? int((uint64_t(v) + (n >> 1)) >> bits) : int((uint64_t(v) + n / 2) / n);
            };
            switch (type) {
            case KX_IMAGE_BW:
            case KX_IMAGE_GRAY: {
                greyDst[bx] = static_cast<unsigned char>(mean(s[0]));
                break;
            }
            case KX_IMAGE_RGB:
                dst[bx] = qRgb(mean(s[0]), mean(s[1]), mean(s[2]));
                break;
            case KX_IMAGE_RGBA: {
                // Sums of colour x alpha: the block mean, then back to 0..255.
                auto pm = [&mean](uint32_t v) { return (mean(v) + 127) / 255; };
                dst[bx] = qRgba(pm(s[0]), pm(s[1]), pm(s[2]), mean(s[3]));
                break;
            }
            default: {
                // A 32-bit level: bytes are the pixel's own channels in memory order.
                unsigned char* q = reinterpret_cast<unsigned char*>(dst + bx);
                for (int c = 0; c < 4; ++c)
                    q[c] = static_cast<unsigned char>(mean(s[c]));
                break;
            }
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

namespace {

// The reduction of the copy a view drawing at drawScale uses: the coarsest
// 1/2^shift still at least as large as what is drawn, so that the final
// smooth resampling shrinks by less than two. 0 for none.
int levelShiftFor(double drawScale, int width, int height)
{
    if (drawScale >= 0.5 || drawScale <= 0)
        return 0;
    int shift = std::min(int(std::floor(std::log2(1.0 / drawScale))), kMaxShift);
    while (shift > 0 && ((width >> shift) < 1 || (height >> shift) < 1))
        --shift;
    return std::max(shift, 0);
}

} // namespace

KxImgViewPage* KxImgView::preparePage(KxImage image, const QSize& viewSize)
{
    KxImageInfo info{};
    if (!image || KxBase_GetImageInfo(image, &info) != KX_OK)
        return nullptr;
    int32_t type = 0;
    if (info.type == KX_IMAGE_BGR)
        type = KX_IMAGE_RGB;
    else if (info.type == KX_IMAGE_BGRA)
        type = KX_IMAGE_RGBA;
    std::unique_ptr<KxImgViewPage> page(new KxImgViewPage);
    if (KxBase_CloneImage(image, type, KX_ORIGIN_TOP, &page->image) != KX_OK)
        return nullptr;
    KxImageInfo copyInfo{};
    unsigned char* data = nullptr;
    if (KxBase_GetImageInfo(page->image, &copyInfo) != KX_OK || KxBase_GetImageData(page->image, &data) != KX_OK
        || !data)
        return page.release();
    // The scale of the fitted view (which never enlarges), as fitting gives it.
    const KxRect wnd{0, 0, viewSize.width(), viewSize.height()};
    bool ok = false;
    KxRectF fitted{0, 0, 0, 0};
    GetMinShowImageRect(&wnd, copyInfo.width, copyInfo.height, ok, fitted);
    if (!ok)
        return page.release();
    const int shift = levelShiftFor(double(fitted.right - fitted.left) / copyInfo.width, copyInfo.width,
                                    copyInfo.height);
    if (shift > 0) {
        page->level = boxDownscale(data, copyInfo.width, copyInfo.height, copyInfo.widthStep, copyInfo.type, shift,
                                   copyInfo.type == KX_IMAGE_RGBA);
        page->levelShift = page->level.isNull() ? 0 : shift;
    }
    return page.release();
}

int KxImgView::drawLevelShift() const
{
    if (!m_image || !m_qImage || !m_showImage || !m_highQuality)
        return 0;
    const double s = scale();
    if (s >= 0.5 || s <= 0)
        return 0;
    return levelShiftFor(s, m_qImage->width(), m_qImage->height());
}

KxResult KxImgView::showPreviewLevel(const QImage& level, int shift)
{
    if (shift <= 0 || shift != drawLevelShift())
        return KX_E_REFUSED;
    const int f = 1 << shift;
    if (level.width() != ((m_qImage->width() + f - 1) >> shift)
        || level.height() != ((m_qImage->height() + f - 1) >> shift))
        return KX_E_INVALIDARG;
    m_level = level;
    m_levelShift = shift;
    update();
    return KX_OK;
}

const QImage* KxImgView::drawSource(double drawScale)
{
    if (!m_image || drawScale >= 0.5 || drawScale <= 0) {
        // A half-size copy is a quarter of the page's pixels (more bytes for
        // a one-bit page); keep it only while it is drawn. The coarser ones
        // are small enough to keep for the way back out.
        if (m_levelShift == 1)
            dropLevel();
        return m_qImage;
    }
    const int shift = levelShiftFor(drawScale, m_qImage->width(), m_qImage->height());
    if (shift <= 0)
        return m_qImage;
    if (m_levelShift == shift && !m_level.isNull())
        return &m_level;
    // While pages stream in no copy is made here: a finer copy that is
    // already there still beats resampling the whole page.
    if (!m_highQuality)
        return !m_level.isNull() && m_levelShift < shift ? &m_level : m_qImage;

    // Only one level is kept, so showing a page never costs much more than
    // the page itself. A coarser level comes from the finer one when there
    // is one, which is far cheaper than going back to the page.
    QImage level;
    if (!m_level.isNull() && m_levelShift < shift) {
        const int levelType = m_level.format() == QImage::Format_Grayscale8 ? int(KX_IMAGE_GRAY) : 0;
        level = boxDownscale(m_level.constBits(), m_level.width(), m_level.height(), m_level.bytesPerLine(), levelType,
                             shift - m_levelShift, m_level.hasAlphaChannel());
    } else {
        KxImageInfo info{};
        unsigned char* data = nullptr;
        if (KxBase_GetImageInfo(m_image, &info) != KX_OK || KxBase_GetImageData(m_image, &data) != KX_OK || !data)
            return m_qImage;
        level = boxDownscale(data, info.width, info.height, info.widthStep, info.type, shift,
                             info.type == KX_IMAGE_RGBA);
    }
    dropLevel();
    if (level.isNull())
        return m_qImage; // no memory for the copy: draw from the page itself
    m_level = std::move(level);
    m_levelShift = shift;
    return &m_level;
}

void KxImgView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
    if (!m_qImage && !m_message.isEmpty()) {
        // Why there is no page: a short text in the middle of the view.
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, m_message);
        return;
    }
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
    m_sizeW = event->size().width();
    m_sizeH = event->size().height();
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
