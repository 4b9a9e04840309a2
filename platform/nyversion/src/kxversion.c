// SPDX-License-Identifier: GPL-3.0-or-later
// The version service as a local outbox. Each event becomes one JSON line in
// the state folder; nothing is sent anywhere. The crash report arrives from
// the fatal-signal handler, so everything on the posting path keeps to
// system calls and fixed buffers: no heap, no stdio, no locale.
#define _GNU_SOURCE
#include "KxVersion.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h> // rename
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifndef ORVO_VERSION
// Used only when the build does not pass its own version; KxVersion_GetCurrVersion returns this
// text as it stands.
#define ORVO_VERSION "0.0"
#endif

#define KXV_PATH_MAX 4096
#define KXV_LINE_MAX 8192
// Counts input bytes of a text, not the escaped bytes it becomes in the line.
#define KXV_FIELD_MAX 1024  /* bytes of one text kept in a line */
// prune_dumps leaves only this many crash-*.dmp copies, the newest by name, each time a manager is
// created.
#define KXV_DUMPS_KEPT 4    /* earlier dump copies kept when a manager starts */
#define KXV_OUTBOX_NAME "version-outbox.jsonl"

// One manager per caller: the mutex orders appends and the trimming of the outbox; both paths are
// fixed once KxVersion_CreateMgr has filled them.
struct KxVersionMgr_ {
    pthread_mutex_t mutex;
    // Prefix for the outbox and the dump copies, which are built by plain concatenation, so it
    // must end with a separator.
    char stateDir[KXV_PATH_MAX]; /* ends with "/" */
    // The state folder followed by KXV_OUTBOX_NAME; the extra 64 bytes leave room for the name
    // after a path of up to KXV_PATH_MAX - 1 bytes.
    char outbox[KXV_PATH_MAX + 64];
};

/* ---- small signal-safe helpers ----------------------------------------- */

static int write_all(int fd, const char* data, size_t len)
{
    // Loops because write may store fewer bytes than asked; EINTR retries, and any other error
    // gives -1 with part of the data possibly written.
    while (len > 0) {
        ssize_t w = write(fd, data, len);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        data += w;
        len -= (size_t)w;
    }
    return 0;
}

// Writes decimal digits without a terminating NUL and returns their count, left-padded with zeros
// to width; for example v = 7, width 2 gives "07", and v = 1234, width 2 gives "1234".
static size_t fmt_uint(char* out, unsigned long long v, int width)
{
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v && n < (int)sizeof(tmp));
    while (n < width && n < (int)sizeof(tmp))
        tmp[n++] = '0';
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return (size_t)n;
}

/* UTC time as "2026-01-31T23:59:58Z" (no time-zone files, no locale). With
 * compact set: "20260131T235958Z", for file names. */
static size_t fmt_utc(char* out, time_t t, int compact)
{
    // Integer division truncates toward zero, so for t = -1 days is 0 and secs is -1; the
    // correction makes that day -1, second 86399, which is 1969-12-31T23:59:59Z.
    long long days = (long long)t / 86400, secs = (long long)t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Turns the day count into a Gregorian year, month and day with integer arithmetic only.
    // Traced for t = 0: z = 719468, era 4, doe 135080, yoe 369, y 1969, doy 306, mp 10, d 1, m 1,
    // and m <= 2 lifts y to 1970, giving 1970-01-01.
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    // The caller's buffer needs 21 bytes for the full form and 17 for the compact one, both
    // counting the NUL.
    size_t n = 0;
    n += fmt_uint(out + n, (unsigned long long)y, 4);
    if (!compact)
        out[n++] = '-';
    n += fmt_uint(out + n, (unsigned long long)m, 2);
    if (!compact)
        out[n++] = '-';
    n += fmt_uint(out + n, (unsigned long long)d, 2);
    out[n++] = 'T';
    n += fmt_uint(out + n, (unsigned long long)(secs / 3600), 2);
    if (!compact)
        out[n++] = ':';
    n += fmt_uint(out + n, (unsigned long long)(secs / 60 % 60), 2);
    if (!compact)
        out[n++] = ':';
    n += fmt_uint(out + n, (unsigned long long)(secs % 60), 2);
    out[n++] = 'Z';
    out[n] = '\0';
    return n;
}

