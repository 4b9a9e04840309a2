// SPDX-License-Identifier: GPL-3.0-or-later
// Image-file library: round trips of every format and image type, multi-page
// documents checked by independent tools, damaged and hostile inputs, atomic
// overwrites on a full file system, concurrent use.
#include "testenv.h"

#include "KxImgFmt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <thread>

#include <gif_lib.h>

namespace {

// Deleter for Img, so each image the tests create or load goes back to KxBase_DestroyImage when
// its owning Img leaves scope, even when a QCOMPARE or QVERIFY returns early from a test.
struct ImageDeleter {
    void operator()(KxImage_* i) const { KxBase_DestroyImage(i); }
};
using Img = std::unique_ptr<KxImage_, ImageDeleter>;

// Zero-initialised before the call, so any field the library does not fill reads as 0 rather than
// stack garbage.
KxImageInfo infoOf(KxImage img)
{
    KxImageInfo i{};
    KxBase_GetImageInfo(img, &i);
    return i;
}

// Maps a logical row (0 = top of the picture) to its address in memory, so callers can ignore how
// the image is stored. For a bottom-up image of height 21, y = 20 gives top = 0, the first stored
// row. widthStep is the stride in bytes and may be larger than the pixel bytes of a row.
unsigned char* rowOf(KxImage img, int y)
{
    unsigned char* d = nullptr;
    KxBase_GetImageData(img, &d);
    KxImageInfo i = infoOf(img);
    const int top = i.origin == KX_ORIGIN_TOP ? y : i.height - 1 - y;
    return d + size_t(top) * size_t(i.widthStep);
}

// A page with smooth areas, edges and a checker pattern; alpha varies only
// when asked, so formats without alpha compare against a plain conversion.
Img fixture(int type, int w, int h, int xDpi = 200, int yDpi = 300, bool varyAlpha = false)
{
    // Returns an empty Img when creation fails, so callers must check it, as roundTrip does with
    // QVERIFY(src).
    KxImage img = nullptr;
    if (KxBase_CreateImage(w, h, type, KX_ORIGIN_TOP, &img) != KX_OK)
        return nullptr;
    // The unequal default of 200 × 300 dpi lets round trips notice when the x and y resolutions
    // are swapped.
    KxBase_SetImageDpi(img, xDpi, yDpi);
    for (int y = 0; y < h; ++y) {
        unsigned char* r = rowOf(img, y);
        for (int x = 0; x < w; ++x) {
            // block flips every 12 pixels in both directions, which gives the checker. R ramps
            // with x and G with y, so at x = 48 with w = 97 the red value is 48*255/97 = 126.
            const bool block = ((x / 12) + (y / 12)) % 2;
            const int R = x * 255 / w, G = y * 255 / h, B = block ? 200 : 40;
            switch (type) {
            case KX_IMAGE_BW:
                // Black-and-white rows are packed eight pixels per byte, most significant bit
                // first. Pixel x lives in byte x / 8 under mask 0x80 >> (x & 7), so x = 10 is bit
                // 0x20 of byte 1. Only set bits are written here.
                if (((x / 3) + (y / 5)) % 3 != 0)
                    r[x / 8] |= uint8_t(0x80 >> (x & 7));
                break;
            case KX_IMAGE_GRAY:
                r[x] = uint8_t((R + G) / 2 + (block ? 20 : 0));
                break;
            case KX_IMAGE_RGB:
                r[x * 3] = uint8_t(R), r[x * 3 + 1] = uint8_t(G), r[x * 3 + 2] = uint8_t(B);
                break;
            case KX_IMAGE_RGBA:
                r[x * 4] = uint8_t(R), r[x * 4 + 1] = uint8_t(G), r[x * 4 + 2] = uint8_t(B);
                // With varyAlpha, alpha runs from 255 at x + y = 0 down to 56 at x + y = 199, then
                // repeats. Otherwise it stays opaque, so a format that drops alpha changes no
                // colour.
                r[x * 4 + 3] = varyAlpha ? uint8_t(255 - (x + y) % 200) : 255;
                break;
            }
        }
    }
    return Img(img);
}

// Clones into the requested type with the top origin through the base library. The tests judge
// decoded pages against this conversion.
Img converted(KxImage img, int type)
{
    KxImage c = nullptr;
    KxBase_CloneImage(img, type, KX_ORIGIN_TOP, &c);
    return Img(c);
}

// Exact comparison of logical pixels. Types and sizes must match, and only the bytes that hold
// pixels are compared, so stride padding and unused trailing bits of a 1-bit row never count.
bool samePixels(KxImage a, KxImage b)
{
    KxImageInfo ia = infoOf(a), ib = infoOf(b);
    if (ia.width != ib.width || ia.height != ib.height || ia.type != ib.type)
        return false;
    for (int y = 0; y < ia.height; ++y) {
        const unsigned char *ra = rowOf(a, y), *rb = rowOf(b, y);
        if (ia.type == KX_IMAGE_BW) {
            // For 1-bit rows, the XOR of the two bytes keeps the bits that differ and the mask
            // limits the test to pixel x. For example, width 45 leaves the low three bits of byte
            // 5 unchecked.
            for (int x = 0; x < ia.width; ++x)
                if (((ra[x / 8] ^ rb[x / 8]) & (0x80 >> (x & 7))) != 0)
                    return false;
        } else {
            // Grey has one byte per pixel, RGBA and BGRA have four, and any other type has three.
            const int bpp = ia.type == KX_IMAGE_GRAY ? 1 : (ia.type == KX_IMAGE_RGBA || ia.type == KX_IMAGE_BGRA) ? 4 : 3;
            if (memcmp(ra, rb, size_t(ia.width) * bpp) != 0)
                return false;
        }
    }
    return true;
}

// PSNR over RGB of the two images (any types, same size).
double psnr(KxImage a, KxImage b)
{
    // Both sides go through RGB first, so a grey decode can be measured against a colour source. A
    // size mismatch returns 0, which fails every threshold the tests use.
    Img ca = converted(a, KX_IMAGE_RGB), cb = converted(b, KX_IMAGE_RGB);
    KxImageInfo ia = infoOf(ca.get()), ib = infoOf(cb.get());
    if (ia.width != ib.width || ia.height != ib.height)
        return 0;
    double se = 0;
    for (int y = 0; y < ia.height; ++y) {
        const unsigned char *ra = rowOf(ca.get(), y), *rb = rowOf(cb.get(), y);
        for (int i = 0; i < ia.width * 3; ++i)
            se += double(ra[i] - rb[i]) * double(ra[i] - rb[i]);
    }
    // Mean squared error over every sample of the three channels. An mse of 1 gives
    // 10*log10(65025) ≈ 48.1 dB. Identical images return 99 in place of infinity, which passes
    // every threshold.
    const double mse = se / (double(ia.width) * ia.height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The C API takes UTF-8 paths. Callers use constData() of the returned temporary within the same
// full-expression, so the pointer stays valid for the call.
QByteArray u8(const QString& s) { return s.toUtf8(); }

// Returns an empty array when the file cannot be opened; comparisons then see differing content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// QVERIFY in a void helper only returns from this helper on failure; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Waits up to 60 seconds. exitCode becomes -1 when the process did not exit normally. The merged
// stdout and stderr serve as the failure message in QVERIFY2.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Includes hidden entries and directories, so leftover staging files or folders whose names start
// with a dot show up in the checks after writers close or fail.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
}

// Loads every page through a reader; returns the first failure.
KxResult loadAllPages(const QString& path, int* pages = nullptr)
{
    KxImgFmtReader r = nullptr;
    // Mode 0 is used here as in every other reader open in the tests.
    KxResult rc = KxImgFmt_OpenImageReader(u8(path).constData(), 0, &r);
    if (rc != KX_OK)
        return rc;
    int32_t n = 0;
    KxImgFmt_GetImagePageCount(r, &n);
    if (pages)
        *pages = n;
    // Stops at the first failing page. A page count of 0 loads nothing and returns the open's
    // KX_OK.
    for (int i = 0; i < n && rc == KX_OK; ++i) {
        KxImage img = nullptr;
        rc = KxImgFmt_LoadImageFromReader(r, i, nullptr, 0, 1, &img);
        // 0xDEAD marks success without an image, so damagedInput can tell that case from ordinary
        // failure codes.
        if (rc == KX_OK && !img)
            rc = 0xDEAD;
        // Each page is destroyed before the next load, so at most one decoded page is alive at a
        // time.
        KxBase_DestroyImage(img);
    }
    KxImgFmt_CloseImageReader(r);
    return rc;
}

} // namespace

// Qt test case for the image-file library. Each private slot is a test, and each _data slot feeds
// rows to the test of the same name.
class TestImgFmt : public QObject {
    Q_OBJECT

private:
    // One temporary folder for the whole run; every file the tests write goes under it, and
    // QTemporaryDir removes it on destruction. Tests give files distinct names so rows do not read
    // each other's output.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

private slots:
    void formatTypesFromNames_data();
    void formatTypesFromNames();
    // QtTest calls initTestCase before any test slot, wherever it is declared, so the src_* files
    // it writes exist before filesFromOtherTools runs.
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void filesFromOtherTools_data();
    void filesFromOtherTools();
    void bottomUpOriginAndInfoOnly();
    void reducedLoadForPreviews_data();
    void reducedLoadForPreviews();
    void multiPage_data();
    void multiPage();
    void writerWithoutPagesOrAfterBadPage();
    void tiffRewriteKeepsCompressionAndResolution();
    void gifWriterCanvasDelayAndLoop();
    void gifFramesCompositedWithDisposal();
    void pdfPagesWithoutImageAreRendered();
    void damagedInput_data();
    void damagedInput();
    void hostileSizesRefused_data();
    void hostileSizesRefused();
    void ofdBrokenReferences_data();
    void ofdBrokenReferences();
    void failedOverwriteKeepsOriginal();
    void concurrentReadersAndWriters();
    void jpegQualityFromTables();
};

void TestImgFmt::reducedLoadForPreviews_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minSide");
    QTest::addColumn<QSize>("expected");
    // 400 x 300 pages: JPEG is reduced by the largest power of two that
    // keeps the longer side at minSide; other formats come back whole.
    QTest::newRow("jpeg 1/4") << "reduce.jpg" << 100 << QSize(100, 75);
    // At 1/8 the longer side 400 becomes 50, while the height 300/8 = 37.5 comes back as 38, so
    // fractional sizes round up.
    QTest::newRow("jpeg 1/8") << "reduce.jpg" << 50 << QSize(50, 38);
    // 1/4 would give 100, below 101, so the next larger step, 1/2, is used.
    QTest::newRow("jpeg 1/2") << "reduce.jpg" << 101 << QSize(200, 150);
    // At 201 even 1/2 (200) is too small, so the page stays whole.
    QTest::newRow("jpeg whole") << "reduce.jpg" << 201 << QSize(400, 300);
    QTest::newRow("jpeg no hint") << "reduce.jpg" << 0 << QSize(400, 300);
    // The PNG row expects the hint to have no effect.
    QTest::newRow("png whole") << "reduce.png" << 50 << QSize(400, 300);
}

