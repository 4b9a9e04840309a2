// SPDX-License-Identifier: GPL-3.0-or-later
// Log files, the fatal-signal handler with its crash dump, time and UUIDs.
#define _GNU_SOURCE
#include "kxbase_internal.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

/* ---- logging ----------------------------------------------------------- */

#define KX_LOG_LINE_MAX 2048

// The mutex guards g_logFd and g_logDay; g_logDisabled is atomic so the writer can check it before
// taking the lock.
static pthread_mutex_t g_logMutex = PTHREAD_MUTEX_INITIALIZER;
static int g_logFd = -1;
// For example, day 40 of 2024 (tm_year 124) gives 400124; any change of day or year makes a new
// key and reopens the file.
static int g_logDay = -1; /* tm_yday * 10000 + tm_year of the open file */
static atomic_int g_logDisabled;

static long thread_id(void) { return (long)syscall(SYS_gettid); }

/* Opens today's file when none is open, the day changed or the file was
 * deleted under us. Called with g_logMutex held. */
static int log_fd_for(const struct tm* now)
{
    // A file that is still open is kept only for the same day and while it still has a link; an
    // fstat link count of 0 means it was deleted, and the next line goes to a new file.
    int day = now->tm_yday * 10000 + now->tm_year;
    if (g_logFd >= 0 && g_logDay == day) {
        struct stat st;
        if (fstat(g_logFd, &st) == 0 && st.st_nlink > 0)
            return g_logFd;
    }
    if (g_logFd >= 0) {
        close(g_logFd);
        g_logFd = -1;
    }
    char dir[4096];
    if (kx_log_dir(dir, sizeof(dir)) != KX_OK)
        return -1;
    char path[4400];
    snprintf(path, sizeof(path), "%s%s_%04d-%02d-%02d.log", dir, kx_program_name(), now->tm_year + 1900,
             now->tm_mon + 1, now->tm_mday);
    // A failed open leaves g_logFd at -1, so the next call tries again; O_NOFOLLOW refuses a
    // symbolic link in place of the log file.
    g_logFd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    g_logDay = day;
    return g_logFd;
}

KxResult KxBase_WriteInfo(int32_t level, const char* format, ...)
{
    if (!format)
        return KX_E_INVALIDARG;
    if (atomic_load(&g_logDisabled))
        return KX_E_REFUSED;

    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm now;
    localtime_r(&ts.tv_sec, &now);

    char line[KX_LOG_LINE_MAX];
    // The header uses the caller's local time at millisecond precision and the kernel thread id
    // rather than the pthread handle.
    int head = snprintf(line, sizeof(line), "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%d] [tid %ld] ",
                        now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                        ts.tv_nsec / 1000000L, (int)level, thread_id());
    // The header must leave at least two bytes, one for the text and one for the newline.
    if (head < 0 || head >= (int)sizeof(line) - 2)
        return KX_E_REFUSED;
    va_list ap;
    va_start(ap, format);
    // vsnprintf returns the length it would have needed, so body can be larger than what was
    // written; len is capped below because of that.
    int body = vsnprintf(line + head, sizeof(line) - (size_t)head - 1, format, ap);
    va_end(ap);
    if (body < 0)
        body = 0;
    size_t len = (size_t)head + (size_t)body;
    if (len > sizeof(line) - 2)
        len = sizeof(line) - 2; /* cut, one line per entry */
    /* Keep one entry per line whatever the text holds. */
    for (size_t i = (size_t)head; i < len; ++i)
        if (line[i] == '\n' || line[i] == '\r')
            line[i] = ' ';
    // The newline takes the place of the NUL, because write uses len and the buffer never needs a
    // terminator.
    line[len++] = '\n';

    KxResult r = KX_OK;
    pthread_mutex_lock(&g_logMutex);
    // Checked again under the lock: DisableInfo may have run since the first check, and once it
    // has closed the file no line may reopen it.
    if (atomic_load(&g_logDisabled)) {
        r = KX_E_REFUSED;
    } else {
        int fd = log_fd_for(&now);
        if (fd < 0)
            r = kx_errno_result(errno);
        else if (write(fd, line, len) != (ssize_t)len)
            r = KX_E_REFUSED;
    }
    pthread_mutex_unlock(&g_logMutex);
    return r;
}

KxResult KxBase_DisableInfo(void)
{
    // The lock makes sure no write is in progress when the file is closed.
    pthread_mutex_lock(&g_logMutex);
    atomic_store(&g_logDisabled, 1);
    /* Let go of the file so it can be deleted. */
    if (g_logFd >= 0) {
        close(g_logFd);
        g_logFd = -1;
    }
    pthread_mutex_unlock(&g_logMutex);
    return KX_OK;
}