/* One JSON line being built in a fixed buffer. */
typedef struct Line {
    // Not NUL-terminated; len counts the bytes in use.
    char buf[KXV_LINE_MAX];
    size_t len;
    // Once set, every further put is ignored and append_line refuses the line, so a line that
    // overflows is never written cut short.
    int full;
} Line;

static void put(Line* l, const char* s, size_t n)
{
    // The two bytes held back are the ones append_line adds without checking; the test is written
    // as a subtraction so that n + len cannot wrap around.
    if (l->full || n > sizeof(l->buf) - 2 - l->len) { /* room for "}\n" kept aside */
        l->full = 1;
        return;
    }
    memcpy(l->buf + l->len, s, n);
    l->len += n;
}

static void put_s(Line* l, const char* s) { put(l, s, strlen(s)); }

/* Length of the valid UTF-8 sequence at s (at most avail bytes), 0 if none. */
static size_t utf8_seq(const unsigned char* s, size_t avail)
{
    // Overlong forms are rejected twice: lead bytes 0xC0, 0xC1 and 0xF5 and above never start a
    // sequence, and the decoded value must reach the minimum for its length.
    unsigned c = s[0];
    size_t n;
    unsigned min;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n > avail)
        return 0;
    // Keeps only the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    unsigned cp = c & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // For example E2 82 AC decodes to 0x20AC and is accepted as 3 bytes, while ED A0 80 decodes to
    // 0xD800, a surrogate, and gives 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

/* A JSON string (or null), cut at KXV_FIELD_MAX bytes on a character
 * boundary; bytes that are not UTF-8 become U+FFFD. */
static void put_text(Line* l, const char* text)
{
    // A null text becomes the bare JSON literal, so it is written without quotes.
    if (!text) {
        put_s(l, "null");
        return;
    }
    static const char hex[] = "0123456789abcdef";
    const unsigned char* s = (const unsigned char*)text;
    size_t avail = strlen(text);
    size_t used = 0;
    put_s(l, "\"");
    while (avail > 0) {
        size_t n = utf8_seq(s, avail);
        // An invalid byte counts as one byte toward the limit. Once the next character would pass
        // KXV_FIELD_MAX, "..." goes inside the quotes and the rest is dropped, so the string stays
        // valid JSON.
        if (used + (n ? n : 1) > KXV_FIELD_MAX) {
            put_s(l, "...");
            break;
        }
        if (n == 0) {
            put_s(l, "\\ufffd");
            n = 1;
        } else if (n == 1 && (s[0] < 0x20 || s[0] == '"' || s[0] == '\\' || s[0] == 0x7F)) {
            char esc[6] = { '\\', 'u', '0', '0', hex[s[0] >> 4], hex[s[0] & 15] };
            if (s[0] == '"')
                put_s(l, "\\\"");
            else if (s[0] == '\\')
                put_s(l, "\\\\");
            else if (s[0] == '\n')
                put_s(l, "\\n");
            else if (s[0] == '\t')
                put_s(l, "\\t");
            else
                put(l, esc, sizeof(esc));
        } else {
            put(l, (const char*)s, n);
        }
        s += n;
        avail -= n;
        used += n;
    }
    put_s(l, "\"");
}

// The leading comma assumes begin_line has already opened the object.
static void put_field(Line* l, const char* name, const char* text)
{
    put_s(l, ",\"");
    put_s(l, name);
    put_s(l, "\":");
    put_text(l, text);
}

static void put_number(Line* l, const char* name, long long v)
{
    char num[24];
    size_t n = 0;
    if (v < 0) {
        num[n++] = '-';
        // Going through v + 1 keeps the negation inside long long even for its lowest value; 20
        // digits plus the sign fit in num.
        n += fmt_uint(num + n, (unsigned long long)(-(v + 1)) + 1, 1);
    } else {
        n += fmt_uint(num + n, (unsigned long long)v, 1);
    }
    put_s(l, ",\"");
    put_s(l, name);
    put_s(l, "\":");
    put(l, num, n);
}

// The event name is copied without escaping, so it must be plain JSON-safe text; each caller here
// passes a literal.
static void begin_line(Line* l, const char* event)
{
    l->len = 0;
    l->full = 0;
    char when[32];
    fmt_utc(when, time(NULL), 0);
    put_s(l, "{\"time\":\"");
    put_s(l, when);
    put_s(l, "\",\"event\":\"");
    put_s(l, event);
    put_s(l, "\"");
}