void TestImgFmt::reducedLoadForPreviews()
{
    QFETCH(QString, name);
    QFETCH(int, minSide);
    QFETCH(QSize, expected);
    Img page = fixture(KX_IMAGE_RGB, 400, 300, 300, 300);
    const KxImgFmtSaveInfo save{95, 1, 80};
    QCOMPARE(KxImgFmt_SaveImage(page.get(), 0, &save, u8(path(name)).constData()), KX_OK);

    // info must report the full stored size, 400 × 300, even though the returned image is reduced.
    KxImgFmtLoadInfo info{};
    KxImage raw = nullptr;
    QCOMPARE(KxImgFmt_LoadImageReduced(u8(path(name)).constData(), 0, minSide, &info, KX_IMAGE_RGB, KX_ORIGIN_TOP, &raw),
             KX_OK);
    Img img(raw);
    QVERIFY(img);
    QCOMPARE(QSize(info.width, info.height), QSize(400, 300));
    const KxImageInfo i = infoOf(img.get());
    QCOMPARE(QSize(i.width, i.height), expected);
    // The reduced picture is the same page: compare the mean of a corner
    // block against the full-size page's.
    auto mean = [](KxImage im, int bx, int by, int bw, int bh) {
        double sum = 0;
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x)
                sum += rowOf(im, y)[x * 3];
        return sum / (bw * bh);
    };
    // f scales the reduced block back to full-size coordinates. For 100 × 75 it is 4, so the 50 ×
    // 37 block maps to 200 × 148 on the original. The tolerance of 6 absorbs JPEG loss and the
    // filtering of the reduction.
    const double f = 400.0 / i.width;
    QVERIFY(std::abs(mean(img.get(), 0, 0, int(i.width / 2), int(i.height / 2)) -
                     mean(page.get(), 0, 0, int(i.width / 2 * f), int(i.height / 2 * f))) < 6.0);
    KxImage none = nullptr;
    // A missing file reports KX_E_NOTEXIST even with a null info pointer, and leaves the output
    // null.
    QCOMPARE(KxImgFmt_LoadImageReduced(u8(path("missing.jpg")).constData(), 0, 100, nullptr, KX_IMAGE_RGB,
                                       KX_ORIGIN_TOP, &none),
             KX_E_NOTEXIST);
    QVERIFY(!none);
}

void TestImgFmt::formatTypesFromNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // Suffixes match without regard to case, and a.pnm maps to the PPM type. Only the final suffix
    // of the last path component counts, so "dir.png/file" and "a.png.bak" give 0, like unknown or
    // missing suffixes.
    const struct {
        const char* n;
        int t;
    } rows[] = {{"a.jpg", KX_FMT_JPEG}, {"a.JPEG", KX_FMT_JPEG}, {"a.jpe", KX_FMT_JPEG}, {"a.jfif", KX_FMT_JPEG},
                {"a.bmp", KX_FMT_BMP},  {"a.Dib", KX_FMT_BMP},   {"a.png", KX_FMT_PNG},  {"a.TIF", KX_FMT_TIFF},
                {"a.tiff", KX_FMT_TIFF}, {"a.pbm", KX_FMT_PBM},  {"a.pgm", KX_FMT_PGM},  {"a.ppm", KX_FMT_PPM},
                {"a.pnm", KX_FMT_PPM},  {"a.gif", KX_FMT_GIF},   {"a.PDF", KX_FMT_PDF},  {"a.ofd", KX_FMT_OFD},
                {"a.txt", 0},           {"noext", 0},            {"dir.png/file", 0},    {"a.png.bak", 0}};
    for (const auto& r : rows)
        QTest::newRow(r.n) << QString(r.n) << r.t;
}

void TestImgFmt::formatTypesFromNames()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    // Starts at -1, so a call that returns KX_OK without writing the type is caught; 0 is the "no
    // format" answer.
    int32_t t = -1;
    QCOMPARE(KxImgFmt_GetImgFmtTypeFromFileName(u8(name).constData(), &t), KX_OK);
    QCOMPARE(int(t), type);
}

void TestImgFmt::initTestCase()
{
    // Every other test writes into m_dir, so nothing can run without it.
    QVERIFY(m_dir.isValid());
    // Sources for the files other tools make: pure black and white in RGB
    // (every PNG colour type and depth holds it exactly), grey, colour, and
    // colour reduced to 12 and 200 colours (palettes of 4 and 8 bits).
    Img bw = converted(fixture(KX_IMAGE_BW, 45, 31).get(), KX_IMAGE_RGB);
    QCOMPARE(KxImgFmt_SaveImage(bw.get(), 0, nullptr, u8(path("src_bw.png")).constData()), KX_OK);
    Img bw1 = fixture(KX_IMAGE_BW, 45, 31);
    // Kept 1-bit in TIFF, because tiffcp's G3 and G4 codecs in filesFromOtherTools need a bilevel
    // source.
    QCOMPARE(KxImgFmt_SaveImage(bw1.get(), 0, nullptr, u8(path("src_bw.tif")).constData()), KX_OK);
    Img grey = fixture(KX_IMAGE_GRAY, 45, 31);
    QCOMPARE(KxImgFmt_SaveImage(grey.get(), 0, nullptr, u8(path("src_grey.png")).constData()), KX_OK);
    Img colour = fixture(KX_IMAGE_RGB, 45, 31);
    QCOMPARE(KxImgFmt_SaveImage(colour.get(), 0, nullptr, u8(path("src_colour.png")).constData()), KX_OK);
    QCOMPARE(KxImgFmt_SaveImage(colour.get(), 0, nullptr, u8(path("src_colour.bmp")).constData()), KX_OK);
    // The middle field is the TIFF compression; 5 is LZW in TIFF's numbering, as the tiffinfo
    // check in tiffRewriteKeepsCompressionAndResolution expects. tiffcp re-encodes this file into
    // the other codecs.
    KxImgFmtSaveInfo lzw{90, 5, 90};
    QCOMPARE(KxImgFmt_SaveImage(colour.get(), 0, &lzw, u8(path("src_colour.tif")).constData()), KX_OK);
    int code = -1;
    // ImageMagick reduces the colour source to 12 and 200 colours but writes 24-bit PNG. The
    // palette rows later make indexed files from these, while the sources stay exact RGB for
    // comparison. If convert fails, the whole test case fails.
    for (int n : {12, 200}) {
        const QString out = run("convert", {path("src_colour.png"), "-colors", QString::number(n), "-type", "truecolor",
                                            "PNG24:" + path(QString("src_p%1.png").arg(n))}, &code);
        QVERIFY2(code == 0, u8(out).constData());
    }
}

