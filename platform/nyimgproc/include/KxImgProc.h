/* SPDX-License-Identifier: GPL-3.0-or-later */
/* libNyImgProc: tone adjustment, text binarisation, automatic crop with
 * deskew and border filling, and the blank-page check. Images are KxImage
 * handles of libNyBase of every type (1 to 6). Every call returns a KxResult:
 * 0 success, 3 invalid argument, 2 out of memory, 0x3001 processing failed.
 * Nothing is printed to the terminal. */
#ifndef KXIMGPROC_H
#define KXIMGPROC_H

#include "KxBase.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Brightness (-255..255) and contrast (-127..127) first, then gamma
 * (0.01..5.00; above 1 lightens the mid-tones), through one lookup table.
 * target: same width, height and type as source, any origin; it may be the
 * source itself. Alpha channels are kept; a 1-bit image maps black and
 * white through the table and thresholds at 128. */
KX_EXPORT KxResult KxImgProc_ImageAdjustColors(KxImage source, KxImage target,
                                               int32_t brightness, int32_t contrast, float gamma);

/* Text enhancement: the page's background is evened out (a grey closing at
 * 1/reduction of the size, 2..16; 1 leaves it as it is), then each pixel is
 * compared with a Sauvola threshold over a window x window neighbourhood
 * (odd, 3..501): mean * (1 + k/100 * (stddev / range - 1)), range 1..255,
 * k 0..100. The program uses 4, 120, 51, 41.
 * target: same width and height as source, any type, may be the source: it
 * receives black and white only (0/255 in every channel, alpha 255). */
KX_EXPORT KxResult KxImgProc_ImageBinarization(KxImage source, KxImage target, int32_t reduction,
                                               int32_t range, int32_t window, int32_t k);

/* Parameters of KxImgProc_ImageAutoCrop (fields in this order). */
typedef struct KxImgProcAutoCropParam {
    int32_t convex;     /* fill outside the page's convex outline (1) or its exact outline (0) */
    int32_t autoColor;  /* fill with the page's margin colour (1) or white (0) */
    double threshold;   /* grey level (0..255) at or below which a pixel is scan background */
    int32_t noise;      /* background specks up to this size (1..255 pixels) are ignored */
    int32_t indent;     /* the crop stays this many pixels (0..255) inside the page edge */
    int32_t margin;     /* background pixels (0..255) kept around the page when cropping */
    int32_t smooth;     /* 1: rotate with area mapping, 0: by nearest sampling (faster) */
} KxImgProcAutoCropParam;

/* Finds the page on the scanner's dark background, measures its skew (from
 * the page's outline when it lies on a dark background, else from its text
 * lines, up to 30 degrees) and straightens it (deskew), cuts the image to
 * the page (crop) and paints what is left of the dark scan border (fillBlank).
 * width, height and type must be the source's (3 otherwise); origin is the
 * result's (0 or 1). *result: a new image of the source's type and
 * resolution, owned by the caller, or null (and 0) when none of crop,
 * deskew and fillBlank is asked for. Colour results have an opaque alpha. */
KX_EXPORT KxResult KxImgProc_ImageAutoCrop(KxImage source, int32_t crop, int32_t deskew, int32_t fillBlank,
                                           const KxImgProcAutoCropParam* param, int32_t width, int32_t height,
                                           int32_t type, int32_t origin, KxImage* result);

/* *isBlank = 1 when the page holds no ink worth keeping: scanner noise,
 * dust, punched holes, faint show-through from the back and dark scan
 * borders do not count; a short line of text, a signature or a stamp does.
 * Uses the image's resolution (300 dpi when it has none). flags: 0. */
KX_EXPORT KxResult KxImgProc_ImageBlankCheck(KxImage image, int32_t flags, int32_t* isBlank);

#ifdef __cplusplus
}
#endif

#endif /* KXIMGPROC_H */
