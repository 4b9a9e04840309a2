// SPDX-License-Identifier: GPL-3.0-or-later
// Program folders (XDG), file-name helpers and folder housekeeping.
#define _GNU_SOURCE
#include "kxbase_internal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Size of every fixed path buffer in this file; a result that would not fit is reported as
// KX_E_INVALIDARG rather than cut.
#define KX_PATH_MAX 4096

// Maps an errno value to a KxResult. Any value not listed, such as EEXIST, ENOTDIR or ELOOP,
// becomes KX_E_REFUSED.
KxResult kx_errno_result(int err)
{
    switch (err) {
    case 0: return KX_OK;
    case ENOENT: return KX_E_NOTEXIST;
    case EACCES:
    case EPERM:
    case EROFS: return KX_E_ACCESS;
    case ENOMEM: return KX_E_NOMEMORY;
    case EINVAL:
    case ENAMETOOLONG: return KX_E_INVALIDARG;
    default: return KX_E_REFUSED;
    }
}

// Copies exactly len bytes of text, which need not be NUL-terminated, and adds a terminator. The
// text plus terminator must fit: with size 8, len 7 fits and len 8 fails. A failure leaves an
// empty string rather than a cut one.
KxResult kx_copy_out(char* buffer, uint32_t size, const char* text, size_t len)
{
    if (!buffer || size == 0)
        return KX_E_INVALIDARG;
    if (len >= size) {
        buffer[0] = '\0';
        return KX_E_INVALIDARG;
    }
    memcpy(buffer, text, len);
    buffer[len] = '\0';
    return KX_OK;
}

/* ---- program identity -------------------------------------------------- */

static char g_modulePath[KX_PATH_MAX];
// Filled once per process by read_identity. Callers share it, and kx_program_name hands out a
// pointer to it.
static char g_programName[256];
static pthread_once_t g_identityOnce = PTHREAD_ONCE_INIT;

// Runs under pthread_once, so the module path and program name are computed once even when several
// threads ask at the same time.
static void read_identity(void)
{
    // readlink does not add a terminator, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", g_modulePath, sizeof(g_modulePath) - 1);
    if (n > 0) {
        g_modulePath[n] = '\0';
        /* A replaced binary still reports its old name with this mark. */
        static const char deleted[] = " (deleted)";
        size_t dl = sizeof(deleted) - 1;
        // Example: "/opt/app (deleted)" becomes "/opt/app". The length check stops a name that is
        // only the mark from being emptied.
        if ((size_t)n > dl && strcmp(g_modulePath + n - dl, deleted) == 0)
            g_modulePath[n - dl] = '\0';
    } else {
        g_modulePath[0] = '\0';
    }
    // The program name is the last component of the module path. If that is empty, the short
    // invocation name is used, then a fixed name.
    const char* base = strrchr(g_modulePath, '/');
    base = base ? base + 1 : g_modulePath;
    if (!*base)
        base = program_invocation_short_name;
    if (!base || !*base)
        base = "orvoscan";
    // The name is cut to 255 bytes if longer.
    snprintf(g_programName, sizeof(g_programName), "%s", base);
}

// Used as the per-program folder name by program_dir, so it decides where configuration and logs
// go.
const char* kx_program_name(void)
{
    pthread_once(&g_identityOnce, read_identity);
    return g_programName;
}

// Fails with an empty buffer when the name does not fit; it is never shortened.
KxResult KxBase_GetProcessName(char* buffer, uint32_t size)
{
    const char* name = kx_program_name();
    return kx_copy_out(buffer, size, name, strlen(name));
}

KxResult KxBase_GetModuleName(char* buffer, uint32_t size)
{
    pthread_once(&g_identityOnce, read_identity);
    // An unreadable /proc/self/exe leaves the path empty; this reports KX_E_NOTEXIST instead of an
    // empty name.
    if (!g_modulePath[0]) {
        if (buffer && size)
            buffer[0] = '\0';
        return KX_E_NOTEXIST;
    }
    return kx_copy_out(buffer, size, g_modulePath, strlen(g_modulePath));
}

