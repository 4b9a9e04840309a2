// SPDX-License-Identifier: GPL-3.0-or-later
// Threads, locks, events and dynamically loaded libraries.
#define _GNU_SOURCE
#include "kxbase_internal.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

/* Set up per thread by the crash handler (alternate signal stack). */
KX_HIDDEN void* kx_crash_thread_begin(void);
// Paired around the thread function in thread_main: the token returned by begin is handed back to
// end on the same thread.
KX_HIDDEN void kx_crash_thread_end(void* token);

// Heap block behind a KxThread handle, freed by KxBase_CloseThread either after the join or, when
// closed from its own function, at once.
struct KxThread_ {
    pthread_t id;
    KxThreadFunc func;
    void* param;
};

// Start routine given to pthread_create. The crash setup runs on the new thread itself because it
// is per thread. The return value is always NULL, so the join in KxBase_CloseThread has nothing to
// collect.
static void* thread_main(void* arg)
{
    KxThread t = (KxThread)arg;
    /* Read everything before running: the handle may be closed from inside. */
    KxThreadFunc func = t->func;
    void* param = t->param;
    void* crash = kx_crash_thread_begin();
    func(t, param);
    // Uses only the local token and never t, since the function may already have freed the handle.
    kx_crash_thread_end(crash);
    return NULL;
}

// Creates a joinable thread that runs func(handle, param). *thread is NULL after every failure,
// including a null func.
KxResult KxBase_OpenThread(KxThreadFunc func, void* param, KxThread* thread)
{
    if (!thread)
        return KX_E_INVALIDARG;
    *thread = NULL;
    if (!func)
        return KX_E_INVALIDARG;
    KxThread t = (KxThread)calloc(1, sizeof(*t));
    if (!t)
        return KX_E_NOMEMORY;
    t->func = func;
    t->param = param;
    /* The handle is visible before the function starts, so a worker that
     * reads its owner's handle field finds it filled in. */
    *thread = t;
    // Default attributes leave the thread joinable, which KxBase_CloseThread relies on.
    int err = pthread_create(&t->id, NULL, thread_main, t);
    if (err != 0) {
        *thread = NULL;
        free(t);
        // EAGAIN means no resources for another thread and is reported as out of memory; other
        // codes go through kx_errno_result.
        return err == EAGAIN ? KX_E_NOMEMORY : kx_errno_result(err);
    }
    return KX_OK;
}

// Waits for the thread to end and then frees the handle, so the handle must not be used
// afterwards. A null handle counts as already closed.
KxResult KxBase_CloseThread(KxThread thread)
{
    if (!thread)
        return KX_OK;
    if (pthread_equal(thread->id, pthread_self())) {
        /* Closed from its own function: it cannot wait for itself. */
        pthread_detach(thread->id);
        free(thread);
        return KX_OK;
    }
    // Blocks until the function returns; the handle is freed even when the join fails.
    int err = pthread_join(thread->id, NULL);
    free(thread);
    return err ? kx_errno_result(err) : KX_OK;
}

/* ---- locks ------------------------------------------------------------- */

struct KxLock_ {
    pthread_mutex_t mutex;
};

// Makes a recursive mutex: each EnterLock by a thread must be matched by a LeaveLock before
// another thread can enter.
KxResult KxBase_CreateLock(KxLock* lock)
{
    if (!lock)
        return KX_E_INVALIDARG;
    *lock = NULL;
    KxLock l = (KxLock)calloc(1, sizeof(*l));
    if (!l)
        return KX_E_NOMEMORY;
    /* Recursive, so a thread that already holds the lock may take it again
     * on a nested path without deadlocking itself. */
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int err = pthread_mutex_init(&l->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err) {
        free(l);
        return kx_errno_result(err);
    }
    *lock = l;
    return KX_OK;
}

KxResult KxBase_EnterLock(KxLock lock)
{
    if (!lock)
        return KX_E_INVALIDARG;
    // Any nonzero pthread result becomes KX_E_REFUSED, so the errno detail is not passed on.
    return pthread_mutex_lock(&lock->mutex) ? KX_E_REFUSED : KX_OK;
}

KxResult KxBase_LeaveLock(KxLock lock)
{
    if (!lock)
        return KX_E_INVALIDARG;
    // pthread refuses to unlock a recursive mutex from a thread that does not hold it, and that
    // shows up here as KX_E_REFUSED.
    return pthread_mutex_unlock(&lock->mutex) ? KX_E_REFUSED : KX_OK;
}

KxResult KxBase_DestroyLock(KxLock lock)
{
    if (!lock)
        return KX_OK;
    // The lock must not be held or waited on when it is destroyed; the destroy result is not
    // reported.
    pthread_mutex_destroy(&lock->mutex);
    free(lock);
    return KX_OK;
}

/* ---- events ------------------------------------------------------------ */

struct KxEvent_ {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    // When nonzero, no wait clears signalled, so one set wakes every waiter and later waits return
    // at once.
    int manualReset;
    // Guarded by mutex; every wait loops on this flag.
    int signalled;
};

