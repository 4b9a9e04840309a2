// SPDX-License-Identifier: GPL-3.0-or-later
// Steps shared between the library's calls; nothing here is exported.
#ifndef NYIMGPROC_INTERNAL_H
#define NYIMGPROC_INTERNAL_H

#include <allheaders.h>

namespace nyimgproc {

// 1-bit image (1 = ink) of an 8-bit grey one by Sauvola's local threshold.
PIX* sauvola(PIX* grey, int window, int range, int k);
// The grey page with its background evened out to 200 (a clone when the
// image is too small for it or reduction is below 2).
PIX* evenBackground(PIX* grey, int reduction, int size);
// Text-line skew in degrees, Leptonica's sense (rotate by it to straighten).
bool textSkew(PIX* grey, PIX* exclude, double* degrees);

} // namespace nyimgproc

#endif