/* ---- the outbox ------------------------------------------------------- */

/* Keeps roughly the newest half of the file once it has grown past the
 * limit: the tail from the first line start after the cut is copied to a
 * temporary file that then replaces the outbox. Called with the lock held. */
static void trim_outbox(KxVersionMgr mgr)
{
    // O_NOFOLLOW makes opening fail when the outbox path is a symbolic link, so a link is never
    // read from or replaced.
    int src = open(mgr->outbox, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (src < 0)
        return;
    struct stat st;
    if (fstat(src, &st) != 0 || (unsigned long long)st.st_size <= KX_VERSION_OUTBOX_LIMIT) {
        close(src);
        return;
    }
    // Starts half the limit before the end, so the copy keeps about 128 KiB of the newest data.
    off_t cut = st.st_size - (off_t)(KX_VERSION_OUTBOX_LIMIT / 2);
    char buf[4096];
    if (lseek(src, cut, SEEK_SET) < 0) {
        close(src);
        return;
    }
    /* Skip to the start of the next whole line. */
    ssize_t n;
    size_t skip = 0;
    int found = 0;
    // Measures how far the first newline after the cut lies, so the kept tail starts on a whole
    // line. If no newline follows, skip covers everything to the end and the outbox is replaced by
    // an empty file.
    while (!found && (n = read(src, buf, sizeof(buf))) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] == '\n') {
                skip += (size_t)i + 1;
                found = 1;
                break;
            }
        if (!found)
            skip += (size_t)n;
    }
    if (lseek(src, cut + (off_t)skip, SEEK_SET) < 0) {
        close(src);
        return;
    }
    // A temporary file beside the outbox, so that rename replaces it within one folder.
    char tmp[sizeof(mgr->outbox) + 8];
    size_t ol = strlen(mgr->outbox);
    memcpy(tmp, mgr->outbox, ol);
    memcpy(tmp + ol, ".tmp", 5);
    int dst = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (dst < 0) {
        close(src);
        return;
    }
    int ok = 1;
    while (ok && (n = read(src, buf, sizeof(buf))) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = 0;
            break;
        }
        ok = write_all(dst, buf, (size_t)n) == 0;
    }
    close(src);
    // The data is synced before the rename, so a crash after the rename does not leave an empty
    // outbox. On any failure the temporary file is removed and the outbox stays as it was.
    if (fsync(dst) != 0)
        ok = 0;
    if (close(dst) != 0)
        ok = 0;
    if (!ok || rename(tmp, mgr->outbox) != 0)
        unlink(tmp);
}

/* waitMs < 0: wait for the lock as long as it takes. Otherwise poll for it
 * that long and then write without it (a crash must not hang on a lock the
 * crashed thread may hold). */
static KxResult append_line(KxVersionMgr mgr, Line* l, int waitMs)
{
    // A line that overflowed is not written at all.
    if (l->full)
        return KX_E_INVALIDARG;
    // These two bytes fit without a check because put always keeps two bytes free.
    l->buf[l->len++] = '}';
    l->buf[l->len++] = '\n';

    int locked = 0;
    if (waitMs < 0) {
        pthread_mutex_lock(&mgr->mutex);
        locked = 1;
    } else {
        // Polls in 5 ms steps; waitMs = 1000 gives 201 tries, about one second. If the lock never
        // comes, the line is still written, and O_APPEND keeps it at the end of the file even with
        // another writer.
        for (int waited = 0; waited <= waitMs; waited += 5) {
            if (pthread_mutex_trylock(&mgr->mutex) == 0) {
                locked = 1;
                break;
            }
            struct timespec ts = { 0, 5 * 1000 * 1000 };
            nanosleep(&ts, NULL);
        }
    }
    KxResult r = KX_OK;
    // O_CREAT creates the file but not its folder: a missing state folder gives ENOENT, which is
    // reported as KX_E_NOTEXIST.
    int fd = open(mgr->outbox, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        r = errno == ENOENT ? KX_E_NOTEXIST : KX_E_ACCESS;
    } else {
        if (write_all(fd, l->buf, l->len) != 0)
            r = KX_E_ACCESS;
        struct stat st;
        // The size is checked after the write, so the outbox may exceed the limit by one line
        // before it is trimmed.
        int big = fstat(fd, &st) == 0 && (unsigned long long)st.st_size > KX_VERSION_OUTBOX_LIMIT;
        if (close(fd) != 0)
            r = KX_E_ACCESS;
        // Trimming replaces the file, so it runs only under the lock; a writer that could not get
        // the lock leaves trimming to a later append.
        if (big && locked)
            trim_outbox(mgr);
    }
    if (locked)
        pthread_mutex_unlock(&mgr->mutex);
    return r;
}

