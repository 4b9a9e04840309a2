// SPDX-License-Identifier: GPL-3.0-or-later
// Holds a base-library lock for one scope.
#pragma once

#include "KxBase.h"

class KxLockGuard
{
public:
    explicit KxLockGuard(KxLock lock)
        : m_lock(lock)
    {
        KxBase_EnterLock(m_lock);
    }
    ~KxLockGuard() { KxBase_LeaveLock(m_lock); }
    KxLockGuard(const KxLockGuard&) = delete;
    KxLockGuard& operator=(const KxLockGuard&) = delete;

private:
    KxLock m_lock;
};