void TestImgFmt::filesFromOtherTools_data()
{
    // In each command, %s is replaced by the source file and %o by the output file before running.
    QTest::addColumn<QStringList>("command"); // %s source, %o output
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("minPsnr"); // 0 = exact against the source

    const QStringList convert{"convert", "%s"};
    // PNG: every colour type and bit depth.
    const struct {
        // ct is the PNG colour type and depth its bit depth. type is what the loader must report:
        // 1 for 1-bit greyscale, 2 for deeper grey, 4 for truecolour and palette, and 6 for colour
        // types 4 and 6, which carry alpha.
        int ct, depth, type;
    } pngs[] = {{0, 1, 1}, {0, 2, 2}, {0, 4, 2}, {0, 8, 2}, {0, 16, 2}, {2, 8, 4}, {2, 16, 4}, {3, 1, 4},
                {3, 2, 4}, {3, 4, 4}, {3, 8, 4}, {4, 8, 6}, {4, 16, 6}, {6, 8, 6}, {6, 16, 6}};
    // Every PNG row starts from src_bw.png, whose pure black and white survive any depth, so each
    // must decode exactly.
    for (const auto& p : pngs)
        QTest::newRow(u8(QString("png colour type %1 depth %2").arg(p.ct).arg(p.depth)).constData())
            << (convert + QStringList{"-define", QString("png:color-type=%1").arg(p.ct), "-define",
                                      QString("png:bit-depth=%1").arg(p.depth), "PNG:%o"})
            << "src_bw.png" << "png" << p.type << 0.0;
    QTest::newRow("png interlaced") << (convert + QStringList{"-interlace", "PNG", "PNG24:%o"}) << "src_colour.png" << "png" << 4 << 0.0;
    // BMP: 1, 4, 8, 24 and 32 bits.
    QTest::newRow("bmp 1 bit") << (convert + QStringList{"-type", "bilevel", "BMP3:%o"}) << "src_bw.png" << "bmp" << 1 << 0.0;
    QTest::newRow("bmp 4 bit") << (convert + QStringList{"-type", "palette", "BMP3:%o"}) << "src_p12.png" << "bmp" << 4 << 0.0;
    // The 200-colour source needs an 8-bit palette. The expected type is still 4 because palette
    // files load as colour.
    QTest::newRow("bmp 8 bit") << (convert + QStringList{"-type", "palette", "BMP3:%o"}) << "src_p200.png" << "bmp" << 4 << 0.0;
    QTest::newRow("bmp 24 bit") << (convert + QStringList{"-type", "truecolor", "BMP3:%o"}) << "src_colour.png" << "bmp" << 4 << 0.0;
    QTest::newRow("bmp 32 bit with alpha") << (convert + QStringList{"-type", "truecolormatte", "BMP:%o"}) << "src_colour.png" << "bmp" << 6 << 0.0;
    QTest::newRow("bmp 8 bit run-length") << (convert + QStringList{"-type", "palette", "-compress", "RLE", "BMP3:%o"}) << "src_p200.png" << "bmp" << 4 << 0.0;
    // Python script that makes a top-down BMP. It reads the pixel offset (byte 10), width and
    // height (18, 22) and bit count (28), and works out the stride rounded up to 4 bytes. It then
    // stores the height negated and reverses the rows. For the 45-pixel 24-bit source the stride
    // is ((45*24+31)//32)*4 = 136, one pad byte per row.
    const char* flip =
        "import sys,struct\n"
        "d=bytearray(open(sys.argv[1],'rb').read())\n"
        "off,w,h,bpp=struct.unpack_from('<I',d,10)[0],*struct.unpack_from('<iiHH',d,18)[:2],struct.unpack_from('<H',d,28)[0]\n"
        "st=((w*bpp+31)//32)*4\n"
        "rows=[d[off+i*st:off+(i+1)*st] for i in range(h)]\n"
        "struct.pack_into('<i',d,22,-h)\n"
        "d[off:off+st*h]=b''.join(reversed(rows))\n"
        "open(sys.argv[2],'wb').write(d)\n";
    // The picture itself is unchanged, so an exact match needs the loader to honour the negative
    // height.
    QTest::newRow("bmp 24 bit top-down") << QStringList{"python3", "-c", flip, "%s", "%o"} << "src_colour.bmp" << "bmp" << 4 << 0.0;
    // Netpbm: plain (ASCII) forms and 16-bit samples.
    QTest::newRow("pbm plain P1") << (convert + QStringList{"-compress", "none", "PBM:%o"}) << "src_bw.png" << "pbm" << 1 << 0.0;
    QTest::newRow("pgm plain P2") << (convert + QStringList{"-compress", "none", "PGM:%o"}) << "src_grey.png" << "pgm" << 2 << 0.0;
    QTest::newRow("ppm plain P3") << (convert + QStringList{"-compress", "none", "PPM:%o"}) << "src_colour.png" << "ppm" << 4 << 0.0;
    QTest::newRow("pgm 16 bit P5") << (convert + QStringList{"-depth", "16", "PGM:%o"}) << "src_grey.png" << "pgm" << 2 << 0.0;
    QTest::newRow("ppm 16 bit P6") << (convert + QStringList{"-depth", "16", "PPM:%o"}) << "src_colour.png" << "ppm" << 4 << 0.0;
    // TIFF: codecs and layouts from tiffcp.
    const struct {
        const char* name;
        QStringList args;
        const char* src;
        int type;
        double psnr;
    } tiffs[] = {
        {"tiff none", {"-c", "none"}, "src_colour.tif", 4, 0},
        {"tiff packbits", {"-c", "packbits"}, "src_colour.tif", 4, 0},
        {"tiff deflate", {"-c", "zip"}, "src_colour.tif", 4, 0},
        {"tiff lzw 7-row strips", {"-c", "lzw", "-r", "7"}, "src_colour.tif", 4, 0},
        {"tiff jpeg", {"-c", "jpeg", "-r", "16"}, "src_colour.tif", 4, 25},
        {"tiff tiles deflate", {"-c", "zip", "-t", "-w", "16", "-l", "16"}, "src_colour.tif", 4, 0},
        {"tiff g3 1d", {"-c", "g3"}, "src_bw.tif", 1, 0},
        {"tiff g3 2d", {"-c", "g3:2d"}, "src_bw.tif", 1, 0},
        {"tiff g4", {"-c", "g4"}, "src_bw.tif", 1, 0},
        {"tiff bilevel tiles", {"-c", "none", "-t", "-w", "16", "-l", "16"}, "src_bw.tif", 1, 0},
        {"tiff separate planes", {"-c", "lzw", "-p", "separate"}, "src_colour.tif", 4, 0},
    };
    // tiffcp receives the codec arguments, then the source and output paths.
    for (const auto& t : tiffs)
        QTest::newRow(t.name) << (QStringList{"tiffcp"} + t.args + QStringList{"%s", "%o"}) << QString(t.src) << "tif"
                              << t.type << t.psnr;
    QTest::newRow("tiff palette") << (convert + QStringList{"-type", "palette", "TIFF:%o"}) << "src_p12.png" << "tif" << 4 << 0.0;
    QTest::newRow("tiff grey 16 bit") << (convert + QStringList{"-depth", "16", "TIFF:%o"}) << "src_grey.png" << "tif" << 2 << 0.0;
    // CMYK goes back to RGB through a colour model, so only 20 dB is required.
    QTest::newRow("tiff cmyk") << (convert + QStringList{"-colorspace", "CMYK", "TIFF:%o"}) << "src_colour.png" << "tif" << 4 << 20.0;
    QTest::newRow("tiff rgba") << (convert + QStringList{"-alpha", "on", "TIFF:%o"}) << "src_colour.png" << "tif" << 6 << 0.0;
    // PDF pages of one image from another writer come back at their own
    // resolution, decoded from the image (1-bit stays 1-bit), not rendered.
    QTest::newRow("pdf flate") << (convert + QStringList{"-compress", "zip", "PDFA:%o"}) << "src_colour.png" << "pdf" << 4 << 0.0;
    QTest::newRow("pdf lzw grey") << (convert + QStringList{"-compress", "lzw", "PDFA:%o"}) << "src_grey.png" << "pdf" << 2 << 0.0;
    QTest::newRow("pdf ccitt g4") << (convert + QStringList{"-type", "bilevel", "-compress", "group4", "PDFA:%o"}) << "src_bw.png" << "pdf" << 1 << 0.0;
    QTest::newRow("pdf ccitt g3") << (convert + QStringList{"-type", "bilevel", "-compress", "fax", "PDFA:%o"}) << "src_bw.png" << "pdf" << 1 << 0.0;
    QTest::newRow("pdf jpeg") << (convert + QStringList{"-compress", "jpeg", "-quality", "95", "PDFA:%o"}) << "src_colour.png" << "pdf" << 4 << 25.0;
    // GIF and JPEG variants.
    QTest::newRow("gif palette") << (convert + QStringList{"GIF:%o"}) << "src_p200.png" << "gif" << 4 << 0.0;
    QTest::newRow("gif interlaced") << (convert + QStringList{"-interlace", "GIF", "GIF:%o"}) << "src_p12.png" << "gif" << 4 << 0.0;
    QTest::newRow("jpeg progressive") << (convert + QStringList{"-interlace", "JPEG", "-quality", "95", "JPEG:%o"}) << "src_colour.png" << "jpg" << 4 << 25.0;
    QTest::newRow("jpeg grey") << (convert + QStringList{"-quality", "95", "JPEG:%o"}) << "src_grey.png" << "jpg" << 2 << 30.0;
    QTest::newRow("jpeg cmyk") << (convert + QStringList{"-colorspace", "CMYK", "-quality", "95", "JPEG:%o"}) << "src_colour.png" << "jpg" << 4 << 20.0;
}

void TestImgFmt::filesFromOtherTools()
{
    QFETCH(QStringList, command);
    QFETCH(QString, source);
    QFETCH(QString, suffix);
    QFETCH(int, type);
    QFETCH(double, minPsnr);
    // The output name comes from the row tag with spaces turned into underscores, e.g.
    // "ext_tiff_g3_1d.tif", so rows never share a file. A file from an earlier run is removed
    // first, so a tool that writes nothing cannot pass on a stale file.
    const QString out = path(QString("ext_%1.%2").arg(QString(QTest::currentDataTag()).replace(' ', '_')).arg(suffix));
    QFile::remove(out);
    for (QString& a : command)
        a.replace("%s", path(source)).replace("%o", out);
    // Checked after substitution; the first element is still the program name.
    if (QStandardPaths::findExecutable(command.first()).isEmpty())
        QSKIP("the tool that makes this file is not installed");
    int code = -1;
    // takeFirst splits off the program, leaving only its arguments.
    const QString said = run(command.takeFirst(), command, &code);
    QVERIFY2(code == 0 && QFile::exists(out), u8(said).constData());

    KxImage img = nullptr;
    QCOMPARE(KxImgFmt_LoadImage(u8(out).constData(), 0, nullptr, 0, 1, &img), KX_OK);
    Img hold(img);
    // Type 0 asks for no conversion, so this is the file's native type.
    QCOMPARE(infoOf(img).type, type);
    KxImage ref = nullptr;
    // The source is loaded already converted to the expected type, so the comparison sees the same
    // pixel layout on both sides.
    QCOMPARE(KxImgFmt_LoadImage(u8(path(source)).constData(), 0, nullptr, type, 1, &ref), KX_OK);
    Img refHold(ref);
    if (minPsnr == 0)
        QVERIFY(samePixels(img, ref));
    else
        QVERIFY2(psnr(img, ref) >= minPsnr, u8(QString::number(psnr(img, ref))).constData());
}