/* Copies the dump into the state folder as crash-<UTC time>-<pid>[-k].dmp;
 * out receives the copy's path, or stays empty when copying failed. */
static void copy_dump(KxVersionMgr mgr, const char* dumpFile, char* out, size_t outSize)
{
    out[0] = '\0';
    if (!dumpFile || !*dumpFile)
        return;
    int src = open(dumpFile, O_RDONLY | O_CLOEXEC);
    if (src < 0)
        return;
    // 96 bytes cover "crash-", the 16-character compact time, the pid, a "-k" suffix and ".dmp"
    // with its NUL.
    char name[sizeof(mgr->stateDir) + 96];
    size_t base = strlen(mgr->stateDir);
    memcpy(name, mgr->stateDir, base);
    memcpy(name + base, "crash-", 6);
    base += 6;
    base += fmt_utc(name + base, time(NULL), 1);
    name[base++] = '-';
    base += fmt_uint(name + base, (unsigned long long)getpid(), 1);
    int dst = -1;
    // O_EXCL never overwrites an earlier copy: a name that is taken tries -2 up to -20, and any
    // error other than EEXIST stops the search.
    for (int k = 1; k <= 20 && dst < 0; ++k) {
        size_t n = base;
        if (k > 1) {
            name[n++] = '-';
            n += fmt_uint(name + n, (unsigned long long)k, 1);
        }
        memcpy(name + n, ".dmp", 5);
        dst = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (dst < 0 && errno != EEXIST)
            break;
    }
    if (dst < 0) {
        close(src);
        return;
    }
    char buf[4096];
    ssize_t n;
    int ok = 1;
    while (ok && (n = read(src, buf, sizeof(buf))) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = 0;
            break;
        }
        ok = write_all(dst, buf, (size_t)n) == 0;
    }
    close(src);
    // EINVAL is ignored because fsync reports it for files that do not support syncing, and the
    // copy is still whole.
    if (fsync(dst) != 0 && errno != EINVAL)
        ok = 0;
    if (close(dst) != 0)
        ok = 0;
    // A copy that failed partway is removed, so a partial dump never stays behind.
    if (!ok) {
        unlink(name);
        return;
    }
    size_t len = strlen(name);
    // out is filled only when the whole path fits; otherwise it stays empty, as when copying
    // fails.
    if (len < outSize)
        memcpy(out, name, len + 1);
}

static int is_dump_copy(const struct dirent* e)
{
    size_t n = strlen(e->d_name);
    // More than 10 characters means at least one character stands between "crash-" and ".dmp".
    return n > 10 && strncmp(e->d_name, "crash-", 6) == 0 && strcmp(e->d_name + n - 4, ".dmp") == 0;
}

/* Only the newest few dump copies are kept; their names sort by time. */
static void prune_dumps(KxVersionMgr mgr)
{
    struct dirent** list = NULL;
    // alphasort puts names in ascending order. Names made in one second differ only by pid and
    // suffix, so within that second the order follows the text, not the time.
    int n = scandir(mgr->stateDir, &list, is_dump_copy, alphasort);
    if (n < 0)
        return;
    for (int i = 0; i < n; ++i) {
        // Only the entries before the last KXV_DUMPS_KEPT are unlinked; with four or fewer copies
        // nothing is deleted. Every entry is freed either way.
        if (i < n - KXV_DUMPS_KEPT) {
            char path[sizeof(mgr->stateDir) + 256];
            size_t dl = strlen(mgr->stateDir), nl = strlen(list[i]->d_name);
            if (dl + nl < sizeof(path)) {
                memcpy(path, mgr->stateDir, dl);
                memcpy(path + dl, list[i]->d_name, nl + 1);
                unlink(path);
            }
        }
        free(list[i]);
    }
    free(list);
}

/* The state folder is the parent of the base library's log folder
 * (<state>/<program>/log/ -> <state>/<program>/). */
