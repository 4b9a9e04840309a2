// SPDX-License-Identifier: GPL-3.0-or-later
// Base-library images seen as QImages.
#pragma once

#include <QImage>

#include "KxBase.h"

// A QImage over image's own pixels, sharing the buffer (nothing is copied):
// the image must outlive it. A one-bit image gets black for 0 and white for
// 1 as its two colours. Null for the types Qt has no format for (the BGR
// orders) and when the pixels cannot be reached.
QImage wrapKxImage(KxImage image);
