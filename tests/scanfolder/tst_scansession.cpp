// SPDX-License-Identifier: GPL-3.0-or-later
// The scan session without a window or a scanner, fed with made pages:
// page filter, blank-page batches, colour subfolders, multi-page files per
// N pages, numbered names that skip taken ones (also when another writer
// takes a name at the last moment), a volume that fills up mid-batch, and
// the renumbering after an insert scan.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "testenv.h"

#include "pages.h"
#include "scansession.h"

using scanpages::inodeOf;
using scanpages::makePage;
using scanpages::widthOf;

namespace {

struct PageGuard {
    KxImage image = nullptr;
    explicit PageGuard(KxImage i)
        : image(i)
    {
    }
    ~PageGuard() { KxBase_DestroyImage(image); }
    operator KxImage() const { return image; }
};

AquireIntoSaveParam paramFor(const QString& folder, const QString& suffix = "png")
{
    AquireIntoSaveParam p;
    p.savePath = folder.endsWith('/') ? folder : folder + "/";
    p.namePrefix = "NYScan";
    p.fileIndex = 1;
    p.digit = 3;
    p.suffix = suffix;
    return p;
}

// Every file under folder, relative, sorted; hidden ones included.
QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDir root(folder);
    std::function<void(const QString&)> walk = [&](const QString& rel) {
        QDir d(root.filePath(rel));
        for (const QFileInfo& fi :
             d.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString r = rel.isEmpty() ? fi.fileName() : rel + "/" + fi.fileName();
            if (fi.isDir())
                walk(r);
            else
                out << r;
        }
    };
    walk(QString());
    return out;
}

} // namespace

class TestScanSession : public QObject
{
    Q_OBJECT

private:
    QString m_mountPoint;
    std::unique_ptr<QTemporaryDir> m_mountDir;

private slots:
    void cleanup()
    {
        if (!m_mountPoint.isEmpty()) {
            QProcess::execute("umount", {"-l", m_mountPoint});
            m_mountPoint.clear();
        }
        m_mountDir.reset();
    }