/* ---- XDG folders ------------------------------------------------------- */

static const char* home_dir(char* scratch, size_t size)
{
    // A relative or empty HOME is ignored. The password entry is read with the reentrant call into
    // the caller's scratch, and pw_dir points into that scratch, so the scratch must outlive the
    // result.
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    struct passwd pw, *res = NULL;
    if (getpwuid_r(getuid(), &pw, scratch, size, &res) == 0 && res && res->pw_dir && res->pw_dir[0] == '/')
        return res->pw_dir;
    return "/";
}

/* base: $var when set and absolute (XDG ignores relative values), else
 * $HOME/fallback. Result ends with "/". */
static KxResult xdg_base(const char* var, const char* fallback, char* out, size_t size)
{
    // Example: XDG_CONFIG_HOME unset and HOME "/" gives "/.config/", because no second slash is
    // added after a home that already ends in one.
    const char* v = getenv(var);
    int n;
    if (v && v[0] == '/') {
        n = snprintf(out, size, "%s", v);
    } else {
        char scratch[1024];
        const char* home = home_dir(scratch, sizeof(scratch));
        n = snprintf(out, size, "%s%s%s", home, home[strlen(home) - 1] == '/' ? "" : "/", fallback);
    }
    // The check uses size - 1, not size, to keep a byte for the '/' appended below.
    if (n < 0 || (size_t)n >= size - 1)
        return KX_E_INVALIDARG;
    if (out[n - 1] != '/') {
        out[n] = '/';
        out[n + 1] = '\0';
    }
    return KX_OK;
}

// Builds base + program name + "/" + tail and creates every folder on that path with mode 0700.
// Example: XDG_STATE_HOME unset, HOME "/home/u", name "app", tail "log/" gives
// "/home/u/.local/state/app/log/".
static KxResult program_dir(const char* var, const char* fallback, const char* tail, char* out, size_t size)
{
    char base[KX_PATH_MAX];
    KxResult r = xdg_base(var, fallback, base, sizeof(base));
    if (r != KX_OK)
        return r;
    int n = snprintf(out, size, "%s%s/%s", base, kx_program_name(), tail);
    if (n < 0 || (size_t)n >= size)
        return KX_E_INVALIDARG;
    return kx_make_dirs(out, 0700);
}

KxResult kx_log_dir(char* buffer, size_t size)
{
    // State files, not cache or data, hold the logs. The folder is created as a side effect.
    return program_dir("XDG_STATE_HOME", ".local/state", "log/", buffer, size);
}

KxResult KxBase_GetConfigPath(char* buffer, uint32_t size)
{
    char dir[KX_PATH_MAX];
    // An empty tail gives the program's own config folder, ending in "/". That folder is created
    // before the path is returned.
    KxResult r = program_dir("XDG_CONFIG_HOME", ".config", "", dir, sizeof(dir));
    if (r != KX_OK) {
        if (buffer && size)
            buffer[0] = '\0';
        return r;
    }
    return kx_copy_out(buffer, size, dir, strlen(dir));
}

KxResult KxBase_GetLogFilePath(char* buffer, uint32_t size)
{
    char dir[KX_PATH_MAX];
    // The result is the log folder from kx_log_dir, ending in "/", not the name of a file.
    KxResult r = kx_log_dir(dir, sizeof(dir));
    if (r != KX_OK) {
        if (buffer && size)
            buffer[0] = '\0';
        return r;
    }
    return kx_copy_out(buffer, size, dir, strlen(dir));
}

/* XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted value that is either
 * absolute or starts with $HOME. */