KxResult KxBase_EnableInfo(void)
{
    // No file is opened here; the next WriteInfo opens today's file.
    atomic_store(&g_logDisabled, 0);
    return KX_OK;
}

/* ---- crash handling ---------------------------------------------------- */

static KxCrashFunc volatile g_crashFunc;
static void* volatile g_crashParam;
static atomic_int g_crashInstalled;
static atomic_int g_inCrash;
static char g_version[128];

/* What the handler saw, for the dump. */
static volatile sig_atomic_t g_crashSignal;
static volatile sig_atomic_t g_crashCode;
static void* volatile g_crashAddress;
static void* volatile g_crashPc;
static volatile long g_crashTid;

// The same five signals are installed, masked during the handler and restored to default.
static const int g_fatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };

#define KX_ALT_STACK_SIZE (128 * 1024)

/* An alternate stack for the calling thread, so a stack overflow still
 * reaches the handler. Returns the stack to free, or null. */
static void* install_alt_stack(void)
{
    stack_t old;
    // A thread that already has an alternate stack keeps it, and the null return tells the caller
    // there is nothing of its own to free.
    if (sigaltstack(NULL, &old) == 0 && !(old.ss_flags & SS_DISABLE))
        return NULL; /* the thread has one already */
    void* mem = malloc(KX_ALT_STACK_SIZE);
    if (!mem)
        return NULL;
    stack_t ss;
    ss.ss_sp = mem;
    ss.ss_size = KX_ALT_STACK_SIZE;
    ss.ss_flags = 0;
    if (sigaltstack(&ss, NULL) != 0) {
        free(mem);
        return NULL;
    }
    return mem;
}

void* kx_crash_thread_begin(void)
{
    // Returns a token only when the handler is installed and the calling thread had no alternate
    // stack; kx_crash_thread_end takes that token.
    return atomic_load(&g_crashInstalled) ? install_alt_stack() : NULL;
}

void kx_crash_thread_end(void* token)
{
    if (!token)
        return;
    stack_t ss;
    memset(&ss, 0, sizeof(ss));
    // The stack is switched off before its memory is freed, so no later signal runs on freed
    // memory.
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, NULL);
    free(token);
}

static void* context_pc(void* uc)
{
    if (!uc)
        return NULL;
    ucontext_t* u = (ucontext_t*)uc;
#if defined(__x86_64__)
    return (void*)u->uc_mcontext.gregs[REG_RIP];
#elif defined(__i386__)
    return (void*)u->uc_mcontext.gregs[REG_EIP];
#elif defined(__aarch64__)
    return (void*)u->uc_mcontext.pc;
#else
    (void)u;
    return NULL;
#endif
}

static void crash_handler(int sig, siginfo_t* info, void* uc)
{
    // The first crashing thread sets the flag; any other thread that crashes meanwhile parks in
    // pause until that first thread ends the process.
    if (atomic_exchange(&g_inCrash, 1)) {
        /* Another thread is already reporting; it ends the process. */
        for (;;)
            pause();
    }
    int savedErrno = errno;
    g_crashSignal = sig;
    g_crashCode = info ? info->si_code : 0;
    /* The address is meaningful only for faults raised by the kernel. */
    void* addr = (info && info->si_code > 0 && sig != SIGABRT) ? info->si_addr : NULL;
    g_crashAddress = addr;
    g_crashPc = context_pc(uc);
    g_crashTid = thread_id();
    KxCrashFunc func = g_crashFunc;
    if (func)
        func(addr, g_crashParam);
    errno = savedErrno;
    /* Die of the same signal: default action, raised again on return. */
    struct sigaction dfl;
    memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // The handler is reset to the default before the process ends, so the second delivery kills
    // it; SA_RESETHAND has already done the same on entry.
    sigaction(sig, &dfl, NULL);
    // A kernel fault returns so the faulting instruction runs again and now kills the process with
    // its own signal; any other signal is raised again here.
    if (info && info->si_code > 0 && sig != SIGABRT)
        return; /* the faulting instruction runs again and faults for good */
    raise(sig);
}

