// SPDX-License-Identifier: GPL-3.0-or-later
// INI profiles. The file is read whole, edited as a list of lines (so
// comments, unknown lines and the order survive) and replaced atomically.
#define _GNU_SOURCE
#include "kxbase_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

/* A profile is a small settings file; anything this big is not one. */
#define KX_PROFILE_MAX_BYTES (64u * 1024u * 1024u)

// LINE_OTHER covers blank lines, comments and anything unparsed; such lines are written back byte
// for byte.
enum LineKind { LINE_OTHER, LINE_SECTION, LINE_KEY };

// One line of the file. Offsets count from text; text points into Profile.data, or into owned once
// the line has been rewritten.
typedef struct Line {
    const char* text; /* not NUL-terminated */
    size_t len;       /* without the line feed */
    char* owned;      /* set when the line was replaced */
    int kind;
    // Valid only when kind is LINE_SECTION or LINE_KEY.
    size_t nameOff, nameLen;   /* section name (trimmed) or key */
    // Used only for sections, so a name written with blanks at its ends can still be matched.
    size_t rawOff, rawLen;     /* section name exactly as between the brackets */
    size_t valueOff, valueLen; /* key's value */
} Line;

// data holds the whole file plus a terminator. Unchanged lines point into it, so data must outlive
// lines until they are saved.
typedef struct Profile {
    char* data;
    size_t size;
    Line* lines;
    // capacity grows by doubling in push_line.
    size_t count, capacity;
    int exists;
} Profile;

// Serialises edit_profile between threads of this process; the lock file in lock_profile covers
// other processes.
static pthread_mutex_t g_writeMutex = PTHREAD_MUTEX_INITIALIZER;

// The line feed is absent because lines are split on it; a '\r' from CRLF files is trimmed as a
// blank.
static int is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// skip jumps over a byte-order mark. Example: "[ net ] x" gives name "net" and raw " net ", and
// text after ']' is ignored. Example: "  port = 80 " gives key "port" and value "80". The value
// may contain '=', since only the first one splits.
static void parse_line(Line* l, size_t skip)
{
    const char* t = l->text;
    size_t n = l->len;
    size_t i = skip;
    l->kind = LINE_OTHER;
    while (i < n && is_blank(t[i]))
        ++i;
    if (i >= n || t[i] == ';' || t[i] == '#')
        return;
    if (t[i] == '[') {
        size_t s = i + 1;
        const char* close = memchr(t + s, ']', n - s);
        if (!close)
            return; /* malformed header: kept as text, starts no section */
        size_t e = (size_t)(close - t);
        l->rawOff = s;
        l->rawLen = e - s;
        while (s < e && is_blank(t[s]))
            ++s;
        while (e > s && is_blank(t[e - 1]))
            --e;
        l->kind = LINE_SECTION;
        l->nameOff = s;
        l->nameLen = e - s;
        return;
    }
    const char* eq = memchr(t + i, '=', n - i);
    if (!eq)
        return;
    size_t ke = (size_t)(eq - t);
    while (ke > i && is_blank(t[ke - 1]))
        --ke;
    // A line that starts with '=' has no key and stays LINE_OTHER.
    if (ke == i)
        return;
    size_t vs = (size_t)(eq - t) + 1, ve = n;
    while (vs < ve && is_blank(t[vs]))
        ++vs;
    while (ve > vs && is_blank(t[ve - 1]))
        --ve;
    l->kind = LINE_KEY;
    l->nameOff = i;
    l->nameLen = ke - i;
    l->valueOff = vs;
    l->valueLen = ve - vs;
}

// The text is not copied; the line only points at it. realloc may move the array, so Line pointers
// taken before this call become invalid.
static int push_line(Profile* p, const char* text, size_t len)
{
    if (p->count == p->capacity) {
        size_t cap = p->capacity ? p->capacity * 2 : 64;
        Line* nl = (Line*)realloc(p->lines, cap * sizeof(Line));
        if (!nl)
            return 0;
        p->lines = nl;
        p->capacity = cap;
    }
    Line* l = &p->lines[p->count++];
    memset(l, 0, sizeof(*l));
    l->text = text;
    l->len = len;
    return 1;
}

