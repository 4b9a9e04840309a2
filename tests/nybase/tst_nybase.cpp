// SPDX-License-Identifier: GPL-3.0-or-later
// Base library: images, profiles, paths, threads and events, loading,
// logging, crash handling, time and identifiers.
#include "testenv.h"

#include "KxBase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---- an independent view of image memory ----------------------------------

struct Px {
    // Channels are held as int rather than bytes so that getPx can return -1 for an unknown type.
    // Every known type yields values from 0 to 255.
    int r, g, b, a;
    // All four channels are compared, alpha included, so a conversion that drops or invents alpha
    // fails the per-pixel check in cloneConversions.
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The info is zero-initialised and the result code is ignored, so a call that fills nothing leaves
// every field zero.
KxImageInfo infoOf(KxImage img)
{
    KxImageInfo info {};
    KxBase_GetImageInfo(img, &info);
    return info;
}

// Maps a logical row, where y=0 is the top line, to its memory row. Every pixel helper goes
// through here, so tests compare images the same way whatever their origin.
unsigned char* rowOf(KxImage img, int y)
{
    KxImageInfo info = infoOf(img);
    unsigned char* data = nullptr;
    KxBase_GetImageData(img, &data);
    // In a bottom-origin image the memory rows run upwards. For example, with height 5, y=0 maps
    // to memory row 4 at offset 4*widthStep. The size_t casts keep the multiplication from
    // overflowing int on large images.
    int mem = info.origin == KX_ORIGIN_TOP ? y : info.height - 1 - y;
    return data + size_t(mem) * size_t(info.widthStep);
}

// Reads one pixel as RGBA in logical coordinates. 1-bit pixels expand to 0 or 255, grey is
// repeated into all three colour channels, and types without alpha report 255.
Px getPx(KxImage img, int x, int y)
{
    const unsigned char* p = rowOf(img, y);
    switch (infoOf(img).type) {
    case KX_IMAGE_BW: {
        // Pixels are packed high bit first. For example, x=10 reads byte 1 with mask 0x80>>2 =
        // 0x20.
        int v = (p[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        return { v, v, v, 255 };
    }
    case KX_IMAGE_GRAY: return { p[x], p[x], p[x], 255 };
    case KX_IMAGE_RGB: p += 3 * x; return { p[0], p[1], p[2], 255 };
    // The BGR types store red last, so p[2] is red. The RGBA/BGRA pair follows the same rule
    // below.
    case KX_IMAGE_BGR: p += 3 * x; return { p[2], p[1], p[0], 255 };
    case KX_IMAGE_RGBA: p += 4 * x; return { p[0], p[1], p[2], p[3] };
    case KX_IMAGE_BGRA: p += 4 * x; return { p[2], p[1], p[0], p[3] };
    }
    // An unknown type returns -1 in every channel, which no expected pixel can equal.
    return { -1, -1, -1, -1 };
}

// Raw pixel bytes, for comparisons that must be bit-exact.
QByteArray rawPx(KxImage img, int x, int y)
{
    // Unlike getPx there is no channel swap or expansion: bytes are returned as stored. A 1-bit
    // pixel becomes a single byte of 0 or 1, so rotations can be checked bit-exactly.
    const unsigned char* p = rowOf(img, y);
    switch (infoOf(img).type) {
    case KX_IMAGE_BW: return QByteArray(1, (p[x / 8] & (0x80 >> (x % 8))) ? 1 : 0);
    case KX_IMAGE_GRAY: return QByteArray(reinterpret_cast<const char*>(p + x), 1);
    case KX_IMAGE_RGB:
    case KX_IMAGE_BGR: return QByteArray(reinterpret_cast<const char*>(p + 3 * x), 3);
    // Both four-byte types share this branch.
    default: return QByteArray(reinterpret_cast<const char*>(p + 4 * x), 4);
    }
}

// Fills an image with a pattern that differs in every channel and pixel.
void fillPattern(KxImage img)
{
    // Bits of 1-bit images are only ORed in, so this relies on the image starting zeroed, which
    // createImage checks. Each channel is a different linear mix of x and y modulo 256, so swapped
    // channels, mirrored rows or shifted columns show up as mismatches.
    KxImageInfo info = infoOf(img);
    for (int y = 0; y < info.height; ++y) {
        unsigned char* p = rowOf(img, y);
        for (int x = 0; x < info.width; ++x) {
            int r = (x * 37 + y * 91 + 13) & 255, g = (x * 53 + y * 17 + 101) & 255;
            int b = (x * 11 + y * 71 + 200) & 255, a = (x * 29 + y * 7 + 50) & 255;
            switch (info.type) {
            case KX_IMAGE_BW:
                // Roughly three pixels in seven are white. For example, (0,0) gives 0 < 3 (white)
                // and (1,0) gives 3 (black).
                if ((x * 3 + y * 5) % 7 < 3)
                    p[x / 8] |= (0x80 >> (x % 8));
                break;
            case KX_IMAGE_GRAY: p[x] = (unsigned char)r; break;
            case KX_IMAGE_RGB:
            case KX_IMAGE_BGR:
                // RGB and BGR receive the same bytes. getPx reads them in opposite orders, so the
                // test derives expectations from getPx rather than from these values.
                p[3 * x] = (unsigned char)r; p[3 * x + 1] = (unsigned char)g; p[3 * x + 2] = (unsigned char)b;
                break;
            default:
                p[4 * x] = (unsigned char)r; p[4 * x + 1] = (unsigned char)g;
                p[4 * x + 2] = (unsigned char)b; p[4 * x + 3] = (unsigned char)a;
                break;
            }
        }
    }
}

// Integer luma with rounding: +500 then /1000. Pure red gives (299*255+500)/1000 = 76, pure green
// gives 150 and pure blue gives 29, which are the literal values conversionValues expects.
int luma(const Px& p) { return (299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000; }
// Only the two four-byte types carry alpha.
bool hasAlpha(int type) { return type == KX_IMAGE_RGBA || type == KX_IMAGE_BGRA; }

// What a source pixel must become in the target type.
Px expectedPx(int srcType, const Px& s, int dstType)
{
    // A same-type clone must be an exact copy, alpha included.
    if (srcType == dstType)
        return s;
    // Grey and 1-bit sources already have r=g=b, so their r is used directly instead of being
    // re-weighted through luma.
    int grey = (srcType == KX_IMAGE_GRAY || srcType == KX_IMAGE_BW) ? s.r : luma(s);
    switch (dstType) {
    case KX_IMAGE_BW: {
        // The threshold is inclusive: grey 128 becomes white and 127 becomes black, as
        // conversionValues checks with literal pixels.
        int v = grey >= 128 ? 255 : 0;
        return { v, v, v, 255 };
    }
    case KX_IMAGE_GRAY: return { grey, grey, grey, 255 };
    // Colour targets copy r, g and b. Alpha survives only from an alpha source to an alpha target;
    // otherwise it is 255. A grey source gives equal r, g and b here.
    default: return { s.r, s.g, s.b, hasAlpha(dstType) && hasAlpha(srcType) ? s.a : 255 };
    }
}

// Padding after the pixels of each row (and unused bits of a 1-bit row) is zero.
bool paddingIsZero(KxImage img)
{
    // `used` is the number of row bytes that carry pixels. For 1-bit images this is width/8
    // rounded up: width 13 gives 2 bytes, and grey width 13 gives 13 bytes.
    KxImageInfo info = infoOf(img);
    int used = info.type == KX_IMAGE_BW ? (info.width + 7) / 8
             : info.width * (info.type == KX_IMAGE_GRAY ? 1 : hasAlpha(info.type) ? 4 : 3);
    for (int y = 0; y < info.height; ++y) {
        const unsigned char* p = rowOf(img, y);
        // Every byte from the end of the pixels up to widthStep must be zero.
        for (int i = used; i < info.widthStep; ++i)
            if (p[i])
                return false;
        // A 1-bit width that is not a multiple of 8 leaves low bits in the last byte. For width
        // 13, 13%8 = 5 and 0xFF>>5 = 0x07 selects the three bits past the last pixel.
        if (info.type == KX_IMAGE_BW && info.width % 8 && (p[used - 1] & (0xFF >> (info.width % 8))))
            return false;
    }
    return true;
}

// Frees the image when the holder leaves scope, including when a QCOMPARE returns early.
// Destroying a null image is accepted, as createImageRejects checks.
struct ImageHolder {
    KxImage img = nullptr;
    ~ImageHolder() { KxBase_DestroyImage(img); }
};

// A file that cannot be opened yields a marker text instead of an empty array, so it never matches
// expected content, including an expected empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Truncates any old content. Returns true only when every byte was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The buffer is pre-filled with 0x7f so that bytes the call leaves unwritten show up as characters
// rather than as an empty string. The result code is ignored, and the default "<def>" marks a key
// that was not found.
QString profileString(const QString& file, const char* section, const char* key, const char* def = "<def>",
                      uint32_t size = 512)
{
    QByteArray buf(int(size), '\x7f');
    KxBase_GetProfileString(file.toUtf8().constData(), section, key, def, buf.data(), size);
    return QString::fromUtf8(buf.constData());
}

// Returns the permission bits (mask 07777, which includes the setuid, setgid and sticky bits), or
// -1 when stat fails, for example for a missing file.
int fileMode(const QString& path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Files in dir matching pattern, hidden ones included, but not a profile's
// lock file (which stays beside it on purpose).
int filesBeside(const QString& dir, const QString& pattern)
{
    // Used to check that writing a profile leaves no temporary copies beside it. Only names ending
    // in ".lock" are skipped.
    int n = 0;
    for (const QString& name : QDir(dir).entryList(QStringList() << pattern, QDir::Files | QDir::Hidden))
        n += !name.endsWith(QLatin1String(".lock"));
    return n;
}

// Crash test state, set before fork.
char g_markerPath[1024];
char g_dumpPath[1024];

// Runs inside the crash handler in the forked child. It writes one line to the marker file with
// the fault address, the parameter, and the results of the log-path and dump calls; the parent
// then parses that line. The callback uses raw open/write/close.
void crashCallback(void* address, void* param)
{
    int fd = open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    // As the program's own callback does: the log folder, then the dump.
    char logDir[512];
    // The parent later checks that this reports result 0 and the log folder under the test home.
    const KxResult lr = KxBase_GetLogFilePath(logDir, sizeof(logDir));
    char text[1024];
    KxResult r = KxBase_MakeCrashFile(g_dumpPath);
    // `%p` of the registered parameter prints as "param=0x1234" with glibc, which is the text the
    // parent searches for.
    int n = snprintf(text, sizeof(text), "address=%p param=%p dump=%u log=%u:%s\n", address, param, unsigned(r),
                     unsigned(lr), logDir);
    // A failed write exits normally with 98. The parent then sees an exit instead of a signal, and
    // its WIFSIGNALED check fails.
    if (write(fd, text, size_t(n)) != n)
        _exit(98);
    close(fd);
}

// A real fault, not one the undefined-behaviour checker reports first.
__attribute__((no_sanitize("undefined"), noinline)) void storeThroughNull(volatile int* p)
{
    *p = 1;
}

// Volatile and always 1, so the compiler cannot prove the recursion endless and turn it into a
// loop or remove it.
volatile int g_keepGoing = 1;

// Runs the stack out; the handler then needs its alternate stack.
__attribute__((noinline, no_sanitize("address", "undefined"))) int exhaustStack(int depth)
{
    // 512 volatile bytes per frame make each level use real stack, so the limit is reached after
    // about the stack size divided by 512 calls.
    volatile char pad[512];
    pad[0] = char(depth);
    // The addition after the recursive call keeps it out of tail position, so every level keeps
    // its own frame.
    if (g_keepGoing)
        return exhaustStack(depth + 1) + pad[0];
    return pad[0];
}

} // namespace

// QtTest runs the private slots in declaration order, initTestCase first. crashFileOutsideACrash
// depends on a file that profileFailedWriteKeepsFile leaves in m_work.
class TestNyBase : public QObject {
    Q_OBJECT

private:
    // Scratch folder shared by the profile, folder, log-independent and crash tests. It is created
    // once and never emptied between tests.
    QString m_work;

private slots:
    void initTestCase()
    {
        // mkpath also succeeds when the folder already exists, so a rerun in the same home does
        // not fail here.
        m_work = orvotest::homePath() + "/work";
        QVERIFY(QDir().mkpath(m_work));
    }

    // ---- images -------------------------------------------------------

    void createImage()
    {
        // Types 1 to 6 and origins 0 and 1 form the accepted range. createImageRejects probes 0, 7
        // and 2 just outside it.
        for (int type = 1; type <= 6; ++type) {
            for (int origin = 0; origin <= 1; ++origin) {
                ImageHolder h;
                QCOMPARE(KxBase_CreateImage(13, 3, type, origin, &h.img), KX_OK);
                KxImageInfo info = infoOf(h.img);
                QCOMPARE(info.width, 13);
                QCOMPARE(info.height, 3);
                QCOMPARE(info.type, type);
                QCOMPARE(info.origin, origin);
                // Rows are aligned to multiples of 4 bytes.
                QCOMPARE(info.widthStep % 4, 0);
                // These are the packed row sizes for width 13 by type index (index 0 is unused): 2
                // bytes for 1-bit, 13 for grey, 39 for the three-byte types 3 and 4, and 52 for
                // the four-byte types 5 and 6. The step must be the smallest multiple of 4 not
                // below that, for example 40 for 39.
                const int minStep[] = { 0, 2, 13, 39, 39, 52, 52 };
                QVERIFY(info.widthStep >= minStep[type] && info.widthStep < minStep[type] + 4);
                unsigned char* data = nullptr;
                QCOMPARE(KxBase_GetImageData(h.img, &data), KX_OK);
                // All three rows, padding included, must start as zero bytes.
                QCOMPARE(QByteArray(reinterpret_cast<char*>(data), info.widthStep * 3),
                         QByteArray(info.widthStep * 3, '\0'));
                int32_t xd = -1, yd = -1;
                // A new image reports 0 dpi in both directions until SetImageDpi is called.
                QCOMPARE(KxBase_GetImageDpi(h.img, &xd, &yd), KX_OK);
                QCOMPARE(xd, 0);
                QCOMPARE(yd, 0);
            }
        }
    }

    void createImageRejects()
    {
        struct Case { int w, h, type, origin; };
        // Covers zero and negative sizes, type 0 and 7, origin 2, and three sizes whose pixel
        // count or row length is too large.
        const Case cases[] = {
            { 0, 5, 2, 1 }, { 5, 0, 2, 1 }, { -3, 5, 2, 1 }, { 5, 5, 0, 1 }, { 5, 5, 7, 1 }, { 5, 5, 2, 2 },
            { 65536, 32769, 1, 1 },    // just above 2^30 pixels
            { 1 << 30, 1, 6, 1 },      // 2^30 pixels, but a row of 4 GiB
            { INT32_MAX, INT32_MAX, 2, 1 },
        };
        for (const Case& c : cases) {
            // The handle is pre-set to a non-null value so that the check that a failed call
            // writes null actually tests something.
            KxImage img = reinterpret_cast<KxImage>(0x1);
            QCOMPARE(KxBase_CreateImage(c.w, c.h, c.type, c.origin, &img), KX_E_INVALIDARG);
            QVERIFY(img == nullptr);
        }
        QCOMPARE(KxBase_CreateImage(5, 5, 2, 1, nullptr), KX_E_INVALIDARG);
        // A null handle is accepted by destroy, but refused by info and clone.
        QCOMPARE(KxBase_DestroyImage(nullptr), KX_OK);
        KxImageInfo info;
        QCOMPARE(KxBase_GetImageInfo(nullptr, &info), KX_E_INVALIDARG);
        KxImage copy = nullptr;
        QCOMPARE(KxBase_CloneImage(nullptr, 0, 0, &copy), KX_E_INVALIDARG);
    }

    // Runs in a forked child so that the address-space limit never applies to the test runner
    // itself. Exit codes 50, 51 and 53 mark setup failures, and 52 marks a wrong result.
    void imageOutOfMemory()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("an address-space limit cannot be combined with a sanitizer's shadow memory");
#endif
        // In a child whose address space cannot hold a 1 GiB image.
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ImageHolder small;
            // A 1 MB grey image is allocated before the limit, to show that ordinary creation
            // works in this child.
            if (KxBase_CreateImage(1000, 1000, KX_IMAGE_GRAY, 1, &small.img) != KX_OK)
                _exit(50);
            // Room for 256 MiB more than the process already maps.
            unsigned long pages = 0;
            // The first field of /proc/self/statm is the total mapped size in pages.
            FILE* statm = fopen("/proc/self/statm", "r");
            if (!statm || fscanf(statm, "%lu", &pages) != 1)
                _exit(53);
            fclose(statm);
            // The limit is the current mapping plus 256 MiB. For example, 50000 pages of 4096
            // bytes (about 195 MiB) give about 451 MiB, and the 32768x32768 grey image needs 1 GiB
            // on top.
            const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
            struct rlimit lim = { room, room };
            if (setrlimit(RLIMIT_AS, &lim) != 0)
                _exit(51);
            // Both outputs start non-null so that the later null checks show the failing calls
            // cleared them.
            KxImage big = reinterpret_cast<KxImage>(0x1), copy = reinterpret_cast<KxImage>(0x1);
            const KxResult created = KxBase_CreateImage(32768, 32768, KX_IMAGE_GRAY, 1, &big);
            // A clone that needs four times the source's memory.
            ImageHolder wide;
            // The 1-bit source is 2048 bytes per row times 8192 rows, 16 MiB, which fits. The RGBA
            // copy needs 65536 bytes per row, 512 MiB, which cannot fit in the 256 MiB of room. If
            // this create failed, the clone would get a null source and the child would exit with
            // 52.
            KxBase_CreateImage(16384, 8192, KX_IMAGE_BW, 1, &wide.img);
            const KxResult cloned = KxBase_CloneImage(wide.img, KX_IMAGE_RGBA, 0, &copy);
            // The child succeeds only if both large allocations report KX_E_NOMEMORY and leave
            // their outputs null.
            _exit(created == KX_E_NOMEMORY && !big && cloned == KX_E_NOMEMORY && !copy ? 0 : 52);
        }
        int status = 0;
        // waitpid reaps the child. A normal exit with status 0 is the only pass.
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void createImageWithData()
    {
        // 7x5 RGB rows 40 bytes apart in the source; the copy packs them to 24.
        QByteArray src(40 * 5, '\0');
        // Because 7 is odd, i*7+1 modulo 256 is distinct for all 200 bytes, so any misplaced byte
        // is detected.
        for (int i = 0; i < src.size(); ++i)
            src[i] = char(i * 7 + 1);
        // The fields are width, height, type, widthStep and origin. 7 RGB pixels use 21 bytes,
        // which rounds up to 24.
        KxImageInfo info { 7, 5, KX_IMAGE_RGB, 40, KX_ORIGIN_TOP };
        ImageHolder h;
        QCOMPARE(KxBase_CreateImageWithData(src.constData(), &info, &h.img), KX_OK);
        QCOMPARE(infoOf(h.img).widthStep, 24);
        // Only the 21 pixel bytes of each row are compared. The 19 source bytes between rows must
        // not be carried over, and paddingIsZero checks the three bytes of padding.
        for (int y = 0; y < 5; ++y)
            QCOMPARE(QByteArray(reinterpret_cast<char*>(rowOf(h.img, y)), 21), src.mid(40 * y, 21));
        QVERIFY(paddingIsZero(h.img));

        // 1-bit, high bit first: 0x80 is a white first pixel; bits past the width are dropped.
        const unsigned char bw[] = { 0x80, 0xFF, 0, 0, 0x7F, 0xFF, 0, 0 };
        KxImageInfo bwInfo { 11, 2, KX_IMAGE_BW, 4, KX_ORIGIN_TOP };
        ImageHolder b;
        QCOMPARE(KxBase_CreateImageWithData(bw, &bwInfo, &b.img), KX_OK);
        QCOMPARE(getPx(b.img, 0, 0).r, 255);
        QCOMPARE(getPx(b.img, 1, 0).r, 0);
        QCOMPARE(getPx(b.img, 0, 1).r, 0);
        // Pixel 10 of row 1 is bit 0x20 of byte 0xFF, so it is white.
        QCOMPARE(getPx(b.img, 10, 1).r, 255);
        QVERIFY(paddingIsZero(b.img));

        KxImage bad = nullptr;
        // A stride of 20 is below the 21 bytes that 7 RGB pixels need, so the data cannot be laid
        // out and the call is refused.
        KxImageInfo shortRows { 7, 5, KX_IMAGE_RGB, 20, KX_ORIGIN_TOP };
        QCOMPARE(KxBase_CreateImageWithData(src.constData(), &shortRows, &bad), KX_E_INVALIDARG);
        QCOMPARE(KxBase_CreateImageWithData(nullptr, &info, &bad), KX_E_INVALIDARG);
        // Both refused calls leave the output null.
        QVERIFY(bad == nullptr);
    }

    // Every source type and origin to every target type and origin, odd sizes.
    void cloneConversions()
    {
        // Odd widths force row padding, and width 13 ends 1-bit rows mid-byte.
        const QSize sizes[] = { QSize(7, 5), QSize(13, 3) };
        // Origin argument 0 keeps the source origin. The other two values select top or bottom,
        // and the mapping is spelled out where wantOrigin is computed.
        const int origins[] = { 0, KX_ORIGIN_TOP, KX_CLONE_ORIGIN_BOTTOM };
        for (QSize sz : sizes) {
            for (int st = 1; st <= 6; ++st) {
                for (int so = 0; so <= 1; ++so) {
                    ImageHolder src;
                    QCOMPARE(KxBase_CreateImage(sz.width(), sz.height(), st, so, &src.img), KX_OK);
                    fillPattern(src.img);
                    QCOMPARE(KxBase_SetImageDpi(src.img, 300, 150), KX_OK);
                    // Target type 0 means keeping the source type, so each source is also cloned
                    // unchanged.
                    for (int dt = 0; dt <= 6; ++dt) {
                        for (int oArg : origins) {
                            ImageHolder dst;
                            QCOMPARE(KxBase_CloneImage(src.img, dt, oArg, &dst.img), KX_OK);
                            const int wantType = dt ? dt : st;
                            // With argument 0 the source origin is kept; KX_ORIGIN_TOP yields
                            // origin 1 and the bottom argument yields 0.
                            const int wantOrigin = oArg == 0 ? so : oArg == KX_ORIGIN_TOP ? 1 : 0;
                            KxImageInfo di = infoOf(dst.img);
                            QCOMPARE(di.type, wantType);
                            QCOMPARE(di.origin, wantOrigin);
                            QCOMPARE(di.width, sz.width());
                            QCOMPARE(di.height, sz.height());
                            QCOMPARE(di.widthStep % 4, 0);
                            QVERIFY2(paddingIsZero(dst.img), qPrintable(QString("%1->%2").arg(st).arg(wantType)));
                            int32_t xd = 0, yd = 0;
                            KxBase_GetImageDpi(dst.img, &xd, &yd);
                            QCOMPARE(xd, 300);
                            QCOMPARE(yd, 150);
                            for (int y = 0; y < sz.height(); ++y)
                                for (int x = 0; x < sz.width(); ++x) {
                                    // Comparison is by logical coordinates via getPx, so an origin
                                    // change must flip the memory rows while keeping the picture
                                    // the same.
                                    const Px want = expectedPx(st, getPx(src.img, x, y), wantType);
                                    if (!(getPx(dst.img, x, y) == want))
                                        QFAIL(qPrintable(QString("type %1/%2 -> %3/%4 at %5,%6")
                                                             .arg(st).arg(so).arg(wantType).arg(wantOrigin).arg(x).arg(y)));
                                }
                        }
                    }
                }
            }
        }
    }

    // Literal values of the conversion rules, so a wrong formula cannot hide
    // behind the test's own model.
    void conversionValues()
    {
        // Five RGBA pixels, all with alpha 9: red, green, blue, grey 128 and grey 127.
        const unsigned char rgba[] = { 255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 128, 128, 128, 9, 127, 127, 127, 9 };
        // 5 pixels times 4 bytes gives exactly 20, with no padding.
        KxImageInfo info { 5, 1, KX_IMAGE_RGBA, 20, KX_ORIGIN_TOP };
        ImageHolder src, grey, bw, bgr, bgra, back;
        QCOMPARE(KxBase_CreateImageWithData(rgba, &info, &src.img), KX_OK);
        QCOMPARE(KxBase_CloneImage(src.img, KX_IMAGE_GRAY, 0, &grey.img), KX_OK);
        const unsigned char* g = rowOf(grey.img, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(g), 5), QByteArray("\x4c\x96\x1d\x80\x7f", 5)); // 76 150 29 128 127
        QCOMPARE(KxBase_CloneImage(src.img, KX_IMAGE_BW, 0, &bw.img), KX_OK);
        // The bits are high first: red (76) 0, green (150) 1, blue (29) 0, grey 128 gives 1 and
        // grey 127 gives 0. That is binary 01010 in the top five bits, 0x50.
        QCOMPARE(int(rowOf(bw.img, 0)[0]), 0x50); // green (150) and grey 128 are white
        QCOMPARE(KxBase_CloneImage(src.img, KX_IMAGE_BGR, 0, &bgr.img), KX_OK);
        // The first pixel, red, is stored by BGR as 0, 0, 255.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rowOf(bgr.img, 0)), 3), QByteArray("\0\0\xff", 3));
        QCOMPARE(KxBase_CloneImage(src.img, KX_IMAGE_BGRA, 0, &bgra.img), KX_OK);
        // RGBA to BGRA keeps alpha 9.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rowOf(bgra.img, 0)), 4), QByteArray("\0\0\xff\x09", 4));
        QCOMPARE(KxBase_CloneImage(bw.img, KX_IMAGE_RGBA, 0, &back.img), KX_OK);
        // The 1-bit image read back as RGBA: the black first pixel gives 0,0,0,255 and the white
        // second gives four 255s. Alpha is opaque because the 1-bit type has none.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rowOf(back.img, 0)), 8), QByteArray("\0\0\0\xff\xff\xff\xff\xff", 8));
        KxImage none = nullptr;
        // Target type 7 and origin argument 3 are both out of range. Both calls leave the output
        // null.
        QCOMPARE(KxBase_CloneImage(src.img, 7, 0, &none), KX_E_INVALIDARG);
        QCOMPARE(KxBase_CloneImage(src.img, 0, 3, &none), KX_E_INVALIDARG);
        QVERIFY(none == nullptr);
    }

    void rotationLiteral()
    {
        // 3x2 grey: rows 1 2 3 / 4 5 6.
        const unsigned char px[] = { 1, 2, 3, 0, 4, 5, 6, 0 };
        KxImageInfo info { 3, 2, KX_IMAGE_GRAY, 4, KX_ORIGIN_TOP };
        ImageHolder src, left, right;
        QCOMPARE(KxBase_CreateImageWithData(px, &info, &src.img), KX_OK);
        QCOMPARE(KxBase_CreateImage(2, 3, KX_IMAGE_GRAY, KX_ORIGIN_TOP, &left.img), KX_OK);
        QCOMPARE(KxBase_CreateImage(2, 3, KX_IMAGE_GRAY, KX_ORIGIN_TOP, &right.img), KX_OK);
        QCOMPARE(KxBase_ImageRotateLeft(src.img, left.img), KX_OK);
        QCOMPARE(KxBase_ImageRotateRight(src.img, right.img), KX_OK);
        // Concatenates the two pixels of each of the three logical rows of a 2x3 result.
        auto rows = [](KxImage img) {
            QByteArray out;
            for (int y = 0; y < 3; ++y)
                out += QByteArray(reinterpret_cast<const char*>(rowOf(img, y)), 2);
            return out;
        };
        // Rotating left puts source column 2, read top to bottom (3, 6), into target row 0.
        QCOMPARE(rows(left.img), QByteArray("\x03\x06\x02\x05\x01\x04", 6));  // counter-clockwise
        QCOMPARE(rows(right.img), QByteArray("\x04\x01\x05\x02\x06\x03", 6)); // clockwise
        // A 180-degree turn can use the same image as source and target, because its geometry does
        // not change.
        QCOMPARE(KxBase_ImageRotate180(src.img, src.img), KX_OK);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rowOf(src.img, 0)), 3), QByteArray("\x06\x05\x04", 3));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rowOf(src.img, 1)), 3), QByteArray("\x03\x02\x01", 3));

        // Wrong target geometry or type is refused.
        ImageHolder wrong, grey;
        // A 3x2 target is not the transposed size of the 3x2 source, and the RGB target below
        // differs in type.
        QCOMPARE(KxBase_CreateImage(3, 2, KX_IMAGE_GRAY, 1, &wrong.img), KX_OK);
        QCOMPARE(KxBase_ImageRotateLeft(src.img, wrong.img), KX_E_INVALIDARG);
        QCOMPARE(KxBase_CreateImage(2, 3, KX_IMAGE_RGB, 1, &grey.img), KX_OK);
        QCOMPARE(KxBase_ImageRotateRight(src.img, grey.img), KX_E_INVALIDARG);
        QCOMPARE(KxBase_ImageRotate180(src.img, left.img), KX_E_INVALIDARG);
        // Left rotation of the 3x2 source needs a 2x3 target, so using the source itself is
        // refused.
        QCOMPARE(KxBase_ImageRotateLeft(src.img, src.img), KX_E_INVALIDARG);
    }

    // Every type (1-bit included), odd sizes, mixed origins; the resolution
    // goes to the target unchanged.
    void rotations()
    {
        // Non-square sizes catch swapped width and height, and 1x1 is the degenerate case.
        const QSize sizes[] = { QSize(7, 5), QSize(13, 3), QSize(9, 17), QSize(1, 1) };
        for (QSize sz : sizes) {
            const int w = sz.width(), h = sz.height();
            for (int type = 1; type <= 6; ++type) {
                for (int so = 0; so <= 1; ++so) {
                    for (int to = 0; to <= 1; ++to) {
                        ImageHolder src, left, right, half, inPlace;
                        QCOMPARE(KxBase_CreateImage(w, h, type, so, &src.img), KX_OK);
                        fillPattern(src.img);
                        KxBase_SetImageDpi(src.img, 200, 300);
                        QCOMPARE(KxBase_CreateImage(h, w, type, to, &left.img), KX_OK);
                        QCOMPARE(KxBase_CreateImage(h, w, type, to, &right.img), KX_OK);
                        QCOMPARE(KxBase_CreateImage(w, h, type, to, &half.img), KX_OK);
                        QCOMPARE(KxBase_ImageRotateLeft(src.img, left.img), KX_OK);
                        QCOMPARE(KxBase_ImageRotateRight(src.img, right.img), KX_OK);
                        QCOMPARE(KxBase_ImageRotate180(src.img, half.img), KX_OK);
                        QCOMPARE(KxBase_CloneImage(src.img, 0, 0, &inPlace.img), KX_OK);
                        QCOMPARE(KxBase_ImageRotate180(inPlace.img, inPlace.img), KX_OK);
                        // Left: target (tx,ty) comes from source (w-1-ty, tx), so for 7x5 target
                        // (0,0) holds source (6,0), the top-right corner. Right: target (tx,ty)
                        // comes from source (ty, h-1-tx), so target (0,0) holds the bottom-left
                        // (0,4).
                        for (int ty = 0; ty < w; ++ty)
                            for (int tx = 0; tx < h; ++tx) {
                                QCOMPARE(rawPx(left.img, tx, ty), rawPx(src.img, w - 1 - ty, tx));
                                QCOMPARE(rawPx(right.img, tx, ty), rawPx(src.img, ty, h - 1 - tx));
                            }
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x) {
                                // 180 degrees: (x,y) comes from (w-1-x, h-1-y), both for a
                                // separate target and in place.
                                QCOMPARE(rawPx(half.img, x, y), rawPx(src.img, w - 1 - x, h - 1 - y));
                                QCOMPARE(rawPx(inPlace.img, x, y), rawPx(src.img, w - 1 - x, h - 1 - y));
                            }
                        // All rotated images must have zero padding and carry the source's 200x300
                        // dpi.
                        for (KxImage img : { left.img, right.img, half.img, inPlace.img }) {
                            QVERIFY(paddingIsZero(img));
                            int32_t xd = 0, yd = 0;
                            KxBase_GetImageDpi(img, &xd, &yd);
                            QCOMPARE(xd, 200);
                            QCOMPARE(yd, 300);
                        }
                    }
                }
            }
        }
    }

    // ---- profiles -----------------------------------------------------

    void profileKeepsLayout()
    {
        const QString file = m_work + "/layout.ini";
        // The file has comments, a key with spaces around '=', and a blank line before [other],
        // all of which must survive the edits.
        QVERIFY(writeFile(file, "; settings\n[global]\nlanguage=chinese\n; note\n[save]\nautoSave = 1\n"
                                "cachePath=/x/Cache/\n\n[other]\na=1\n"));
        // The file starts as 0604. The check below expects 0600 after a write.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        const QByteArray f = file.toUtf8();
        // The edited line loses its spaces ("autoSave=0"). The new key in [global] is inserted
        // after the section's last key, before the "; note" comment. The new section is appended
        // after a blank line.
        QCOMPARE(KxBase_SetProfileInt(f, "save", "autoSave", 0), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, "global", "newKey", "v"), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, "brand", "new", "1"), KX_OK);
        QCOMPARE(readAll(file), QByteArray("; settings\n[global]\nlanguage=chinese\nnewKey=v\n; note\n[save]\n"
                                           "autoSave=0\ncachePath=/x/Cache/\n\n[other]\na=1\n\n[brand]\nnew=1\n"));
        QCOMPARE(fileMode(file), 0600);
        QCOMPARE(profileString(file, "save", "cachePath"), QString("/x/Cache/"));
        QCOMPARE(profileString(file, "save", "CachePath"), QString("<def>")); // keys are case-sensitive
        int32_t v = -1;
        QCOMPARE(KxBase_GetProfileInt(f, "save", "autoSave", 7, &v), KX_OK);
        QCOMPARE(v, 0);
        // No temporary files left beside it.
        QCOMPARE(filesBeside(m_work, "*layout*"), 1);
    }

    void profileValues()
    {
        const QString file = m_work + "/values.ini";
        const QByteArray f = file.toUtf8();
        // Missing file and key: the default, cut to the buffer too.
        QCOMPARE(profileString(file, "global", "language", "chinese"), QString("chinese"));
        QCOMPARE(profileString(file, "global", "language", "chinese", 4), QString("chi"));
        int32_t v = 0;
        QCOMPARE(KxBase_GetProfileInt(f, "s", "n", 42, &v), KX_OK);
        QCOMPARE(v, 42);
        // Reads against a missing file return defaults without creating it.
        QVERIFY(!QFile::exists(file)); // reading creates nothing

        // A 602-byte value read into a 512-byte buffer gives its first 511 characters and a
        // terminator.
        const QByteArray longValue(600, 'x');
        QCOMPARE(KxBase_SetProfileString(f, "s", "long", (longValue + "yz").constData()), KX_OK);
        QByteArray buf(512, '\x7f');
        QCOMPARE(KxBase_GetProfileString(f, "s", "long", "", buf.data(), 512), KX_OK);
        QCOMPARE(qstrlen(buf.constData()), 511u);
        QCOMPARE(QByteArray(buf.constData()), longValue.left(511));

        QCOMPARE(KxBase_SetProfileInt(f, "s", "neg", -12345), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, "s", "text", "abc"), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, "s", "padded", "  two sides  "), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, "s", "quoted", "\"q\""), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, "s", "empty", ""), KX_OK);
        QCOMPARE(KxBase_GetProfileInt(f, "s", "neg", 0, &v), KX_OK);
        QCOMPARE(v, -12345);
        // A value that is not a number reads as the default, 9.
        QCOMPARE(KxBase_GetProfileInt(f, "s", "text", 9, &v), KX_OK);
        QCOMPARE(v, 9);
        // Blanks at both ends of a written value are kept on read-back, and quotes written by the
        // program are kept too.
        QCOMPARE(profileString(file, "s", "padded"), QString("  two sides  "));
        QCOMPARE(profileString(file, "s", "quoted"), QString("\"q\""));
        QCOMPARE(profileString(file, "s", "empty"), QString(""));

        // Values and names that would break the line structure are refused.
        QCOMPARE(KxBase_SetProfileString(f, "s", "k", "two\nlines"), KX_E_INVALIDARG);
        QCOMPARE(KxBase_SetProfileString(f, "s", "a=b", "v"), KX_E_INVALIDARG);
        QCOMPARE(KxBase_SetProfileString(f, "a]b", "k", "v"), KX_E_INVALIDARG);
        QCOMPARE(KxBase_SetProfileString(f, "", "k", "v"), KX_E_INVALIDARG);
        QCOMPARE(KxBase_SetProfileString(nullptr, "s", "k", "v"), KX_E_INVALIDARG);
    }

    void profileSections()
    {
        const QString file = m_work + "/sections.ini";
        const QByteArray f = file.toUtf8();
        // Section names are UTF-8 and are used byte-for-byte.
        const QByteArray scheme = QString::fromUtf8("扫描方案 1").toUtf8();
        const QByteArray renamed = QString::fromUtf8("新方案").toUtf8();
        QCOMPARE(KxBase_SetProfileString(f, "aquire", "cfgNameList", scheme), KX_OK);
        QCOMPARE(KxBase_SetProfileString(f, scheme, "namePrefix", "NYScan"), KX_OK);
        QCOMPARE(KxBase_SetProfileInt(f, scheme, "digit", 3), KX_OK);
        QCOMPARE(KxBase_SetProfileInt(f, "saveParam", "jpegQuality", 80), KX_OK);
        QCOMPARE(profileString(file, scheme, "namePrefix"), QString("NYScan"));

        // Renaming moves the section's keys under the new name.
        QCOMPARE(KxBase_RenameProfileSection(f, scheme, renamed), KX_OK);
        QCOMPARE(profileString(file, scheme, "namePrefix"), QString("<def>"));
        QCOMPARE(profileString(file, renamed, "namePrefix"), QString("NYScan"));
        int32_t v = 0;
        KxBase_GetProfileInt(f, renamed, "digit", 0, &v);
        QCOMPARE(v, 3);
        // Renaming onto an existing section would merge two schemes: refused, nothing changes.
        const QByteArray before = readAll(file);
        // A target name that already exists gives KX_E_REFUSED, and a missing source gives
        // KX_E_NOTEXIST. Neither changes a byte of the file.
        QCOMPARE(KxBase_RenameProfileSection(f, renamed, "saveParam"), KX_E_REFUSED);
        QCOMPARE(KxBase_RenameProfileSection(f, "nothere", "x"), KX_E_NOTEXIST);
        QCOMPARE(readAll(file), before);

        QCOMPARE(KxBase_RemoveProfileSection(f, renamed), KX_OK);
        QCOMPARE(profileString(file, renamed, "namePrefix"), QString("<def>"));
        QCOMPARE(profileString(file, "aquire", "cfgNameList"), QString::fromUtf8(scheme));
        QCOMPARE(profileString(file, "saveParam", "jpegQuality"), QString("80"));
        QCOMPARE(KxBase_RemoveProfileSection(f, renamed), KX_E_NOTEXIST);
        // Removal drops the header and all of the section's lines, leaving exactly the two other
        // sections separated by a blank line.
        QCOMPARE(readAll(file), QByteArray("[aquire]\ncfgNameList=") + scheme + "\n\n[saveParam]\njpegQuality=80\n");

        // A scheme name with blanks at its ends round-trips; a hand-edited
        // "[ name ]" is found by its plain name.
        QCOMPARE(KxBase_SetProfileString(f, " my scheme ", "namePrefix", "P"), KX_OK);
        QCOMPARE(profileString(file, " my scheme ", "namePrefix"), QString("P"));
        // The file is overwritten with a header that has blanks inside the brackets.
        QVERIFY(writeFile(file, "[ spaced ]\nk=v\n"));
        QCOMPARE(profileString(file, "spaced", "k"), QString("v"));
        QCOMPARE(KxBase_RenameProfileSection(f, "spaced", "plain"), KX_OK);
        // Renaming writes the new header without the blanks and leaves the rest as it was.
        QCOMPARE(readAll(file), QByteArray("[plain]\nk=v\n"));
    }

    void profileMalformed()
    {
        const QString file = m_work + "/malformed.ini";
        // The file contains a byte-order mark, CRLF endings, a line without '=', an unclosed
        // "[broken", a key-less "=novalue", two NUL bytes, a quoted value, a second [good]
        // section, and a final "[tail" without a line feed.
        static const char raw[] = "\xEF\xBB\xBFtop=1\n[good]\r\nk1 = v1 \r\ngarbage line\n[broken\nk2=v2\n"
                                  "=novalue\n[empty]\n\0\0binary\nk3=\"  spaced  \"\n[good]\nk4=dup\n[tail";
        // The literal's own terminator is dropped, but the embedded NUL bytes stay in the data.
        const QByteArray original(raw, int(sizeof(raw) - 1));
        QVERIFY(writeFile(file, original));
        // Blanks around the key and value and the trailing CR are stripped on read.
        QCOMPARE(profileString(file, "good", "k1"), QString("v1"));
        QCOMPARE(profileString(file, "good", "k2"), QString("v2")); // "[broken" opens no section
        // Surrounding quotes are removed, and the blanks inside them are kept.
        QCOMPARE(profileString(file, "empty", "k3"), QString("  spaced  "));
        // A repeated [good] header continues the same section, so k4 is found.
        QCOMPARE(profileString(file, "good", "k4"), QString("dup"));
        // "top=1" comes before any header, so it belongs to no section.
        QCOMPARE(profileString(file, "good", "top"), QString("<def>"));
        QCOMPARE(profileString(file, "tail", "x"), QString("<def>"));
        // Editing one key leaves every other byte as it was.
        QCOMPARE(KxBase_SetProfileString(file.toUtf8(), "good", "k1", "new"), KX_OK);
        QByteArray expected = original;
        // Only the edited line changes: its spaces and CR go. The rewrite also adds a line feed
        // after the unterminated "[tail".
        expected.replace("k1 = v1 \r", "k1=new");
        QCOMPARE(readAll(file), expected + "\n");

        // Pure binary noise reads as nothing, and a folder is not a profile.
        QByteArray noise(4096, '\0');
        // Noise bytes derived from the index. The file has no usable lines, so every key reads as
        // the default.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) ^ (i >> 3));
        QVERIFY(writeFile(file, noise));
        QCOMPARE(profileString(file, "good", "k1"), QString("<def>"));
        // A folder given as the profile path reads as defaults.
        QCOMPARE(profileString(m_work, "good", "k1"), QString("<def>"));
    }

    void profileFailedWriteKeepsFile()
    {
        // The folder is a regular file.
        const QString plain = m_work + "/plain";
        QVERIFY(writeFile(plain, "not a folder"));
        // The parent path is a regular file, so the profile cannot be created beneath it, and that
        // file keeps its content.
        QVERIFY(KxBase_SetProfileString((plain + "/config.ini").toUtf8(), "s", "k", "v") != KX_OK);
        QCOMPARE(readAll(plain), QByteArray("not a folder"));

        // A write that runs out of room half way (file-size limit standing in
        // for a full disk): the old file stays whole, with its mode.
        const QString file = m_work + "/full.ini";
        const QByteArray f = file.toUtf8();
        QCOMPARE(KxBase_SetProfileString(f, "global", "language", "english"), KX_OK);
        const QByteArray before = readAll(file);
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 64;
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would kill the test process. With the
        // signal ignored, the oversized write fails instead.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const KxResult r = KxBase_SetProfileString(f, "save", "cachePath", QByteArray(200, 'c').constData());
        // Limit and handler are restored before any check, so a failing QCOMPARE cannot leave them
        // in place for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        QVERIFY(r != KX_OK);
        QCOMPARE(readAll(file), before);
        QCOMPARE(fileMode(file), 0600);
        // A failed write must leave no temporary file behind.
        QCOMPARE(filesBeside(m_work, "*full.ini*"), 1);

        // A real full disk, where a small file system can be mounted.
        const QString disk = m_work + "/disk";
        QVERIFY(QDir().mkpath(disk));
        const QByteArray diskName = QFile::encodeName(disk);
        // Mounting usually needs privileges. When it fails, the test returns and passes on the
        // file-size-limit check alone.
        if (QProcess::execute("mount", { "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk }) != 0) {
            qInfo("no tmpfs mount here; the file-size limit above stands in for a full disk");
            return;
        }
        // The unmount runs on every way out of the function, including a failing QCOMPARE.
        struct Unmount {
            QByteArray dir;
            ~Unmount() { QProcess::execute("umount", { QString::fromLocal8Bit(dir) }); }
        } unmount { diskName };
        const QByteArray onDisk = QFile::encodeName(disk + "/config.ini");
        QCOMPARE(KxBase_SetProfileString(onDisk, "global", "language", "chinese"), KX_OK);
        const QByteArray kept = readAll(disk + "/config.ini");
        QFile filler(disk + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // Writes 4 KiB blocks until a write or flush fails, which means the 64 KiB file system is
        // full.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        // An 8192-byte value cannot fit in what is left, so the write must fail.
        QVERIFY(KxBase_SetProfileString(onDisk, "save", "cachePath", QByteArray(8192, 'c').constData()) != KX_OK);
        QCOMPARE(readAll(disk + "/config.ini"), kept);
        QCOMPARE(fileMode(disk + "/config.ini"), 0600);
        // Only the profile and the filler may exist, so no temporary copy is left.
        QCOMPARE(filesBeside(disk, "*"), 2); // config.ini and the filler
    }

    void profileConcurrentWriters()
    {
        // Each thread gets the shared file and its own id, so its keys ("t1_…", "t2_…") never
        // collide.
        struct Job {
            QByteArray file;
            int id;
        };
        const QByteArray file = (m_work + "/concurrent.ini").toUtf8();
        // Each thread makes 40 separate read-modify-write calls. Results are ignored here and
        // checked through read-back.
        auto writer = [](KxThread, void* p) {
            Job* job = static_cast<Job*>(p);
            for (int i = 0; i < 40; ++i)
                KxBase_SetProfileInt(job->file, "s", QString("t%1_%2").arg(job->id).arg(i).toUtf8(), i);
        };
        Job a { file, 1 }, b { file, 2 };
        KxThread ta = nullptr, tb = nullptr;
        QCOMPARE(KxBase_OpenThread(writer, &a, &ta), KX_OK);
        QCOMPARE(KxBase_OpenThread(writer, &b, &tb), KX_OK);
        // The reads below rely on CloseThread waiting for each writer to finish, as
        // threadsAndLocks shows with its counter.
        KxBase_CloseThread(ta);
        KxBase_CloseThread(tb);
        // All 80 keys must be present, so no writer's update overwrote the other's.
        for (int id = 1; id <= 2; ++id)
            for (int i = 0; i < 40; ++i) {
                int32_t v = -1;
                KxBase_GetProfileInt(file, "s", QString("t%1_%2").arg(id).arg(i).toUtf8(), -1, &v);
                QCOMPARE(v, i);
            }
    }

    // Two processes writing the same profile keep every key of both: each
    // read-modify-write waits for the other's.
    void profileConcurrentProcesses()
    {
        const QByteArray file = (m_work + "/processes.ini").toUtf8();
        pid_t children[2];
        // Two forked children each write 200 distinct keys named p0_… and p1_….
        for (int id = 0; id < 2; ++id) {
            children[id] = fork();
            QVERIFY(children[id] >= 0);
            if (children[id] == 0) {
                int failures = 0;
                char key[32];
                for (int i = 0; i < 200; ++i) {
                    snprintf(key, sizeof key, "p%d_%d", id, i);
                    failures += KxBase_SetProfileInt(file.constData(), "s", key, i) != KX_OK;
                }
                // _exit skips the Qt and test teardown in the child, and the exit code carries the
                // failure count as 0 or 1.
                _exit(failures ? 1 : 0);
            }
        }
        for (pid_t child : children) {
            int status = -1;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // 400 surviving keys is 2 processes times 200 keys. Any lost update lowers the count.
        int kept = 0;
        for (int id = 0; id < 2; ++id)
            for (int i = 0; i < 200; ++i) {
                int32_t v = -1;
                KxBase_GetProfileInt(file, "s", QString("p%1_%2").arg(id).arg(i).toUtf8(), -1, &v);
                kept += v == i;
            }
        QCOMPARE(kept, 400);
    }

    // ---- paths --------------------------------------------------------

    void programFolders()
    {
        char buf[512];
        const QString home = orvotest::homePath();
        QCOMPARE(KxBase_GetProcessName(buf, sizeof(buf)), KX_OK);
        // The process name is the executable's base name.
        QCOMPARE(QString(buf), QString("tst_nybase"));
        QCOMPARE(KxBase_GetModuleName(buf, sizeof(buf)), KX_OK);
        // The module name is compared with the executable's canonical path.
        QCOMPARE(QString(buf), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

        QCOMPARE(KxBase_GetConfigPath(buf, sizeof(buf)), KX_OK);
        // Both folders live under the test home, end with '/', and exist after the call.
        QCOMPARE(QString(buf), home + "/.config/tst_nybase/");
        QVERIFY(QFileInfo(buf).isDir());
        QCOMPARE(KxBase_GetLogFilePath(buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString(buf), home + "/.local/state/tst_nybase/log/");
        QVERIFY(QFileInfo(buf).isDir());
        // A buffer of 5 is too short, so the call fails and leaves an empty string.
        QCOMPARE(KxBase_GetConfigPath(buf, 5), KX_E_INVALIDARG);
        QCOMPARE(buf[0], '\0');

        QCOMPARE(KxBase_GetDocumentsPath(buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString(buf), home + "/Documents/");
        const QString dirs = home + "/.config/user-dirs.dirs";
        // A user-dirs file using $HOME and a UTF-8 folder name. $HOME is expanded and a trailing
        // '/' is added.
        QVERIFY(writeFile(dirs, "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente \xc3\xa4\"\n"));
        QCOMPARE(KxBase_GetDocumentsPath(buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString::fromUtf8(buf), home + QString::fromUtf8("/Dokumente ä/"));
        // An absolute entry is used as given plus '/'.
        QVERIFY(writeFile(dirs, "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"));
        QCOMPARE(KxBase_GetDocumentsPath(buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString(buf), QString("/srv/docs/"));
        // An entry that is neither quoted nor absolute falls back to the home's Documents folder.
        QVERIFY(writeFile(dirs, "XDG_DOCUMENTS_DIR=relative/rubbish\n"));
        QCOMPARE(KxBase_GetDocumentsPath(buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString(buf), home + "/Documents/");
        QFile::remove(dirs);

        // TMPDIR is saved and restored. isNull tells an unset variable apart from one set to an
        // empty value.
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/var/tmp");
        QCOMPARE(KxBase_GetTmpPath(buf, sizeof(buf)), KX_OK);
        QCOMPARE(QString(buf), QString("/var/tmp/"));
        qunsetenv("TMPDIR");
        QCOMPARE(KxBase_GetTmpPath(buf, sizeof(buf)), KX_OK);
        // Without TMPDIR the result is /tmp/.
        QCOMPARE(QString(buf), QString("/tmp/"));
        if (!oldTmp.isNull())
            qputenv("TMPDIR", oldTmp);
    }

    // The suffix is the text after the last dot of the file name, never of a folder. ".hidden"
    // gives an empty prefix and suffix "hidden", and backslashes count as separators.
    void fileNameParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "/a/b/c.tif" << "/a/b/" << "c.tif" << "c" << "tif";
        QTest::newRow("two dots") << "/a/b/c.tar.gz" << "/a/b/" << "c.tar.gz" << "c.tar" << "gz";
        QTest::newRow("dot in folder") << "/a/b.d/c" << "/a/b.d/" << "c" << "c" << "";
        QTest::newRow("hidden") << "/a/.hidden" << "/a/" << ".hidden" << "" << "hidden";
        QTest::newRow("backslashes") << "C:\\x\\y.jpg" << "C:\\x\\" << "y.jpg" << "y" << "jpg";
        QTest::newRow("folder only") << "/a/b/" << "/a/b/" << "" << "" << "";
        QTest::newRow("no folder") << "name." << "" << "name." << "name" << "";
        QTest::newRow("utf8") << QString::fromUtf8("/文档/扫描.jpg") << QString::fromUtf8("/文档/")
                              << QString::fromUtf8("扫描.jpg") << QString::fromUtf8("扫描") << "jpg";
    }

    void fileNameParts()
    {
        QFETCH(QString, name);
        const QByteArray n = name.toUtf8();
        char buf[256];
        QCOMPARE(KxBase_GetFilePath(n, buf, sizeof(buf)), KX_OK);
        QTEST(QString::fromUtf8(buf), "path");
        QCOMPARE(KxBase_GetFileName(n, buf, sizeof(buf)), KX_OK);
        QTEST(QString::fromUtf8(buf), "file");
        QCOMPARE(KxBase_GetFilePrefix(n, buf, sizeof(buf)), KX_OK);
        QTEST(QString::fromUtf8(buf), "prefix");
        QCOMPARE(KxBase_GetFileSuffix(n, buf, sizeof(buf)), KX_OK);
        QTEST(QString::fromUtf8(buf), "suffix");
        // A one-byte buffer holds only the terminator, so only the empty file name of the "folder
        // only" row fits.
        QCOMPARE(KxBase_GetFileName(n, buf, 1), n.endsWith('/') ? KX_OK : KX_E_INVALIDARG);
    }

    void standardise_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // Relative inputs are expected against the current folder at the time the data rows are
        // built.
        const QString cwd = QDir::currentPath();
        QTest::newRow("absolute") << "/a/b/c.jpg" << "/a/b/c.jpg";
        QTest::newRow("relative") << "x/y.jpg" << cwd + "/x/y.jpg";
        QTest::newRow("dot") << "./x" << cwd + "/x";
        QTest::newRow("backslash") << "\\a\\b\\c" << "/a/b/c";
        QTest::newRow("doubled") << "//a///b//c" << "/a/b/c";
        QTest::newRow("dots") << "/a/./b/../c/." << "/a/c";
        // ".." at the root stays at the root.
        QTest::newRow("above root") << "/../../a/.." << "/";
        QTest::newRow("trailing kept") << "/a/b//" << "/a/b/";
        QTest::newRow("mixed trailing") << "/a\\Cache\\" << "/a/Cache/";
        QTest::newRow("root") << "/" << "/";
        // Names that only begin with dots are kept. Only "." and ".." are resolved.
        QTest::newRow("dotted names") << "/a/..b/...c/.d" << "/a/..b/...c/.d";
        QTest::newRow("utf8") << QString::fromUtf8("/文档//扫描/./图.jpg") << QString::fromUtf8("/文档/扫描/图.jpg");
    }

    void standardise()
    {
        QFETCH(QString, input);
        char buf[512];
        QCOMPARE(KxBase_StandardiseFileName(input.toUtf8(), buf, sizeof(buf)), KX_OK);
        QTEST(QString::fromUtf8(buf), "output");
    }

    void standardiseBounds()
    {
        // "/文档" is 7 bytes: it fits 8 exactly; 7 or 5 would cut it, so nothing is written.
        const QByteArray name = QString::fromUtf8("/文档").toUtf8();
        char buf[16];
        QCOMPARE(KxBase_StandardiseFileName(name, buf, 8), KX_OK);
        QCOMPARE(QByteArray(buf), name);
        // Size 7 leaves no room for the terminator, size 5 would split a character, and size 1
        // holds only the terminator.
        for (uint32_t size : { 7u, 5u, 1u }) {
            memset(buf, 'z', sizeof(buf));
            QCOMPARE(KxBase_StandardiseFileName(name, buf, size), KX_E_INVALIDARG);
            QCOMPARE(buf[0], '\0');
            // The byte just past the given size must still be 'z', so nothing was written beyond
            // the buffer.
            QCOMPARE(buf[size], 'z'); // nothing past the buffer
        }
        // An empty or null name and a null buffer are refused.
        QCOMPARE(KxBase_StandardiseFileName("", buf, sizeof(buf)), KX_E_INVALIDARG);
        QCOMPARE(KxBase_StandardiseFileName(nullptr, buf, sizeof(buf)), KX_E_INVALIDARG);
        QCOMPARE(KxBase_StandardiseFileName("/a", nullptr, 0), KX_E_INVALIDARG);
    }

    void folders()
    {
        const QString root = m_work + "/tree";
        const QByteArray chain = (root + "/a/b/c/").toUtf8();
        // The whole chain is created, and a trailing '/' is accepted.
        QCOMPARE(KxBase_CreateDir(chain), KX_OK);
        QVERIFY(QFileInfo(root + "/a/b/c").isDir());
        QCOMPARE(KxBase_CreateDir(chain), KX_OK);                                // existing is fine
        QCOMPARE(KxBase_CreateDir((root + "\\a\\b\\d").toUtf8()), KX_OK);        // either separator
        QVERIFY(QFileInfo(root + "/a/b/d").isDir());
        QVERIFY(writeFile(root + "/a/file", "x"));
        // Creation fails when a path component, or the path itself, is an existing file.
        QVERIFY(KxBase_CreateDir((root + "/a/file/sub").toUtf8()) != KX_OK);    // a component is a file
        QVERIFY(KxBase_CreateDir((root + "/a/file").toUtf8()) != KX_OK);
        QCOMPARE(KxBase_CreateDir(""), KX_E_INVALIDARG);

        // Delete a tree holding files, hidden files and a link out of it.
        const QString outside = m_work + "/outside";
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeFile(outside + "/keep.txt", "keep"));
        QVERIFY(writeFile(root + "/a/b/c/.hidden", "h"));
        // Links inside the tree point outside it. Deleting the tree must remove the links, not
        // what they point to.
        QVERIFY(QFile::link(outside, root + "/a/b/link"));
        QVERIFY(QFile::link(outside + "/keep.txt", root + "/a/filelink"));
        QCOMPARE(KxBase_DeleteDir(root.toUtf8()), KX_OK);
        QVERIFY(!QFileInfo::exists(root));
        QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("keep"));
        // Deleting again gives KX_E_NOTEXIST, and a regular file is refused as a folder.
        QCOMPARE(KxBase_DeleteDir(root.toUtf8()), KX_E_NOTEXIST);
        QVERIFY(KxBase_DeleteDir((outside + "/keep.txt").toUtf8()) != KX_OK);

        // A link to a folder is not emptied, however it is spelled.
        const QString link = m_work + "/outsidelink";
        QVERIFY(QFile::link(outside, link));
        // The link is refused with no slash, one slash or two. The target's file and the link
        // itself both stay.
        for (const QString& spelling : { link, link + "/", link + "//" }) {
            QVERIFY2(KxBase_DeleteDir(spelling.toUtf8()) != KX_OK, qPrintable(spelling));
            QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("keep"));
            QVERIFY(QFileInfo(link).isSymLink());
        }
        QVERIFY(QFile::remove(link));
        // A real folder given with a trailing "/" goes as before.
        QVERIFY(QDir().mkpath(root + "/x"));
        // A real folder with a trailing '/' is still deleted.
        QCOMPARE(KxBase_DeleteDir((root + "/").toUtf8()), KX_OK);
        QVERIFY(!QFileInfo::exists(root));

        // DeleteFile gives KX_E_NOTEXIST on a second call and refuses a folder, which stays.
        QCOMPARE(KxBase_DeleteFile((outside + "/keep.txt").toUtf8()), KX_OK);
        QVERIFY(!QFileInfo::exists(outside + "/keep.txt"));
        QCOMPARE(KxBase_DeleteFile((outside + "/keep.txt").toUtf8()), KX_E_NOTEXIST);
        QVERIFY(KxBase_DeleteFile(outside.toUtf8()) != KX_OK);
        QVERIFY(QFileInfo(outside).isDir());
    }

    // ---- threads, locks, events, loading ------------------------------

    void threadsAndLocks()
    {
        // `seen` records each worker's own handle, and the atomic `next` gives each worker its
        // slot.
        struct Shared {
            KxLock lock = nullptr;
            long counter = 0;
            KxThread seen[2] = { nullptr, nullptr };
            std::atomic<int> next { 0 };
        } shared;
        QCOMPARE(KxBase_CreateLock(&shared.lock), KX_OK);
        auto work = [](KxThread self, void* p) {
            Shared* s = static_cast<Shared*>(p);
            // next++ is atomic, so the two workers write slots 0 and 1, never the same one.
            s->seen[s->next++] = self;
            for (int i = 0; i < 100000; ++i) {
                KxBase_EnterLock(s->lock);
                // The lock is re-entrant: a second Enter on the same thread must not deadlock, and
                // it needs a matching Leave.
                KxBase_EnterLock(s->lock); // taking it twice on one thread is fine
                ++s->counter;
                KxBase_LeaveLock(s->lock);
                KxBase_LeaveLock(s->lock);
            }
        };
        KxThread a = nullptr, b = nullptr;
        QCOMPARE(KxBase_OpenThread(work, &shared, &a), KX_OK);
        QCOMPARE(KxBase_OpenThread(work, &shared, &b), KX_OK);
        QVERIFY(a && b);
        // Copies are kept because only the pointer values are compared after the threads are
        // closed.
        KxThread ha = a, hb = b;
        QCOMPARE(KxBase_CloseThread(a), KX_OK);
        QCOMPARE(KxBase_CloseThread(b), KX_OK);
        // 2 times 100000 increments. Any increment made outside the lock could be lost and lower
        // the total.
        QCOMPARE(shared.counter, 200000L);
        QVERIFY((shared.seen[0] == ha && shared.seen[1] == hb) || (shared.seen[0] == hb && shared.seen[1] == ha));
        QCOMPARE(KxBase_DestroyLock(shared.lock), KX_OK);
        // Closing a null thread is accepted, and a null thread function is refused.
        QCOMPARE(KxBase_CloseThread(nullptr), KX_OK);
        KxThread none = nullptr;
        QCOMPARE(KxBase_OpenThread(nullptr, nullptr, &none), KX_E_INVALIDARG);
    }

    void events()
    {
        KxEvent e = nullptr;
        // Created with both flags 0. As the waits show, it starts unset, and each wait consumes
        // one set.
        QCOMPARE(KxBase_CreateEvent(0, 0, &e), KX_OK);
        // A timed-out wait returns KX_E_REFUSED.
        QCOMPARE(KxBase_WaitEventTimeout(e, 20), KX_E_REFUSED);      // not set at creation
        QCOMPARE(KxBase_SetEvent(e), KX_OK);                          // set before the wait ...
        QCOMPARE(KxBase_WaitEventTimeout(e, 5000), KX_OK);           // ... is not lost
        QCOMPARE(KxBase_WaitEventTimeout(e, 20), KX_E_REFUSED);      // and was consumed

        // Set while the other thread already waits.
        struct Ctx {
            KxEvent e;
            std::atomic<int> stage { 0 };
        } ctx { e };
        KxThread t = nullptr;
        QCOMPARE(KxBase_OpenThread([](KxThread, void* p) {
                     Ctx* c = static_cast<Ctx*>(p);
                     c->stage = 1;
                     KxBase_WaitEvent(c->e);
                     c->stage = 2;
                 }, &ctx, &t), KX_OK);
        // Polls until the worker has started, then waits 50 ms so that it is blocked in WaitEvent.
        QTRY_COMPARE(ctx.stage.load(), 1);
        QTest::qWait(50);
        // Still 1 after 50 ms, which shows the worker did not pass the unset event.
        QCOMPARE(ctx.stage.load(), 1);
        QCOMPARE(KxBase_SetEvent(e), KX_OK);
        // CloseThread waits for the worker, so stage 2 is visible right after.
        QCOMPARE(KxBase_CloseThread(t), KX_OK);
        QCOMPARE(ctx.stage.load(), 2);
        QCOMPARE(KxBase_DestroyEvent(e), KX_OK);

        KxEvent m = nullptr;
        QCOMPARE(KxBase_CreateEvent(1, 1, &m), KX_OK); // manual reset, set at creation
        // The event stays set, so both waits return at once.
        QCOMPARE(KxBase_WaitEventTimeout(m, 0), KX_OK);
        QCOMPARE(KxBase_WaitEvent(m), KX_OK);
        QCOMPARE(KxBase_DestroyEvent(m), KX_OK);
    }

    void dynamicLoading()
    {
        // Pre-set to non-null so that the failing load is seen to clear it.
        KxDll dll = reinterpret_cast<KxDll>(0x1);
        QCOMPARE(KxBase_CreateDll("/nonexistent/libnothing.so", &dll), KX_E_DLLLOAD);
        QVERIFY(dll == nullptr);
        // libm is loaded by its shared-object name, and cos(0.0) is exactly 1.0.
        QCOMPARE(KxBase_CreateDll("libm.so.6", &dll), KX_OK);
        QVERIFY(dll);
        void* proc = nullptr;
        QCOMPARE(KxBase_GetDllProcAddress(dll, "cos", &proc), KX_OK);
        QVERIFY(proc);
        QCOMPARE(reinterpret_cast<double (*)(double)>(proc)(0.0), 1.0);
        proc = reinterpret_cast<void*>(0x1);
        // A missing symbol fails and sets the output back to null.
        QVERIFY(KxBase_GetDllProcAddress(dll, "no_such_symbol_here", &proc) != KX_OK);
        QVERIFY(proc == nullptr);
        QCOMPARE(KxBase_DestroyDll(dll), KX_OK);
    }

    // Every function the header declares is exported; the helpers are not.
    void exportedInterface()
    {
        // ORVO_SOURCE_DIR is the source tree, read at run time to find the header.
        const QString header = QString(ORVO_SOURCE_DIR) + "/platform/nybase/include/KxBase.h";
        const QString text = QString::fromUtf8(readAll(header));
        // Matches "KX_EXPORT", then any text without ';' or '(', then a name starting "KxBase_"
        // directly before '('. The name is captured.
        QRegularExpressionMatchIterator it = QRegularExpression("KX_EXPORT[^;(]*\\b(KxBase_\\w+)\\s*\\(").globalMatch(text);
        KxDll self = nullptr;
        QCOMPARE(KxBase_CreateDll("libNyBase.so", &self), KX_OK);
        int count = 0;
        while (it.hasNext()) {
            const QByteArray name = it.next().captured(1).toUtf8();
            void* proc = nullptr;
            QVERIFY2(KxBase_GetDllProcAddress(self, name, &proc) == KX_OK && proc, name);
            ++count;
        }
        // Requiring at least 50 matches keeps a regex that matches nothing from passing.
        QVERIFY(count >= 50);
        void* hidden = nullptr;
        // A name that is not declared in the header must not resolve from the library.
        QVERIFY(KxBase_GetDllProcAddress(self, "kx_copy_out", &hidden) != KX_OK);
        KxBase_DestroyDll(self);
    }

    // ---- logging, crash, time, identifiers -----------------------------

    void logging()
    {
        char dir[512];
        QCOMPARE(KxBase_GetLogFilePath(dir, sizeof(dir)), KX_OK);
        // Log files are named <folder><process>_<date>.log, with the date written as yyyy-MM-dd.
        const QString file = QString(dir) + "tst_nybase_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
        // Logging is disabled while the file is removed, then enabled again. As the paused part
        // below shows, the next write recreates the file.
        KxBase_DisableInfo(); // start from an empty file
        QFile::remove(file);
        KxBase_EnableInfo();
        QCOMPARE(KxBase_WriteInfo(2, "hello %d %s", 42, "world"), KX_OK);
        long otherTid = 0;
        KxThread t = nullptr;
        // The worker stores its kernel thread id so the parent can find it in the log line.
        KxBase_OpenThread([](KxThread, void* p) {
            *static_cast<long*>(p) = long(syscall(SYS_gettid));
            KxBase_WriteInfo(2, "from a worker");
        }, &otherTid, &t);
        KxBase_CloseThread(t);
        // A 5000-character entry is expected to be cut to between 1000 and 2048 bytes.
        KxBase_WriteInfo(2, "%s", QByteArray(5000, 'L').constData());
        // The line feed inside the message is written as a space, so the entry stays on one line.
        KxBase_WriteInfo(2, "broken\nline");

        const QList<QByteArray> lines = readAll(file).split('\n');
        // Splitting on '\n' yields the four entries plus an empty part after the last line feed.
        QCOMPARE(lines.size(), 5); // four entries and the final line feed
        QVERIFY2(lines[0].contains("hello 42 world"), lines[0]);
        // Each entry carries "tid " and the id of the thread that wrote it.
        QVERIFY(lines[0].contains(QByteArray("tid ") + QByteArray::number(qlonglong(syscall(SYS_gettid)))));
        // Each entry begins with the date and time.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d").match(QString(lines[0])).hasMatch());
        QVERIFY(lines[1].contains("from a worker"));
        QVERIFY(lines[1].contains(QByteArray("tid ") + QByteArray::number(qlonglong(otherTid))));
        QVERIFY(lines[2].size() > 1000 && lines[2].size() < 2048);
        QVERIFY(lines[3].contains("broken line"));
        QCOMPARE(fileMode(file), 0600);

        // Paused: nothing is written, and the file can go.
        QCOMPARE(KxBase_DisableInfo(), KX_OK);
        QVERIFY(QFile::remove(file));
        KxBase_WriteInfo(2, "while paused");
        QVERIFY(!QFile::exists(file));
        QCOMPARE(KxBase_EnableInfo(), KX_OK);
        QCOMPARE(KxBase_WriteInfo(2, "again"), KX_OK);
        QVERIFY(readAll(file).contains("again"));
        QVERIFY(!readAll(file).contains("while paused"));
    }

    void crashHandler_data()
    {
        // kind selects the fault in the child, and signal is the signal it must die from.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("signal");
        QTest::newRow("null pointer") << 0 << int(SIGSEGV);
        QTest::newRow("abort") << 1 << int(SIGABRT);
        // Running out of stack also ends in SIGSEGV.
        QTest::newRow("stack overflow") << 2 << int(SIGSEGV);
    }

    void crashHandler()
    {
#ifdef ORVO_SANITIZER_BUILD
        // The address sanitizer owns the fatal signals, and its interceptors
        // fault when called from our handler: this runs in the plain build.
        QSKIP("crash handling is tested without the address sanitizer");
#endif
        QFETCH(int, kind);
        QFETCH(int, signal);
        const QString marker = m_work + QString("/crash%1.marker").arg(kind);
        const QString dump = m_work + QString("/crash%1.dmp").arg(kind);
        // The paths are copied before fork into the buffers the callback reads. qstrncpy always
        // terminates the copy.
        qstrncpy(g_markerPath, QFile::encodeName(marker).constData(), sizeof(g_markerPath));
        qstrncpy(g_dumpPath, QFile::encodeName(dump).constData(), sizeof(g_dumpPath));
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // No core file is written for this expected death.
            struct rlimit noCore = { 0, 0 }; // the death is expected; leave no core file
            setrlimit(RLIMIT_CORE, &noCore);
            // The version and the parameter 0x1234 are expected back in the dump and the marker.
            KxBase_SetProgramVersion("4.51.7");
            KxBase_RegisterCrashFunc(crashCallback, reinterpret_cast<void*>(0x1234));
            if (kind == 0)
                storeThroughNull(nullptr);
            else if (kind == 1)
                abort();
            else
                exhaustStack(0);
            // Exit 99 would be a normal exit, which the WIFSIGNALED check rejects.
            _exit(99); // not reached when the handler re-raises
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        // The handler must re-raise the signal, so the child dies by that signal rather than
        // exiting.
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString("status %1").arg(status)));
        QCOMPARE(WTERMSIG(status), signal);

        const QByteArray seen = readAll(marker);
        // "dump=0" and "log=0" mean both calls made inside the handler returned 0.
        QVERIFY2(seen.contains("param=0x1234") && seen.contains("dump=0"), seen);
        QVERIFY2(seen.contains("log=0:" + QFile::encodeName(orvotest::homePath()) + "/.local/state/tst_nybase/log/"), seen);
        if (kind == 0)
            QVERIFY2(seen.contains("address=(nil)") || seen.contains("address=0x0"), seen);
        const QByteArray text = readAll(dump);
        // The dump text names the signal, version, program, time and backtrace.
        QVERIFY2(text.contains(signal == SIGSEGV ? "Signal: SIGSEGV" : "Signal: SIGABRT"), text.left(400));
        QVERIFY(text.contains("Version: 4.51.7"));
        QVERIFY(text.contains("Program: tst_nybase"));
        QVERIFY(QRegularExpression("Time: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d").match(QString(text)).hasMatch());
        const int bt = text.indexOf("Backtrace:\n");
        QVERIFY(bt > 0);
        // backtrace_symbols_fd lines: "binary(symbol+0x..)[0x...]"
        QVERIFY2(text.mid(bt).contains("libNyBase.so") && text.mid(bt).contains(")[0x"), text.mid(bt, 600));
    }

    void crashFileOutsideACrash()
    {
        const QString dump = m_work + "/plain.dmp";
        // Outside a signal the dump reports "Signal: none".
        QCOMPARE(KxBase_MakeCrashFile(dump.toUtf8()), KX_OK);
        QVERIFY(readAll(dump).contains("Signal: none"));
        // m_work/plain is the regular file written by profileFailedWriteKeepsFile, which runs
        // earlier, so no file can be created beneath it.
        QVERIFY(KxBase_MakeCrashFile((m_work + "/plain/x.dmp").toUtf8()) != KX_OK); // folder missing
    }

    void timeAndIds()
    {
        const uint64_t t0 = KxBase_GetTickCount();
        QTest::qWait(30);
        const uint64_t t1 = KxBase_GetTickCount();
        // The 25 ms threshold leaves 5 ms of slack below the 30 ms wait for timer granularity.
        QVERIFY(t1 >= t0 + 25);
        double s = 0;
        // The arguments are milliseconds: (3500 − 1000) / 1000 = 2.5 seconds.
        QCOMPARE(KxBase_GetIntervalSeconds(1000, 3500, &s), KX_OK);
        QCOMPARE(s, 2.5);

        // The required form is a random version-4 UUID: lower-case hex, version digit 4, and a
        // variant digit of 8, 9, a or b.
        const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QSet<QString> ids;
        char buf[64];
        for (int i = 0; i < 2000; ++i) {
            QCOMPARE(KxBase_GetUuid(buf, sizeof(buf)), KX_OK);
            QVERIFY2(form.match(QString(buf)).hasMatch(), buf);
            ids.insert(QString(buf));
        }
        // All 2000 ids must be distinct.
        QCOMPARE(ids.size(), 2000);
        // 36 characters plus the terminator need 37 bytes. With 36 the call fails and leaves an
        // empty string.
        QCOMPARE(KxBase_GetUuid(buf, 37), KX_OK);
        QCOMPARE(KxBase_GetUuid(buf, 36), KX_E_INVALIDARG);
        QCOMPARE(buf[0], '\0');
    }
};

// The moc output included below is needed because this Q_OBJECT class is declared in a .cpp file.
ORVO_TEST_MAIN(TestNyBase)
#include "tst_nybase.moc"