static int read_user_documents_dir(const char* home, char* out, size_t size)
{
    // xdg_base ends its result with "/", so appending the file name yields its full path.
    char cfg[KX_PATH_MAX];
    if (xdg_base("XDG_CONFIG_HOME", ".config", cfg, sizeof(cfg)) != KX_OK)
        return 0;
    // sizeof includes the terminator, so this check guarantees the strcat below fits.
    if (strlen(cfg) + sizeof("user-dirs.dirs") > sizeof(cfg))
        return 0;
    strcat(cfg, "user-dirs.dirs");
    // The "e" mode flag opens the file close-on-exec.
    FILE* f = fopen(cfg, "re");
    if (!f)
        return 0;
    char line[KX_PATH_MAX];
    int found = 0;
    while (fgets(line, sizeof(line), f)) {
        char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        static const char key[] = "XDG_DOCUMENTS_DIR";
        // Only a prefix is compared here; a longer name such as XDG_DOCUMENTS_DIRS is rejected by
        // the '=' check that follows.
        if (strncmp(p, key, sizeof(key) - 1) != 0)
            continue;
        p += sizeof(key) - 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p++ != '=')
            continue;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p++ != '"')
            continue;
        /* Up to the closing quote; a backslash quotes the next character. */
        char value[KX_PATH_MAX];
        size_t vn = 0;
        int closed = 0;
        // Example: the quoted text $HOME/a\"b yields $HOME/a"b; the closing quote ends the value.
        for (char* c = p; *c; ++c) {
            if (*c == '\\' && c[1])
                ++c;
            else if (*c == '"') {
                closed = 1;
                break;
            }
            if (vn + 1 < sizeof(value))
                value[vn++] = *c;
        }
        // A value with no closing quote is ignored, and so is a line that fgets split because it
        // was too long.
        if (!closed)
            continue;
        value[vn] = '\0';
        char candidate[KX_PATH_MAX];
        int n;
        // $HOME counts only when followed by '/' or the end, so "$HOMEX" is skipped. Example:
        // "$HOME/Docs" with home "/home/u" gives "/home/u/Docs"; the caller strips the trailing
        // slash from home.
        if (strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == '\0'))
            n = snprintf(candidate, sizeof(candidate), "%s%s", home, value + 5);
        else if (value[0] == '/')
            n = snprintf(candidate, sizeof(candidate), "%s", value);
        else
            continue;
        // n < size - 1 keeps a spare byte in out, so the caller can still append '/'.
        if (n > 0 && (size_t)n < size - 1 && (size_t)n < sizeof(candidate)) {
            memcpy(out, candidate, (size_t)n + 1);
            found = 1; /* the last assignment wins, as when the shell sources it */
        }
    }
    fclose(f);
    return found;
}

KxResult KxBase_GetDocumentsPath(char* buffer, uint32_t size)
{
    char scratch[1024];
    char home[KX_PATH_MAX];
    // home_dir never returns NULL; at worst it returns "/".
    snprintf(home, sizeof(home), "%s", home_dir(scratch, sizeof(scratch)));
    size_t hl = strlen(home);
    // Trailing slashes are stripped, but "/" itself is kept, so "$HOME/Docs" never yields
    // "//Docs".
    while (hl > 1 && home[hl - 1] == '/')
        home[--hl] = '\0';
    char dir[KX_PATH_MAX];
    if (!read_user_documents_dir(home, dir, sizeof(dir) - 1)) {
        // When home is "/" the result is "/Documents", not "//Documents".
        int n = snprintf(dir, sizeof(dir) - 1, "%s/Documents", strcmp(home, "/") == 0 ? "" : home);
        if (n < 0 || (size_t)n >= sizeof(dir) - 1) {
            if (buffer && size)
                buffer[0] = '\0';
            return KX_E_INVALIDARG;
        }
    }
    size_t n = strlen(dir);
    // The byte kept free by the size - 1 limits above makes room for this slash.
    if (n == 0 || dir[n - 1] != '/') {
        dir[n++] = '/';
        dir[n] = '\0';
    }
    return kx_copy_out(buffer, size, dir, n);
}

KxResult KxBase_GetTmpPath(char* buffer, uint32_t size)
{
    // TMPDIR is used only when it is absolute and fits with a trailing slash; otherwise "/tmp" is
    // used.
    const char* t = getenv("TMPDIR");
    char dir[KX_PATH_MAX];
    if (!t || t[0] != '/' || strlen(t) >= sizeof(dir) - 1)
        t = "/tmp";
    size_t n = strlen(t);
    memcpy(dir, t, n + 1);
    if (dir[n - 1] != '/') {
        dir[n++] = '/';
        dir[n] = '\0';
    }
    return kx_copy_out(buffer, size, dir, n);
}