    // Filter 1 keeps the odd pages of a duplex scan of three sheets, filter
    // 2 the even ones; the kept pages are numbered without gaps.
    void pageFilter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("all") << 0 << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("odd") << 1 << QList<int>{1, 3, 5};
        QTest::newRow("even") << 2 << QList<int>{2, 4, 6};
    }

    void pageFilter()
    {
        QFETCH(int, filter);
        QFETCH(QList<int>, kept);
        QTemporaryDir dir;
        AquireIntoSaveParam p = paramFor(dir.path());
        p.evenOdd = filter;
        ScanSession session;
        session.start(p, -1);
        QList<int> written;
        for (int page = 1; page <= 6; ++page) {
            PageGuard image(makePage(100 + page, 60, KX_IMAGE_GRAY, true));
            const ScanSession::PageResult r = session.addPage(image);
            if (r.kind == ScanSession::PageResult::Posted)
                written << widthOf(r.fileName) - 100;
            else
                QCOMPARE(r.kind, ScanSession::PageResult::Dropped);
        }
        QCOMPARE(written, kept);
        QStringList expected;
        for (int i = 1; i <= kept.size(); ++i)
            expected << QString("NYScan%1.png").arg(i, 3, 10, QChar('0'));
        QCOMPARE(filesUnder(dir.path()), expected);
        QCOMPARE(session.fileIndex(), kept.size() + 1);
    }

    // A scan counts as following a blank page: its first non-blank page
    // opens batch 1, a leading blank page stays in batch 0. Colour
    // subfolders go inside the batch folders.
    void blankBatchesAndColourFolders_data()
    {
        QTest::addColumn<QList<bool>>("inked");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<bool>("byColour");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("batches") << QList<bool>{true, false, true, true}
                                 << QList<int>{KX_IMAGE_GRAY, KX_IMAGE_GRAY, KX_IMAGE_GRAY, KX_IMAGE_GRAY} << false
                                 << QStringList{"batch1/NYScan001.png", "batch1/NYScan002.png", "batch2/NYScan003.png",
                                                "batch2/NYScan004.png"};
        QTest::newRow("blank first") << QList<bool>{false, true} << QList<int>{KX_IMAGE_RGB, KX_IMAGE_RGB} << false
                                     << QStringList{"batch0/NYScan001.png", "batch1/NYScan002.png"};
        QTest::newRow("batches and colours")
            << QList<bool>{true, false, true} << QList<int>{KX_IMAGE_BW, KX_IMAGE_RGB, KX_IMAGE_GRAY} << true
            << QStringList{"batch1/binary/NYScan001.png", "batch1/rgb/NYScan002.png", "batch2/gray/NYScan003.png"};
    }

    void blankBatchesAndColourFolders()
    {
        QFETCH(QList<bool>, inked);
        QFETCH(QList<int>, types);
        QFETCH(bool, byColour);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        AquireIntoSaveParam p = paramFor(dir.path());
        p.subFolderByBlank = true;
        p.subFolderByColor = byColour;
        ScanSession session;
        session.start(p, -1);
        for (int i = 0; i < inked.size(); ++i) {
            PageGuard image(makePage(850, 1100, types[i], inked[i]));
            const ScanSession::PageResult r = session.addPage(image);
            QCOMPARE(r.kind, ScanSession::PageResult::Posted);
            QCOMPARE(r.fileName, dir.path() + "/" + files[i]);
        }
        QCOMPARE(filesUnder(dir.path()), files);
    }

    void colourFoldersAlone()
    {
        QTemporaryDir dir;
        AquireIntoSaveParam p = paramFor(dir.path(), "tif");
        p.subFolderByColor = true;
        ScanSession session;
        session.start(p, -1);
        for (int type : {KX_IMAGE_BW, KX_IMAGE_GRAY, KX_IMAGE_RGB}) {
            PageGuard image(makePage(80, 60, type, true));
            QCOMPARE(session.addPage(image).kind, ScanSession::PageResult::Posted);
        }
        QCOMPARE(filesUnder(dir.path()),
                 (QStringList{"binary/NYScan001.tif", "gray/NYScan002.tif", "rgb/NYScan003.tif"}));
    }

    // Five pages at two per file: files of 2, 2 and 1 pages, the last one
    // finished by the end of the scan; pages between are only previews.
    void multiPageFilesPerNPages_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("pdf") << "pdf";
        QTest::newRow("tif") << "tif";
    }

    void multiPageFilesPerNPages()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        AquireIntoSaveParam p = paramFor(dir.path(), suffix);
        p.multiFile = true;
        p.multiMode = 1;
        p.multiPages = 2;
        ScanSession session;
        session.start(p, -1);
        QList<ScanSession::PageResult::Kind> kinds;
        QStringList posted;
        for (int i = 0; i < 5; ++i) {
            PageGuard image(makePage(120, 90, i % 2 ? KX_IMAGE_BW : KX_IMAGE_RGB, true));
            const ScanSession::PageResult r = session.addPage(image);
            kinds << r.kind;
            if (r.kind == ScanSession::PageResult::Posted)
                posted << r.fileName;
        }
        using K = ScanSession::PageResult;
        QCOMPARE(kinds, (QList<K::Kind>{K::Preview, K::Posted, K::Preview, K::Posted, K::Preview}));
        QVERIFY(session.hasOpenWriter());
        const ScanSession::PageResult last = session.finish();
        QCOMPARE(last.kind, K::Posted);
        posted << last.fileName;
        QVERIFY(!session.hasOpenWriter());
        QCOMPARE(session.finish().kind, K::Dropped);

        const QString base = dir.path() + "/NYScan00%1." + suffix;
        QCOMPARE(posted, (QStringList{base.arg(1), base.arg(2), base.arg(3)}));
        QCOMPARE(scanpages::pagesByReader(posted[0]), 2);
        QCOMPARE(scanpages::pagesByReader(posted[1]), 2);
        QCOMPARE(scanpages::pagesByReader(posted[2]), 1);
        if (suffix == "pdf") {
            QProcess qpdf;
            qpdf.start("qpdf", {"--check", posted[2]});
            QVERIFY(qpdf.waitForFinished(30000));
            QCOMPARE(qpdf.exitCode(), 0);
        }
        // Nothing else, no temporary file left behind.
        QCOMPARE(filesUnder(dir.path()).size(), 3);
    }

    // All pages of a scan in one file (mode 0) end up in one file.
    void multiPageOneFilePerScan()
    {
        QTemporaryDir dir;
        AquireIntoSaveParam p = paramFor(dir.path(), "pdf");
        p.multiFile = true;
        ScanSession session;
        session.start(p, -1);
        for (int i = 0; i < 4; ++i) {
            PageGuard image(makePage(120, 90, KX_IMAGE_GRAY, true));
            QCOMPARE(session.addPage(image).kind, ScanSession::PageResult::Preview);
        }
        const ScanSession::PageResult r = session.finish();
        QCOMPARE(r.kind, ScanSession::PageResult::Posted);
        QCOMPARE(scanpages::pagesByReader(r.fileName), 4);
        QCOMPARE(filesUnder(dir.path()), QStringList{"NYScan001.pdf"});
    }

    // Existing files are skipped by the number, never written over; so is a
    // name another writer takes between the look and the write.
    void takenNamesAreSkipped()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("NYScan001.png");
        {
            QFile f(first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("someone else's file");
        }
        ScanSession session;
        session.start(paramFor(dir.path()), -1);
        QString raced;
        session.beforeTakingName = [&](const QString& name) {
            if (!name.endsWith("NYScan003.png"))
                return;
            // Another program writes this very name just now.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the other writer's page");
            raced = name;
        };
        QStringList posted;
        for (int i = 0; i < 2; ++i) {
            PageGuard image(makePage(70 + i, 50, KX_IMAGE_GRAY, true));
            const ScanSession::PageResult r = session.addPage(image);
            QCOMPARE(r.kind, ScanSession::PageResult::Posted);
            posted << QFileInfo(r.fileName).fileName();
        }
        QCOMPARE(posted, (QStringList{"NYScan002.png", "NYScan004.png"}));
        QCOMPARE(raced, dir.filePath("NYScan003.png"));
        QFile a(first), b(raced);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), QByteArray("someone else's file"));
        QCOMPARE(b.readAll(), QByteArray("the other writer's page"));
        QCOMPARE(widthOf(dir.filePath("NYScan004.png")), 71);
        QCOMPARE(session.fileIndex(), 5);
        QCOMPARE(filesUnder(dir.path()).size(), 4);
    }

    void renameNoReplaceRefuses()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a"), b = dir.filePath("b");
        for (const QString& n : {a, b}) {
            QFile f(n);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(n.toUtf8());
        }
        QCOMPARE(renameNoReplace(a, b), EEXIST);
        QVERIFY(QFileInfo::exists(a));
        QCOMPARE(renameNoReplace(a, dir.filePath("c")), 0);
        QVERIFY(!QFileInfo::exists(a));
        QCOMPARE(renameNoReplace(a, dir.filePath("d")), ENOENT);
    }

    // A folder that fills up in the middle of a batch: the page that does
    // not fit is reported as lost, nothing half-written is left, every page
    // written before is whole.
    void volumeFillsUpMidBatch_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::newRow("one file per page") << false;
        QTest::newRow("multi-page file") << true;
    }

    void volumeFillsUpMidBatch()
    {
        QFETCH(bool, multi);
        m_mountDir.reset(new QTemporaryDir);
        m_mountPoint = m_mountDir->path();
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=400k", "tmpfs", m_mountPoint}) != 0) {
            m_mountPoint.clear();
            QSKIP("cannot mount a small tmpfs here (needs root); the full-volume case is not run");
        }
        AquireIntoSaveParam p = paramFor(m_mountPoint, multi ? "tif" : "bmp");
        p.multiFile = multi;
        p.tiffCompClr = 0; // uncompressed: the volume fills after a few pages
        ScanSession session;
        session.start(p, -1);
        QStringList posted;
        ScanSession::PageResult failure;
        for (int i = 0; i < 20 && failure.kind != ScanSession::PageResult::Failed; ++i) {
            PageGuard image(makePage(200, 150, KX_IMAGE_RGB, true));
            const ScanSession::PageResult r = session.addPage(image);
            if (r.kind == ScanSession::PageResult::Posted)
                posted << r.fileName;
            if (r.kind == ScanSession::PageResult::Failed)
                failure = r;
        }
        QCOMPARE(failure.kind, ScanSession::PageResult::Failed);
        QVERIFY(failure.error != KX_OK);
        QVERIFY(!session.hasOpenWriter());
        if (multi) {
            // The open file could not be finished: all its pages are counted.
            QVERIFY2(failure.lostPages > 1, qPrintable(QString::number(failure.lostPages)));
            QVERIFY(posted.isEmpty());
        } else {
            QCOMPARE(failure.lostPages, 1);
            QVERIFY(!posted.isEmpty());
        }
        QStringList listed;
        for (const QString& name : posted) {
            QCOMPARE(widthOf(name), 200);
            listed << QFileInfo(name).fileName();
        }
        QCOMPARE(filesUnder(m_mountPoint), listed);
    }

    // Insert scan of two pages before the second of four folder pages
    // 001-004: the numbers follow the strip order afterwards, and every
    // file's content goes with its place in the strip.
    void renumberAfterInsert()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        ScanSession session;
        session.start(paramFor(folder), -1);
        QStringList strip, scanInto;
        for (int i = 1; i <= 4; ++i) {
            PageGuard image(makePage(100 + i, 50, KX_IMAGE_GRAY, true));
            const ScanSession::PageResult r = session.addPage(image);
            QCOMPARE(r.kind, ScanSession::PageResult::Posted);
            strip << r.fileName;
            scanInto << r.fileName;
        }
        // Now the insert scan: scheme index from its start again.
        session.start(paramFor(folder), 1);
        QStringList inserted;
        for (int i = 1; i <= 2; ++i) {
            PageGuard image(makePage(200 + i, 50, KX_IMAGE_GRAY, true));
            const ScanSession::PageResult r = session.addPage(image);
            QCOMPARE(r.kind, ScanSession::PageResult::Posted);
            QVERIFY2(!QFileInfo(r.fileName).fileName().startsWith("NYScan"), qPrintable(r.fileName));
            strip.insert(session.insertPos(), r.fileName);
            inserted << r.fileName;
            session.setInsertPos(session.insertPos() + 1);
        }
        QCOMPARE(session.insertPos(), 3);

        QStringList told;
        session.renumber(strip, session.insertPos(), scanInto, inserted, [&](const QString& from, const QString& to) {
            QVERIFY2(QFileInfo(to).isFile(), qPrintable(to));
            QVERIFY(!QFileInfo::exists(from));
            const int at = strip.indexOf(from);
            QVERIFY(at >= 0);
            strip[at] = to;
            told << to;
        });
        QVERIFY(inserted.isEmpty());
        QStringList expected;
        for (int i = 1; i <= 6; ++i)
            expected << folder + QString("NYScan%1.png").arg(i, 3, 10, QChar('0'));
        QCOMPARE(strip, expected);
        QList<int> widths;
        for (const QString& name : strip)
            widths << widthOf(name);
        QCOMPARE(widths, (QList<int>{101, 201, 202, 102, 103, 104}));
        scanInto.sort();
        QCOMPARE(scanInto, expected);
        QCOMPARE(filesUnder(folder).size(), 6);
    }

    // A page whose rename fails (its file went away meanwhile, or another
    // program holds the number) keeps its name; nothing is written over and
    // the strip is told only names that exist.
    void renumberNeverLosesAFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        ScanSession session;
        session.start(paramFor(folder), -1);
        QStringList strip, scanInto;
        for (int i = 1; i <= 3; ++i) {
            PageGuard image(makePage(100 + i, 50, KX_IMAGE_GRAY, true));
            const ScanSession::PageResult r = session.addPage(image);
            strip << r.fileName;
            scanInto << r.fileName;
        }
        session.start(paramFor(folder), 0);
        QStringList inserted;
        PageGuard image(makePage(300, 50, KX_IMAGE_GRAY, true));
        const ScanSession::PageResult r = session.addPage(image);
        strip.prepend(r.fileName);
        inserted << r.fileName;
        session.setInsertPos(1);
        // The user removed page 002 from the folder behind the program's back,
        // and another program writes NYScan004.png while the numbers move.
        QVERIFY(QFile::remove(strip[2]));
        session.beforeTakingName = [&](const QString& name) {
            if (name.endsWith("NYScan004.png") && !QFileInfo::exists(name)) {
                QFile f(name);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("foreign");
            }
        };
        session.renumber(strip, 1, scanInto, inserted, [&](const QString& from, const QString& to) {
            QVERIFY2(QFileInfo(to).isFile(), qPrintable(to));
            QVERIFY(!strip.contains(to));
            strip[strip.indexOf(from)] = to;
        });
        // The inserted page takes 001 and the old 001 takes 003, the number
        // freed behind it; the vanished 002 keeps its name in the strip, so
        // the old 003 gets neither that number nor the foreign 004: 005.
        QStringList names;
        QList<int> widths;
        for (const QString& n : strip) {
            names << QFileInfo(n).fileName();
            widths << widthOf(n);
        }
        QCOMPARE(names, (QStringList{"NYScan001.png", "NYScan003.png", "NYScan002.png", "NYScan005.png"}));
        QCOMPARE(widths, (QList<int>{300, 101, -1, 103}));
        QFile foreign(folder + "NYScan004.png");
        QVERIFY(foreign.open(QIODevice::ReadOnly));
        QCOMPARE(foreign.readAll(), QByteArray("foreign"));
        QCOMPARE(filesUnder(folder), (QStringList{"NYScan001.png", "NYScan003.png", "NYScan004.png", "NYScan005.png"}));
        scanInto.sort();
        QCOMPARE(scanInto, (QStringList{folder + "NYScan001.png", folder + "NYScan002.png", folder + "NYScan003.png",
                                        folder + "NYScan005.png"}));
    }
};

ORVO_TEST_MAIN(TestScanSession)
#include "tst_scansession.moc"
