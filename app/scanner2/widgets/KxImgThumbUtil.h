// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the strip's source files.
#pragma once

#include <cmath>

#include "kxlockguard.h"

namespace kxthumb {

// Halves away from zero, like C round.
inline int roundInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace kxthumb