/* ---- file names -------------------------------------------------------- */

static const char* last_separator(const char* s)
{
    // Both '/' and '\\' count as separators, and whichever comes later wins. NULL means the string
    // has no separator.
    const char* a = strrchr(s, '/');
    const char* b = strrchr(s, '\\');
    return a > b ? a : b;
}

static const char* name_part(const char* fileName)
{
    const char* sep = last_separator(fileName);
    return sep ? sep + 1 : fileName;
}

// Returns the folder part with its trailing separator: "a/b.txt" gives "a/", and "b.txt" gives "".
// A NULL name writes an empty string and still returns KX_E_INVALIDARG.
KxResult KxBase_GetFilePath(const char* fileName, char* buffer, uint32_t size)
{
    if (!fileName)
        return kx_copy_out(buffer, size, "", 0), KX_E_INVALIDARG;
    const char* name = name_part(fileName);
    return kx_copy_out(buffer, size, fileName, (size_t)(name - fileName));
}

// Example: "a\\b.txt" gives "b.txt".
KxResult KxBase_GetFileName(const char* fileName, char* buffer, uint32_t size)
{
    if (!fileName)
        return kx_copy_out(buffer, size, "", 0), KX_E_INVALIDARG;
    const char* name = name_part(fileName);
    return kx_copy_out(buffer, size, name, strlen(name));
}

// The prefix is cut at the last dot of the name part only: "v1.2/file.tar.gz" gives "file.tar",
// and ".bashrc" gives "".
KxResult KxBase_GetFilePrefix(const char* fileName, char* buffer, uint32_t size)
{
    if (!fileName)
        return kx_copy_out(buffer, size, "", 0), KX_E_INVALIDARG;
    const char* name = name_part(fileName);
    const char* dot = strrchr(name, '.');
    size_t len = dot ? (size_t)(dot - name) : strlen(name);
    return kx_copy_out(buffer, size, name, len);
}

// Example: "file.tar.gz" gives "gz". A name without a dot gives "", and so does a name ending in a
// dot.
KxResult KxBase_GetFileSuffix(const char* fileName, char* buffer, uint32_t size)
{
    if (!fileName)
        return kx_copy_out(buffer, size, "", 0), KX_E_INVALIDARG;
    const char* name = name_part(fileName);
    const char* dot = strrchr(name, '.');
    const char* suffix = dot ? dot + 1 : name + strlen(name);
    return kx_copy_out(buffer, size, suffix, strlen(suffix));
}

/* Standard form into a malloc'd string: absolute, "/" only, no empty, "."
 * or ".." segments; a trailing separator in the input is kept. */