void TestImgFmt::roundTrip_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("srcType");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<int>("tiffCompression");
    // 0 = exact. The fixture's saturated blue checker is hard on JPEG's
    // chroma subsampling: 25 dB still tells a right decode from a wrong one
    // (swapped channels or shifted rows land far below 15).
    QTest::addColumn<double>("minPsnr");
    QTest::addColumn<bool>("carriesDpi");
    QTest::addColumn<bool>("keepsAlpha");

    // stored and lossy are indexed directly by source type, so only entries 1, 2, 4 and 6 are
    // read. stored is the type the file must come back as, lossy the PSNR floor (0 = exact), and
    // dpi whether the format keeps resolution.
    struct Fmt {
        const char* suffix;
        int comp;
        int stored[7]; // by source type
        double lossy[7];
        bool dpi;
    };
    // comp goes into the TIFF compression field and is nonzero only in tif rows. 1, 5, 4 and 7 are
    // none, LZW, G4 and JPEG in TIFF's numbering. The table demands exact results from the
    // JPEG-compressed TIFF for the 1-bit and alpha sources.
    const Fmt fmts[] = {
        {"jpg", 0, {0, 2, 2, 0, 4, 0, 4}, {0, 22, 30, 0, 25, 0, 25}, true},
        {"png", 0, {0, 1, 2, 0, 4, 0, 6}, {0, 0, 0, 0, 0, 0, 0}, true},
        {"bmp", 0, {0, 1, 2, 0, 4, 0, 4}, {0, 0, 0, 0, 0, 0, 0}, true},
        {"pbm", 0, {0, 1, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0}, false},
        {"pgm", 0, {0, 2, 2, 0, 2, 0, 2}, {0, 0, 0, 0, 0, 0, 0}, false},
        {"ppm", 0, {0, 4, 4, 0, 4, 0, 4}, {0, 0, 0, 0, 0, 0, 0}, false},
        {"tif", 1, {0, 1, 2, 0, 4, 0, 6}, {0, 0, 0, 0, 0, 0, 0}, true},
        {"tif", 5, {0, 1, 2, 0, 4, 0, 6}, {0, 0, 0, 0, 0, 0, 0}, true},
        {"tif", 4, {0, 1, 2, 0, 4, 0, 6}, {0, 0, 0, 0, 0, 0, 0}, true},
        {"tif", 7, {0, 1, 2, 0, 4, 0, 6}, {0, 0, 30, 0, 25, 0, 0}, true},
        {"gif", 0, {0, 4, 4, 0, 4, 0, 4}, {0, 0, 0, 0, 30, 0, 30}, false},
        {"pdf", 0, {0, 1, 2, 0, 4, 0, 4}, {0, 0, 30, 0, 25, 0, 25}, true},
        {"ofd", 0, {0, 1, 2, 0, 4, 0, 4}, {0, 0, 30, 0, 25, 0, 25}, true},
    };
    for (const Fmt& f : fmts) {
        for (int t : {1, 2, 4, 6}) {
            // Tags look like "tif c7 type 4"; the compression part is left out when comp is 0.
            const QString name = QString("%1%2 type %3").arg(f.suffix).arg(f.comp ? QString(" c%1").arg(f.comp) : QString()).arg(t);
            // Alpha varies in the fixture only where the format stores type 6. Elsewhere the
            // opaque fixture can be compared against a plain conversion after alpha is dropped.
            const bool alpha = f.stored[t] == 6;
            QTest::newRow(u8(name).constData()) << QString(f.suffix) << t << f.stored[t] << f.comp << f.lossy[t] << f.dpi << alpha;
        }
    }
}

void TestImgFmt::roundTrip()
{
    QFETCH(QString, suffix);
    QFETCH(int, srcType);
    QFETCH(int, storedType);
    QFETCH(int, tiffCompression);
    QFETCH(double, minPsnr);
    QFETCH(bool, carriesDpi);
    QFETCH(bool, keepsAlpha);

    // Odd sizes catch row padding and chroma subsampling mistakes.
    Img src = fixture(srcType, 97, 61, 200, 300, keepsAlpha);
    QVERIFY(src);
    // The name carries source type, compression and stored type, so the four tif rows of one
    // source type never share a file.
    const QString file = path(QString("rt_%1_%2_%3.%4").arg(srcType).arg(tiffCompression).arg(storedType).arg(suffix));
    KxImgFmtSaveInfo save{90, uint32_t(tiffCompression), 90};
    QCOMPARE(KxImgFmt_SaveImage(src.get(), 0, &save, u8(file).constData()), KX_OK);

    // The two different start values make the comparison fail if either call leaves its output
    // untouched.
    int32_t byContent = -1, byName = -2;
    QCOMPARE(KxImgFmt_GetImgFmtType(u8(file).constData(), &byContent), KX_OK);
    KxImgFmt_GetImgFmtTypeFromFileName(u8(file).constData(), &byName);
    QCOMPARE(byContent, byName);

    KxImgFmtLoadInfo info{};
    // With a null image pointer only the header is read, yet info must still give the size and
    // stored type.
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, &info, 0, 1, nullptr), KX_OK);
    QCOMPARE(info.width, 97);
    QCOMPARE(info.height, 61);
    QCOMPARE(info.imageType, storedType);

    KxImage loaded = nullptr;
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 0, 1, &loaded), KX_OK);
    Img out(loaded);
    QCOMPARE(infoOf(loaded).type, storedType);
    // Loading with a final argument of 1 must give an image whose origin field is 1.
    QCOMPARE(infoOf(loaded).origin, 1);
    // The expected image is the source converted to the stored type. A format that narrows the
    // type, such as PBM storing every source as type 1, is judged against the library's own
    // conversion.
    Img expected = converted(src.get(), storedType);
    if (minPsnr == 0) {
        QVERIFY2(samePixels(loaded, expected.get()), "pixels differ");
    } else {
        const double p = psnr(loaded, expected.get());
        QVERIFY2(p >= minPsnr, u8(QString("PSNR %1 below %2").arg(p).arg(minPsnr)).constData());
    }
    int32_t xd = -1, yd = -1;
    KxBase_GetImageDpi(loaded, &xd, &yd);
    if (carriesDpi) {
        QCOMPARE(int(xd), 200);
        QCOMPARE(int(yd), 300);
        QCOMPARE(info.xDpi, 200);
        QCOMPARE(info.yDpi, 300);
    } else {
        // Formats without resolution report 0 dpi.
        QCOMPARE(int(xd), 0);
    }

    // Any other type on request goes through the base library's conversion.
    KxImage asRgb = nullptr;
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 4, 1, &asRgb), KX_OK);
    Img rgb(asRgb);
    QCOMPARE(infoOf(asRgb).type, 4);
    // Converting the native decode must give the same pixels as asking the loader for type 4
    // directly.
    QVERIFY(samePixels(asRgb, converted(loaded, 4).get()));
}

void TestImgFmt::bottomUpOriginAndInfoOnly()
{
    Img src = fixture(KX_IMAGE_RGB, 33, 21);
    const QString file = path("origin.png");
    QCOMPARE(KxImgFmt_SaveImage(src.get(), 0, nullptr, u8(file).constData()), KX_OK);
    KxImage up = nullptr;
    // The final 0 asks for bottom-up storage; the origin check below confirms it.
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 0, 0, &up), KX_OK);
    Img hold(up);
    QCOMPARE(infoOf(up).origin, 0);
    // rowOf() follows the origin: logical rows must still match.
    QVERIFY(samePixels(up, src.get()));
    unsigned char* first = nullptr;
    KxBase_GetImageData(up, &first);
    QCOMPARE(memcmp(first, rowOf(src.get(), 20), 33 * 3), 0); // memory starts with the bottom row

    // Neither image nor info, or nonsense arguments: refused, nothing crashes.
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 0, 1, nullptr), KX_E_INVALIDARG);
    KxImage img = nullptr;
    // 9 is not a type the loader accepts.
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 9, 1, &img), KX_E_INVALIDARG);
    QCOMPARE(KxImgFmt_LoadImage(u8(path("missing.png")).constData(), 0, nullptr, 0, 1, &img), KX_E_NOTEXIST);
    QVERIFY(!img);
    // Starts at 7, so the check below proves that an invalid reader zeroes the count rather than
    // leaving it alone.
    int32_t count = 7;
    QCOMPARE(KxImgFmt_GetImagePageCount(nullptr, &count), KX_E_INVALIDARG);
    QCOMPARE(count, 0);
    KxImgFmtReader r = nullptr;
    QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
    // A PNG reader has only page 0, so index 1 and index -1 are both refused.
    QCOMPARE(KxImgFmt_LoadImageFromReader(r, 1, nullptr, 0, 1, &img), KX_E_INVALIDARG);
    QCOMPARE(KxImgFmt_LoadImageFromReader(r, -1, nullptr, 0, 1, &img), KX_E_INVALIDARG);
    KxImgFmt_CloseImageReader(r);
}