// Leaves the profile zeroed, so freeing it a second time does nothing.
static void profile_free(Profile* p)
{
    for (size_t i = 0; i < p->count; ++i)
        free(p->lines[i].owned);
    free(p->lines);
    free(p->data);
    memset(p, 0, sizeof(*p));
}

/* Loads and splits the file. A missing file is an empty profile. */
static KxResult profile_load(const char* file, Profile* p)
{
    // Zeroed first, so every early return leaves a profile that profile_free and the callers can
    // handle.
    memset(p, 0, sizeof(*p));
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KX_OK : kx_errno_result(errno);
    struct stat st;
    // Anything other than a regular file, such as a folder, is reported as bad file data.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return KX_E_FILEDATA;
    }
    if ((unsigned long long)st.st_size > KX_PROFILE_MAX_BYTES) {
        close(fd);
        return KX_E_FILEDATA;
    }
    // The +1 leaves room for the terminator. The loop below grows the buffer if the file grows
    // after fstat.
    size_t cap = (size_t)st.st_size + 1;
    p->data = (char*)malloc(cap);
    if (!p->data) {
        close(fd);
        return KX_E_NOMEMORY;
    }
    size_t got = 0;
    for (;;) {
        // The buffer is full except for the terminator byte. Doubling stops once cap passes the
        // size limit.
        if (got + 1 >= cap) {
            if (cap > KX_PROFILE_MAX_BYTES) {
                close(fd);
                profile_free(p);
                return KX_E_FILEDATA;
            }
            char* nd = (char*)realloc(p->data, cap * 2);
            if (!nd) {
                close(fd);
                profile_free(p);
                return KX_E_NOMEMORY;
            }
            p->data = nd;
            cap *= 2;
        }
        // A read interrupted by a signal is retried.
        ssize_t n = read(fd, p->data + got, cap - 1 - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            close(fd);
            profile_free(p);
            return kx_errno_result(err);
        }
        if (n == 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    p->data[got] = '\0';
    p->size = got;
    p->exists = 1;

    size_t pos = 0;
    // Each '\n' ends a line: "a\nb" gives two lines, and "a\n" gives one. Saving puts '\n' after
    // every line, so the written file always ends with one.
    while (pos < got) {
        const char* nl = memchr(p->data + pos, '\n', got - pos);
        size_t end = nl ? (size_t)(nl - p->data) : got;
        if (!push_line(p, p->data + pos, end - pos)) {
            profile_free(p);
            return KX_E_NOMEMORY;
        }
        /* A UTF-8 byte-order mark is kept but not read as part of a name. */
        size_t skip = 0;
        // Only the first line can carry the mark.
        if (pos == 0 && got >= 3 && memcmp(p->data, "\xEF\xBB\xBF", 3) == 0)
            skip = 3;
        parse_line(&p->lines[p->count - 1], skip);
        pos = end + 1;
    }
    return KX_OK;
}

// Byte-exact and case-sensitive comparison.
static int span_eq(const Line* l, size_t off, size_t len, const char* s)
{
    size_t n = strlen(s);
    return len == n && memcmp(l->text + off, s, n) == 0;
}

/* A hand-edited "[ name ]" is found as "name"; a name the program wrote
 * with blanks at its ends is found as written. */
static int section_is(const Line* l, const char* section)
{
    // A line that is not a section header never matches.
    return l->kind == LINE_SECTION
        && (span_eq(l, l->nameOff, l->nameLen, section) || span_eq(l, l->rawOff, l->rawLen, section));
}

/* Index of the first key line of key in a section named section, or -1. */
static long find_key(const Profile* p, const char* section, const char* key)
{
    // Keys before the first header are never found. If a section name appears more than once,
    // every such section is searched and the first matching key wins.
    int inside = 0;
    for (size_t i = 0; i < p->count; ++i) {
        const Line* l = &p->lines[i];
        if (l->kind == LINE_SECTION)
            inside = section_is(l, section);
        else if (inside && l->kind == LINE_KEY && span_eq(l, l->nameOff, l->nameLen, key))
            return (long)i;
    }
    return -1;
}

static long find_section(const Profile* p, const char* section)
{
    // Returns the first header with that name; later repeats are not considered.
    for (size_t i = 0; i < p->count; ++i) {
        const Line* l = &p->lines[i];
        if (section_is(l, section))
            return (long)i;
    }
    return -1;
}

/* ---- reading ----------------------------------------------------------- */

/* The stored value without one pair of enclosing double quotes. */
static void value_span(const Line* l, const char** v, size_t* n)
{
    *v = l->text + l->valueOff;
    *n = l->valueLen;
    // Only one pair is removed: "\"\"" gives an empty value, and "\"a" stays as written.
    if (*n >= 2 && (*v)[0] == '"' && (*v)[*n - 1] == '"') {
        ++*v;
        *n -= 2;
    }
}

KxResult KxBase_GetProfileString(const char* file, const char* section, const char* key,
                                 const char* def, char* buffer, uint32_t size)
{
    // Without a buffer nothing can be returned, not even the default.
    if (!buffer || size == 0)
        return KX_E_INVALIDARG;
    if (!def)
        def = "";
    const char* v = def;
    size_t n = strlen(def);
    KxResult r = KX_OK;
    Profile p;
    memset(&p, 0, sizeof(p));
    // Missing arguments still fill the buffer with the default, but return KX_E_INVALIDARG.
    if (!file || !section || !key) {
        r = KX_E_INVALIDARG;
    } else if (profile_load(file, &p) == KX_OK) {
        long i = find_key(&p, section, key);
        if (i >= 0)
            value_span(&p.lines[i], &v, &n);
    }
    /* Cut to what fits, as the caller's fixed buffer expects. */
    if (n > size - 1)
        n = size - 1;
    // memmove because def may overlap the caller's buffer.
    memmove(buffer, v, n);
    buffer[n] = '\0';
    // p was zeroed, so this is harmless when nothing was loaded.
    profile_free(&p);
    return r;
}

KxResult KxBase_GetProfileInt(const char* file, const char* section, const char* key,
                              int32_t def, int32_t* value)
{
    // The default is stored first, so it stands on every later return.
    if (!value)
        return KX_E_INVALIDARG;
    *value = def;
    if (!file || !section || !key)
        return KX_E_INVALIDARG;
    Profile p;
    KxResult r = profile_load(file, &p);
    if (r != KX_OK)
        return KX_OK; /* unreadable: the default stands */
    long i = find_key(&p, section, key);
    if (i >= 0) {
        const char* v;
        size_t n;
        value_span(&p.lines[i], &v, &n);
        char text[32];
        // An empty value, or one of 32 characters or more, keeps the default.
        if (n > 0 && n < sizeof(text)) {
            memcpy(text, v, n);
            text[n] = '\0';
            char* end = NULL;
            errno = 0;
            // Base 10, with leading blanks allowed and trailing text ignored: "42abc" gives 42.
            // "3000000000" is out of int32 range, so the default stays.
            long long x = strtoll(text, &end, 10);
            if (end != text && errno == 0 && x >= INT32_MIN && x <= INT32_MAX)
                *value = (int32_t)x;
        }
    }
    profile_free(&p);
    return KX_OK;
}

/* ---- writing ----------------------------------------------------------- */

static int has_line_break(const char* s) { return strchr(s, '\n') || strchr(s, '\r'); }

// ']' is banned because parse_line ends a section name at the first ']'.
static int valid_section(const char* s)
{
    size_t n = s ? strlen(s) : 0;
    return n > 0 && !has_line_break(s) && !strchr(s, ']');
}

// '=' would split the key, a leading '[' ';' or '#' would make the line a header or comment, and
// blanks at the ends are trimmed when read.
static int valid_key(const char* s)
{
    size_t n = s ? strlen(s) : 0;
    return n > 0 && !has_line_break(s) && !strchr(s, '=') && s[0] != '[' && s[0] != ';' && s[0] != '#'
        && !is_blank(s[0]) && !is_blank(s[n - 1]);
}

// Takes ownership of text, which must come from malloc. NULL from a failed allocation returns 0
// and leaves the line unchanged.
static int set_owned(Line* l, char* text)
{
    if (!text)
        return 0;
    free(l->owned);
    l->owned = text;
    l->text = text;
    l->len = strlen(text);
    parse_line(l, 0);
    return 1;
}

/* "key=value", quoting a value whose edges would otherwise be trimmed or
 * taken for quotes on reading. */
static char* key_line(const char* key, const char* value)
{
    // Example: " a" is written as key=" a". A value that is already "x" in quotes is wrapped
    // again, so reading strips only the outer pair and returns it intact.
    size_t vn = strlen(value);
    int quote = vn > 0 && (is_blank(value[0]) || is_blank(value[vn - 1])
                           || (vn >= 2 && value[0] == '"' && value[vn - 1] == '"'));
    char* s = NULL;
    // A failed allocation returns NULL, which the callers report as KX_E_NOMEMORY.
    if (asprintf(&s, quote ? "%s=\"%s\"" : "%s=%s", key, value) < 0)
        return NULL;
    return s;
}

static char* section_line(const char* section)
{
    char* s = NULL;
    if (asprintf(&s, "[%s]", section) < 0)
        return NULL;
    return s;
}

// Takes ownership of text and frees it on failure. A placeholder is pushed at the end and the tail
// is shifted by one; the index is used because push_line may move the array.
static int insert_line(Profile* p, size_t at, char* text)
{
    if (!text || !push_line(p, "", 0)) {
        free(text);
        return 0;
    }
    memmove(&p->lines[at + 1], &p->lines[at], (p->count - 1 - at) * sizeof(Line));
    memset(&p->lines[at], 0, sizeof(Line));
    return set_owned(&p->lines[at], text);
}

static KxResult write_all(int fd, const char* data, size_t n)
{
    while (n > 0) {
        // A partial write continues with the remainder.
        ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return kx_errno_result(errno);
        }
        data += w;
        n -= (size_t)w;
    }
    return KX_OK;
}

