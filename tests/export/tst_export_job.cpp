// SPDX-License-Identifier: GPL-3.0-or-later
// The export job without a window: page file names and numbering, the
// multi-page documents with JPEG pages embedded as they are or re-encoded,
// the animated GIF's canvas, stopping, failures, and the names it plans.
#include <QDir>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "exportfixtures.h"
#include "exportjob.h"
#include "testenv.h"

using namespace exporttest;

namespace {

// Runs the job to its end; the result it finished with.
int runJob(ExportJob& job)
{
    std::atomic<int> result{-1};
    QObject::connect(&job, &ExportJob::finish, [&result](int rc) { result = rc; });
    if (!job.start())
        return -2;
    job.wait();
    return result;
}

ExportOptions options(const QString& folder, const QString& name, const QString& ext, bool multi,
                      const QStringList& files)
{
    ExportOptions o;
    o.folder = folder.endsWith('/') ? folder : folder + '/';
    o.name = name;
    o.ext = ext;
    o.multiPage = multi;
    o.files = files;
    return o;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The JPEG streams of a PDF's images as pdfimages extracts them, unchanged.
QList<QByteArray> pdfJpegStreams(const QString& pdf, const QString& scratch)
{
    QDir().mkpath(scratch);
    run("pdfimages", {"-j", pdf, scratch + "/img"});
    QList<QByteArray> streams;
    for (const QString& f : QDir(scratch).entryList({"img-*.jpg"}, QDir::Files, QDir::Name))
        streams << readAll(scratch + "/" + f);
    return streams;
}

} // namespace

class TestExportJob : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;

    // A fresh output folder for one case.
    QString outDir()
    {
        const QString dir = m_tmp.path() + QString("/out%1").arg(++m_case);
        QDir().mkpath(dir);
        return dir;
    }
    QString src(const QString& name) const { return m_tmp.path() + "/src/" + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QDir().mkpath(m_tmp.path() + "/src");
        QVERIFY(writePage(src("a.jpg"), 64, 48, 85, 1));
        QVERIFY(writePage(src("b.png"), 30, 20, 0, 2));
        QVERIFY(writeDocument(src("three.tif"), {40, 50, 60}));
        QVERIFY(writePage(src("wide.png"), 80, 20, 0, 3));
        QVERIFY(writePage(src("tall.png"), 30, 70, 0, 4));
    }