void TestImgFmt::multiPage_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("tif") << "tif";
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("ofd") << "ofd";
}

void TestImgFmt::multiPage()
{
    QFETCH(QString, suffix);
    const QString file = path("multi." + suffix);
    // Every page differs in size or dpi, so mixed-up page order shows in the size and dpi checks.
    struct PageSpec {
        int type, w, h, dpi;
    } pages[] = {{1, 120, 80, 200}, {2, 100, 90, 150}, {4, 90, 100, 300}, {1, 64, 64, 300}};
    KxImgFmtWriter w = nullptr;
    QCOMPARE(KxImgFmt_OpenImageWriter(u8(file).constData(), 0, &w), KX_OK);
    QVERIFY(w);
    std::vector<Img> sources;
    // Bytes of the writer's hidden temporary file or staging folder.
    auto staged = [&]() {
        qint64 total = 0;
        QDirIterator it(m_dir.path(), {".multi*"}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isFile())
                total += it.fileInfo().size();
            else
                for (const QFileInfo& f : QDir(it.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
                    total += f.size();
        }
        return total;
    };
    qint64 before = staged();
    for (const auto& p : pages) {
        sources.push_back(fixture(p.type, p.w, p.h, p.dpi, p.dpi));
        // As the export worker builds it: G4 for black and white, JPEG otherwise.
        KxImgFmtSaveInfo save{90, uint32_t(p.type == 1 ? 4 : 7), 90};
        QCOMPARE(KxImgFmt_SaveImageToWriter(w, sources.back().get(), &save), KX_OK);
        // Each page goes to disk as it comes, though nothing appears under
        // the name before the close.
        const qint64 now = staged();
        // Strict growth after every page proves each page goes to disk as it arrives rather than
        // staying in memory until close.
        QVERIFY2(now > before, u8(QString("%1 -> %2").arg(before).arg(now)).constData());
        before = now;
        QVERIFY(!QFile::exists(file));
    }
    QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_OK);
    QVERIFY(QFile::exists(file));
    // After close, no hidden ".multi" staging entry is left beside the result.
    QCOMPARE(filesIn(m_dir.path()).filter(QRegularExpression("^\\.multi")).size(), 0);

    KxImgFmtReader r = nullptr;
    QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
    int32_t n = 0;
    QCOMPARE(KxImgFmt_GetImagePageCount(r, &n), KX_OK);
    QCOMPARE(int(n), 4);
    for (int i = 0; i < 4; ++i) {
        KxImgFmtLoadInfo info{};
        // The info-only pass, with a null image, must already report the page's size and type.
        QCOMPARE(KxImgFmt_LoadImageFromReader(r, i, &info, 0, 0, nullptr), KX_OK);
        QCOMPARE(info.width, pages[i].w);
        QCOMPARE(info.height, pages[i].h);
        QCOMPARE(info.imageType, pages[i].type);
        KxImage img = nullptr;
        QCOMPARE(KxImgFmt_LoadImageFromReader(r, i, &info, 0, 1, &img), KX_OK);
        Img hold(img);
        int32_t xd = 0, yd = 0;
        KxBase_GetImageDpi(img, &xd, &yd);
        QCOMPARE(int(xd), pages[i].dpi);
        QCOMPARE(int(yd), pages[i].dpi);
        // 1-bit pages went through G4, which is lossless, so they must match exactly; the others
        // are JPEG and need only 25 dB.
        if (pages[i].type == 1)
            QVERIFY(samePixels(img, sources[size_t(i)].get()));
        else
            QVERIFY2(psnr(img, sources[size_t(i)].get()) > 25, u8(QString::number(psnr(img, sources[size_t(i)].get()))).constData());
    }
    KxImgFmt_CloseImageReader(r);

    // Independent readers.
    int code = -1;
    if (suffix == "tif") {
        const QString out = run("tiffinfo", {file}, &code);
        QCOMPARE(code, 0);
        QStringList schemes;
        // Collects each directory's compression line in file order; G4 and JPEG alternate as the
        // page types do.
        for (const QString& line : out.split('\n'))
            if (line.contains("Compression Scheme:"))
                schemes << line.section(':', 1).trimmed();
        QCOMPARE(schemes, QStringList({"CCITT Group 4", "JPEG", "JPEG", "CCITT Group 4"}));
        // Only the first page's resolution is checked literally; the reader loop above verified
        // each page's dpi.
        QVERIFY(out.contains("Resolution: 200, 200 pixels/inch"));
    } else if (suffix == "pdf") {
        // qpdf --check examines the document structure; the test requires exit code 0.
        QString out = run("qpdf", {"--check", file}, &code);
        QVERIFY2(code == 0, u8(out).constData());
        out = run("pdfinfo", {file}, &code);
        QCOMPARE(code, 0);
        QVERIFY(out.contains(QRegularExpression("Pages:\\s+4")));
        out = run("pdfimages", {"-list", file}, &code);
        QCOMPARE(code, 0);
        // mid(2) drops the header and separator lines of pdfimages -list, leaving one line per
        // image.
        QStringList lines = out.split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(lines.size(), 4);
        const char* enc[] = {"ccitt", "jpeg", "jpeg", "ccitt"};
        for (int i = 0; i < 4; ++i) {
            // Columns after splitting on whitespace: 0 page, 3 width, 8 encoding, 12 x-ppi.
            const QStringList f = lines[i].simplified().split(' ');
            QCOMPARE(f.value(0).toInt(), i + 1);          // page
            QCOMPARE(f.value(3).toInt(), pages[i].w);      // width
            QCOMPARE(f.value(8), QString(enc[i]));         // encoding
            QCOMPARE(f.value(12).toInt(), pages[i].dpi);   // x-ppi
        }
    } else if (!QStandardPaths::findExecutable("python3").isEmpty()) {
        // testzip returns None when every member's CRC checks out. The printed names must include
        // an image_0.png and an image_1.jpg resource and the content of Page_3.
        const QString out = run("python3", {"-c", "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                                  "assert z.testzip() is None; print('\\n'.join(z.namelist()))",
                                            file},
                                &code);
        QCOMPARE(code, 0);
        for (const char* part : {"OFD.xml", "Doc_0/Document.xml", "Doc_0/DocumentRes.xml", "Doc_0/Res/image_0.png",
                                 "Doc_0/Res/image_1.jpg", "Doc_0/Pages/Page_3/Content.xml"})
            QVERIFY2(out.split('\n').contains(part), part);
    }
}

void TestImgFmt::writerWithoutPagesOrAfterBadPage()
{
    Img page = fixture(KX_IMAGE_GRAY, 40, 30);
    for (const char* suffix : {"tif", "pdf", "ofd", "gif"}) {
        // A writer closed at once (an export stopped before its first page)
        // leaves nothing behind.
        const QString empty = path(QString("empty.%1").arg(suffix));
        KxImgFmtWriter w = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(empty).constData(), 0, &w), KX_OK);
        // A writer with no pages refuses to close. Nothing is left under the name, and no hidden
        // ".empty" entry remains.
        QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_E_REFUSED);
        QVERIFY(!QFile::exists(empty));
        QCOMPARE(filesIn(m_dir.path()).filter(QRegularExpression("^\\.empty")).size(), 0);

        // A page the caller could not hand over does not spoil the pages before it.
        const QString doc = path(QString("partial.%1").arg(suffix));
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(doc).constData(), 0, &w), KX_OK);
        QCOMPARE(KxImgFmt_SaveImageToWriter(w, page.get(), nullptr), KX_OK);
        // A null page is refused without ending the writer. The next page is still accepted, and
        // the document ends with the two good pages.
        QCOMPARE(KxImgFmt_SaveImageToWriter(w, nullptr, nullptr), KX_E_INVALIDARG);
        QCOMPARE(KxImgFmt_SaveImageToWriter(w, page.get(), nullptr), KX_OK);
        QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_OK);
        int pages = 0;
        QCOMPARE(loadAllPages(doc, &pages), KX_OK);
        QCOMPARE(pages, 2);
    }
    // Single-page formats take one page.
    KxImgFmtWriter w = nullptr;
    QCOMPARE(KxImgFmt_OpenImageWriter(u8(path("one.png")).constData(), 0, &w), KX_OK);
    QCOMPARE(KxImgFmt_SaveImageToWriter(w, page.get(), nullptr), KX_OK);
    // The second page is refused for PNG, but the writer keeps the first and still closes with
    // KX_OK.
    QCOMPARE(KxImgFmt_SaveImageToWriter(w, page.get(), nullptr), KX_E_REFUSED);
    QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_OK);
    QCOMPARE(loadAllPages(path("one.png")), KX_OK);
    // Unknown suffix: no writer.
    QCOMPARE(KxImgFmt_OpenImageWriter(u8(path("x.txt")).constData(), 0, &w), KX_E_IMAGEFORMAT);
    QCOMPARE(KxImgFmt_SaveImage(page.get(), 0, nullptr, u8(path("x.txt")).constData()), KX_E_IMAGEFORMAT);
}

