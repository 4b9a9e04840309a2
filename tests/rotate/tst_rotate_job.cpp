// SPDX-License-Identifier: GPL-3.0-or-later
// Files turned on disk without a window: JPEG turned without loss where its
// size allows and otherwise re-encoded at its own quality, the lossless
// formats exact, a TIFF in its own compression, the resolutions turned with
// the page, documents of several pages left alone, and a file that cannot
// be rewritten left as it was. Then the job's run: its signals, its stop and
// its first failure.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "multirotatejob.h"
#include "rotatefixtures.h"
#include "testenv.h"

using namespace rotatetest;

namespace {

int angleOf(int rotation)
{
    return rotation == MultiRotateJob::Rotate90 ? 90 : rotation == MultiRotateJob::Rotate180 ? 180 : 270;
}

// A comment segment put right after the start of a JPEG stream.
QByteArray withComment(const QByteArray& jpeg, const QByteArray& text)
{
    QByteArray seg("\xFF\xFE", 2);
    const int len = text.size() + 2;
    seg.append(char(len >> 8)).append(char(len & 0xFF)).append(text);
    return jpeg.left(2) + seg + jpeg.mid(2);
}

} // namespace

class TestRotateJob : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;

    QString freshDir()
    {
        const QString dir = m_tmp.path() + QString("/case%1").arg(++m_case);
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    // JPEG files: which turns are exact depends on the size in whole MCUs
    // (16 x 16 for colour, 8 x 8 for grey) in the directions that move.
    void jpeg_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("exact");
        QTest::newRow("colour, right, whole MCUs") << 64 << 48 << KX_IMAGE_RGB << 0 << true;
        QTest::newRow("colour, half turn, whole MCUs") << 64 << 48 << KX_IMAGE_RGB << 1 << true;
        QTest::newRow("colour, left, width whole") << 64 << 40 << KX_IMAGE_RGB << 2 << true;
        QTest::newRow("colour, right, height partial") << 64 << 40 << KX_IMAGE_RGB << 0 << false;
        QTest::newRow("colour, half turn, width partial") << 70 << 48 << KX_IMAGE_RGB << 1 << false;
        QTest::newRow("colour, odd size") << 101 << 75 << KX_IMAGE_RGB << 0 << false;
        QTest::newRow("grey, right, whole blocks") << 24 << 16 << KX_IMAGE_GRAY << 0 << true;
        QTest::newRow("grey, left, width partial") << 30 << 16 << KX_IMAGE_GRAY << 2 << false;
    }
    void jpeg()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, type);
        QFETCH(int, rotation);
        QFETCH(bool, exact);
        const QString file = freshDir() + "/page.jpg";
        QVERIFY(writePage(file, width, height, type, 92, 300, 200));
        {
            // A comment stands for the markers (EXIF, ICC) a file carries.
            QByteArray bytes = withComment(readAll(file), "kept-through-rotation");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        KxImage before = load(file);
        QVERIFY(before);
        bool skipped = true, lossless = !exact;
        QCOMPARE(MultiRotateJob::rotateFile(file, rotation, &skipped, &lossless), KX_OK);
        QVERIFY(!skipped);
        QCOMPARE(lossless, exact);

        KxImgFmtLoadInfo info = {};
        KxImage after = load(file, &info);
        QVERIFY(after);
        KxImage expected = turned(before, angleOf(rotation));
        const double diff = meanDifference(after, expected);
        // Decoding turned blocks may round a pixel the other way (the
        // inverse DCT and the chroma upsampling are not symmetric), though
        // the DCT data is the old one, as turning it back shows below. A
        // page encoded again differs by its one generation of loss; a
        // turned or shifted page would differ by tens.
        QVERIFY2(diff >= 0 && diff < (exact ? 0.5 : 6.0), qPrintable(QString::number(diff)));
        const bool quarter = rotation != MultiRotateJob::Rotate180;
        QCOMPARE(QSize(info.width, info.height), quarter ? QSize(height, width) : QSize(width, height));
        QCOMPARE(QPoint(info.xDpi, info.yDpi), quarter ? QPoint(200, 300) : QPoint(300, 200));
        QCOMPARE(info.imageType, type);
        // Re-encoded at the quality the file had, not at a default.
        int32_t quality = 0;
        QCOMPARE(KxImgFmt_GetJpegQuality(utf8(file).c_str(), &quality), KX_OK);
        QCOMPARE(quality, 92);
        QVERIFY(readAll(file).contains("kept-through-rotation"));
        if (exact) {
            const int back = rotation == MultiRotateJob::Rotate180 ? rotation : 2 - rotation;
            QCOMPARE(MultiRotateJob::rotateFile(file, back, &skipped, &lossless), KX_OK);
            QVERIFY(lossless);
            KxImage again = load(file);
            QCOMPARE(meanDifference(again, before), 0.0);
            KxBase_DestroyImage(again);
        }
        KxBase_DestroyImage(before);
        KxBase_DestroyImage(after);
        KxBase_DestroyImage(expected);
    }

    // Four exact quarter turns give the page back pixel for pixel.
    void jpegFourQuarterTurns()
    {
        const QString file = freshDir() + "/page.jpg";
        QVERIFY(writePage(file, 96, 64, KX_IMAGE_RGB, 85));
        KxImage before = load(file);
        for (int i = 0; i < 4; ++i) {
            bool lossless = false;
            QCOMPARE(MultiRotateJob::rotateFile(file, MultiRotateJob::Rotate90, nullptr, &lossless), KX_OK);
            QVERIFY(lossless);
        }
        KxImage after = load(file);
        QCOMPARE(meanDifference(after, before), 0.0);
        KxBase_DestroyImage(before);
        KxBase_DestroyImage(after);
    }

    // The lossless formats come back exact, in the format the file holds.
    void lossless_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rotation");
        QTest::newRow("png colour right") << "p.png" << KX_IMAGE_RGB << 0;
        QTest::newRow("png with alpha left") << "p.png" << KX_IMAGE_RGBA << 2;
        QTest::newRow("bmp grey half turn") << "p.bmp" << KX_IMAGE_GRAY << 1;
        QTest::newRow("pgm right") << "p.pgm" << KX_IMAGE_GRAY << 0;
        QTest::newRow("pbm left") << "p.pbm" << KX_IMAGE_BW << 2;
        QTest::newRow("png named as jpg") << "p.jpg" << KX_IMAGE_RGB << 0;
    }
    void lossless()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, rotation);
        const QString file = freshDir() + "/" + name;
        KxImage page = makeImage(37, 21, type);
        if (name == "p.jpg") {
            // PNG data under a JPEG name stays PNG data.
            QVERIFY(writeImage(page, file + ".png"));
            QVERIFY(QFile::rename(file + ".png", file));
        } else {
            QVERIFY(writeImage(page, file));
        }
        int32_t formatBefore = 0;
        KxImgFmt_GetImgFmtType(utf8(file).c_str(), &formatBefore);
        KxImage before = load(file);
        QCOMPARE(MultiRotateJob::rotateFile(file, rotation), KX_OK);
        KxImage after = load(file);
        KxImage expected = turned(before, angleOf(rotation));
        QCOMPARE(meanDifference(after, expected), 0.0);
        int32_t formatAfter = 0;
        KxImgFmt_GetImgFmtType(utf8(file).c_str(), &formatAfter);
        QCOMPARE(formatAfter, formatBefore);
        KxBase_DestroyImage(page);
        KxBase_DestroyImage(before);
        KxBase_DestroyImage(after);
        KxBase_DestroyImage(expected);
    }

    // A TIFF keeps its compression; pixels and resolution turn exactly.
    void tiffKeepsCompression_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("compression");
        QTest::newRow("black and white, G4") << KX_IMAGE_BW << 4u;
        QTest::newRow("colour, LZW") << KX_IMAGE_RGB << 5u;
        QTest::newRow("grey, Deflate") << KX_IMAGE_GRAY << 8u;
        QTest::newRow("colour, none") << KX_IMAGE_RGB << 1u;
    }
    void tiffKeepsCompression()
    {
        QFETCH(int, type);
        QFETCH(uint, compression);
        const QString file = freshDir() + "/page.tif";
        QVERIFY(writeTiff(file, {45}, 30, type, compression));
        KxImage before = load(file);
        QCOMPARE(MultiRotateJob::rotateFile(file, MultiRotateJob::Rotate90), KX_OK);
        KxImgFmtLoadInfo info = {};
        KxImage after = load(file, &info);
        KxImage expected = turned(before, 90);
        QCOMPARE(meanDifference(after, expected), 0.0);
        QCOMPARE(info.compression, compression);
        QCOMPARE(QSize(info.width, info.height), QSize(30, 45));
        KxBase_DestroyImage(before);
        KxBase_DestroyImage(after);
        KxBase_DestroyImage(expected);
    }

    // An A4 page scanned at 300 x 200 dpi keeps its size on paper.
    void quarterTurnSwapsResolution()
    {
        const QString file = freshDir() + "/a4.png";
        QVERIFY(writePage(file, 2480, 3508, KX_IMAGE_GRAY, 85, 300, 200));
        QCOMPARE(MultiRotateJob::rotateFile(file, MultiRotateJob::Rotate90), KX_OK);
        KxImgFmtLoadInfo info = {};
        QCOMPARE(KxImgFmt_LoadImage(utf8(file).c_str(), 0, &info, 0, KX_ORIGIN_TOP, nullptr), KX_OK);
        QCOMPARE(QSize(info.width, info.height), QSize(3508, 2480));
        QCOMPARE(QPoint(info.xDpi, info.yDpi), QPoint(200, 300));
    }

    // Documents of several pages are not touched at all, nor is a PDF or
    // OFD document of one page.
    void documentsSkipped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("three-page TIFF") << "three.tif";
        QTest::newRow("one-page PDF") << "one.pdf";
        QTest::newRow("one-page OFD") << "one.ofd";
    }
    void documentsSkipped()
    {
        QFETCH(QString, name);
        const QString file = freshDir() + "/" + name;
        if (name.endsWith(".tif"))
            QVERIFY(writeTiff(file, {30, 40, 50}, 20, KX_IMAGE_RGB, 5));
        else
            QVERIFY(writePage(file, 40, 30));
        const QByteArray before = readAll(file);
        QVERIFY(!before.isEmpty());
        bool skipped = false;
        QCOMPARE(MultiRotateJob::rotateFile(file, MultiRotateJob::Rotate90, &skipped), KX_OK);
        QVERIFY(skipped);
        QCOMPARE(readAll(file), before);
    }

    // A full disk, a damaged file or a missing one: a failure, and the file
    // as it was, with nothing left beside it.
    void failureKeepsFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<uint>("result");
        QTest::newRow("jpeg exact, disk full") << "p.jpg" << 2 << true << uint(KX_E_FILEDATA);
        QTest::newRow("jpeg re-encoded, disk full") << "p.jpg" << 0 << true << uint(KX_E_FILEDATA);
        QTest::newRow("png, disk full") << "p.png" << 1 << true << uint(KX_E_FILEDATA);
        QTest::newRow("tiff, disk full") << "p.tif" << 0 << true << uint(KX_E_FILEDATA);
        QTest::newRow("jpeg truncated") << "cut.jpg" << 0 << false << uint(KX_E_FILEDATA);
        QTest::newRow("missing") << "gone.png" << 0 << false << uint(KX_E_NOTEXIST);
    }
    void failureKeepsFile()
    {
        QFETCH(QString, name);
        QFETCH(int, rotation);
        QFETCH(bool, diskFull);
        QFETCH(uint, result);
        const QString dir = freshDir();
        const QString file = dir + "/" + name;
        if (name == "p.tif")
            QVERIFY(writeTiff(file, {320}, 240, KX_IMAGE_RGB, 5));
        else if (name != "gone.png")
            QVERIFY(writePage(file, 320, 232, KX_IMAGE_RGB, 95));
        if (name == "cut.jpg") {
            QByteArray bytes = readAll(file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes.left(bytes.size() / 2));
        }
        const QByteArray before = readAll(file);
        KxResult rc;
        {
            FileSizeLimit limit(diskFull ? 4096 : RLIM_INFINITY);
            QVERIFY(limit.ok());
            rc = MultiRotateJob::rotateFile(file, rotation);
        }
        QCOMPARE(uint(rc), result);
        QCOMPARE(readAll(file), before);
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 name == "gone.png" ? QStringList() : QStringList{name});
    }

    // The image library's JPEG turn refuses what it cannot turn and leaves
    // the file alone.
    void jpegTurnRefusals()
    {
        const QString dir = freshDir();
        QVERIFY(writePage(dir + "/p.jpg", 64, 48));
        QVERIFY(writePage(dir + "/p.png", 64, 48));
        const QByteArray jpeg = readAll(dir + "/p.jpg"), png = readAll(dir + "/p.png");
        int32_t lossless = 1;
        QCOMPARE(KxImgFmt_RotateJpegFile(utf8(dir + "/p.jpg").c_str(), 45, &lossless), KX_E_INVALIDARG);
        QCOMPARE(lossless, 0);
        QCOMPARE(KxImgFmt_RotateJpegFile(utf8(dir + "/p.png").c_str(), 90, nullptr), KX_E_IMAGEFORMAT);
        QCOMPARE(KxImgFmt_RotateJpegFile(utf8(dir + "/none.jpg").c_str(), 90, nullptr), KX_E_NOTEXIST);
        QCOMPARE(readAll(dir + "/p.jpg"), jpeg);
        QCOMPARE(readAll(dir + "/p.png"), png);
    }

    // A run: files in order, multi-page documents skipped, one result.
    void runReportsEachFile()
    {
        const QString dir = freshDir();
        QVERIFY(writePage(dir + "/a.jpg", 64, 48));
        QVERIFY(writeTiff(dir + "/three.tif", {30, 40, 50}, 20, KX_IMAGE_RGB, 5));
        QVERIFY(writePage(dir + "/b.png", 30, 20));
        const QStringList files{dir + "/a.jpg", dir + "/three.tif", dir + "/b.png"};
        const QByteArray tiff = readAll(dir + "/three.tif");
        MultiRotateJob job(files, MultiRotateJob::Rotate180);
        QSignalSpy progress(&job, &MultiRotateJob::updateProgress);
        QSignalSpy rewritten(&job, &MultiRotateJob::updateImageFile);
        QSignalSpy finished(&job, &MultiRotateJob::finish);
        QVERIFY(job.start());
        job.wait();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QCOMPARE(progress.count(), 3);
        QCOMPARE(progress.at(2).at(0).toInt(), 2);
        QCOMPARE(rewritten.count(), 2);
        QCOMPARE(rewritten.at(0).at(0).toString(), files.at(0));
        QCOMPARE(rewritten.at(1).at(0).toString(), files.at(2));
        QCOMPARE(readAll(dir + "/three.tif"), tiff);
    }

    // The first failure ends the run: files before it stay turned, the ones
    // after it are not touched.
    void runStopsAtFirstFailure()
    {
        const QString dir = freshDir();
        QVERIFY(writePage(dir + "/a.png", 30, 20));
        QVERIFY(writePage(dir + "/c.png", 30, 20));
        const QByteArray c = readAll(dir + "/c.png");
        MultiRotateJob job({dir + "/a.png", dir + "/missing.png", dir + "/c.png"}, MultiRotateJob::Rotate90);
        QSignalSpy rewritten(&job, &MultiRotateJob::updateImageFile);
        QSignalSpy finished(&job, &MultiRotateJob::finish);
        QVERIFY(job.start());
        job.wait();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(KX_E_NOTEXIST));
        QCOMPARE(rewritten.count(), 1);
        QCOMPARE(readAll(dir + "/c.png"), c);
        KxImage a = load(dir + "/a.png");
        QCOMPARE(sizeOf(a), QSize(20, 30));
        KxBase_DestroyImage(a);
    }

    // Nothing to do, or stopped before it began: result 1. A stop between
    // files ends the run with success.
    void emptyAndStopped()
    {
        {
            MultiRotateJob job({}, MultiRotateJob::Rotate90);
            QSignalSpy finished(&job, &MultiRotateJob::finish);
            QVERIFY(job.start());
            job.wait();
            QCOMPARE(finished.at(0).at(0).toInt(), int(KX_E_REFUSED));
        }
        const QString dir = freshDir();
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir + QString("/p%1.png").arg(i);
            QVERIFY(writePage(files.last(), 30, 20));
        }
        MultiRotateJob job(files, MultiRotateJob::Rotate90);
        // The stop comes while the first file is being written.
        connect(&job, &MultiRotateJob::updateImageFile, &job, [&job]() { job.requestStop(); },
                Qt::DirectConnection);
        QSignalSpy rewritten(&job, &MultiRotateJob::updateImageFile);
        QSignalSpy finished(&job, &MultiRotateJob::finish);
        QVERIFY(job.start());
        job.wait();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        QCOMPARE(rewritten.count(), 1);
        KxImage second = load(files.at(1));
        QCOMPARE(sizeOf(second), QSize(30, 20));
        KxBase_DestroyImage(second);
    }
};

ORVO_TEST_MAIN(TestRotateJob)
#include "tst_rotate_job.moc"