/* Writes the lines to a temporary file beside the target, syncs it and
 * renames it over the target, so a failure leaves the old file whole. */
static KxResult profile_save(const char* file, const Profile* p)
{
    // One '\n' is counted per line: two lines of lengths 3 and 0 need 5 bytes.
    size_t total = 0;
    for (size_t i = 0; i < p->count; ++i)
        total += p->lines[i].len + 1;
    // An empty profile writes a zero-byte file; at least 1 byte is allocated anyway.
    char* out = (char*)malloc(total ? total : 1);
    if (!out)
        return KX_E_NOMEMORY;
    size_t pos = 0;
    for (size_t i = 0; i < p->count; ++i) {
        memcpy(out + pos, p->lines[i].text, p->lines[i].len);
        pos += p->lines[i].len;
        out[pos++] = '\n';
    }

    // The temporary file sits in the target's folder so rename stays within one file system.
    // Example: "/etc/app.ini" gives "/etc/.app.ini.XXXXXX".
    const char* slash = strrchr(file, '/');
    size_t dirLen = slash ? (size_t)(slash - file) + 1 : 0;
    const char* base = file + dirLen;
    char* tmpl = NULL;
    if (asprintf(&tmpl, "%.*s.%s.XXXXXX", (int)dirLen, file, base) < 0) {
        free(out);
        return KX_E_NOMEMORY;
    }
    int fd = mkostemp(tmpl, O_CLOEXEC);
    if (fd < 0) {
        KxResult r = kx_errno_result(errno);
        free(tmpl);
        free(out);
        return r;
    }
    KxResult r = KX_OK;
    // The replacement gets mode 0600, whatever mode the old file had.
    if (fchmod(fd, 0600) != 0)
        r = kx_errno_result(errno);
    if (r == KX_OK)
        r = write_all(fd, out, pos);
    if (r == KX_OK && fsync(fd) != 0)
        r = kx_errno_result(errno);
    // Errors from close can report a failed write, so they count too.
    if (close(fd) != 0 && r == KX_OK)
        r = kx_errno_result(errno);
    if (r == KX_OK && rename(tmpl, file) != 0)
        r = kx_errno_result(errno);
    if (r != KX_OK) {
        // On any failure the temporary file is removed and the target is untouched.
        unlink(tmpl);
    } else {
        /* Make the rename itself durable. */
        char* dir = NULL;
        // dirLen includes the slash, as in "/etc/"; a bare file name syncs ".". Failures to sync
        // the folder are ignored.
        if (asprintf(&dir, "%.*s", dirLen ? (int)dirLen : 1, dirLen ? file : ".") >= 0) {
            int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd >= 0) {
                fsync(dfd);
                close(dfd);
            }
            free(dir);
        }
    }
    free(tmpl);
    free(out);
    return r;
}

