// SPDX-License-Identifier: GPL-3.0-or-later
// Outline geometry of 1-bit masks: convex hull, its minimum-area rectangle,
// and painting the outside of a convex polygon.
#ifndef NYIMGPROC_GEOMETRY_H
#define NYIMGPROC_GEOMETRY_H

#include <allheaders.h>

#include <vector>

namespace nyimgproc {

struct Pt { double x, y; };

// Convex hull (counter-clockwise in image coordinates) of the set pixels'
// corners; empty for an empty mask.
std::vector<Pt> maskHull(PIX* mask);
// Angle in degrees, within (-45, 45], of the sides of the smallest rectangle
// holding the hull; positive when the top side falls to the right (y down).
double minAreaAngle(const std::vector<Pt>& hull, double* fillRatio = nullptr, double area = 0);
// Sets every pixel of the 1-bit mask whose centre lies outside the polygon.
void paintOutside(PIX* mask, const std::vector<Pt>& hull);

} // namespace nyimgproc

#endif