void TestImgFmt::tiffRewriteKeepsCompressionAndResolution()
{
    const QString file = path("rewrite.tif");
    Img colour = fixture(KX_IMAGE_RGB, 50, 40);
    // Saved as a JPEG-compressed TIFF (compression 7).
    KxImgFmtSaveInfo jpeg{80, 7, 75};
    QCOMPARE(KxImgFmt_SaveImage(colour.get(), 0, &jpeg, u8(file).constData()), KX_OK);

    KxImgFmtTiffReader tr = nullptr;
    QCOMPARE(KxImgFmt_OpenTiffReader(u8(file).constData(), &tr), KX_OK);
    KxImgFmtTiffLoadInfo li{};
    // Header only: the TIFF reader reports the compression stored in the file, which is what a
    // rewrite with the same codec needs.
    QCOMPARE(KxImgFmt_LoadImageFromTiffReader(tr, 0, &li, 0, 0, nullptr), KX_OK);
    QCOMPARE(li.compression, 7u);
    KxImgFmt_CloseTiffReader(tr);
    KxImgFmtTiffReader none = nullptr;
    // A failed open must leave the handle null.
    QVERIFY(KxImgFmt_OpenTiffReader(u8(path("nothing.tif")).constData(), &none) != KX_OK);
    QVERIFY(!none);

    // Rewrite with the old compression and an explicit resolution; G4 asked
    // for a colour page falls back to LZW.
    struct Case {
        uint32_t comp;
        int type;
        const char* scheme;
    } cases[] = {{7, KX_IMAGE_RGB, "JPEG"}, {4, KX_IMAGE_RGB, "LZW"}, {7, KX_IMAGE_BW, "CCITT Group 4"}, {5, KX_IMAGE_BW, "LZW"}};
    for (const Case& c : cases) {
        Img page = fixture(c.type, 50, 40);
        KxImgFmtTiffWriter tw = nullptr;
        QCOMPARE(KxImgFmt_OpenTiffWriter(u8(file).constData(), &tw), KX_OK);
        // 150 and 120 are the x and y resolutions that tiffinfo must report below.
        KxImgFmtTiffSaveInfo s{c.comp, 80, 2, 150.0f, 120.0f};
        QCOMPARE(KxImgFmt_SaveImageToTiffWriter(tw, page.get(), &s), KX_OK);
        QCOMPARE(KxImgFmt_CloseTiffWriter(tw), KX_OK);
        int code = -1;
        const QString out = run("tiffinfo", {file}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(out.contains(QString("Compression Scheme: %1").arg(c.scheme)), u8(out).constData());
        QVERIFY(out.contains("Resolution: 150, 120 pixels/inch"));
    }
}

void TestImgFmt::gifWriterCanvasDelayAndLoop()
{
    const QString file = path("anim.gif");
    // Three frames of different types and sizes, none larger than the 40 × 50 canvas.
    Img a = fixture(KX_IMAGE_BW, 40, 20), b = fixture(KX_IMAGE_GRAY, 30, 50), c = fixture(KX_IMAGE_RGB, 40, 50);
    KxImgFmtGifSaveInfo canvas{40, 50};
    KxImgFmtGifWriter w = nullptr;
    QCOMPARE(KxImgFmt_OpenGifWriter(u8(file).constData(), &canvas, &w), KX_OK);
    for (KxImage img : {a.get(), b.get(), c.get()})
        QCOMPARE(KxImgFmt_SaveImageToGifWriter(w, 200, 0xFFFFFFFFu, img), KX_OK);
    QCOMPARE(KxImgFmt_CloseGifWriter(w), KX_OK);

    const QByteArray bytes = readAll(file);
    // Loop for ever: NETSCAPE2.0 with a count of 0.
    QVERIFY(bytes.contains(QByteArray("NETSCAPE2.0\x03\x01\x00\x00", 15)));
    // Three graphic control blocks, 200 hundredths each.
    int at = 0, delays = 0;
    // Looks for graphic control extensions: bytes 0x21, 0xF9 and block size 4. The packed flags
    // sit at offset 3 and the little-endian delay at offsets 4 and 5. Advancing by 3 resumes the
    // search past each hit.
    while ((at = bytes.indexOf(QByteArray("\x21\xF9\x04", 3), at)) >= 0) {
        QCOMPARE(uchar(bytes[at + 4]) | (uchar(bytes[at + 5]) << 8), 200);
        ++delays;
        at += 3;
    }
    QCOMPARE(delays, 3);

    int pages = 0;
    QCOMPARE(loadAllPages(file, &pages), KX_OK);
    QCOMPARE(pages, 3);
    KxImgFmtReader r = nullptr;
    QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
    KxImage first = nullptr, second = nullptr;
    QCOMPARE(KxImgFmt_LoadImageFromReader(r, 0, nullptr, 0, 1, &first), KX_OK);
    QCOMPARE(KxImgFmt_LoadImageFromReader(r, 1, nullptr, 0, 1, &second), KX_OK);
    Img h1(first), h2(second);
    KxImgFmt_CloseImageReader(r);
    // Every page comes back at the canvas size, not its frame size.
    QCOMPARE(infoOf(first).width, 40);
    QCOMPARE(infoOf(first).height, 50);
    // The 40 × 20 page sits centred (rows 15..34) on white.
    const unsigned char* top = rowOf(first, 0);
    QCOMPARE(int(top[0]), 255);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // A set bit in the 1-bit source is white and must decode as 255; a clear bit must
            // decode as 0.
            const bool white = rowOf(a.get(), y)[x / 8] & (0x80 >> (x & 7));
            QCOMPARE(int(rowOf(first, y + 15)[x * 3]), white ? 255 : 0);
        }
    // The 30 × 50 grey page sits at columns 5..34, grey kept exact.
    QCOMPARE(int(rowOf(second, 10)[0]), 255);
    // Grey pixel 7 lands at canvas column 5 + 7 = 12, since (40 - 30) / 2 = 5; its red sample must
    // equal the grey value.
    QCOMPARE(int(rowOf(second, 10)[(5 + 7) * 3]), int(rowOf(b.get(), 10)[7]));

    // Open with no frames: success and nothing on disk.
    const QString none = path("none.gif");
    // With a zero canvas and no frames, the GIF writer closes with KX_OK, unlike the generic
    // writer. It still writes nothing and leaves no hidden ".none" entry.
    KxImgFmtGifSaveInfo zero{0, 0};
    QCOMPARE(KxImgFmt_OpenGifWriter(u8(none).constData(), &zero, &w), KX_OK);
    QCOMPARE(KxImgFmt_CloseGifWriter(w), KX_OK);
    QVERIFY(!QFile::exists(none));
    QCOMPARE(filesIn(m_dir.path()).filter(QRegularExpression("^\\.none")).size(), 0);
}

void TestImgFmt::gifFramesCompositedWithDisposal()
{
    // Canvas 8 × 8: red frame; blue 2 × 2 at (1,1) then restored to
    // background; green 2 × 2 at (4,4) kept; yellow at (0,6) restored to previous.
    const QString file = path("dispose.gif");
    int err = 0;
    // The file is built with giflib directly, so each frame's disposal method is exactly as set,
    // independent of the library's own writer.
    GifFileType* g = EGifOpenFileName(u8(file).constData(), false, &err);
    QVERIFY(g);
    // Palette indices 0 to 3 are red, blue, green and yellow; the screen descriptor names index 0
    // as background.
    GifColorType cols[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}};
    ColorMapObject* map = GifMakeMapObject(4, cols);
    EGifSetGifVersion(g, true);
    QCOMPARE(EGifPutScreenDesc(g, 8, 8, 2, 0, map), GIF_OK);
    auto frame = [&](int x, int y, int w, int h, int colour, int disposal) {
        // Each frame gets a delay of 10, no transparent index, and the given disposal.
        GraphicsControlBlock gcb{disposal, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(g, x, y, w, h, false, nullptr);
        std::vector<GifPixelType> line(static_cast<size_t>(w), static_cast<GifPixelType>(colour));
        for (int r = 0; r < h; ++r)
            EGifPutLine(g, line.data(), w);
    };
    frame(0, 0, 8, 8, 0, DISPOSE_DO_NOT);
    frame(1, 1, 2, 2, 1, DISPOSE_BACKGROUND);
    frame(4, 4, 2, 2, 2, DISPOSE_DO_NOT);
    frame(0, 6, 2, 2, 3, DISPOSE_PREVIOUS);
    // A fifth frame, a 1 × 1 blue pixel at (7,7), is kept.
    frame(7, 7, 1, 1, 1, DISPOSE_DO_NOT);
    QCOMPARE(EGifCloseFile(g, &err), GIF_OK);
    GifFreeMapObject(map);

    // Packs a pixel's RGB into 0xRRGGBB for compact comparisons.
    auto pixel = [](KxImage img, int x, int y) {
        const unsigned char* p = rowOf(img, y) + x * 3;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    KxImgFmtReader r = nullptr;
    QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
    int32_t n = 0;
    KxImgFmt_GetImagePageCount(r, &n);
    QCOMPARE(int(n), 5);
    // Read out of order on purpose: the reader must replay correctly.
    const int order[] = {4, 1, 2, 3, 0, 4};
    // Jumping back from 4 to 1, and ending on 4 again after 0, checks that no state from another
    // page's load leaks into the composite.
    for (int page : order) {
        KxImage img = nullptr;
        QCOMPARE(KxImgFmt_LoadImageFromReader(r, page, nullptr, 0, 1, &img), KX_OK);
        Img hold(img);
        const int blue = 0x0000FF, red = 0xFF0000, green = 0x00FF00, yellow = 0xFFFF00, white = 0xFFFFFF;
        // Page 0 is all red, and page 1 shows blue at (1,1). From page 2 on, that area was
        // restored to background, which this reader shows as white rather than palette entry 0.
        QCOMPARE(pixel(img, 1, 1), page == 1 ? blue : page == 0 ? red : white);
        // The green square is kept from page 2 onwards.
        QCOMPARE(pixel(img, 4, 4), page >= 2 ? green : red);
        // Restore-to-previous brings back the red under the yellow once page 3 is over.
        QCOMPARE(pixel(img, 0, 6), page == 3 ? yellow : red);
        QCOMPARE(pixel(img, 7, 7), page == 4 ? blue : red);
    }
    KxImgFmt_CloseImageReader(r);
}

void TestImgFmt::pdfPagesWithoutImageAreRendered()
{
    // A vector page (not one of our image pages) comes back rendered at 300 dpi.
    const QString file = path("vector.pdf");
    {
        // The block ends before loading, so QPainter and QPdfWriter are destroyed and the file is
        // finished on disk.
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QSizeF(50.8, 25.4), QPageSize::Millimeter)); // 2 × 1 inch
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        // Fills the left half; with zero margins the painter's area is the whole page.
        p.fillRect(QRectF(0, 0, pdf.width() / 2.0, pdf.height()), Qt::black);
    }
    KxImgFmtLoadInfo info{};
    KxImage img = nullptr;
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, &info, 0, 1, &img), KX_OK);
    Img hold(img);
    // 2 × 1 inch at 300 dpi is 600 × 300 pixels; one pixel of tolerance covers rounding of the
    // page size.
    QCOMPARE(info.xDpi, 300);
    QVERIFY(qAbs(infoOf(img).width - 600) <= 1);
    QVERIFY(qAbs(infoOf(img).height - 300) <= 1);
    QCOMPARE(int(rowOf(img, 150)[100 * 3]), 0);     // left half black
    QCOMPARE(int(rowOf(img, 150)[500 * 3]), 255);   // right half paper white
}

