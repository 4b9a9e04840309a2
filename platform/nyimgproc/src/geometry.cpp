// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry.h"

#include <algorithm>
#include <cstddef>
#include <cmath>

namespace nyimgproc {

// Finds the convex outline of a 1-bit mask's set pixels and measures it. maskHull takes the
// leftmost and rightmost set pixel of each row, adds their corners to a point list and runs a
// monotone-chain hull over it. minAreaAngle tries each hull edge as the direction of the bounding
// rectangle, and paintOutside fills each row outside the hull's span. cross is the z component of
// (a − o) × (b − o); its sign tells whether o→a→b turns one way or the other, and 0 means the
// three points lie on a line.
static double cross(const Pt& o, const Pt& a, const Pt& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

std::vector<Pt> maskHull(PIX* mask)
{
    const int w = pixGetWidth(mask), h = pixGetHeight(mask);
    const int wpl = pixGetWpl(mask);
    const l_uint32* data = pixGetData(mask);
    std::vector<Pt> pts;
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = data + static_cast<ptrdiff_t>(y) * wpl;
        int first = -1, last = -1;
        // Leptonica keeps the leftmost pixel in the top bit of each 32-bit word, so bit b of word
        // i is pixel i*32 + b.
        for (int i = 0; i < wpl; ++i) {
            if (line[i]) {
                for (int b = 0; b < 32; ++b)
                    if (line[i] & (0x80000000u >> b)) { first = i * 32 + b; break; }
                break;
            }
        }
        if (first < 0)
            continue;
        // Scanning from the right can land in padding bits past the width, which is why last is
        // clamped afterwards.
        for (int i = wpl - 1; i >= 0; --i) {
            if (line[i]) {
                for (int b = 31; b >= 0; --b)
                    if (line[i] & (0x80000000u >> b)) { last = i * 32 + b; break; }
                break;
            }
        }
        if (last >= w)
            last = w - 1;
        // The pixel's corners, so a one-pixel-wide mask still has an area.
        pts.push_back({double(first), double(y)});
        pts.push_back({double(first), double(y + 1)});
        pts.push_back({double(last + 1), double(y)});
        pts.push_back({double(last + 1), double(y + 1)});
    }
    // Any non-empty row adds four points, so fewer than 3 can only come from an empty mask.
    if (pts.size() < 3)
        return {};
    // Points are sorted by x, then y, which the monotone-chain method needs.
    std::sort(pts.begin(), pts.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Pt> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Points that do not make a strict turn are popped, so collinear points drop out. A single
        // pixel at (3, 5) leaves the four corners of the square from (3, 5) to (4, 6).
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The second chain runs from right to left; t = k + 1 stops it from popping points of the
    // first chain.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0)
            --k;
        hull[k++] = pts[i - 1];
    }
    // The last point repeats the first one, so it is cut off.
    hull.resize(k - 1);
    return hull;
}

// Each edge direction u and its normal v get every hull point projected onto them; the extents
// along u and v give a bounding rectangle, and the smallest rectangle found wins.
double minAreaAngle(const std::vector<Pt>& hull, double* fillRatio, double area)
{
    const size_t n = hull.size();
    double best = -1, bestAngle = 0;
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = hull[i];
        const Pt& b = hull[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx, dy);
        if (len < 1e-9)
            continue;
        const double ux = dx / len, uy = dy / len;
        double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
        for (const Pt& p : hull) {
            const double u = p.x * ux + p.y * uy;
            const double v = -p.x * uy + p.y * ux;
            minU = std::min(minU, u); maxU = std::max(maxU, u);
            minV = std::min(minV, v); maxV = std::max(maxV, v);
        }
        const double rect = (maxU - minU) * (maxV - minV);
        if (best < 0 || rect < best) {
            best = rect;
            bestAngle = std::atan2(dy, dx) * 180.0 / M_PI;
        }
    }
    // A rectangle's sides repeat every 90°, so the angle is folded into (-45, 45]: 100 becomes 10
    // and -60 becomes 30.
    while (bestAngle > 45.0)
        bestAngle -= 90.0;
    while (bestAngle <= -45.0)
        bestAngle += 90.0;
    // area comes from the caller, so the ratio means whatever that area measures.
    if (fillRatio)
        *fillRatio = best > 0 ? area / best : 0;
    return bestAngle;
}

void paintOutside(PIX* mask, const std::vector<Pt>& hull)
{
    const int w = pixGetWidth(mask), h = pixGetHeight(mask);
    const size_t n = hull.size();
    for (int y = 0; y < h; ++y) {
        const double cy = y + 0.5;
        double lo = 1e300, hi = -1e300;
        for (size_t i = 0; i < n; ++i) {
            const Pt& a = hull[i];
            const Pt& b = hull[(i + 1) % n];
            if ((a.y <= cy && b.y >= cy) || (b.y <= cy && a.y >= cy)) {
                double x;
                // An edge lying along the row's centre line adds its whole span.
                if (std::fabs(b.y - a.y) < 1e-12) {
                    lo = std::min(lo, std::min(a.x, b.x));
                    hi = std::max(hi, std::max(a.x, b.x));
                    continue;
                }
                x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        // Pixels whose centre x + 0.5 lies in [lo, hi] are inside.
        int x0 = 0, x1 = -1;
        if (lo <= hi) {
            // The ceil and floor keep only the pixels whose centre x + 0.5 lies inside: lo = 3.2
            // gives 3 (centre 3.5), and hi = 7.5 gives 7 (centre 7.5).
            x0 = static_cast<int>(std::ceil(lo - 0.5));
            x1 = static_cast<int>(std::floor(hi - 0.5));
        }
        const int a0 = std::min(std::max(x0, 0), w);
        const int a1 = std::min(std::max(x1 + 1, 0), w);
        // A row with no inside pixels, which covers every row of an empty hull, is set completely.
        if (a1 <= a0) {
            pixRasterop(mask, 0, y, w, 1, PIX_SET, nullptr, 0, 0);
            continue;
        }
        if (a0 > 0)
            pixRasterop(mask, 0, y, a0, 1, PIX_SET, nullptr, 0, 0);
        if (a1 < w)
            pixRasterop(mask, a1, y, w - a1, 1, PIX_SET, nullptr, 0, 0);
    }
}

} // namespace nyimgproc