KxResult KxBase_RegisterCrashFunc(KxCrashFunc func, void* param)
{
    // Clearing g_crashInstalled first stops kx_crash_thread_begin from handing out new alternate
    // stacks.
    if (!func) {
        atomic_store(&g_crashInstalled, 0);
        g_crashFunc = NULL;
        for (size_t i = 0; i < sizeof(g_fatalSignals) / sizeof(g_fatalSignals[0]); ++i)
            signal(g_fatalSignals[i], SIG_DFL);
        return KX_OK;
    }
    // The parameter is stored before the function, so the handler never sees the new function with
    // the old parameter.
    g_crashParam = param;
    g_crashFunc = func;
    /* backtrace() loads its unwinder on first use; do that now, not in the
     * handler. */
    void* warm[4];
    backtrace(warm, 4);
    // The program name is fetched once here, before any crash, as the dump prints it.
    kx_program_name();
    // Only the calling thread gets an alternate stack here; other threads need
    // kx_crash_thread_begin.
    install_alt_stack();
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = crash_handler;
    // SA_ONSTACK runs the handler on the alternate stack, so a stack overflow can still be
    // reported; SA_SIGINFO supplies the fault details and the context.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    // All five fatal signals are blocked while the handler runs, so a second fault cannot start it
    // again on the same thread.
    for (size_t i = 0; i < sizeof(g_fatalSignals) / sizeof(g_fatalSignals[0]); ++i)
        sigaddset(&sa.sa_mask, g_fatalSignals[i]);
    for (size_t i = 0; i < sizeof(g_fatalSignals) / sizeof(g_fatalSignals[0]); ++i)
        if (sigaction(g_fatalSignals[i], &sa, NULL) != 0)
            return kx_errno_result(errno);
    atomic_store(&g_crashInstalled, 1);
    return KX_OK;
}

KxResult KxBase_SetProgramVersion(const char* version)
{
    if (!version)
        return KX_E_INVALIDARG;
    size_t n = strlen(version);
    // Longer text is cut to 127 bytes so the NUL always fits.
    if (n >= sizeof(g_version))
        n = sizeof(g_version) - 1;
    memcpy(g_version, version, n);
    g_version[n] = '\0';
    return KX_OK;
}

/* Signal-safe text output: no stdio, no allocation. */
typedef struct Out { int fd; int failed; } Out;

static void out_str(Out* o, const char* s)
{
    size_t n = strlen(s);
    // Partial writes are continued and EINTR is retried; the first other error marks the output as
    // failed, and later calls write nothing.
    while (n > 0 && !o->failed) {
        ssize_t w = write(o->fd, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            o->failed = 1;
            return;
        }
        s += w;
        n -= (size_t)w;
    }
}

static void out_num(Out* o, unsigned long long v, unsigned base, int width)
{
    char buf[32];
    int i = (int)sizeof(buf) - 1;
    buf[i] = '\0';
    // Digits are built from the end of the buffer, and width pads with leading zeros: v = 7, base
    // 10, width 2 gives "07"; v = 0 still gives "0".
    do {
        buf[--i] = "0123456789abcdef"[v % base];
        v /= base;
        --width;
    } while ((v || width > 0) && i > 0);
    out_str(o, buf + i);
}

static void out_ptr(Out* o, const void* p)
{
    out_str(o, "0x");
    // Pointers always print as 16 hex digits with leading zeros.
    out_num(o, (unsigned long long)(uintptr_t)p, 16, 16);
}

static const char* signal_name(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "none";
    }
}

/* UTC date and time from seconds, without locale or time-zone files. */
static void out_utc(Out* o, long long t)
{
    long long days = t / 86400, secs = t % 86400;
    // Floor division for times before 1970: t = -1 gives secs 86399 on day -1.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    /* civil date from days since 1970-01-01 */
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    // Months counted from March make January and February belong to the next calendar year.
    if (m <= 2)
        ++y;
    out_num(o, (unsigned long long)y, 10, 4);
    out_str(o, "-");
    out_num(o, (unsigned long long)m, 10, 2);
    out_str(o, "-");
    out_num(o, (unsigned long long)d, 10, 2);
    out_str(o, " ");
    out_num(o, (unsigned long long)(secs / 3600), 10, 2);
    out_str(o, ":");
    out_num(o, (unsigned long long)(secs / 60 % 60), 10, 2);
    out_str(o, ":");
    out_num(o, (unsigned long long)(secs % 60), 10, 2);
    out_str(o, " UTC");
}