static KxResult standardise(const char* fileName, char** out)
{
    *out = NULL;
    // An empty name is rejected because it has no segment to resolve.
    if (!fileName || !*fileName)
        return KX_E_INVALIDARG;
    size_t inLen = strlen(fileName);
    char* cwd = NULL;
    size_t cwdLen = 0;
    // A leading backslash also counts as absolute, since backslashes are turned into '/' below.
    int absolute = fileName[0] == '/' || fileName[0] == '\\';
    if (!absolute) {
        cwd = getcwd(NULL, 0);
        if (!cwd)
            return kx_errno_result(errno);
        cwdLen = strlen(cwd);
    }
    // The +3 covers the '/' after the working folder, a possible trailing '/' added to res, and
    // the terminator. Each segment in res uses its '/' from work, so res never outgrows work by
    // more.
    char* work = (char*)malloc(cwdLen + inLen + 3);
    char* res = (char*)malloc(cwdLen + inLen + 3);
    if (!work || !res) {
        free(cwd);
        free(work);
        free(res);
        return KX_E_NOMEMORY;
    }
    size_t wl = 0;
    if (cwd) {
        memcpy(work, cwd, cwdLen);
        wl = cwdLen;
        work[wl++] = '/';
        free(cwd);
    }
    memcpy(work + wl, fileName, inLen);
    wl += inLen;
    work[wl] = '\0';
    // Every backslash becomes a separator, including one inside a name: "a\\b" becomes "a/b".
    for (size_t i = 0; i < wl; ++i)
        if (work[i] == '\\')
            work[i] = '/';
    // wl is at least 1 because the input was not empty.
    int trailing = work[wl - 1] == '/';

    /* Segments are appended to res; ".." drops back to the previous "/". */
    size_t rl = 0;
    size_t i = 0;
    // Example: "/a/./b/../c/" keeps a, then b, drops b again at "..", and keeps c. That gives
    // "/a/c", and the trailing '/' of the input makes it "/a/c/".
    while (i < wl) {
        while (i < wl && work[i] == '/')
            ++i;
        size_t start = i;
        while (i < wl && work[i] != '/')
            ++i;
        size_t segLen = i - start;
        if (segLen == 0 || (segLen == 1 && work[start] == '.'))
            continue;
        if (segLen == 2 && work[start] == '.' && work[start + 1] == '.') {
            // ".." at the root stays at the root: "/.." gives "/".
            while (rl > 0 && res[rl - 1] != '/')
                --rl;
            if (rl > 0)
                --rl; /* the separator itself */
            continue;
        }
        res[rl++] = '/';
        memcpy(res + rl, work + start, segLen);
        rl += segLen;
    }
    // A path that resolves to nothing becomes "/".
    if (rl == 0 || trailing)
        res[rl++] = '/';
    res[rl] = '\0';
    free(work);
    *out = res;
    return KX_OK;
}

KxResult KxBase_StandardiseFileName(const char* fileName, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return KX_E_INVALIDARG;
    char* std = NULL;
    // standardise allocates the result on the heap; it is freed here whether or not the copy fits.
    KxResult r = standardise(fileName, &std);
    if (r != KX_OK) {
        buffer[0] = '\0';
        return r;
    }
    /* Never cut: a shortened name would point somewhere else (and could end
     * inside a multi-byte character). */
    r = kx_copy_out(buffer, size, std, strlen(std));
    free(std);
    return r;
}

/* ---- folders ----------------------------------------------------------- */

KxResult kx_make_dirs(const char* path, unsigned mode)
{
    // An empty path is rejected here, before the fast path or standardise.
    if (!path || !*path)
        return KX_E_INVALIDARG;
    /* An absolute path with plain separators needs no rewriting and no heap:
     * the crash callback asks for the log folder, possibly with the heap in
     * pieces. */
    char stackCopy[KX_PATH_MAX];
    char* std = NULL;
    size_t n = strlen(path);
    // Only absolute paths without backslashes take this heap-free path. Their ".", ".." and
    // doubled slashes are passed to mkdir unchanged.
    if (path[0] == '/' && n < sizeof(stackCopy) && !strchr(path, '\\')) {
        memcpy(stackCopy, path, n + 1);
        std = stackCopy;
    } else {
        KxResult r = standardise(path, &std);
        if (r != KX_OK)
            return r;
        n = strlen(std);
    }
    /* Create each prefix ending before a "/" (and the whole path). */
    for (size_t i = 1; i <= n; ++i) {
        // Example: "/a/b/" creates "/a" at i = 2 and "/a/b" at i = 4, then stops at i = n because
        // the path ends in '/'. Starting at 1 keeps the root out of mkdir.
        if (i < n && std[i] != '/')
            continue;
        if (i == n && std[n - 1] == '/')
            break;
        // The path is cut at i for mkdir and restored afterwards, so later prefixes see the whole
        // string again.
        char saved = std[i];
        std[i] = '\0';
        if (mkdir(std, (mode_t)mode) != 0) {
            int err = errno;
            struct stat st;
            // stat follows links, so an existing link to a folder counts as present. Any other
            // existing entry becomes ENOTDIR, which maps to KX_E_REFUSED.
            if (err == EEXIST && stat(std, &st) == 0 && S_ISDIR(st.st_mode)) {
                /* fine, already there */
            } else {
                if (err == EEXIST)
                    err = ENOTDIR;
                if (std != stackCopy)
                    free(std);
                return kx_errno_result(err);
            }
        }
        std[i] = saved;
    }
    if (std != stackCopy)
        free(std);
    return KX_OK;
}