static KxResult state_dir(char* out, size_t size)
{
    char log[KXV_PATH_MAX];
    KxResult r = KxBase_GetLogFilePath(log, sizeof(log));
    if (r != KX_OK)
        return r;
    size_t n = strlen(log);
    // Strips a trailing "log/" only when a separator comes before it: "<state>/app/log/" becomes
    // "<state>/app/". Any other log path is used as the state folder unchanged.
    if (n >= 5 && strcmp(log + n - 4, "log/") == 0 && log[n - 5] == '/')
        n -= 4;
    // An empty folder, or one that leaves no room for the NUL, is refused.
    if (n == 0 || n >= size)
        return KX_E_INVALIDARG;
    memcpy(out, log, n);
    out[n] = '\0';
    return KX_OK;
}

/* ---- the interface ---------------------------------------------------- */

KxResult KxVersion_CreateMgr(KxVersionMgr* mgr)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    *mgr = NULL;
    // calloc leaves both paths zeroed, so they are NUL-terminated before they are filled.
    KxVersionMgr m = (KxVersionMgr)calloc(1, sizeof(*m));
    if (!m)
        return KX_E_NOMEMORY;
    KxResult r = state_dir(m->stateDir, sizeof(m->stateDir));
    if (r != KX_OK) {
        free(m);
        return r;
    }
    size_t n = strlen(m->stateDir);
    memcpy(m->outbox, m->stateDir, n);
    // sizeof copies the name's NUL as well.
    memcpy(m->outbox + n, KXV_OUTBOX_NAME, sizeof(KXV_OUTBOX_NAME));
    pthread_mutex_init(&m->mutex, NULL);
    // Old dump copies are pruned when a manager is created, never while a crash is being posted,
    // where the directory scan's heap use would be out of place.
    prune_dumps(m);
    *mgr = m;
    return KX_OK;
}

KxResult KxVersion_DestroyMgr(KxVersionMgr mgr)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    // The manager must no longer be in use by any thread, since the mutex and memory go here.
    pthread_mutex_destroy(&mgr->mutex);
    free(mgr);
    return KX_OK;
}

KxResult KxVersion_GetServerConfig(KxVersionMgr mgr, KxServerConfig* config)
{
    // Outputs are cleared before the arguments are checked, so the caller sees them cleared even
    // on KX_E_INVALIDARG.
    if (config)
        memset(config, 0, sizeof(*config));
    if (!mgr || !config)
        return KX_E_INVALIDARG;
    return KX_VERSION_E_UNAVAILABLE;
}

KxResult KxVersion_PostCrashInfo(KxVersionMgr mgr, const char* app, const char* oem, const char* description,
                                 const char* dumpFile, const char* address)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    // The dump is copied before the line buffer is taken, so a second caller turned away below may
    // still leave a copy.
    char copy[sizeof(mgr->stateDir) + 96];
    copy_dump(mgr, dumpFile, copy, sizeof(copy));
    // Being static makes the buffer shared, and the trylock on lineMutex guards it.
    static Line line; /* too big for the crash handler's alternate stack */
    static pthread_mutex_t lineMutex = PTHREAD_MUTEX_INITIALIZER;
    /* Two crashes at once cannot happen (the base library lets one thread
     * report); this only keeps a stray second caller from sharing the buffer. */
    if (pthread_mutex_trylock(&lineMutex) != 0)
        return KX_E_REFUSED;
    begin_line(&line, "crash");
    put_field(&line, "application", app);
    put_field(&line, "oem", oem);
    put_field(&line, "description", description);
    // The line names the copy when there is one, otherwise the path the caller gave.
    put_field(&line, "dump", copy[0] ? copy : dumpFile);
    put_number(&line, "dump_copied", copy[0] ? 1 : 0);
    put_field(&line, "address", address);
    // Waits at most about a second for the outbox lock, then writes anyway.
    KxResult r = append_line(mgr, &line, 1000);
    pthread_mutex_unlock(&lineMutex);
    return r;
}

KxResult KxVersion_PostUserFeedback(KxVersionMgr mgr, const char* app, const char* oem, const char* description,
                                    const char* feedback, const char* contact)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    return KX_VERSION_E_UNAVAILABLE;
}

KxResult KxVersion_GetVersionList(KxVersionMgr mgr, const char* app, const char* oem, KxVersionInfo** list,
                                  uint32_t* count)
{
    // Both outputs are cleared first, so a caller that passes them on to
    // KxVersion_ReleaseVersionList hands over a null list.
    if (list)
        *list = NULL;
    if (count)
        *count = 0;
    if (!mgr || !list || !count)
        return KX_E_INVALIDARG;
    return KX_VERSION_E_UNAVAILABLE;
}

