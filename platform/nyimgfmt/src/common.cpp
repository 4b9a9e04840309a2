// SPDX-License-Identifier: GPL-3.0-or-later
#include "common.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxfmt {

// Messages longer than the 1024-byte buffer are truncated by vsnprintf before being passed on with
// the imgfmt prefix.
void logf(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    KxBase_WriteInfo(2, "imgfmt: %s", buf);
}

KxResult checkSize(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0) {
        logf("refusing image size %lld x %lld", (long long)width, (long long)height);
        return KX_E_FILEDATA;
    }
    // The product is taken only after both sides are known to be positive and within kMaxSide, so
    // the unsigned multiply stays in range.
    if (width > kMaxSide || height > kMaxSide || uint64_t(width) * uint64_t(height) > kMaxPixels) {
        logf("refusing image size %lld x %lld: over the limit of %llu pixels", (long long)width,
             (long long)height, (unsigned long long)kMaxPixels);
        return KX_E_TOOLARGE;
    }
    return KX_OK;
}

// Maps an errno value to a result code; any value not listed becomes KX_E_FILEDATA.
KxResult errnoResult(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return KX_E_NOTEXIST;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return KX_E_ACCESS;
    case ENOMEM:
        return KX_E_NOMEMORY;
    case ENOSPC:
    case EDQUOT:
        return KX_E_DISKFULL;
    default:
        return KX_E_FILEDATA;
    }
}

KxResult viewOf(KxImage img, Pixels* px)
{
    if (!img)
        return KX_E_INVALIDARG;
    KxResult rc = KxBase_GetImageInfo(img, &px->info);
    if (rc == KX_OK)
        rc = KxBase_GetImageData(img, &px->data);
    // A view without data or with a non-positive size counts as an invalid argument even when the
    // base calls succeed.
    if (rc == KX_OK && (!px->data || px->info.width <= 0 || px->info.height <= 0))
        rc = KX_E_INVALIDARG;
    return rc;
}

KxResult newImage(int width, int height, int type, ImgPtr* out, Pixels* px)
{
    KxResult rc = checkSize(width, height);
    if (rc != KX_OK)
        return rc;
    KxImage img = nullptr;
    rc = KxBase_CreateImage(width, height, type, KX_ORIGIN_TOP, &img);
    if (rc != KX_OK || !img)
        return rc != KX_OK ? rc : KX_E_NOMEMORY;
    // out holds the new image before the view is taken, so it is held even when viewOf fails.
    out->reset(img);
    if (px)
        return viewOf(img, px);
    return KX_OK;
}

// Returns a view of img itself when its type is accepted and its rows are top origin. Otherwise it
// clones the image to the same type (or to fallback when the type is not accepted), with top
// origin, and keeps the clone in holder. px is valid only while img or holder lives.
KxResult asTypes(KxImage img, std::initializer_list<int> accepted, int fallback, ImgPtr* holder, Pixels* px)
{
    // Releases any copy from an earlier call before a new one may be made.
    holder->reset();
    Pixels src;
    KxResult rc = viewOf(img, &src);
    if (rc != KX_OK)
        return rc;
    const bool typeOk = std::find(accepted.begin(), accepted.end(), src.info.type) != accepted.end();
    if (typeOk && src.info.origin == KX_ORIGIN_TOP) {
        *px = src;
        return KX_OK;
    }
    KxImage copy = nullptr;
    rc = KxBase_CloneImage(img, typeOk ? src.info.type : fallback, KX_ORIGIN_TOP, &copy);
    if (rc != KX_OK || !copy)
        return rc != KX_OK ? rc : KX_E_NOMEMORY;
    holder->reset(copy);
    return viewOf(copy, px);
}

void imageDpi(KxImage img, int* xDpi, int* yDpi)
{
    int32_t x = 0, y = 0;
    if (KxBase_GetImageDpi(img, &x, &y) != KX_OK)
        x = y = 0;
    // Values outside 0..100000 count as unknown. When only one axis is known it is copied to the
    // other, so 0 and 300 become 300 and 300.
    if (x < 0 || x > 100000)
        x = 0;
    if (y < 0 || y > 100000)
        y = 0;
    if (x == 0 && y > 0)
        x = y;
    if (y == 0 && x > 0)
        y = x;
    *xDpi = x;
    *yDpi = y;
}

