// SPDX-License-Identifier: GPL-3.0-or-later
// Image-file library at its limits: small files declaring huge pages, GIFs
// of many frames or of several page sizes, saves through links, over
// read-only files and onto a full disk, JPEG quality at the low end,
// 16-bit TIFF pages.
#include "testenv.h"

#include "KxImgFmt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <grp.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gif_lib.h>

namespace {

struct ImageDeleter {
    void operator()(KxImage_* i) const { KxBase_DestroyImage(i); }
};
using Img = std::unique_ptr<KxImage_, ImageDeleter>;

KxImageInfo infoOf(KxImage img)
{
    KxImageInfo i{};
    KxBase_GetImageInfo(img, &i);
    return i;
}

unsigned char* rowOf(KxImage img, int y)
{
    unsigned char* d = nullptr;
    KxBase_GetImageData(img, &d);
    return d + size_t(y) * size_t(infoOf(img).widthStep);
}

// A page of the given type: a flat value, or noise (which no codec shrinks).
Img page(int type, int w, int h, int value, bool noise = false)
{
    KxImage img = nullptr;
    if (KxBase_CreateImage(w, h, type, KX_ORIGIN_TOP, &img) != KX_OK)
        return nullptr;
    QRandomGenerator rng(42);
    const KxImageInfo info = infoOf(img);
    for (int y = 0; y < h; ++y) {
        unsigned char* r = rowOf(img, y);
        for (int x = 0; x < info.widthStep; ++x)
            r[x] = noise ? uchar(rng.bounded(256)) : uchar(value);
    }
    return Img(img);
}

QByteArray u8(const QString& s) { return s.toUtf8(); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }
QByteArray le32(uint32_t v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }
QByteArray be32(uint32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

uint32_t crc32(const QByteArray& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    return be32(uint32_t(data.size())) + body + be32(crc32(body));
}

// A PNG header declaring w × h RGB, with a token of pixel data.
QByteArray pngDeclaring(uint32_t w, uint32_t h)
{
    QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
        + pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", QByteArray());
}

// An 8-bit run-length BMP declaring w × h whose data ends at once.
QByteArray rleBmpDeclaring(int w, int h)
{
    const QByteArray palette = QByteArray::fromHex("00000000ffffff00");
    const QByteArray data = QByteArray::fromHex("0001"); // end of bitmap
    const int offset = 14 + 40 + palette.size();
    QByteArray b = "BM" + le32(uint32_t(offset + data.size())) + le32(0) + le32(uint32_t(offset));
    b += le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(8) + le32(1) + le32(uint32_t(data.size()))
        + le32(2835) + le32(2835) + le32(2) + le32(0);
    return b + palette + data;
}

// A one-page PDF with the given media box in points.
QByteArray pdfWithPage(int w, int h)
{
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(w) + " " + QByteArray::number(h)
            + "] /Contents 4 0 R >>",
        "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// GIF data written by giflib into memory.
int toBytes(GifFileType* gif, const GifByteType* data, int n)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

// One flat opaque frame of w × h in colour `index` of a two-colour palette,
// as the bytes from its control block to the end of its pixel data; and the
// file header that goes before such frames.
QByteArray gifHeader(int w, int h)
{
    return "GIF89a" + le16(w) + le16(h) + QByteArray(3, '\0');
}
QByteArray gifFlatFrame(int left, int top, int w, int h, int index, int disposal = DISPOSE_DO_NOT)
{
    QByteArray out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, toBytes, &err);
    if (!g)
        return {};
    EGifSetGifVersion(g, true);
    GifColorType cols[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(2, cols);
    EGifPutScreenDesc(g, left + w, top + h, 1, 0, nullptr);
    GraphicsControlBlock gcb{disposal, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(g, left, top, w, h, false, map);
    const std::vector<GifPixelType> line(static_cast<size_t>(w), static_cast<GifPixelType>(index));
    for (int y = 0; y < h; ++y)
        EGifPutLine(g, const_cast<GifPixelType*>(line.data()), w);
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    // Header (13 bytes, no global palette) and trailer off.
    return out.mid(13, out.size() - 14);
}

int pixelRgb(KxImage img, int x, int y)
{
    const KxImageInfo i = infoOf(img);
    const unsigned char* p = rowOf(img, y);
    switch (i.type) {
    case KX_IMAGE_GRAY:
        return p[x] * 0x10101;
    case KX_IMAGE_RGB:
        return (p[x * 3] << 16) | (p[x * 3 + 1] << 8) | p[x * 3 + 2];
    case KX_IMAGE_RGBA:
        return (p[x * 4] << 16) | (p[x * 4 + 1] << 8) | p[x * 4 + 2];
    default:
        return -1;
    }
}

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

const char* const kAllSuffixes[] = {"jpg", "bmp", "png", "ppm", "pgm", "pbm", "tif", "pdf", "ofd", "gif"};

} // namespace

class TestImgFmtLimits : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

private slots:
    void initTestCase()
    {
        orvotest::isolateEnvironment();
        QVERIFY(m_dir.isValid());
    }

    // A few hundred bytes declaring a page over the decoding budget are
    // refused as too large, before anything is allocated for the pixels.
    void smallFilesDeclaringHugePages_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("rle bmp 64013 x 7935") << "bmp" << rleBmpDeclaring(64013, 7935);
        QTest::newRow("png 20000 x 20000") << "png" << pngDeclaring(20000, 20000);
        QTest::newRow("png 32767 x 32767") << "png" << pngDeclaring(32767, 32767);
        // 200 x 200 inches: 60000 x 60000 pixels at 300 dpi.
        QTest::newRow("pdf 14400 pt page") << "pdf" << pdfWithPage(14400, 14400);
        QTest::newRow("pdf 5000 pt page") << "pdf" << pdfWithPage(5000, 5000);
        QTest::newRow("gif 65535 x 65535 screen") << "gif" << gifHeader(65535, 65535) + gifFlatFrame(0, 0, 1, 1, 0) + ";";
        // A canvas within the budget, but more frames of it than a page may cost.
        QByteArray many = gifHeader(20000, 15000);
        for (int i = 0; i < 15; ++i)
            many += gifFlatFrame(i, 0, 1, 1, i % 2, DISPOSE_PREVIOUS);
        QTest::newRow("gif 15 frames of 300 Mpixel") << "gif" << many + ";";
        QTest::newRow("gif frame of 65535 x 65535")
            << "gif" << gifHeader(8, 8) + QByteArray::fromHex("2c00000000ffffffff0002024c0100") + ";";
    }
    void smallFilesDeclaringHugePages()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, bytes);
        QVERIFY(bytes.size() < 1024);
        const QString file = path("bomb." + suffix);
        writeBytes(file, bytes);
        KxImage img = nullptr;
        QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, nullptr, 0, 1, &img), KX_E_TOOLARGE);
        QVERIFY(!img);
        KxImgFmtReader r = nullptr;
        KxResult rc = KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r);
        if (rc == KX_OK) {
            // Readers that open lazily refuse the page itself.
            KxImgFmtLoadInfo li{};
            rc = KxImgFmt_LoadImageFromReader(r, 0, &li, 0, 1, &img);
            KxImgFmt_CloseImageReader(r);
        }
        QCOMPARE(rc, KX_E_TOOLARGE);
        QVERIFY(!img);
    }

    // The same canvas with fewer frames is within the budget: the file opens
    // without decoding anything.
    void gifOpensWithoutDecoding()
    {
        QByteArray gif = gifHeader(20000, 15000);
        for (int i = 0; i < 14; ++i)
            gif += gifFlatFrame(i, 0, 1, 1, i % 2);
        const QString file = path("lazy.gif");
        writeBytes(file, gif + ";");
        KxImgFmtReader r = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
        int32_t n = 0;
        KxImgFmt_GetImagePageCount(r, &n);
        QCOMPARE(int(n), 14);
        KxImgFmtLoadInfo li{};
        QCOMPARE(KxImgFmt_LoadImageFromReader(r, 13, &li, 0, 1, nullptr), KX_OK);
        QCOMPARE(li.width, 20000);
        QCOMPARE(li.height, 15000);
        KxImgFmt_CloseImageReader(r);
    }

    // More frames than the old total-pixel limit took (2^30 pixels): each
    // page is decoded on its own, from the last frame that hides all before.
    void gifOfManyLargeFramesOpens()
    {
        const int w = 4096, h = 4096, frames = 80; // 1.34 billion pixels in all
        const QByteArray red = gifFlatFrame(0, 0, w, h, 0), blue = gifFlatFrame(0, 0, w, h, 1);
        QVERIFY(!red.isEmpty() && !blue.isEmpty());
        QByteArray gif = gifHeader(w, h);
        for (int i = 0; i < frames; ++i)
            gif += i % 3 == 2 ? blue : red;
        const QString file = path("many.gif");
        writeBytes(file, gif + ";");

        KxImgFmtReader r = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
        int32_t n = 0;
        KxImgFmt_GetImagePageCount(r, &n);
        QCOMPARE(int(n), frames);
        for (int p : {frames - 1, 41, 0, frames - 2}) {
            KxImage img = nullptr;
            QCOMPARE(KxImgFmt_LoadImageFromReader(r, p, nullptr, 0, 1, &img), KX_OK);
            Img hold(img);
            QCOMPARE(infoOf(img).width, w);
            const int expected = p % 3 == 2 ? 0x0000FF : 0xFF0000;
            QCOMPARE(pixelRgb(img, 0, 0), expected);
            QCOMPARE(pixelRgb(img, w - 1, h - 1), expected);
        }
        KxImgFmt_CloseImageReader(r);
    }

    // Frames that show through each other still composite right when pages
    // are read out of order, with frames reaching past the canvas.
    void gifPartialFramesComposite()
    {
        QByteArray gif = gifHeader(8, 8);
        gif += gifFlatFrame(0, 0, 8, 8, 0);                       // red everywhere
        gif += gifFlatFrame(6, 6, 4, 4, 1);                       // blue, past the corner
        gif += gifFlatFrame(0, 0, 2, 2, 1, DISPOSE_BACKGROUND);   // blue, then cleared
        gif += gifFlatFrame(0, 0, 8, 8, 1);                       // blue everywhere: hides all
        gif += gifFlatFrame(3, 3, 1, 1, 0, DISPOSE_PREVIOUS);     // red dot, then undone
        gif += gifFlatFrame(4, 4, 1, 1, 0);
        const QString file = path("partial.gif");
        writeBytes(file, gif + ";");
        KxImgFmtReader r = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
        const int red = 0xFF0000, blue = 0x0000FF;
        for (int p : {5, 1, 2, 3, 0, 4, 5, 2}) {
            KxImage img = nullptr;
            QCOMPARE(KxImgFmt_LoadImageFromReader(r, p, nullptr, 0, 1, &img), KX_OK);
            Img hold(img);
            QCOMPARE(pixelRgb(img, 7, 7), p == 0 ? red : blue);
            QCOMPARE(pixelRgb(img, 0, 0), p == 2 ? blue : p < 3 ? red : blue);
            QCOMPARE(pixelRgb(img, 1, 1), p == 2 ? blue : p < 3 ? red : blue);
            QCOMPARE(pixelRgb(img, 3, 3), p == 4 ? red : p < 3 ? red : blue);
            QCOMPARE(pixelRgb(img, 4, 4), p == 5 ? red : p < 3 ? red : blue);
        }
        KxImgFmt_CloseImageReader(r);
    }

    // The page writer's GIF canvas takes the largest page: no page is cut,
    // a smaller page after a larger one shows nothing of it.
    void gifPagesOfSeveralSizes()
    {
        const QString file = path("sizes.gif");
        Img a = page(KX_IMAGE_GRAY, 40, 20, 0), b = page(KX_IMAGE_GRAY, 30, 50, 100), c = page(KX_IMAGE_GRAY, 20, 10, 200);
        KxImgFmtWriter w = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(file).constData(), 0, &w), KX_OK);
        for (KxImage img : {a.get(), b.get(), c.get()})
            QCOMPARE(KxImgFmt_SaveImageToWriter(w, img, nullptr), KX_OK);
        QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_OK);

        // What another reader makes of it: one 40 x 50 canvas.
        int code = -1;
        const QString canvases = run("identify", {"-format", "%W %H\n", file}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(canvases.trimmed().split('\n'), QStringList({"40 50", "40 50", "40 50"}));

        KxImgFmtReader r = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
        for (int p : {1, 0, 2}) {
            KxImage img = nullptr;
            QCOMPARE(KxImgFmt_LoadImageFromReader(r, p, nullptr, 0, 1, &img), KX_OK);
            Img hold(img);
            QCOMPARE(infoOf(img).width, 40);
            QCOMPARE(infoOf(img).height, 50);
            const KxImage src = p == 0 ? a.get() : p == 1 ? b.get() : c.get();
            const int sw = infoOf(src).width, sh = infoOf(src).height, v = rowOf(src, 0)[0];
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 40; ++x) {
                    const int expected = x < sw && y < sh ? v * 0x10101 : 0xFFFFFF;
                    if (pixelRgb(img, x, y) != expected)
                        QFAIL(qPrintable(QString("page %1 at %2,%3: %4").arg(p).arg(x).arg(y).arg(pixelRgb(img, x, y), 0, 16)));
                }
        }
        KxImgFmt_CloseImageReader(r);
    }

    // A GIF the program could not read again is never written.
    void gifWriterRefusesWhatCannotBeRead()
    {
        KxImgFmtGifWriter w = nullptr;
        KxImgFmtGifSaveInfo huge{20000, 20000};
        QCOMPARE(KxImgFmt_OpenGifWriter(u8(path("huge.gif")).constData(), &huge, &w), KX_E_TOOLARGE);
        QVERIFY(!w);
        // Through the page writer the canvas grows until it would be too large.
        const QString file = path("grows.gif");
        KxImgFmtWriter pw = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(file).constData(), 0, &pw), KX_OK);
        Img small = page(KX_IMAGE_GRAY, 16, 16, 50);
        QCOMPARE(KxImgFmt_SaveImageToWriter(pw, small.get(), nullptr), KX_OK);
        // 65535 x 5000 (328 million pixels) is over the budget: refused
        // before a pixel is converted.
        KxImage tall = nullptr;
        QCOMPARE(KxBase_CreateImage(65535, 5000, KX_IMAGE_BW, 1, &tall), KX_OK);
        Img tallHold(tall);
        QCOMPARE(KxImgFmt_SaveImageToWriter(pw, tall, nullptr), KX_E_TOOLARGE);
        QCOMPARE(KxImgFmt_SaveImageToWriter(pw, small.get(), nullptr), KX_OK);
        QCOMPARE(KxImgFmt_CloseImageWriter(pw), KX_OK);
        int32_t pages = 0;
        KxImgFmtReader r = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(u8(file).constData(), 0, &r), KX_OK);
        KxImgFmt_GetImagePageCount(r, &pages);
        KxImgFmt_CloseImageReader(r);
        QCOMPARE(int(pages), 2);
    }

    // Saving through a symbolic link (or a chain of them) rewrites the file
    // at the end of it, in its own folder, and leaves the links as they are.
    void saveThroughLink()
    {
        QDir().mkpath(path("real"));
        QDir().mkpath(path("links"));
        Img first = page(KX_IMAGE_RGB, 20, 10, 10), second = page(KX_IMAGE_RGB, 30, 40, 200);
        for (const char* suffix : kAllSuffixes) {
            const QString real = path(QString("real/page.%1").arg(suffix));
            const QString link = path(QString("links/page.%1").arg(suffix));
            const QString chain = path(QString("links/again.%1").arg(suffix));
            QCOMPARE(KxImgFmt_SaveImage(first.get(), 0, nullptr, u8(real).constData()), KX_OK);
            QVERIFY(QFile::link(QString("../real/page.%1").arg(suffix), link));
            QVERIFY(QFile::link(QString("page.%1").arg(suffix), chain));
            for (const QString& through : {link, chain}) {
                QCOMPARE(KxImgFmt_SaveImage(second.get(), 0, nullptr, u8(through).constData()), KX_OK);
                QVERIFY2(QFileInfo(link).isSymLink() && QFileInfo(chain).isSymLink(), suffix);
                QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(real).absoluteFilePath());
                KxImgFmtLoadInfo li{};
                QCOMPARE(KxImgFmt_LoadImage(u8(real).constData(), 0, &li, 0, 1, nullptr), KX_OK);
                QVERIFY2(li.width == 30 && li.height == 40, suffix);
                QCOMPARE(KxImgFmt_SaveImage(first.get(), 0, nullptr, u8(through).constData()), KX_OK);
            }
        }
        // A multi-page writer through a link, too; nothing is left beside either.
        const QString link = path("links/doc.tif");
        QVERIFY(QFile::link("../real/doc.tif", link));
        KxImgFmtWriter w = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(u8(link).constData(), 0, &w), KX_OK);
        QCOMPARE(KxImgFmt_SaveImageToWriter(w, first.get(), nullptr), KX_OK);
        QCOMPARE(KxImgFmt_SaveImageToWriter(w, second.get(), nullptr), KX_OK);
        QCOMPARE(KxImgFmt_CloseImageWriter(w), KX_OK);
        QVERIFY(QFileInfo(link).isSymLink());
        int code = -1;
        run("tiffinfo", {path("real/doc.tif")}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(QDir(path("links")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 21);
        QCOMPARE(QDir(path("real")).entryList(QDir::Files | QDir::Hidden).size(), 11);
    }

    // Save replaces a file keeping its permission bits, and never replaces a
    // file its owner made read-only. Run as an ordinary user: as root the
    // permission bits would not stop anything.
    void readOnlyTargetRefused()
    {
        QTemporaryDir shared(QDir::tempPath() + "/orvo-ro-XXXXXX");
        QVERIFY(shared.isValid());
        QVERIFY(chmod(u8(shared.path()).constData(), 0777) == 0);
        int fds[2];
        QVERIFY(pipe(fds) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Library calls only from here on; the verdict goes through the pipe.
            close(fds[0]);
            auto say = [&](const std::string& s) {
                if (write(fds[1], s.data(), s.size()) < 0)
                    _exit(3);
            };
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
                say("SKIP cannot become nobody");
                _exit(0);
            }
            KxImage img = nullptr, other = nullptr;
            KxBase_CreateImage(16, 16, KX_IMAGE_RGB, 1, &img);
            KxBase_CreateImage(24, 24, KX_IMAGE_RGB, 1, &other);
            const std::string dir = u8(shared.path()).toStdString();
            for (const char* suffix : kAllSuffixes) {
                const std::string ro = dir + "/ro." + suffix, kept = dir + "/kept." + suffix;
                if (KxImgFmt_SaveImage(img, 0, nullptr, ro.c_str()) != KX_OK
                    || KxImgFmt_SaveImage(img, 0, nullptr, kept.c_str()) != KX_OK) {
                    say(std::string("cannot write ") + suffix);
                    _exit(1);
                }
                chmod(ro.c_str(), 0444);
                chmod(kept.c_str(), 0640);
                KxImgFmtLoadInfo li{};
                const KxResult saved = KxImgFmt_SaveImage(other, 0, nullptr, ro.c_str());
                KxImgFmtWriter w = nullptr;
                const KxResult opened = KxImgFmt_OpenImageWriter(ro.c_str(), 0, &w);
                if (saved != KX_E_ACCESS || opened != KX_E_ACCESS || w
                    || KxImgFmt_LoadImage(ro.c_str(), 0, &li, 0, 1, nullptr) != KX_OK || li.width != 16) {
                    say(std::string("read-only ") + suffix + " replaced or wrong result " + std::to_string(saved)
                        + "/" + std::to_string(opened));
                    _exit(1);
                }
                struct stat st;
                if (KxImgFmt_SaveImage(other, 0, nullptr, kept.c_str()) != KX_OK || stat(kept.c_str(), &st) != 0
                    || (st.st_mode & 07777) != 0640) {
                    say(std::string("mode of ") + suffix + " not kept");
                    _exit(1);
                }
            }
            say("OK");
            _exit(0);
        }
        close(fds[1]);
        QByteArray verdict;
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            verdict.append(buf, int(n));
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (verdict.startsWith("SKIP"))
            QSKIP(verdict.constData());
        QCOMPARE(QString::fromUtf8(verdict), QStringLiteral("OK"));
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFileInfo(shared.path() + "/ro.png").exists());
    }

    // Quality 0 is the lowest, as the slider says, not the default.
    void jpegQualityZeroIsLowest()
    {
        Img noise = page(KX_IMAGE_RGB, 96, 96, 0, true);
        qint64 sizes[3] = {};
        const uint32_t qualities[3] = {0, 1, 85};
        for (int i = 0; i < 3; ++i) {
            const QString file = path(QString("q%1.jpg").arg(qualities[i]));
            KxImgFmtSaveInfo save{qualities[i], 5, 80};
            QCOMPARE(KxImgFmt_SaveImage(noise.get(), 0, &save, u8(file).constData()), KX_OK);
            sizes[i] = QFileInfo(file).size();
        }
        QVERIFY2(sizes[0] <= sizes[1], qPrintable(QString("%1 > %2").arg(sizes[0]).arg(sizes[1])));
        QVERIFY2(sizes[0] * 2 < sizes[2], qPrintable(QString("%1 vs %2").arg(sizes[0]).arg(sizes[2])));
        int32_t estimated = 0;
        QCOMPARE(KxImgFmt_GetJpegQuality(u8(path("q0.jpg")).constData(), &estimated), KX_OK);
        QVERIFY2(estimated <= 2, qPrintable(QString::number(estimated)));
    }

    // A full file system is said to be full, in every format and in the
    // multi-page writers, and the file that was there stays.
    void fullDiskReported()
    {
        QTemporaryDir mountDir;
        const QString mnt = mountDir.path();
        if (mount("tmpfs", u8(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a small tmpfs here");
        struct Unmount {
            QByteArray p;
            ~Unmount() { umount(p.constData()); }
        } unmount{u8(mnt)};
        // Noise does not compress; 800 x 800 overflows 64 KiB even as one bit a pixel.
        Img small = page(KX_IMAGE_GRAY, 8, 8, 100), noise = page(KX_IMAGE_RGB, 800, 800, 0, true);
        for (const char* suffix : kAllSuffixes) {
            const QString target = mnt + "/page." + suffix;
            QCOMPARE(KxImgFmt_SaveImage(small.get(), 0, nullptr, u8(target).constData()), KX_OK);
            const QByteArray before = readAll(target);
            KxImgFmtSaveInfo save{100, 1, 100};
            QCOMPARE(KxImgFmt_SaveImage(noise.get(), 0, &save, u8(target).constData()), KX_E_DISKFULL);
            QCOMPARE(readAll(target), before);
            QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                     QStringList({QString("page.") + suffix}));
            QFile::remove(target);
        }
        for (const char* suffix : {"pdf", "tif", "ofd", "gif"}) {
            const QString target = mnt + "/doc." + suffix;
            KxImgFmtWriter w = nullptr;
            QCOMPARE(KxImgFmt_OpenImageWriter(u8(target).constData(), 0, &w), KX_OK);
            KxImgFmtSaveInfo save{100, 1, 100};
            KxResult rc = KX_OK;
            for (int i = 0; i < 10 && rc == KX_OK; ++i)
                rc = KxImgFmt_SaveImageToWriter(w, noise.get(), &save);
            const KxResult closed = KxImgFmt_CloseImageWriter(w);
            QVERIFY2(rc == KX_E_DISKFULL || (rc == KX_OK && closed == KX_E_DISKFULL),
                     qPrintable(QString("%1: %2 %3").arg(suffix).arg(rc).arg(closed)));
            QVERIFY(closed != KX_OK);
            QCOMPARE(QDir(mnt).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        }
    }

    // 16-bit TIFF pages, tiled or in strips, grey, RGB, with alpha and CMYK,
    // made by ImageMagick and libtiff's tools; compared with ImageMagick's
    // own 8-bit rendering of the same source.
    void tiffSixteenBitPages_data()
    {
        QTest::addColumn<QStringList>("make");    // convert arguments after the size
        QTest::addColumn<QStringList>("tiffcp");  // tiffcp options
        QTest::addColumn<int>("type");
        const QStringList grey = {"gradient:white-black", "-type", "Grayscale"};
        const QStringList rgb = {"gradient:red-blue", "-type", "TrueColor"};
        const QStringList rgba = {"gradient:red-blue", "-alpha", "set", "-channel", "A", "-evaluate", "set", "60%",
                                  "+channel", "-type", "TrueColorAlpha"};
        const QStringList cmyk = {"gradient:orange-navy", "-colorspace", "CMYK"};
        QTest::newRow("grey, 16 x 16 tiles") << grey << QStringList({"-t", "-w", "16", "-l", "16"}) << KX_IMAGE_GRAY;
        QTest::newRow("rgb, deflate tiles") << rgb << QStringList({"-c", "zip", "-t", "-w", "32", "-l", "32"}) << KX_IMAGE_RGB;
        QTest::newRow("rgb with alpha, tiles") << rgba << QStringList({"-t", "-w", "16", "-l", "16"}) << KX_IMAGE_RGBA;
        QTest::newRow("cmyk, lzw strips") << cmyk << QStringList({"-c", "lzw", "-r", "8"}) << KX_IMAGE_RGB;
        QTest::newRow("cmyk, tiles") << cmyk << QStringList({"-t", "-w", "16", "-l", "16"}) << KX_IMAGE_RGB;
    }
    void tiffSixteenBitPages()
    {
        QFETCH(QStringList, make);
        QFETCH(QStringList, tiffcp);
        QFETCH(int, type);
        const QString source = path("src16.tif"), file = path("page16.tif"), reference = path("ref8.ppm");
        QFile::remove(file);
        int code = -1;
        QString out = run("convert", QStringList({"-size", "61x47"}) + make + QStringList({"-depth", "16", source}), &code);
        if (code != 0)
            QSKIP(qPrintable("ImageMagick cannot make the fixture: " + out));
        out = run("tiffcp", tiffcp + QStringList({source, file}), &code);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY(run("tiffinfo", {file}).contains("Bits/Sample: 16"));
        out = run("convert", {source, "-alpha", "off", "-colorspace", "sRGB", "-depth", "8", reference}, &code);
        QVERIFY2(code == 0, qPrintable(out));

        KxImgFmtLoadInfo li{};
        KxImage img = nullptr;
        QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, &li, 0, 1, &img), KX_OK);
        Img hold(img);
        QCOMPARE(infoOf(img).type, type);
        QCOMPARE(li.bitsPerSample, 16);
        KxImage ref = nullptr;
        QCOMPARE(KxImgFmt_LoadImage(u8(reference).constData(), 0, nullptr, KX_IMAGE_RGB, 1, &ref), KX_OK);
        Img refHold(ref);
        QCOMPARE(infoOf(img).width, 61);
        QCOMPARE(infoOf(img).height, 47);
        int worst = 0;
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 61; ++x) {
                const int a = pixelRgb(img, x, y), b = pixelRgb(ref, x, y);
                for (int shift : {0, 8, 16})
                    worst = qMax(worst, qAbs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)));
            }
        QVERIFY2(worst <= 3, qPrintable(QString("differs by %1").arg(worst)));
        if (type == KX_IMAGE_RGBA)
            QCOMPARE(int(rowOf(img, 10)[20 * 4 + 3]), 153);
    }

    // A large vector page is rendered in bands that meet without a seam.
    void largePdfPageRenderedInBands()
    {
        const QString file = path("large.pdf");
        {
            QPdfWriter pdf(file);
            pdf.setResolution(72);
            pdf.setPageSize(QPageSize(QSizeF(20 * 25.4, 18 * 25.4), QPageSize::Millimeter)); // 6000 x 5400 at 300 dpi
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&pdf);
            p.fillRect(QRectF(0, 0, pdf.width() / 2.0, pdf.height()), Qt::black);
        }
        KxImgFmtLoadInfo info{};
        KxImage img = nullptr;
        QCOMPARE(KxImgFmt_LoadImage(u8(file).constData(), 0, &info, 0, 1, &img), KX_OK);
        Img hold(img);
        QCOMPARE(infoOf(img).width, 6000);
        QCOMPARE(infoOf(img).height, 5400);
        for (int y = 0; y < 5400; y += 7) {
            const unsigned char* r = rowOf(img, y);
            if (r[100 * 3] != 0 || r[2900 * 3] != 0 || r[3100 * 3] != 255 || r[5900 * 3] != 255)
                QFAIL(qPrintable(QString("row %1 is not half black").arg(y)));
        }
    }
};

ORVO_TEST_MAIN(TestImgFmtLimits)
#include "tst_nyimgfmt_limits.moc"
