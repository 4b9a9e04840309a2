// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the strip's source files.
#pragma once

#include <cmath>

#include "KxBase.h"

namespace kxthumb {

// Holds a base-library lock for one scope.
class LockGuard
{
public:
    explicit LockGuard(KxLock lock) : m_lock(lock) { KxBase_EnterLock(m_lock); }
    ~LockGuard() { KxBase_LeaveLock(m_lock); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    KxLock m_lock;
};

// Halves away from zero, like C round.
inline int roundInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace kxthumb