void fillInfo(KxImgFmtLoadInfo* info, int w, int h, int xDpi, int yDpi, int type, int bps, int spp,
              uint32_t compression, int32_t formatType)
{
    // A null info is allowed and leaves nothing to fill.
    if (!info)
        return;
    info->width = w;
    info->height = h;
    info->xDpi = xDpi;
    info->yDpi = yDpi;
    info->imageType = type;
    info->bitsPerSample = bps;
    info->samplesPerPixel = spp;
    info->compression = compression;
    info->formatType = formatType;
}

// ---- FdSink ---------------------------------------------------------------

static bool writeAll(int fd, const unsigned char* p, size_t n, int* err)
{
    // Loops over partial writes and retries after EINTR.
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        // A write that accepts no bytes is reported as ENOSPC so the loop cannot spin forever.
        if (k == 0) {
            *err = ENOSPC;
            return false;
        }
        p += k;
        n -= size_t(k);
    }
    return true;
}

bool FdSink::write(const void* data, size_t size)
{
    // Errors are sticky: once m_err is set, every later write and flush fails.
    if (m_err)
        return false;
    // m_total counts the bytes handed in, whether or not they have reached the descriptor yet.
    m_total += size;
    const auto* p = static_cast<const unsigned char*>(data);
    if (m_buf.size() + size <= kBuf) {
        m_buf.insert(m_buf.end(), p, p + size);
        return true;
    }
    // The buffer is flushed before a large write goes straight to the descriptor, so bytes reach
    // the file in call order.
    if (!flush())
        return false;
    if (size >= kBuf)
        return writeAll(m_fd, p, size, &m_err);
    m_buf.insert(m_buf.end(), p, p + size);
    return true;
}

bool FdSink::flush()
{
    if (m_err)
        return false;
    if (!m_buf.empty()) {
        bool ok = writeAll(m_fd, m_buf.data(), m_buf.size(), &m_err);
        // The buffer is cleared even after a failed write; the failure is kept in m_err.
        m_buf.clear();
        return ok;
    }
    return true;
}

// ---- AtomicFile -------------------------------------------------------------

static mode_t processUmask()
{
    // umask() cannot be read without changing it; /proc has it thread-safely.
    static const mode_t mask = [] {
        // 022 is used when /proc cannot be read or has no Umask line.
        mode_t m = 022;
        if (FILE* f = fopen("/proc/self/status", "re")) {
            char line[256];
            while (fgets(line, sizeof line, f)) {
                unsigned v;
                if (sscanf(line, "Umask: %o", &v) == 1) {
                    m = mode_t(v);
                    break;
                }
            }
            fclose(f);
        }
        return m;
    }();
    return mask;
}

static void splitPath(const std::string& path, std::string* dir, std::string* name)
{
    // "a" splits into "." and "a", "/a" into "/" and "a", and "d/" into "d" and an empty name.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *dir = ".";
        *name = path;
    } else {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *name = path.substr(slash + 1);
    }
}

// Follows symbolic links so that the rename replaces the file a link points to rather than the
// link itself. It gives up after 40 hops, or when lstat or readlink fails, and returns the path
// reached so far.
std::string resolveTarget(const std::string& path)
{
    std::string at = path;
    // As the kernel does: a bounded number of hops, then the name as it is.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        // Some links report st_size 0, so PATH_MAX is used then. The extra byte lets a result that
        // fills the buffer be recognised as possibly truncated.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(at.c_str(), buf.data(), buf.size());
        if (n <= 0 || size_t(n) >= buf.size())
            return at;
        std::string link(buf.data(), size_t(n));
        // A relative link is taken relative to the directory holding the link. link[0] exists
        // because n is positive.
        if (link[0] != '/') {
            std::string dir, name;
            splitPath(at, &dir, &name);
            link = dir + "/" + link;
        }
        at = link;
    }
    return at;
}