/* A file that is a symbolic link is updated where the link points. */
static char* resolve_target(const char* file)
{
    // realpath resolves every link in the chain. If it fails, for example on a dangling link, the
    // link's own path is used, and the later rename replaces the link with a regular file.
    struct stat st;
    if (lstat(file, &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(file, NULL);
        if (real)
            return real;
    }
    return strdup(file);
}

/* Another process may edit the same profile: its read-modify-write and ours
 * take turns on an advisory lock. The profile itself is replaced by each
 * write, so the lock lives on a file of its own beside it that stays put.
 * Without that file (say a read-only folder) the edit goes ahead unlocked
 * and its write reports the folder's error. */
static int lock_profile(const char* target)
{
    // Example: "/etc/app.ini" is locked through "/etc/.app.ini.lock".
    char* lockName = NULL;
    const char* slash = strrchr(target, '/');
    size_t dirLen = slash ? (size_t)(slash - target) + 1 : 0;
    if (asprintf(&lockName, "%.*s.%s.lock", (int)dirLen, target, target + dirLen) < 0)
        return -1;
    // O_NOFOLLOW makes the open fail if the lock name is a symbolic link; the edit then goes ahead
    // unlocked.
    int fd = open(lockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    free(lockName);
    if (fd < 0)
        return -1;
    // Waiting for the lock is retried when interrupted by a signal.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

static void unlock_profile(int fd)
{
    if (fd >= 0)
        close(fd); /* closing the only descriptor releases the lock */
}

// Changes the loaded lines in place. Any result other than KX_OK means nothing is saved.
typedef KxResult (*EditFunc)(Profile* p, const void* arg);

// Order: resolve, mutex, file lock, load, edit, save, unlock. Because loading happens inside the
// lock, a concurrent writer using the same lock cannot slip in between read and save. A load
// failure writes nothing.
static KxResult edit_profile(const char* file, EditFunc edit, const void* arg)
{
    char* target = resolve_target(file);
    if (!target)
        return KX_E_NOMEMORY;
    pthread_mutex_lock(&g_writeMutex);
    int lockFd = lock_profile(target);
    Profile p;
    KxResult r = profile_load(target, &p);
    if (r == KX_OK) {
        r = edit(&p, arg);
        if (r == KX_OK)
            r = profile_save(target, &p);
        profile_free(&p);
    }
    unlock_profile(lockFd);
    pthread_mutex_unlock(&g_writeMutex);
    free(target);
    return r;
}

typedef struct SetArgs { const char* section; const char* key; const char* value; } SetArgs;

// An existing key is rewritten in place (its first occurrence). Otherwise the key goes into the
// first matching section, or a new section is appended to the end of the file.
static KxResult edit_set(Profile* p, const void* a)
{
    const SetArgs* s = (const SetArgs*)a;
    long i = find_key(p, s->section, s->key);
    if (i >= 0)
        return set_owned(&p->lines[i], key_line(s->key, s->value)) ? KX_OK : KX_E_NOMEMORY;
    long h = find_section(p, s->section);
    if (h >= 0) {
        /* After the section's last key, so trailing comments stay with
         * whatever follows them. */
        size_t at = (size_t)h + 1;
        // With no key lines, the insert point stays directly after the header.
        for (size_t j = at; j < p->count && p->lines[j].kind != LINE_SECTION; ++j)
            if (p->lines[j].kind == LINE_KEY)
                at = j + 1;
        return insert_line(p, at, key_line(s->key, s->value)) ? KX_OK : KX_E_NOMEMORY;
    }
    // A blank separator is added only when the file has lines and the last one is not already
    // blank.
    if (p->count > 0 && p->lines[p->count - 1].len > 0 && !insert_line(p, p->count, strdup("")))
        return KX_E_NOMEMORY;
    if (!insert_line(p, p->count, section_line(s->section)))
        return KX_E_NOMEMORY;
    return insert_line(p, p->count, key_line(s->key, s->value)) ? KX_OK : KX_E_NOMEMORY;
}

KxResult KxBase_SetProfileString(const char* file, const char* section, const char* key, const char* value)
{
    // Everything is validated before any lock is taken or the file is touched.
    if (!file || !*file || !valid_section(section) || !valid_key(key) || !value || has_line_break(value))
        return KX_E_INVALIDARG;
    SetArgs a = { section, key, value };
    return edit_profile(file, edit_set, &a);
}

KxResult KxBase_SetProfileInt(const char* file, const char* section, const char* key, int32_t value)
{
    // "-2147483648" is the longest possible result at 11 characters, so 16 bytes always suffice.
    char text[16];
    snprintf(text, sizeof(text), "%d", (int)value);
    return KxBase_SetProfileString(file, section, key, text);
}

static KxResult edit_remove(Profile* p, const void* a)
{
    const char* section = (const char*)a;
    // Lines are compacted in place. Every section with the name is dropped, from its header up to
    // the next other header. Lines before the first header are never dropped.
    size_t w = 0;
    int removing = 0, found = 0;
    for (size_t i = 0; i < p->count; ++i) {
        Line* l = &p->lines[i];
        if (l->kind == LINE_SECTION)
            removing = section_is(l, section);
        if (removing) {
            found = 1;
            // Only replaced text is freed; the other lines point into p->data, which profile_free
            // releases later.
            free(l->owned);
            continue;
        }
        p->lines[w++] = *l;
    }
    p->count = w;
    // KX_E_NOTEXIST stops edit_profile from saving.
    return found ? KX_OK : KX_E_NOTEXIST;
}

KxResult KxBase_RemoveProfileSection(const char* file, const char* section)
{
    // A name that no header can have is not rejected here; it just finds no section.
    if (!file || !*file || !section || !*section)
        return KX_E_INVALIDARG;
    return edit_profile(file, edit_remove, section);
}

typedef struct RenameArgs { const char* from; const char* to; } RenameArgs;

static KxResult edit_rename(Profile* p, const void* a)
{
    const RenameArgs* r = (const RenameArgs*)a;
    // Renaming to the same name only checks that the section exists; the file is still rewritten
    // unchanged.
    if (strcmp(r->from, r->to) == 0)
        return find_section(p, r->from) >= 0 ? KX_OK : KX_E_NOTEXIST;
    if (find_section(p, r->from) < 0)
        return KX_E_NOTEXIST;
    /* Never merge into, or shadow, a section that is already there. */
    if (find_section(p, r->to) >= 0)
        return KX_E_REFUSED;
    // Every header with the old name is rewritten as "[to]", so repeated sections stay together.
    // Hand-written blanks and text after ']' are lost.
    for (size_t i = 0; i < p->count; ++i) {
        Line* l = &p->lines[i];
        if (section_is(l, r->from) && !set_owned(l, section_line(r->to)))
            return KX_E_NOMEMORY;
    }
    return KX_OK;
}

KxResult KxBase_RenameProfileSection(const char* file, const char* section, const char* newSection)
{
    // Only the new name must be valid; the old one just has to be non-empty.
    if (!file || !*file || !section || !*section || !valid_section(newSection))
        return KX_E_INVALIDARG;
    RenameArgs a = { section, newSection };
    return edit_profile(file, edit_rename, &a);
}