    // One file per page: the bare name for a single image, otherwise a
    // number of at least three digits running on across the items.
    void pageFiles_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("one single-page item") << QStringList{"a.jpg"} << ".jpg" << QStringList{"scan.jpg"}
                                              << QList<QSize>{{64, 48}};
        QTest::newRow("three-page TIFF as PNG")
            << QStringList{"three.tif"} << ".png" << QStringList{"scan001.png", "scan002.png", "scan003.png"}
            << QList<QSize>{{40, 50}, {50, 50}, {60, 50}};
        QTest::newRow("numbers run on across items")
            << QStringList{"three.tif", "b.png"} << ".bmp"
            << QStringList{"scan001.bmp", "scan002.bmp", "scan003.bmp", "scan004.bmp"}
            << QList<QSize>{{40, 50}, {50, 50}, {60, 50}, {30, 20}};
        QTest::newRow("two single pages as GIF stills") << QStringList{"a.jpg", "b.png"} << ".gif"
                                                        << QStringList{"scan001.gif", "scan002.gif"}
                                                        << QList<QSize>{{64, 48}, {30, 20}};
    }
    void pageFiles()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, ext);
        QFETCH(QStringList, expected);
        QFETCH(QList<QSize>, sizes);
        const QString dir = outDir();
        QStringList files;
        for (const QString& s : sources)
            files << src(s);
        const ExportOptions o = options(dir, "scan", ext, false, files);
        QStringList planned;
        for (const QString& e : expected)
            planned << dir + "/" + e;
        QCOMPARE(ExportJob::plannedTargets(o), planned);
        ExportJob job(o);
        QCOMPARE(runJob(job), 0);
        QCOMPARE(filesIn(dir), expected);
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(pageCount(dir + "/" + expected[i]), 1);
            QCOMPARE(pageSizes(dir + "/" + expected[i]).value(0), sizes[i]);
        }
    }

    // One document from JPEG pages of quality 85: at a quality option of 90
    // the JPEG data goes in as it is, at 70 the pages are re-encoded so the
    // user's size choice holds.
    void documentEmbedsOrReencodesJpeg_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("embedded");
        QTest::newRow("pdf 90") << ".pdf" << 90 << true;
        QTest::newRow("pdf 70") << ".pdf" << 70 << false;
        QTest::newRow("ofd 90") << ".ofd" << 90 << true;
        QTest::newRow("ofd 70") << ".ofd" << 70 << false;
        QTest::newRow("tif jpeg 90") << ".tif" << 90 << true;
        QTest::newRow("tif jpeg 70") << ".tif" << 70 << false;
    }
    void documentEmbedsOrReencodesJpeg()
    {
        QFETCH(QString, ext);
        QFETCH(int, quality);
        QFETCH(bool, embedded);
        const QString dir = outDir();
        QVERIFY(writePage(dir + "/p1.jpg", 320, 240, 85, 5));
        QVERIFY(writePage(dir + "/p2.jpg", 200, 300, 85, 6, KX_IMAGE_GRAY));
        ExportOptions o = options(dir, "doc", ext, true, {dir + "/p1.jpg", src("b.png"), dir + "/p2.jpg"});
        o.jpegQuality = quality;
        o.tiffCompClr = 2; // JPEG inside TIFF
        o.tiffQuality = quality;
        ExportJob job(o);
        QCOMPARE(runJob(job), 0);
        const QString out = dir + "/doc" + ext;
        QCOMPARE(pageSizes(out), (QList<QSize>{{320, 240}, {30, 20}, {200, 300}}));

        const QByteArray p1 = readAll(dir + "/p1.jpg"), p2 = readAll(dir + "/p2.jpg");
        QByteArray first, last;
        if (ext == ".pdf") {
            QVERIFY(qpdfCheckPasses(out));
            QCOMPARE(pdfinfoPages(out), 3);
            const QList<QByteArray> streams = pdfJpegStreams(out, dir + "/x");
            QCOMPARE(streams.size(), 3);
            first = streams[0];
            last = streams[2];
        } else if (ext == ".ofd") {
            int code = -1;
            const QString names = run("python3", {"-c", "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                                                        "z.testzip(); print('\\n'.join(z.namelist()))", out}, &code);
            QCOMPARE(code, 0);
            QVERIFY2(names.contains("Doc_0/Res/image_0.jpg") && names.contains("Doc_0/Res/image_2.jpg"), qPrintable(names));
            first = run("python3", {"-c", "import sys,zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("
                                          "'Doc_0/Res/image_0.jpg').hex().encode())", out}).toLatin1();
            first = QByteArray::fromHex(first);
            last = QByteArray::fromHex(run("python3", {"-c", "import sys,zipfile; sys.stdout.buffer.write(zipfile."
                                                              "ZipFile(sys.argv[1]).read('Doc_0/Res/image_2.jpg').hex().encode())",
                                                       out}).toLatin1());
        } else {
            int code = -1;
            const QString info = run("tiffinfo", {out}, &code);
            QCOMPARE(code, 0);
            QCOMPARE(info.count("TIFF Directory"), 3);
            QVERIFY2(info.contains("JPEG"), qPrintable(info));
            QVERIFY2(!info.contains("Error", Qt::CaseInsensitive), qPrintable(info));
            // Each page decodes, and looks like its source.
            KxImgFmtReader reader = nullptr;
            QCOMPARE(KxImgFmt_OpenImageReader(utf8(out).c_str(), 0, &reader), 0u);
            for (int page = 0; page < 3; ++page) {
                KxImage img = nullptr;
                QCOMPARE(KxImgFmt_LoadImageFromReader(reader, page, nullptr, 0, 1, &img), 0u);
                KxBase_DestroyImage(img);
            }
            KxImgFmt_CloseImageReader(reader);
            if (embedded) {
                // The strips are the source files' JPEG streams.
                const QByteArray bytes = readAll(out);
                QVERIFY(bytes.contains(p1.mid(p1.size() / 2, 200)));
                QVERIFY(bytes.contains(p2.mid(p2.size() / 2, 200)));
            } else {
                QVERIFY(!readAll(out).contains(p1.mid(p1.size() / 2, 200)));
            }
            return;
        }
        if (embedded) {
            QCOMPARE(first, p1);
            QCOMPARE(last, p2);
        } else {
            QVERIFY(!first.isEmpty() && first != p1 && first.size() < p1.size());
            QVERIFY(!last.isEmpty() && last != p2);
        }
    }

    // The image library's own account of the choice, and the pages it must
    // not take as they are.
    void pageCopyRules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("copied");
        QTest::newRow("jpeg 85 into pdf at 85") << "q85.jpg" << "t.pdf" << 85 << 1;
        QTest::newRow("jpeg 85 into pdf at 84") << "q85.jpg" << "t.pdf" << 84 << 0;
        QTest::newRow("jpeg 85 into jpg at 90") << "q85.jpg" << "t.jpg" << 90 << 1;
        QTest::newRow("jpeg 85 into png") << "q85.jpg" << "t.png" << 100 << 0;
        QTest::newRow("jpeg into lzw tiff") << "q85.jpg" << "t.tif" << 100 << 0;
        QTest::newRow("png into pdf") << "b.png" << "t.pdf" << 100 << 0;
        QTest::newRow("truncated jpeg into pdf") << "cut.jpg" << "t.pdf" << 100 << 0;
    }
    void pageCopyRules()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(int, quality);
        QFETCH(int, copied);
        const QString dir = outDir();
        QVERIFY(writePage(dir + "/q85.jpg", 100, 80, 85));
        QFile::copy(src("b.png"), dir + "/b.png");
        QFile cut(dir + "/cut.jpg");
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(readAll(dir + "/q85.jpg").left(readAll(dir + "/q85.jpg").size() - 300));
        cut.close();

        KxImgFmtReader reader = nullptr;
        QCOMPARE(KxImgFmt_OpenImageReader(utf8(dir + "/" + file).c_str(), 0, &reader), 0u);
        KxImgFmtWriter writer = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(utf8(dir + "/" + target).c_str(), 0, &writer), 0u);
        KxImgFmtSaveInfo save = {uint32_t(quality), 5, uint32_t(quality)};
        KxImgFmtPage page = nullptr;
        const KxResult rc = KxImgFmt_ReadPageForWriter(reader, 0, writer, &save, &page);
        KxImgFmt_CloseImageReader(reader);
        if (file == "cut.jpg" && rc != 0) {
            // Decoding the damaged stream fails: reported, never embedded.
            QCOMPARE(rc, 11u);
            KxImgFmt_AbortImageWriter(writer);
            return;
        }
        QCOMPARE(rc, 0u);
        int32_t isCopied = -1;
        QCOMPARE(KxImgFmt_IsPageCopied(page, &isCopied), 0u);
        QCOMPARE(int(isCopied), copied);
        // The page outlives its reader.
        QCOMPARE(KxImgFmt_SavePageToWriter(writer, page, &save), 0u);
        KxImgFmt_ClosePage(page);
        QCOMPARE(KxImgFmt_CloseImageWriter(writer), 0u);
        QCOMPARE(pageCount(dir + "/" + target), 1);
        if (target == "t.jpg")
            QCOMPARE(readAll(dir + "/t.jpg"), readAll(dir + "/q85.jpg"));
    }

    // The canvas of an animated GIF is as wide as the widest page and as
    // tall as the tallest.
    void gifCanvasIsLargestPage()
    {
        const QString dir = outDir();
        ExportJob job(options(dir, "anim", ".gif", true, {src("wide.png"), src("tall.png"), src("b.png")}));
        QCOMPARE(runJob(job), 0);
        const QByteArray gif = readAll(dir + "/anim.gif");
        QVERIFY(gif.startsWith("GIF89a"));
        const int width = uchar(gif[6]) | (uchar(gif[7]) << 8), height = uchar(gif[8]) | (uchar(gif[9]) << 8);
        QCOMPARE(QSize(width, height), QSize(80, 70));
        QCOMPARE(pageCount(dir + "/anim.gif"), 3);
    }

    // Stop during a multi-page PDF: the document is closed with the pages
    // done so far, and the export counts as a success.
    void stopKeepsValidDocument()
    {
        const QString dir = outDir();
        QStringList files;
        for (int i = 0; i < 60; ++i) {
            const QString f = dir + QString("/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(writePage(f, 900, 1200, 0, i));
            files << f;
        }
        ExportJob job(options(dir, "stopped", ".pdf", true, files));
        int pagesSeen = 0, result = -1;
        connect(&job, &ExportJob::updateProgress, this, [&](int, int pageDone, int) { pagesSeen += pageDone > 0; });
        connect(&job, &ExportJob::finish, this, [&](int rc) { result = rc; });
        QVERIFY(job.start());
        QTRY_VERIFY_WITH_TIMEOUT(pagesSeen >= 2, 30000);
        job.stop();
        QVERIFY(!job.isRunning());
        QTRY_COMPARE(result, 0);
        const QString out = dir + "/stopped.pdf";
        QVERIFY(qpdfCheckPasses(out));
        const int pages = pdfinfoPages(out);
        QVERIFY2(pages >= 2 && pages < 60, qPrintable(QString::number(pages)));
        QCOMPARE(pageCount(out), pages);
        QVERIFY(!filesIn(dir).join(',').contains(".stopped")); // no temporary left behind
    }

    // Progress moves with every page, also inside one many-page item, in
    // both modes.
    void progressPerPage_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::newRow("page files") << false;
        QTest::newRow("one document") << true;
    }
    void progressPerPage()
    {
        QFETCH(bool, multi);
        const QString dir = outDir();
        QVERIFY(writeDocument(dir + "/five.tif", {20, 21, 22, 23, 24}));
        ExportJob job(options(dir, "five", multi ? ".pdf" : ".png", multi, {dir + "/five.tif"}));
        std::mutex mutex;
        QList<int> pagesDone;
        connect(&job, &ExportJob::updateProgress, this, [&](int filesDone, int pageDone, int pageCount) {
            std::lock_guard<std::mutex> lock(mutex);
            if (pageDone > 0)
                pagesDone << (filesDone == 0 && pageCount == 5 ? pageDone : -1);
        }, Qt::DirectConnection);
        QCOMPARE(runJob(job), 0);
        std::sort(pagesDone.begin(), pagesDone.end());
        QCOMPARE(pagesDone, (QList<int>{1, 2, 3, 4, 5}));
    }

    // A file that vanished ends the export with the reader's result. Pages
    // already written as files stay; a document is not left half-made, and
    // a file of the same name that was there is untouched.
    void vanishedFileFails_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("ext");
        QTest::newRow("page files") << false << ".png";
        QTest::newRow("pdf") << true << ".pdf";
        QTest::newRow("tif") << true << ".tif";
        QTest::newRow("gif") << true << ".gif";
    }
    void vanishedFileFails()
    {
        QFETCH(bool, multi);
        QFETCH(QString, ext);
        const QString dir = outDir();
        const QString target = dir + "/scan" + ext;
        if (multi) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file");
        }
        ExportJob job(options(dir, "scan", ext, multi, {src("a.jpg"), dir + "/gone.jpg", src("b.png")}));
        QCOMPARE(runJob(job), 9);
        if (multi) {
            QCOMPARE(readAll(target), QByteArray("an older file"));
            QCOMPARE(filesIn(dir), QStringList{"scan" + ext});
        } else {
            QCOMPARE(filesIn(dir), QStringList{"scan001.png"});
        }
    }

    // A damaged page: the document is not written, the result says why.
    void damagedPageFailsDocument()
    {
        const QString dir = outDir();
        QFile bad(dir + "/bad.jpg");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(readAll(src("a.jpg")).left(200));
        bad.close();
        ExportJob job(options(dir, "doc", ".pdf", true, {src("a.jpg"), dir + "/bad.jpg"}));
        QCOMPARE(runJob(job), 11);
        QVERIFY(!QFile::exists(dir + "/doc.pdf"));
    }

    void refusals()
    {
        // Nothing to export, or stopped before the start.
        const QString dir = outDir();
        ExportJob empty(options(dir, "scan", ".png", false, {}));
        QCOMPARE(runJob(empty), 1);
        // An animation of nothing is not written (and is no failure).
        ExportJob emptyGif(options(dir, "anim", ".gif", true, {}));
        QCOMPARE(runJob(emptyGif), 0);
        QCOMPARE(filesIn(dir), QStringList());
        // A folder that is a file: the writer's own failure, nothing left.
        QFile blocker(dir + "/notafolder");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ExportJob job(options(dir + "/notafolder", "scan", ".pdf", true, {src("a.jpg")}));
        QVERIFY(runJob(job) != 0);
        QCOMPARE(filesIn(dir), QStringList{"notafolder"});
    }

    // Names with their page number stay within 511 bytes, and within what
    // the folder's file system takes: a name at the limit is written, one
    // byte more is refused before anything is written.
    void nameLimit()
    {
        const QString dir = outDir();
        ExportOptions o = options(dir, "", ".png", false, {src("b.png")});
        const int limit = ExportJob::maxNameBytes(o);
        QVERIFY2(limit > 100 && limit <= ExportJob::kMaxNameBytes, qPrintable(QString::number(limit)));
        const auto fits = [&o] { return ExportJob::nameFits(o, ExportJob::plannedTargets(o)); };

        // One single-page item: the bare name.
        o.name = QString(limit, 'n');
        QVERIFY(fits());
        ExportJob single(o);
        QCOMPARE(runJob(single), 0);
        QCOMPARE(filesIn(dir), QStringList{o.name + ".png"});
        o.name += 'n';
        QVERIFY(!fits());

        // Numbered pages: three digits, four from the thousandth page on.
        o.files = QStringList{src("b.png"), src("a.jpg")};
        o.name = QString(limit - 3, 'm');
        QVERIFY(fits());
        QVERIFY(!ExportJob::nameFits(o, {ExportJob::pageFileName(o, 1000, true)}));
        ExportJob numbered(o);
        QCOMPARE(runJob(numbered), 0);
        QVERIFY(filesIn(dir).contains(o.name + "002.png"));
        o.name += 'm';
        QVERIFY(!fits());
        // One document: no number.
        o.multiPage = true;
        QVERIFY(fits());

        // Two-byte characters count twice.
        o.name = QString(limit / 2, QChar(0x00e9));
        QVERIFY(fits());
        o.name += QChar(0x00e9);
        QVERIFY(!fits());
        QCOMPARE(ExportJob::pageName(options("/", "s", ".png", false, {}), 1234, true), QString("s1234"));
    }
};

ORVO_TEST_MAIN(TestExportJob)
#include "tst_export_job.moc"