// Creates a hidden temporary file in the target's own directory, so the later rename stays on one
// file system. Directories and existing files that are not writable are refused. The temporary
// file gets the existing file's group and mode, or 0666 minus the umask for a new file. Any
// earlier temporary file is discarded first.
KxResult AtomicFile::open(const std::string& path)
{
    discard();
    if (path.empty())
        return KX_E_INVALIDARG;
    const std::string target = resolveTarget(path);
    std::string dir, name;
    splitPath(target, &dir, &name);
    if (name.empty())
        return KX_E_INVALIDARG;
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return KX_E_ACCESS;
    // The rename would replace a file whatever its mode; a file its owner
    // made read-only is refused as an in-place write would be.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        const int e = errno;
        logf("%s is not writable: %s", target.c_str(), strerror(e));
        return e == EACCES || e == EPERM || e == EROFS ? KX_E_ACCESS : errnoResult(e);
    }
    // Keep the temporary name short enough for NAME_MAX whatever the target is called.
    std::string base = name.size() > 200 ? name.substr(0, 200) : name;
    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // mkostemp creates the file with mode 0600, so the real mode is applied below.
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        logf("cannot create a file in %s: %s", dir.c_str(), strerror(e));
        return errnoResult(e);
    }
    mode_t mode = 0666 & ~processUmask();
    if (stat(target.c_str(), &st) == 0) {
        // The replacement keeps the file's group where we may give it, and
        // its permission bits (set after, as a change of owner clears some).
        struct stat now;
        // A group that cannot be given is only logged; the file is still written.
        if (fstat(fd, &now) == 0 && now.st_gid != st.st_gid && fchown(fd, uid_t(-1), st.st_gid) != 0)
            logf("the new %s cannot keep its group: %s", target.c_str(), strerror(errno));
        mode = st.st_mode & 07777;
    }
    fchmod(fd, mode);
    m_fd = fd;
    m_temp = buf.data();
    m_target = target;
    return KX_OK;
}

// Syncs and closes the temporary file, renames it over the target, then syncs the directory so the
// rename itself is on disk. Any failure before the rename succeeds removes the temporary file and
// leaves the target untouched.
KxResult AtomicFile::commit()
{
    if (m_temp.empty())
        return KX_E_INVALIDARG;
    KxResult rc = KX_OK;
    if (m_fd >= 0) {
        if (fsync(m_fd) != 0) {
            logf("fsync %s: %s", m_temp.c_str(), strerror(errno));
            rc = errnoResult(errno);
        }
        if (::close(m_fd) != 0 && rc == KX_OK) {
            logf("close %s: %s", m_temp.c_str(), strerror(errno));
            rc = errnoResult(errno);
        }
        // m_fd is cleared so a later discard does not close the descriptor again.
        m_fd = -1;
    } else {
        // The codec closed the descriptor; sync the file through a new one.
        int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            logf("fsync %s: %s", m_temp.c_str(), strerror(errno));
            rc = errnoResult(errno);
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (rc == KX_OK && rename(m_temp.c_str(), m_target.c_str()) != 0) {
        logf("rename %s: %s", m_target.c_str(), strerror(errno));
        rc = errnoResult(errno);
    }
    if (rc != KX_OK) {
        discard();
        return rc;
    }
    std::string dir, name;
    splitPath(m_target, &dir, &name);
    // Errors while syncing the directory are ignored, because the rename has already succeeded.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    // Clearing m_temp keeps a later discard from unlinking anything.
    m_temp.clear();
    return KX_OK;
}

void AtomicFile::discard()
{
    // A second call finds nothing left to close or unlink.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}

// ---- TempDir ------------------------------------------------------------------

static int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A non-zero return from this callback stops the nftw walk.
    return ::remove(path);
}

TempDir::~TempDir()
{
    // FTW_DEPTH removes contents before their directory, and FTW_PHYS removes symbolic links
    // without following them. At most 16 descriptors are held open during the walk.
    if (!m_path.empty())
        nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

KxResult TempDir::create(const std::string& target)
{
    std::string dir, name;
    // The folder sits next to the resolved target. m_path is set only on success, so the
    // destructor removes only a folder this call made.
    splitPath(resolveTarget(target), &dir, &name);
    std::string base = name.size() > 200 ? name.substr(0, 200) : name;
    std::string tmpl = dir + "/." + base + ".parts.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        int e = errno;
        logf("cannot create a folder in %s: %s", dir.c_str(), strerror(e));
        return errnoResult(e);
    }
    m_path = buf.data();
    return KX_OK;
}

// ---- input files -------------------------------------------------------------

KxResult probeFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errnoResult(errno);
    if (S_ISDIR(st.st_mode))
        return KX_E_ACCESS;
    // access checks readability with the real user and group IDs.
    if (access(path.c_str(), R_OK) != 0)
        return errnoResult(errno);
    return KX_OK;
}