void TestImgFmt::damagedInput_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("mustFail");

    // truncMustFail says whether losing the last 6 bytes must be refused; the comments in the
    // table give the two exceptions.
    struct Src {
        const char* suffix;
        int type;
        uint32_t comp;
        bool truncMustFail;
    } srcs[] = {{"jpg", 4, 0, true}, {"png", 4, 0, true}, {"bmp", 4, 0, true}, {"pgm", 2, 0, true}, {"pbm", 1, 0, true},
                {"ppm", 4, 0, true}, {"tif", 4, 5, true},
                // The last bytes of a G4 file are directory values past the pixels.
                {"tif", 1, 4, false}, {"gif", 4, 0, true},
                // poppler may rebuild a cut PDF: it must only never crash.
                {"pdf", 4, 0, false}, {"ofd", 4, 0, true}};
    // A fixed seed keeps the noise, and so each row's outcome, the same on every run.
    QRandomGenerator rng(1234);
    for (const Src& s : srcs) {
        Img img = fixture(s.type, 64, 48);
        const QString file = path(QString("good_%1_%2.%3").arg(s.type).arg(s.comp).arg(s.suffix));
        KxImgFmtSaveInfo save{85, s.comp, 85};
        QCOMPARE(KxImgFmt_SaveImage(img.get(), 0, &save, u8(file).constData()), KX_OK);
        const QByteArray good = readAll(file);
        const QString tag = QString("%1 c%2").arg(s.suffix).arg(s.comp);
        for (double frac : {0.0, 0.4, 0.8}) {
            // Cuts at 8 bytes, 40% and 80% of the file, e.g. 8, 800 and 1600 bytes for a 2000-byte
            // file; all of them must fail.
            const int cut = frac == 0.0 ? 8 : int(good.size() * frac);
            QTest::newRow(u8(tag + QString(" cut at %1").arg(cut)).constData()) << QString(s.suffix) << good.left(cut) << true;
        }
        QTest::newRow(u8(tag + " last bytes cut").constData()) << QString(s.suffix) << good.left(good.size() - 6) << s.truncMustFail;
        QByteArray noise(good.size(), 0);
        for (char& c : noise)
            c = char(rng.bounded(256));
        QTest::newRow(u8(tag + " random").constData()) << QString(s.suffix) << noise << true;
        // The right header, then garbage.
        QByteArray bad = good.left(qMin(40, good.size() / 4)) + noise.left(good.size() / 2);
        QTest::newRow(u8(tag + " header then garbage").constData()) << QString(s.suffix) << bad << true;
        QTest::newRow(u8(tag + " empty").constData()) << QString(s.suffix) << QByteArray() << true;
    }
    // Content decides over the name: a PNG called .jpg still loads; text called .png does not.
    Img img = fixture(4, 10, 10);
    const QString png = path("real.png");
    KxImgFmt_SaveImage(img.get(), 0, nullptr, u8(png).constData());
    // mustFail false only requires no crash and no empty success; here it shows that content, not
    // the name, picks the decoder.
    QTest::newRow("png named jpg") << "jpg" << readAll(png) << false;
    QTest::newRow("text named png") << "png" << QByteArray("hello, this is not an image\n") << true;
    // A zip that is not an OFD package.
    QByteArray zip;
    {
        int code = -1;
        const QString z = path("plain.zip");
        // python3 writes a zip holding a single text entry, which has no OFD structure.
        run("python3", {"-c", "import zipfile,sys; zipfile.ZipFile(sys.argv[1],'w').writestr('a.txt','x')", z}, &code);
        zip = readAll(z);
    }
    QTest::newRow("zip named ofd") << "ofd" << zip << true;
}

void TestImgFmt::damagedInput()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, mustFail);
    const QString file = path("damaged." + suffix);
    // Every row of a suffix reuses one file name and rewrites it.
    writeBytes(file, bytes);
    KxImage img = nullptr;
    // The same bytes go through both the one-shot loader and the page reader.
    const KxResult single = KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 0, 1, &img);
    Img hold(img);
    const KxResult pages = loadAllPages(file);
    if (mustFail) {
        // Damage must be reported as bad data or an unknown format, never as any other error.
        QVERIFY2(single == KX_E_FILEDATA || single == KX_E_IMAGEFORMAT, u8(QString::number(single)).constData());
        QVERIFY(!img);
        QVERIFY(pages != KX_OK);
    } else {
        // Where failure is optional, a success must still come with a real image. The reader must
        // never report success without one, which loadAllPages marks with 0xDEAD.
        QVERIFY(single != KX_OK || (img && infoOf(img).width > 0));
        QVERIFY(pages != 0xDEAD);
    }
}

void TestImgFmt::hostileSizesRefused_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<KxResult>("expected"); // too large for the decoding budget, or damaged
    // The header claims 65535 × 65535, but only 64 bytes follow. Expecting KX_E_TOOLARGE rather
    // than KX_E_FILEDATA means the size is refused before the pixel data is read.
    QTest::newRow("pgm 65535²") << "pgm" << QByteArray("P5\n65535 65535\n255\n") + QByteArray(64, 'x') << KX_E_TOOLARGE;
    // Netpbm allows a maximum sample value of at most 65535, so 70000 is damaged data.
    QTest::newRow("ppm maxval too big") << "ppm" << QByteArray("P6\n2 2\n70000\n") + QByteArray(64, 'x') << KX_E_FILEDATA;
    // A 4 × 4 plain PBM needs 16 values, but only 4 are given.
    QTest::newRow("pbm plain short") << "pbm" << QByteArray("P1\n4 4\n0 1 0 1\n") << KX_E_FILEDATA;
    // BMP claiming 100000 × 100000 at 24 bits.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B', bmp[1] = 'M';
    // The pixel data offset is 54 and the info header size 40.
    bmp[10] = 54, bmp[14] = 40;
    for (int at : {18, 22}) // 100000 = 0x000186A0, little-endian
        bmp[at] = char(0xA0), bmp[at + 1] = char(0x86), bmp[at + 2] = char(0x01), bmp[at + 3] = 0;
    // One plane at 24 bits; 100000 × 100000 × 3 bytes of pixels would be 3 × 10^10 bytes.
    bmp[26] = 1, bmp[28] = 24;
    QTest::newRow("bmp 100000²") << "bmp" << bmp + QByteArray(64, 'x') << KX_E_TOOLARGE;
    // GIF with a 65535 × 65535 screen.
    QByteArray gif("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00", 13);
    // The trailing ';' ends the GIF stream.
    QTest::newRow("gif 65535²") << "gif" << gif + QByteArray(";", 1) << KX_E_TOOLARGE;
    // A 1 × 1 screen holding a 65535 × 65535 frame.
    const QByteArray frame = QByteArray::fromHex("474946383961" "01000100" "000000" "2c" "00000000" "ffffffff" "00"
                                                 "02" "024c01" "00" "3b");
    QTest::newRow("gif huge frame") << "gif" << frame << KX_E_TOOLARGE;
}

void TestImgFmt::hostileSizesRefused()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QFETCH(KxResult, expected);
    const QString file = path("hostile." + suffix);
    writeBytes(file, bytes);
    KxImage img = nullptr;
    // The exact refusal code is compared, and the output image must stay null.
    QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 0, 1, &img), expected);
    QVERIFY(!img);
}

void TestImgFmt::ofdBrokenReferences_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each row replaces one reference's text inside the package's XML with a value that points
    // nowhere valid or outside the package.
    QTest::newRow("unknown resource id") << "ResourceID=\"2\"" << "ResourceID=\"99\"";
    QTest::newRow("missing page part") << "Pages/Page_0/Content.xml" << "Pages/Page_7/Content.xml";
    QTest::newRow("media outside the package") << "<ofd:MediaFile>image_0.jpg" << "<ofd:MediaFile>../../../etc/passwd";
    QTest::newRow("missing media") << "<ofd:MediaFile>image_0.jpg" << "<ofd:MediaFile>image_9.jpg";
    QTest::newRow("document root escapes") << "Doc_0/Document.xml</ofd:DocRoot>" << "../Document.xml</ofd:DocRoot>";
}