KxResult KxVersion_GetDriverVersionList(KxVersionMgr mgr, const char* device, KxVersionInfo** list, uint32_t* count)
{
    if (list)
        *list = NULL;
    if (count)
        *count = 0;
    if (!mgr || !list || !count)
        return KX_E_INVALIDARG;
    return KX_VERSION_E_UNAVAILABLE;
}

KxResult KxVersion_BlackListCheck(KxVersionMgr mgr, const char* version, int32_t* blackListed)
{
    if (blackListed)
        *blackListed = 0;
    if (!mgr || !blackListed)
        return KX_E_INVALIDARG;
    return KX_VERSION_E_UNAVAILABLE;
}

KxResult KxVersion_HttpDownload(KxVersionMgr mgr, const char* url, const char* destination,
                                KxVersionProgressFunc progress, void* param)
{
    if (!mgr || !url || !destination)
        return KX_E_INVALIDARG;
    return KX_VERSION_E_UNAVAILABLE;
}

KxResult KxVersion_ReleaseVersionList(KxVersionMgr mgr, KxVersionInfo* list, uint32_t count)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    /* No call of this build hands out a list; null is what they give. */
    return list ? KX_E_INVALIDARG : KX_OK;
}

KxResult KxVersion_GetCurrVersion(const char* app, const char* oem, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return KX_E_INVALIDARG;
    size_t n = strlen(ORVO_VERSION);
    // The NUL needs room too: with the default "0.0", a size of 3 gives an empty buffer and
    // KX_E_INVALIDARG, and 4 is enough.
    if (n >= size) {
        buffer[0] = '\0';
        return KX_E_INVALIDARG;
    }
    memcpy(buffer, ORVO_VERSION, n + 1);
    return KX_OK;
}

/* Checks that s is dotted numbers ("4", "4.51", "10.0.2"). */
static int dotted(const char* s)
{
    if (!s || !*s)
        return 0;
    // digits records whether the current field has a digit yet. A dot is allowed only after a
    // digit, and the text must end on one, so "4.", ".4" and "4..1" are refused.
    int digits = 0;
    for (; *s; ++s) {
        if (*s >= '0' && *s <= '9') {
            digits = 1;
        } else if (*s == '.' && digits) {
            digits = 0;
        } else {
            return 0;
        }
    }
    return digits;
}

/* Compares the next field of a and b as numbers of any length, and moves
 * both past it. An exhausted text gives 0. */
static int compare_field(const char** a, const char** b)
{
    const char* pa = *a;
    const char* pb = *b;
    // Leading zeros are skipped but the last digit is kept, so "007" and "7" compare equal and "0"
    // stays one digit.
    while (*pa == '0' && pa[1] >= '0' && pa[1] <= '9')
        ++pa;
    while (*pb == '0' && pb[1] >= '0' && pb[1] <= '9')
        ++pb;
    size_t la = strspn(pa, "0123456789"), lb = strspn(pb, "0123456789");
    int c = 0;
    // An exhausted field and "0" both count as zero, so "4" equals "4.0".
    int za = la == 0 || (la == 1 && *pa == '0'), zb = lb == 0 || (lb == 1 && *pb == '0');
    if (za && zb)
        c = 0;
    else if (la != lb)
        c = la < lb ? -1 : 1;
    else {
        int m = memcmp(pa, pb, la);
        c = m < 0 ? -1 : m > 0 ? 1 : 0;
    }
    pa += la;
    pb += lb;
    // Moving past the dot leaves each pointer at its next field, or at the NUL for all later
    // calls.
    if (*pa == '.')
        ++pa;
    if (*pb == '.')
        ++pb;
    *a = pa;
    *b = pb;
    return c;
}

KxResult KxVersion_CompareVersion(const char* a, const char* b, int32_t* result)
{
    if (result)
        *result = 0;
    if (!result || !dotted(a) || !dotted(b))
        return KX_E_INVALIDARG;
    // Runs until both texts are exhausted, so the trailing fields of the longer one are still
    // compared against zero.
    while (*a || *b) {
        int c = compare_field(&a, &b);
        if (c) {
            *result = c;
            return KX_OK;
        }
    }
    return KX_OK;
}