KxResult readWholeFile(const std::string& path, std::vector<unsigned char>* bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errnoResult(errno);
    struct stat st;
    // Only regular files are read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? KX_E_ACCESS : KX_E_FILEDATA;
    }
    if (uint64_t(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        logf("%s is too large to read", path.c_str());
        return KX_E_FILEDATA;
    }
    // Allocation failure of the full-size buffer is reported as KX_E_NOMEMORY.
    try {
        bytes->resize(size_t(st.st_size));
    } catch (...) {
        ::close(fd);
        return KX_E_NOMEMORY;
    }
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t k = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            break;
        done += size_t(k);
    }
    ::close(fd);
    // The vector is cut to the bytes actually read, because the file can shrink between fstat and
    // the reads.
    bytes->resize(done);
    return KX_OK;
}

// ---- format types ------------------------------------------------------------

int32_t typeFromName(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // The dot must be in the last path component: "a.d/b" has no suffix.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return KX_FMT_UNKNOWN;
    std::string s = path.substr(dot + 1);
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    static const struct {
        const char* suffix;
        int32_t type;
    } table[] = {
        {"jpg", KX_FMT_JPEG}, {"jpeg", KX_FMT_JPEG}, {"jpe", KX_FMT_JPEG}, {"jfif", KX_FMT_JPEG},
        {"bmp", KX_FMT_BMP},  {"dib", KX_FMT_BMP},   {"png", KX_FMT_PNG},  {"tif", KX_FMT_TIFF},
        {"tiff", KX_FMT_TIFF}, {"pbm", KX_FMT_PBM},  {"pgm", KX_FMT_PGM},  {"ppm", KX_FMT_PPM},
        {"pnm", KX_FMT_PPM},  {"gif", KX_FMT_GIF},   {"pdf", KX_FMT_PDF},  {"ofd", KX_FMT_OFD},
    };
    for (const auto& e : table)
        if (s == e.suffix)
            return e.type;
    return KX_FMT_UNKNOWN;
}

int32_t typeFromContent(const unsigned char* h, size_t n)
{
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
        return KX_FMT_JPEG;
    if (n >= 8 && memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
        return KX_FMT_PNG;
    // Classic and big TIFF headers in both byte orders.
    if (n >= 4 && (memcmp(h, "II*\0", 4) == 0 || memcmp(h, "MM\0*", 4) == 0 || memcmp(h, "II+\0", 4) == 0
                   || memcmp(h, "MM\0+", 4) == 0))
        return KX_FMT_TIFF;
    if (n >= 6 && (memcmp(h, "GIF87a", 6) == 0 || memcmp(h, "GIF89a", 6) == 0))
        return KX_FMT_GIF;
    // BMP needs at least the 14-byte file header.
    if (n >= 14 && h[0] == 'B' && h[1] == 'M')
        return KX_FMT_BMP;
    if (n >= 5 && memcmp(h, "%PDF-", 5) == 0)
        return KX_FMT_PDF;
    if (n >= 4 && memcmp(h, "PK\x03\x04", 4) == 0)
        return KX_FMT_OFD; // a zip package; the OFD reader checks for OFD.xml
    // PNM is 'P', a digit 1 to 6, then whitespace or a comment sign; "pnm" files are treated as
    // PPM.
    if (n >= 3 && h[0] == 'P' && (isspace(h[2]) || h[2] == '#')) {
        switch (h[1]) {
        case '1':
        case '4':
            return KX_FMT_PBM;
        case '2':
        case '5':
            return KX_FMT_PGM;
        case '3':
        case '6':
            return KX_FMT_PPM;
        }
    }
    return KX_FMT_UNKNOWN;
}

KxResult decodeAny(const unsigned char* data, size_t size, KxImgFmtLoadInfo* info, ImgPtr* img, int minSide)
{
    // Only JPEG, PNG, BMP and PNM are decoded here; other recognised types return
    // KX_E_IMAGEFORMAT. minSide is passed only to the JPEG decoder.
    switch (typeFromContent(data, size)) {
    case KX_FMT_JPEG:
        return jpegDecode(data, size, info, img, minSide);
    case KX_FMT_PNG:
        return pngDecode(data, size, info, img);
    case KX_FMT_BMP:
        return bmpDecode(data, size, info, img);
    case KX_FMT_PBM:
    case KX_FMT_PGM:
    case KX_FMT_PPM:
        return pnmDecode(data, size, info, img);
    default:
        return KX_E_IMAGEFORMAT;
    }
}

} // namespace kxfmt