KxResult KxBase_CreateDir(const char* path)
{
    // Mode 0755 is still reduced by the process umask.
    return kx_make_dirs(path, 0755);
}

/* Removes what the open folder dfd holds; symbolic links are removed, never
 * followed. */
static int remove_contents(int dfd, int depth)
{
    // The depth limit bounds the recursion and reports ELOOP beyond 512 levels.
    if (depth > 512)
        return ELOOP;
    // fdopendir takes over dfd, and closedir closes it later. On failure dfd is closed here, so
    // the caller never closes it.
    DIR* d = fdopendir(dfd);
    if (!d) {
        int err = errno;
        close(dfd);
        return err;
    }
    int result = 0;
    struct dirent* e;
    // errno is reset before each readdir so the check after the loop can tell a read error from
    // the end of the folder.
    while ((errno = 0, e = readdir(d)) != NULL) {
        const char* name = e->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        struct stat st;
        // The entry is examined without following links. An entry that has vanished in the
        // meantime is skipped silently.
        if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the first error is kept, but removal continues with the remaining entries.
            if (errno != ENOENT && !result)
                result = errno;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes this open fail if the entry has become a symbolic link since
            // fstatat.
            int sub = openat(dirfd(d), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                if (!result)
                    result = errno;
                continue;
            }
            // The recursive call takes ownership of sub and closes it.
            int err = remove_contents(sub, depth + 1);
            if (err && !result)
                result = err;
            // The folder is removed only after it has been emptied; if emptying was partial, rmdir
            // fails and that error is recorded.
            if (unlinkat(dirfd(d), name, AT_REMOVEDIR) != 0 && !result)
                result = errno;
        } else if (unlinkat(dirfd(d), name, 0) != 0 && errno != ENOENT && !result) {
            result = errno;
        }
    }
    // A non-zero errno here can only come from readdir, because errno was cleared just before the
    // final call.
    if (errno && !result)
        result = errno;
    closedir(d);
    return result;
}

KxResult KxBase_DeleteDir(const char* path)
{
    if (!path || !*path)
        return KX_E_INVALIDARG;
    /* Without its trailing "/": "link/" would make lstat and open follow the
     * link and empty the folder it points to. */
    size_t len = strlen(path);
    // Example: "dir//" becomes "dir", while "/" stays "/".
    while (len > 1 && path[len - 1] == '/')
        --len;
    char* bare = strndup(path, len);
    if (!bare)
        return KX_E_NOMEMORY;
    KxResult r = KX_OK;
    struct stat st;
    int dfd = -1;
    // lstat examines the name itself, so a symbolic link is not followed.
    if (lstat(bare, &st) != 0)
        r = kx_errno_result(errno);
    else if (!S_ISDIR(st.st_mode))
        r = KX_E_INVALIDARG; /* a file or a link to a folder: not ours to empty */
    else if ((dfd = open(bare, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
        r = kx_errno_result(errno);
    if (r == KX_OK) {
        // remove_contents consumes dfd. If it fails, its error is returned and rmdir is not
        // attempted.
        int err = remove_contents(dfd, 0);
        if (err)
            r = kx_errno_result(err);
        else if (rmdir(bare) != 0)
            r = kx_errno_result(errno);
    }
    free(bare);
    return r;
}

KxResult KxBase_DeleteFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return KX_E_INVALIDARG;
    struct stat st;
    // lstat is used, so a link to a folder is an ordinary entry here and is unlinked, not refused.
    if (lstat(fileName, &st) != 0)
        return kx_errno_result(errno);
    // Folders are refused; KxBase_DeleteDir removes them.
    if (S_ISDIR(st.st_mode))
        return KX_E_INVALIDARG;
    if (unlink(fileName) != 0)
        return kx_errno_result(errno);
    return KX_OK;
}