static KxResult post_device(KxVersionMgr mgr, const char* event, const char* name, const char* model,
                            const char* serial, const char* firmware, const char* numberName, long long number)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    // The line lives on the stack, unlike the crash path, because device and user events come from
    // ordinary threads.
    Line line;
    begin_line(&line, event);
    // The four texts go into a nested "device" object; a count or flag, when given, follows as a
    // top-level number.
    put_s(&line, ",\"device\":{\"name\":");
    put_text(&line, name);
    put_s(&line, ",\"model\":");
    put_text(&line, model);
    put_s(&line, ",\"serial\":");
    put_text(&line, serial);
    put_s(&line, ",\"firmware\":");
    put_text(&line, firmware);
    put_s(&line, "}");
    if (numberName)
        put_number(&line, numberName, number);
    // -1 waits for the lock as long as it takes, so ordinary events never write without it.
    return append_line(mgr, &line, -1);
}

// Builds the same shape of line as the crash report, with only the application and oem texts.
static KxResult post_user(KxVersionMgr mgr, const char* event, const char* app, const char* oem)
{
    if (!mgr)
        return KX_E_INVALIDARG;
    Line line;
    begin_line(&line, event);
    put_field(&line, "application", app);
    put_field(&line, "oem", oem);
    return append_line(mgr, &line, -1);
}

KxResult KxVersion_PostDeviceOpenInfo(KxVersionMgr mgr, const char* name, const char* model, const char* serial,
                                      const char* firmware)
{
    return post_device(mgr, "device_open", name, model, serial, firmware, NULL, 0);
}

KxResult KxVersion_PostDeviceCloseInfo(KxVersionMgr mgr, const char* name, const char* model, const char* serial,
                                       const char* firmware)
{
    return post_device(mgr, "device_close", name, model, serial, firmware, NULL, 0);
}

KxResult KxVersion_PostDeviceScanCountInfo(KxVersionMgr mgr, const char* name, const char* model,
                                           const char* serial, const char* firmware, uint32_t count)
{
    return post_device(mgr, "device_scan_count", name, model, serial, firmware, "count", count);
}

KxResult KxVersion_PostDeviceClearRollerInfo(KxVersionMgr mgr, const char* name, const char* model,
                                             const char* serial, const char* firmware)
{
    return post_device(mgr, "device_clear_roller", name, model, serial, firmware, NULL, 0);
}

KxResult KxVersion_PostDeviceHistroyCountInfo(KxVersionMgr mgr, const char* name, const char* model,
                                              const char* serial, const char* firmware, uint32_t count)
{
    // The event is written as "device_history_count" whatever the spelling of the call's name.
    return post_device(mgr, "device_history_count", name, model, serial, firmware, "count", count);
}

KxResult KxVersion_PostDeviceRollerCountInfo(KxVersionMgr mgr, const char* name, const char* model,
                                             const char* serial, const char* firmware, uint32_t count)
{
    return post_device(mgr, "device_roller_count", name, model, serial, firmware, "count", count);
}

KxResult KxVersion_PostUserOpenInfo(KxVersionMgr mgr, const char* app, const char* oem)
{
    return post_user(mgr, "user_open", app, oem);
}

KxResult KxVersion_PostUserCloseInfo(KxVersionMgr mgr, const char* app, const char* oem)
{
    return post_user(mgr, "user_close", app, oem);
}

KxResult KxVersion_PostUserLoginInfo(KxVersionMgr mgr, const char* app, const char* oem)
{
    return post_user(mgr, "user_login", app, oem);
}

KxResult KxVersion_PostUserLogoutInfo(KxVersionMgr mgr, const char* app, const char* oem)
{
    return post_user(mgr, "user_logout", app, oem);
}

KxResult KxVersion_PostDevicePaperJamInfo(KxVersionMgr mgr, const char* name, const char* model,
                                          const char* serial, const char* firmware)
{
    return post_device(mgr, "device_paper_jam", name, model, serial, firmware, NULL, 0);
}

KxResult KxVersion_PostDeviceLockInfo(KxVersionMgr mgr, const char* name, const char* model, const char* serial,
                                      const char* firmware, int32_t locked)
{
    // The flag is stored as the number given, not cut down to 0 or 1.
    return post_device(mgr, "device_lock", name, model, serial, firmware, "locked", locked);
}