// A nonzero initialState creates the event already set, so the first wait returns without
// blocking.
KxResult KxBase_CreateEvent(int32_t manualReset, int32_t initialState, KxEvent* event)
{
    if (!event)
        return KX_E_INVALIDARG;
    *event = NULL;
    KxEvent e = (KxEvent)calloc(1, sizeof(*e));
    if (!e)
        return KX_E_NOMEMORY;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // The condition uses the monotonic clock so that changes to the wall clock do not move timed
    // waits. KxBase_WaitEventTimeout reads its deadline from the same clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int err = pthread_cond_init(&e->cond, &attr);
    pthread_condattr_destroy(&attr);
    if (err) {
        free(e);
        return kx_errno_result(err);
    }
    pthread_mutex_init(&e->mutex, NULL);
    e->manualReset = manualReset != 0;
    e->signalled = initialState != 0;
    *event = e;
    return KX_OK;
}

KxResult KxBase_SetEvent(KxEvent event)
{
    if (!event)
        return KX_E_INVALIDARG;
    pthread_mutex_lock(&event->mutex);
    event->signalled = 1;
    // A manual-reset event wakes all waiters because none of them clears the flag; an auto-reset
    // event wakes one, which then clears it.
    if (event->manualReset)
        pthread_cond_broadcast(&event->cond);
    else
        pthread_cond_signal(&event->cond);
    pthread_mutex_unlock(&event->mutex);
    return KX_OK;
}

KxResult KxBase_WaitEvent(KxEvent event)
{
    if (!event)
        return KX_E_INVALIDARG;
    pthread_mutex_lock(&event->mutex);
    // The loop guards against spurious wakeups and against another waiter having taken an
    // auto-reset signal first.
    while (!event->signalled)
        pthread_cond_wait(&event->cond, &event->mutex);
    if (!event->manualReset)
        event->signalled = 0;
    pthread_mutex_unlock(&event->mutex);
    return KX_OK;
}

// Returns KX_E_REFUSED when the timeout passes with the event still clear; a timeout of 0 only
// checks the current state.
KxResult KxBase_WaitEventTimeout(KxEvent event, uint32_t timeoutMs)
{
    if (!event)
        return KX_E_INVALIDARG;
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Example: a clock at 10 s 700000000 ns and timeoutMs 2500 give 12 s 1200000000 ns, which the
    // carry below turns into 13 s 200000000 ns.
    deadline.tv_sec += timeoutMs / 1000u;
    deadline.tv_nsec += (long)(timeoutMs % 1000u) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    KxResult r = KX_OK;
    pthread_mutex_lock(&event->mutex);
    while (!event->signalled) {
        int err = pthread_cond_timedwait(&event->cond, &event->mutex, &deadline);
        // A set that lands together with the timeout still counts as success.
        if (err == ETIMEDOUT && !event->signalled) {
            r = KX_E_REFUSED;
            break;
        }
    }
    // Only a successful wait on an auto-reset event consumes the signal.
    if (r == KX_OK && !event->manualReset)
        event->signalled = 0;
    pthread_mutex_unlock(&event->mutex);
    return r;
}

KxResult KxBase_DestroyEvent(KxEvent event)
{
    if (!event)
        return KX_OK;
    // No thread may still be waiting on the event when this runs.
    pthread_cond_destroy(&event->cond);
    pthread_mutex_destroy(&event->mutex);
    free(event);
    return KX_OK;
}

/* ---- dynamic libraries ------------------------------------------------- */

KxResult KxBase_CreateDll(const char* path, KxDll* dll)
{
    if (!dll)
        return KX_E_INVALIDARG;
    *dll = NULL;
    if (!path || !*path)
        return KX_E_INVALIDARG;
    // RTLD_NOW resolves every symbol while loading, so unresolved ones fail here rather than on a
    // later call. RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded
    // later.
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        // The loader's own reason from dlerror is logged, because the returned code says only that
        // loading failed.
        KxBase_WriteInfo(2, "KxBase_CreateDll: cannot load %s: %s", path, why ? why : "unknown error");
        return KX_E_DLLLOAD;
    }
    *dll = (KxDll)h;
    return KX_OK;
}

KxResult KxBase_GetDllProcAddress(KxDll dll, const char* name, void** proc)
{
    if (!proc)
        return KX_E_INVALIDARG;
    *proc = NULL;
    if (!dll || !name)
        return KX_E_INVALIDARG;
    // Clears any earlier loader error so that no stale message stays pending for later dlerror
    // calls.
    dlerror();
    void* p = dlsym((void*)dll, name);
    // A null symbol address is reported as not existing.
    if (!p)
        return KX_E_NOTEXIST;
    *proc = p;
    return KX_OK;
}

KxResult KxBase_DestroyDll(KxDll dll)
{
    if (!dll)
        return KX_OK;
    // A null handle counts as done; a dlclose failure becomes KX_E_REFUSED.
    return dlclose((void*)dll) == 0 ? KX_OK : KX_E_REFUSED;
}