KxResult KxBase_MakeCrashFile(const char* path)
{
    if (!path || !*path)
        return KX_E_INVALIDARG;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return kx_errno_result(errno);
    Out o = { fd, 0 };
    // g_crashSignal is 0 when no crash was seen, so a dump made outside the handler shows signal
    // "none" and the current thread.
    int sig = g_crashSignal;
    out_str(&o, "Crash report\n");
    out_str(&o, "Program: ");
    out_str(&o, kx_program_name());
    out_str(&o, "\nVersion: ");
    out_str(&o, g_version[0] ? g_version : "unknown");
    out_str(&o, "\nTime: ");
    out_utc(&o, (long long)time(NULL));
    out_str(&o, "\nProcess: ");
    out_num(&o, (unsigned long long)getpid(), 10, 1);
    out_str(&o, "\nSignal: ");
    out_str(&o, signal_name(sig));
    out_str(&o, " (");
    out_num(&o, (unsigned long long)sig, 10, 1);
    out_str(&o, "), code ");
    if (g_crashCode < 0) {
        out_str(&o, "-");
        out_num(&o, (unsigned long long)(-(long long)g_crashCode), 10, 1);
    } else {
        out_num(&o, (unsigned long long)g_crashCode, 10, 1);
    }
    out_str(&o, "\nAddress: ");
    out_ptr(&o, g_crashAddress);
    out_str(&o, "\nInstruction: ");
    out_ptr(&o, g_crashPc);
    out_str(&o, "\nThread: ");
    out_num(&o, (unsigned long long)(sig ? g_crashTid : thread_id()), 10, 1);
    out_str(&o, "\n\nBacktrace:\n");
    // backtrace_symbols_fd writes straight to fd without allocating; it is skipped once output has
    // failed.
    if (!o.failed) {
        void* frames[64];
        int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, fd);
    }
    out_str(&o, "\nMemory map:\n");
    // The memory map lets addresses in the backtrace be matched to the loaded files; a failed open
    // only drops this part.
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buf[1024];
        ssize_t n;
        while (!o.failed && (n = read(maps, buf, sizeof(buf) - 1)) > 0) {
            buf[n] = '\0';
            /* the map may hold a NUL-free text only; write it raw */
            ssize_t off = 0;
            while (off < n && !o.failed) {
                ssize_t w = write(fd, buf + off, (size_t)(n - off));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    o.failed = 1;
                } else {
                    off += w;
                }
            }
        }
        close(maps);
    }
    // EINVAL from fsync means the file kind cannot be synced, and it is not counted as a failure.
    if (fsync(fd) != 0 && errno != EINVAL)
        o.failed = 1;
    if (close(fd) != 0)
        o.failed = 1;
    return o.failed ? KX_E_REFUSED : KX_OK;
}

/* ---- time and identifiers ---------------------------------------------- */

uint64_t KxBase_GetTickCount(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds are joined in 64 bits: 2 s plus 500000000 ns gives 2500 ms.
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

KxResult KxBase_GetIntervalSeconds(uint64_t start, uint64_t end, double* seconds)
{
    if (!seconds)
        return KX_E_INVALIDARG;
    *seconds = (double)(int64_t)(end - start) / 1000.0;
    return KX_OK;
}

static int random_bytes(unsigned char* b, size_t n)
{
    size_t got = 0;
    // getrandom is retried on EINTR and continued after short reads; any other error falls through
    // to /dev/urandom.
    while (got < n) {
        ssize_t r = getrandom(b + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        got += (size_t)r;
    }
    if (got == n)
        return 1;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    got = 0;
    while (got < n) {
        ssize_t r = read(fd, b + got, n - got);
        // End of file or a read error ends the loop; success needs all n bytes.
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            break;
        }
        got += (size_t)r;
    }
    close(fd);
    return got == n;
}

KxResult KxBase_GetUuid(char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return KX_E_INVALIDARG;
    // 36 characters and a NUL need 37 bytes; a buffer too small is still emptied.
    if (size < 37) {
        buffer[0] = '\0';
        return KX_E_INVALIDARG;
    }
    unsigned char b[16];
    if (!random_bytes(b, sizeof(b))) {
        buffer[0] = '\0';
        return KX_E_REFUSED;
    }
    // The high nibble of byte 6 becomes 4 and the top two bits of byte 8 become 10, which mark a
    // version 4 UUID.
    b[6] = (unsigned char)((b[6] & 0x0F) | 0x40); /* version 4 */
    b[8] = (unsigned char)((b[8] & 0x3F) | 0x80); /* RFC 4122 variant */
    static const char hex[] = "0123456789abcdef";
    size_t o = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            buffer[o++] = '-';
        buffer[o++] = hex[b[i] >> 4];
        buffer[o++] = hex[b[i] & 15];
    }
    buffer[o] = '\0';
    return KX_OK;
}
