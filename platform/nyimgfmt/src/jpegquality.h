// SPDX-License-Identifier: GPL-3.0-or-later
// The quality a JPEG file was written at, read back from its quantisation
// tables.
#pragma once

#include <cstddef>

namespace kxfmt {

// The libjpeg quality setting (1..100) whose scaled standard tables come
// closest to the file's own, or 0 when the data holds no usable DQT segment
// before its first scan. Files from other encoders get the nearest match.
int estimateJpegQuality(const unsigned char* data, size_t size);

} // namespace kxfmt