void TestImgFmt::ofdBrokenReferences()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    if (QStandardPaths::findExecutable("python3").isEmpty())
        QSKIP("python3 rewrites the package here");
    // Build a good package, then rewrite one reference with python's zipfile.
    const QString good = path("good.ofd"), bad = path("bad.ofd");
    Img img = fixture(4, 30, 20);
    QCOMPARE(KxImgFmt_SaveImage(img.get(), 0, nullptr, u8(good).constData()), KX_OK);
    // The unmodified package must load, so any failure of bad.ofd comes from the rewritten
    // reference alone.
    QCOMPARE(loadAllPages(good), KX_OK);
    // Copies every member into the new zip, replacing the text in XML members that contain it. It
    // exits 3 when nothing was replaced, so a row whose text no longer matches fails instead of
    // testing an unchanged package.
    const char* script =
        "import zipfile,sys\n"
        "src,dst,a,b=sys.argv[1:5]\n"
        "zi=zipfile.ZipFile(src); zo=zipfile.ZipFile(dst,'w')\n"
        "n=0\n"
        "for i in zi.infolist():\n"
        "    d=zi.read(i.filename)\n"
        "    if i.filename.endswith('.xml') and a.encode() in d:\n"
        "        d=d.replace(a.encode(),b.encode()); n+=1\n"
        "    zo.writestr(i.filename,d)\n"
        "zo.close(); sys.exit(0 if n else 3)\n";
    int code = -1;
    const QString out = run("python3", {"-c", script, good, bad, from, to}, &code);
    QVERIFY2(code == 0, u8(out).constData());
    // Every broken reference must surface as KX_E_FILEDATA.
    QCOMPARE(loadAllPages(bad), KX_E_FILEDATA);
}

void TestImgFmt::failedOverwriteKeepsOriginal()
{
    // A folder that is a regular file: the save fails, nothing is created.
    const QString plain = path("plainfile");
    // plainfile is a regular file, so "plainfile/out.png" has a parent that is not a folder.
    writeBytes(plain, "x");
    Img small = fixture(4, 20, 20);
    QCOMPARE(KxImgFmt_SaveImage(small.get(), 0, nullptr, u8(plain + "/out.png").constData()), KX_E_NOTEXIST);
    KxImgFmtWriter w = nullptr;
    // The writer refuses at open rather than at close, and leaves the handle null.
    QCOMPARE(KxImgFmt_OpenImageWriter(u8(plain + "/out.pdf").constData(), 0, &w), KX_E_NOTEXIST);
    QVERIFY(!w);

    // A full file system: a 64 KiB tmpfs.
    const QString mnt = path("tiny");
    QDir().mkpath(mnt);
    // Mounting needs privileges, so the test skips where it cannot mount.
    if (mount("tmpfs", u8(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("cannot mount a small tmpfs here");
    // Unmounts in its destructor, so the tmpfs goes away even when a QCOMPARE returns early.
    struct Unmount {
        QByteArray p;
        ~Unmount() { umount(p.constData()); }
    } unmount{u8(mnt)};

    // Noise does not compress: every format overflows 64 KiB.
    KxImage noise = nullptr;
    // 300 × 300 RGB is 270000 bytes of noise, over four times the 65536-byte file system.
    KxBase_CreateImage(300, 300, KX_IMAGE_RGB, 1, &noise);
    Img noiseHold(noise);
    QRandomGenerator rng(7);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 900; ++x)
            rowOf(noise, y)[x] = uchar(rng.bounded(256));
    for (const char* suffix : {"png", "jpg", "bmp", "ppm", "tif", "pdf", "ofd", "gif"}) {
        const QString target = mnt + "/page." + suffix;
        // The small 20 × 20 page fits, which gives an existing target to overwrite.
        QCOMPARE(KxImgFmt_SaveImage(small.get(), 0, nullptr, u8(target).constData()), KX_OK);
        const QByteArray before = readAll(target);
        KxImgFmtSaveInfo save{100, 1, 100};
        const KxResult rc = KxImgFmt_SaveImage(noise, 0, &save, u8(target).constData());
        QVERIFY2(rc != KX_OK, suffix);
        // The failed overwrite must leave the old file byte for byte, and the folder must hold
        // only that file, so no temporary file survives.
        QCOMPARE(readAll(target), before);
        QCOMPARE(filesIn(mnt), QStringList({QString("page.") + suffix}));
        // Removing the file frees the space for the next suffix.
        QFile::remove(target);
    }
    // A multi-page writer that runs out of space reports it and leaves nothing.
    for (const char* suffix : {"pdf", "tif", "ofd"}) {
        const QString target = mnt + "/doc." + suffix;
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(target).constData(), 0, &w), KX_OK);
        KxImgFmtSaveInfo save{100, 1, 100};
        KxResult rc = KX_OK;
        // Up to 10 noise pages; the loop stops at the first refused page.
        for (int i = 0; i < 10 && rc == KX_OK; ++i)
            rc = KxImgFmt_SaveImageToWriter(w, noise, &save);
        const KxResult closed = KxImgFmt_CloseImageWriter(w);
        // Running out of space may show at a page or only at close, but the close must fail either
        // way. The folder must end empty, with no partial document and no staging entry.
        QVERIFY2(rc != KX_OK || closed != KX_OK, suffix);
        QVERIFY2(closed != KX_OK, suffix);
        QCOMPARE(filesIn(mnt), QStringList());
    }
}

void TestImgFmt::concurrentReadersAndWriters()
{
    // The thumbnail worker loads while the GUI thread loads and saves.
    Img page = fixture(4, 200, 150);
    Img bw = fixture(1, 200, 150);
    const QString pdf = path("conc.pdf"), tif = path("conc.tif");
    // Each document gets a colour page and a black-and-white page for the readers to reload.
    for (const QString& f : {pdf, tif}) {
        KxImgFmtWriter w = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(f).constData(), 0, &w), KX_OK);
        KxImgFmt_SaveImageToWriter(w, page.get(), nullptr);
        KxImgFmt_SaveImageToWriter(w, bw.get(), nullptr);
        QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_OK);
    }
    std::atomic<int> failures{0};
    // Each reader reloads every page of one document 8 times; any nonzero result is printed and
    // counted.
    auto reader = [&](const QString& f) {
        for (int i = 0; i < 8; ++i)
            if (KxResult rc = loadAllPages(f)) {
                qWarning("reading %s: %u", qPrintable(f), rc);
                ++failures;
            }
    };
    auto writer = [&](int id) {
        for (int i = 0; i < 8; ++i) {
            // The writer's id and loop index are in the name, so writers never share a file. Odd
            // iterations write PDF and even ones OFD, e.g. writer 2 at i = 3 writes conc_2_3.pdf.
            const QString f = path(QString("conc_%1_%2.%3").arg(id).arg(i).arg(i % 2 ? "pdf" : "ofd"));
            KxResult rc = KxImgFmt_SaveImage(page.get(), 0, nullptr, u8(f).constData());
            // The reload runs only when the save succeeded; otherwise the save's code is reported.
            KxResult rc2 = rc ? rc : loadAllPages(f);
            if (rc || rc2) {
                qWarning("writing %s: %u %u", qPrintable(f), rc, rc2);
                ++failures;
            }
        }
    };
    // Four threads run at once: two readers on different documents and two writers.
    std::thread a(reader, pdf), b(reader, tif), c(writer, 1), d(writer, 2);
    a.join(), b.join(), c.join(), d.join();
    // The counter is atomic because all four threads may increment it.
    QCOMPARE(failures.load(), 0);
}

ORVO_TEST_MAIN(TestImgFmt)
// The quality is read back from the quantisation tables: exact for files
// libjpeg wrote (Qt's writer and cjpeg both use it), refused for other files.
void TestImgFmt::jpegQualityFromTables()
{
    // A flat colour page, since the quality is read from the quantisation tables alone.
    QImage page(64, 48, QImage::Format_RGB888);
    page.fill(QColor(200, 120, 40));
    // The list covers both ends and 49, 50 and 51, where libjpeg's scaling of its base tables
    // changes formula: 5000/q below 50, 200 - 2q from 50 up.
    for (int q : {1, 10, 49, 50, 51, 75, 85, 90, 99, 100}) {
        const QString name = path(QString("quality%1.jpg").arg(q));
        QVERIFY(page.save(name, "JPEG", q));
        int32_t quality = -1;
        QCOMPARE(KxImgFmt_GetJpegQuality(name.toUtf8().constData(), &quality), KX_OK);
        QCOMPARE(int(quality), q);
    }
    const QString png = path("notajpeg.png");
    QVERIFY(page.save(png, "PNG"));
    int32_t quality = -1;
    // A PNG is refused as not JPEG, a missing file as not existing, and a null path as an invalid
    // argument.
    QCOMPARE(KxImgFmt_GetJpegQuality(png.toUtf8().constData(), &quality), KX_E_IMAGEFORMAT);
    QCOMPARE(KxImgFmt_GetJpegQuality(path("missing.jpg").toUtf8().constData(), &quality), KX_E_NOTEXIST);
    QCOMPARE(KxImgFmt_GetJpegQuality(nullptr, &quality), KX_E_INVALIDARG);
}

#include "tst_nyimgfmt.moc"
