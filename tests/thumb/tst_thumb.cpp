// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail strip: insertion rules and their questions, removal and
// reordering, layout numbers, mouse/key/wheel/drop handling and the
// thumbnail worker.
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "KxImgThumb.h"
#include "testenv.h"
#include "thumbfixture.h"

using namespace thumbtest;

// Qt Test runs each private slot as a test function. Most of them build their own strip over files
// made in a fresh temporary directory, so no strip or file carries over from one test to the next.
class TestThumb : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Valid only between init() and cleanup(), which create and drop m_dir around each test
    // function.
    QString dir() const { return m_dir->path(); }

    // A shown strip of the given type and size, with the given files added.
    std::unique_ptr<KxImgThumb> makeStrip(ThumbType type, QSize size, const QStringList& files = {})
    {
        // The strip has no parent, so it is its own top-level window. The unique_ptr owns it, and
        // the widget goes when the test lets go of the pointer.
        auto t = std::make_unique<KxImgThumb>();
        // The type is set while the strip is still empty. configurationRules shows that the size
        // setters refuse once items exist, although setType itself stays allowed.
        t->setType(type);
        t->resize(size);
        t->show();
        // Waiting for exposure gives the strip real geometry before items are added and positions
        // are read. A failure here only warns, and the checks that follow are left to catch it.
        if (!QTest::qWaitForWindowExposed(t.get()))
            qWarning("strip not exposed");
        // An empty list is skipped because addItems rejects it with KX_E_INVALIDARG. Files go in
        // with false as the second argument, as in most tests.
        if (!files.isEmpty())
            t->addItems(files, false);
        return t;
    }

    QStringList fiveFiles() { return makeImages(dir(), 5, "f"); } // f0..f4

private slots:
    // QtTest calls init before each test function and cleanup after it. Each test therefore starts
    // with an empty directory, which is deleted with its contents when the QTemporaryDir is
    // destroyed.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // ---- inserting --------------------------------------------------------------

    void insertRejectsWhatIsNotAnImage()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        SignalLog log(t.get());
        // An empty list is rejected before anything else happens, and the log checked at the end
        // shows that no signal came from it.
        QCOMPARE(t->addItems({}, true), KX_E_INVALIDARG);

        QFile text(dir() + "/notes.txt");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        text.close();
        // A directory named like an image, a path that does not exist and a text file are passed
        // together. The call fails, and the 'unsupported file format' tips box is answered with
        // Ok.
        QDir(dir()).mkdir("folder.png");
        // answerNextMessageBox arranges for the next message box to be answered with the given
        // button. The returned record is read afterwards for whether a box appeared and for its
        // title and text.
        auto seen = orvotest::answerNextMessageBox(QMessageBox::Ok);
        QCOMPARE(t->addItems({dir() + "/folder.png", dir() + "/missing.png", text.fileName()}, true),
                 KX_E_INVALIDARG);
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QString("tips"));
        QCOMPARE(seen->text, QString("unsupported file format"));

        const QString ok = makeImage(dir(), "a.png");
        // On an empty strip, index 1 is past the end and -1 is below it. Both calls fail without
        // adding the valid image, so the strip stays empty and emits nothing.
        QCOMPARE(t->insertItems({ok}, 1, false, true), KX_E_INVALIDARG); // index past the end
        QCOMPARE(t->insertItems({ok}, -1, false, true), KX_E_INVALIDARG);
        QCOMPARE(names(*t), QStringList());
        QCOMPARE(log.take(), QStringList());
    }

    // One strip is walked through each answer to the already-loaded questions. The wording depends
    // on whether one or several files are present and on whether they go to the end or to an
    // index.
    void insertFilesAlreadyLoaded()
    {
        const QStringList f = makeImages(dir(), 5, "n"); // n0..n4
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        SignalLog log(t.get());

        // Duplicates in one call count once; "./" forms are the same file.
        QCOMPARE(t->addItems({f[0], f[1], f[2], dir() + "/./n1.png"}, true), KX_OK);
        // n1 appears once although it was given twice. The log shows one count change, the last
        // new item (index 2) made current, then one selection change with all three selected.
        QCOMPARE(names(*t), QStringList({"n0.png", "n1.png", "n2.png"}));
        QCOMPARE(log.take(), QStringList({"count:3", "curr:2", "sel"}));
        QCOMPARE(selected(*t), QList<int>({0, 1, 2}));

        // Re-adding the last file at the end: told, only selected, no move.
        auto seen = orvotest::answerNextMessageBox(QMessageBox::Ok);
        // n2 is already last, so there is nothing to move. Only an Ok notice appears, and the
        // selection narrows to n2 without any count or current signal.
        QCOMPARE(t->addItem(f[2], true), KX_OK);
        QCOMPARE(seen->title, QString("tips"));
        QCOMPARE(seen->text, QString("file have been loaded"));
        QCOMPARE(selected(*t), QList<int>({2}));
        QCOMPARE(current(*t), 2);
        QCOMPARE(log.take(), QStringList({"sel"}));

        // One new and one present, declined: the new one is appended, both selected.
        seen = orvotest::answerNextMessageBox(QMessageBox::No);
        // Answering No leaves n0 where it is. n3 is still appended, the count goes to 4 and
        // current stays on n2 at index 2.
        QCOMPARE(t->addItems({f[3], f[0]}, false), KX_OK);
        QCOMPARE(seen->title, QString("Question"));
        QCOMPARE(seen->text, QString("some files have been loaded, do you want to move to end?"));
        QCOMPARE(names(*t), QStringList({"n0.png", "n1.png", "n2.png", "n3.png"}));
        QCOMPARE(selected(*t), QList<int>({0, 3}));
        QCOMPARE(current(*t), 2);
        QCOMPARE(log.take(), QStringList({"count:4", "sel"}));

        // One present, elsewhere, accepted: it moves and becomes current.
        seen = orvotest::answerNextMessageBox(QMessageBox::Yes);
        // Index 2 is read against the list before the move. n0 leaves position 0 and lands before
        // n2, giving n1 n0 n2 n3, so n0 ends at index 1.
        QCOMPARE(t->insertItem(f[0], 2, true), KX_OK);
        QCOMPARE(seen->text, QString("file have been loaded, do you want to move to specified location?"));
        QCOMPARE(names(*t), QStringList({"n1.png", "n0.png", "n2.png", "n3.png"}));
        QCOMPARE(current(*t), 1);
        QCOMPARE(selected(*t), QList<int>({1}));
        QCOMPARE(log.take(), QStringList({"curr:1", "sel"}));

        seen = orvotest::answerNextMessageBox(QMessageBox::Yes);
        // n1 moves to the end. n0, which was current, shifts from index 1 to 0, which is why
        // curr:0 is logged.
        QCOMPARE(t->addItem(f[1], false), KX_OK);
        QCOMPARE(seen->text, QString("file have been loaded, do you want to move to end?"));
        QCOMPARE(names(*t), QStringList({"n0.png", "n2.png", "n3.png", "n1.png"}));
        QCOMPARE(current(*t), 0); // followed n0 by name
        QCOMPARE(log.take(), QStringList({"curr:0", "sel"}));

        seen = orvotest::answerNextMessageBox(QMessageBox::Yes);
        // n3 is moved and n4 is new, and both go to the front in the given order. The count rises
        // to 5, and the current n0 is pushed from index 0 to 2.
        QCOMPARE(t->insertItems({f[3], f[4]}, 0, false, false), KX_OK);
        QCOMPARE(seen->text, QString("some files have been loaded, do you want to move to specified location?"));
        QCOMPARE(names(*t), QStringList({"n3.png", "n4.png", "n0.png", "n2.png", "n1.png"}));
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        QCOMPARE(log.take(), QStringList({"count:5", "curr:2", "sel"}));
    }

    // ---- removing and reordering --------------------------------------------------

    void removeIndexArithmetic_data()
    {
        // Indexes are positions before removal, so {3, 1} and {1, 3} both remove f3 and f1, and a
        // repeated index removes only once. rc is the raw KxResult: 0 on success, 3 where the call
        // is rejected. A rejected call removes nothing, not even the valid 0 in {0, 5}.
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("3 then 1") << QList<int>{3, 1} << 0 << QStringList{"f0.png", "f2.png", "f4.png"};
        QTest::newRow("1 twice") << QList<int>{1, 1} << 0 << QStringList{"f0.png", "f2.png", "f3.png", "f4.png"};
        QTest::newRow("1 then 3") << QList<int>{1, 3} << 0 << QStringList{"f0.png", "f2.png", "f4.png"};
        QTest::newRow("all reversed") << QList<int>{4, 3, 2, 1, 0} << 0 << QStringList{};
        QTest::newRow("out of range") << QList<int>{0, 5} << 3
                                      << QStringList{"f0.png", "f1.png", "f2.png", "f3.png", "f4.png"};
        QTest::newRow("empty") << QList<int>{} << 3
                               << QStringList{"f0.png", "f1.png", "f2.png", "f3.png", "f4.png"};
    }

    void removeIndexArithmetic()
    {
        QFETCH(QList<int>, indexes);
        QFETCH(int, rc);
        QFETCH(QStringList, left);
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), fiveFiles());
        QCOMPARE(int(t->removeItems(std::vector<int>(indexes.begin(), indexes.end()), ThumbRemoveFlag_Default)), rc);
        QCOMPARE(names(*t), left);
        // Once the strip is empty it reports no thumbs to show, and its content rectangle
        // collapses to all zeros.
        QCOMPARE(t->isShowThumb(), !left.isEmpty());
        if (left.isEmpty()) {
            const ThumbRect r = t->getShowRect();
            QVERIFY(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
        }
    }

    void removeSignalsAndFiles()
    {
        const QStringList f = fiveFiles();
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), f);
        SignalLog log(t.get());
        QCOMPARE(t->setCurrItem(2), KX_OK);
        log.take();

        // Removing the current item leaves no current item (-1) and changes the selection. With
        // the default flag the file stays on disk.
        QCOMPARE(t->removeItem(2, ThumbRemoveFlag_Default), KX_OK); // the current one
        QCOMPARE(log.take(), QStringList({"count:4", "curr:-1", "sel"}));
        QVERIFY(QFile::exists(f[2]));

        // The list is now f0 f1 f3 f4, so index 3 is f4.
        t->setCurrItem(3); // f4
        log.take();
        // Removing index 0 shifts current from 3 to 2 and logs that change with no selection
        // change. DeleteFile also removes f0 from disk.
        QCOMPARE(t->removeItem(0, ThumbRemoveFlag_DeleteFile), KX_OK); // before the current one
        QCOMPARE(log.take(), QStringList({"count:3", "curr:2"}));
        QVERIFY(!QFile::exists(f[0]));
        QCOMPARE(current(*t), 2);
        QString name;
        t->getItemFileName(2, name);
        QCOMPARE(QFileInfo(name).fileName(), QString("f4.png"));

        // Unknown flags behave as the default.
        QCOMPARE(t->removeItem(0, ThumbRemoveFlag(1)), KX_OK);
        QVERIFY(QFile::exists(f[1]));
        // f1 stays on disk, and current follows f4 from index 2 to 1.
        QCOMPARE(log.take(), QStringList({"count:2", "curr:1"}));

        // The last two files, f3 and f4, are deleted along with their items.
        QCOMPARE(t->removeAllItems(ThumbRemoveFlag_DeleteFile), KX_OK);
        QCOMPARE(log.take(), QStringList({"count:0", "curr:-1", "sel"}));
        QVERIFY(!QFile::exists(f[4]) && !QFile::exists(f[3]));
        // Clearing a strip that is already empty still succeeds and emits nothing.
        QCOMPARE(t->removeAllItems(ThumbRemoveFlag_Default), KX_OK);
        QCOMPARE(log.take(), QStringList());
        QCOMPARE(current(*t), -1);
        QVERIFY(!t->isShowThumb() && !t->hasHScroll() && !t->hasVScroll());
    }

    void moveVersusMoveTo_data()
    {
        // moveItems puts the items before the item now at index, so index equal to the count means
        // the end. moveItemsTo makes index the position the first moved item ends at, so the count
        // is out of range there. Several names keep their given order, not their list order: {3,
        // 1} moved before f1 gives 0 3 1 2 4.
        QTest::addColumn<bool>("to");
        QTest::addColumn<QList<int>>("which");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("order");
        QTest::newRow("move first before 3") << false << QList<int>{0} << 3 << 0 << "12034";
        QTest::newRow("move-to first at 3") << true << QList<int>{0} << 3 << 0 << "12304";
        QTest::newRow("move-to at count") << true << QList<int>{0} << 5 << 3 << "01234";
        QTest::newRow("move to the end") << false << QList<int>{0} << 5 << 0 << "12340";
        QTest::newRow("move past the end") << false << QList<int>{0} << 6 << 3 << "01234";
        QTest::newRow("move two") << false << QList<int>{3, 1} << 1 << 0 << "03124";
        QTest::newRow("move-to two") << true << QList<int>{4, 0} << 1 << 0 << "14023";
        QTest::newRow("move-to last index") << true << QList<int>{1} << 4 << 0 << "02341";
        // A name that is not in the strip rejects the whole call with 3 and leaves the order
        // 01234.
        QTest::newRow("unknown name") << false << QList<int>{-1} << 0 << 3 << "01234";
    }

    void moveVersusMoveTo()
    {
        QFETCH(bool, to);
        QFETCH(QList<int>, which);
        QFETCH(int, index);
        QFETCH(int, rc);
        QFETCH(QString, order);
        const QStringList f = fiveFiles();
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), f);
        // Current is f2, and the selection is f0 plus f2. Both are looked up by position
        // afterwards, so each row checks that they moved with their files.
        t->setCurrItem(2); // f2 stays current by name
        t->selectItem(0, true);
        QStringList list;
        // A negative entry becomes a path that was never added to the strip.
        for (int i : which)
            list << (i < 0 ? dir() + "/nothere.png" : f[i]);
        QCOMPARE(int(to ? t->moveItemsTo(list, index) : t->moveItems(list, index)), rc);
        QString got;
        // Each name is f<digit>.png, so mid(1, 1) takes the digit and the order reads as a string
        // such as 12034.
        for (const QString& n : names(*t))
            got += n.mid(1, 1);
        QCOMPARE(got, order);
        // order.indexOf('2') is where f2 ended, and that must be the current index.
        QCOMPARE(current(*t), order.indexOf('2'));
        // Selection travels with the items.
        QCOMPARE(selected(*t), QList<int>({std::min(order.indexOf('0'), order.indexOf('2')),
                                           std::max(order.indexOf('0'), order.indexOf('2'))}));
    }

    void bookOrder_data()
    {
        // The expected orders list the even indices ascending, then the odd ones descending. For 5
        // pages that is 0 2 4 then 3 1; for 6 pages it is 0 2 4 then 5 3 1.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("order");
        QTest::newRow("1") << 1 << "0";
        QTest::newRow("2") << 2 << "01";
        QTest::newRow("5") << 5 << "02431";
        QTest::newRow("6") << 6 << "024531";
    }

    void bookOrder()
    {
        QFETCH(int, count);
        QFETCH(QString, order);
        // The sort is repeated on a new strip with each page made current in turn. This checks
        // that the current item follows its file for every starting page.
        for (int c = 0; c < count; ++c) {
            auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), makeImages(dir(), count, "f"));
            t->setCurrItem(c);
            QCOMPARE(t->bookSort(), KX_OK);
            QString got;
            for (const QString& n : names(*t))
                got += n.mid(1, 1);
            QCOMPARE(got, order);
            // The current item is the same page after sorting.
            QString name;
            t->getItemFileName(current(*t), name);
            QCOMPARE(QFileInfo(name).fileName(), QString("f%1.png").arg(c));
            QCOMPARE(t->getAnchorItem(), current(*t));
        }
    }

    void renameAndRefresh()
    {
        const QStringList f = fiveFiles();
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), f.mid(0, 3));
        const QString fresh = makeImage(dir(), "fresh.png");
        // updateItem refuses a new name that is already in the strip (f1) or does not exist on
        // disk. It rejects an index past the three items, an empty old name, or an old name not in
        // the strip.
        QCOMPARE(t->updateItem(0, f[1], false), KX_E_REFUSED);              // already in the strip
        QCOMPARE(t->updateItem(0, dir() + "/none.png", false), KX_E_REFUSED); // no such file
        QCOMPARE(t->updateItem(7, fresh, false), KX_E_INVALIDARG);
        QCOMPARE(t->updateItem(QString(), fresh, false), KX_E_INVALIDARG);
        QCOMPARE(t->updateItem(dir() + "/none.png", fresh, false), KX_E_INVALIDARG);
        // Given a present old name and a new file, the item keeps index 0 and now shows fresh.png.
        QCOMPARE(t->updateItem(f[0], fresh, true), KX_OK);
        QCOMPARE(names(*t).first(), QString("fresh.png"));
        // refreshItem takes either a name or an index. An empty name is rejected, and so is index
        // 3, one past the last of three items.
        QCOMPARE(t->refreshItem(QString()), KX_E_INVALIDARG);
        QCOMPARE(t->refreshItem(3), KX_E_INVALIDARG);
        QCOMPARE(t->refreshItem(f[2]), KX_OK);
        QCOMPARE(t->refreshAllItems(), KX_OK);
    }

    // ---- configuration, zoom and layout --------------------------------------------------

    void configurationRules()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        // Each row pairs a setter with its inclusive bounds. One below the low bound or one above
        // the high bound is rejected, and both bounds themselves are accepted.
        struct Case {
            KxResult (KxImgThumb::*set)(int);
            int low, high;
        } cases[] = {{&KxImgThumb::setGapSize, 0, 40},
                     {&KxImgThumb::setScrollSize, 10, 20},
                     {&KxImgThumb::setMinScrollSliderSize, 8, 64},
                     {&KxImgThumb::setItemTextHeight, 0, 40},
                     {&KxImgThumb::setItemSize, 60, 240}};
        for (const Case& c : cases) {
            QCOMPARE(((*t).*c.set)(c.low - 1), KX_E_INVALIDARG);
            QCOMPARE(((*t).*c.set)(c.high + 1), KX_E_INVALIDARG);
            QCOMPARE(((*t).*c.set)(c.high), KX_OK);
            QCOMPARE(((*t).*c.set)(c.low), KX_OK);
        }
        QImage def(300, 150, QImage::Format_RGB32);
        def.fill(Qt::gray);
        QCOMPARE(t->setDefItemImage(&def), KX_OK);
        const QImage nullImage;
        QCOMPARE(t->setDefItemImage(&nullImage), KX_E_REFUSED);
        // The loop left the item size at its low bound, 60. This call restores it to 120.
        QCOMPARE(t->setItemSize(120), KX_OK);
        // ThumbType(3) is outside the three types used in these tests and is rejected.
        QCOMPARE(t->setType(ThumbType(3)), KX_E_INVALIDARG);

        // With one item present, every setter refuses even its valid low bound, and so do the
        // image setters. Configuration therefore has to happen on an empty strip; only setType
        // still works.
        t->addItem(makeImage(dir(), "a.png"), false);
        for (const Case& c : cases)
            QCOMPARE(((*t).*c.set)(c.low), KX_E_REFUSED);
        QCOMPARE(t->setDefItemImage(nullptr), KX_E_REFUSED);
        QCOMPARE(t->setNullScrollImage(nullptr), KX_E_REFUSED);
        QCOMPARE(t->setType(ThumbType_Grid), KX_OK); // allowed with items
        QCOMPARE(t->getType(), ThumbType_Grid);
    }

    void zoomLimits_data()
    {
        // Zoom in multiplies the size by 1.2 up to 240, and zoom out divides by 1.2 down to 60. So
        // 200 gives 240, 120 gives 144, and 70 gives about 58, which is raised to 60. In these
        // rows, refusal (rc 1) comes only when the size already sits on the limit.
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("rc");
        QTest::addColumn<int>("size");
        QTest::newRow("in from 200") << 200 << true << 0 << 240;
        QTest::newRow("in from 240") << 240 << true << 1 << 240;
        QTest::newRow("in from 120") << 120 << true << 0 << 144;
        QTest::newRow("out from 60") << 60 << false << 1 << 60;
        QTest::newRow("out from 70") << 70 << false << 0 << 60;
        // Single precision: 120 / 1.2f is just below 100 and truncates to 99.
        QTest::newRow("out from 120") << 120 << false << 0 << 99;
    }

    void zoomLimits()
    {
        QFETCH(int, start);
        QFETCH(bool, in);
        QFETCH(int, rc);
        QFETCH(int, size);
        // A 300-wide strip beside the vertical bar leaves 290, which fits even a 240 cell with its
        // gaps (240 + 20 = 260).
        auto t = makeStrip(ThumbType_Vertical, QSize(300, 400));
        QCOMPARE(t->setItemSize(start), KX_OK);
        QCOMPARE(in ? t->zoomIn() : t->zoomOut(), KX_E_REFUSED); // empty strip
        t->addItems(fiveFiles(), false);
        QCOMPARE(int(in ? t->zoomIn() : t->zoomOut()), rc);
        QCOMPARE(t->getItemSize(), size);
        // The content follows the new cell size.
        const ThumbRect r = t->getShowRect();
        // Each cell is the item size plus a text height of 20 and a gap of 10, with one more gap
        // at the end. At 144 that gives 5 × 174 + 10 = 880.
        QCOMPARE(r.bottom - r.top, double(5 * (size + 20 + 10) + 10));
    }

    void contentSize_data()
    {
        // Widths come out as columns × (S + G) + G and heights as rows × (S + T + G) + G. A bar
        // takes 10 from the other direction, which can cost a grid column. A 300-wide grid fits
        // (300 - 10) / 130 = 2 columns, 270 wide and 3 rows 460 high. At 270 wide and 300 high the
        // vertical bar leaves 260, which is one column, so the 5 rows make 760.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("showW");
        QTest::addColumn<int>("showH");
        QTest::addColumn<bool>("hs");
        QTest::addColumn<bool>("vs");
        // G = 10, S = 120, T = 20, B = 10.
        QTest::newRow("grid two columns") << 2 << 300 << 1000 << 5 << 270 << 460 << false << false;
        QTest::newRow("grid with bar, still two") << 2 << 300 << 300 << 5 << 270 << 460 << false << true;
        QTest::newRow("grid bar costs a column") << 2 << 270 << 300 << 5 << 140 << 760 << false << true;
        QTest::newRow("grid one item") << 2 << 1000 << 1000 << 1 << 140 << 160 << false << false;
        // A vertical strip is one column 140 wide. At width 100 that needs a horizontal bar, even
        // though the 310 of height fits.
        QTest::newRow("vertical narrower than cell") << 1 << 100 << 1000 << 2 << 140 << 310 << true << false;
        QTest::newRow("vertical both bars") << 1 << 100 << 300 << 2 << 140 << 310 << true << true;
        QTest::newRow("horizontal overflow") << 0 << 300 << 200 << 3 << 400 << 160 << true << false;
        // A horizontal strip is one row 160 high. At height 165 the horizontal bar leaves 155,
        // less than 160, so a vertical bar is needed too.
        QTest::newRow("horizontal low") << 0 << 300 << 165 << 3 << 400 << 160 << true << true;
        QTest::newRow("empty") << 2 << 300 << 300 << 0 << 0 << 0 << false << false;
    }

    void contentSize()
    {
        QFETCH(int, type);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, n);
        QFETCH(int, showW);
        QFETCH(int, showH);
        QFETCH(bool, hs);
        QFETCH(bool, vs);
        int sw = -1, sh = -1;
        // Each flag starts as the opposite of its expected value, so the check proves that
        // calcShowSize wrote it.
        bool h1 = !hs, v1 = !vs;
        // calcShowSize is static and needs no widget. After width and height come 10, 10, the item
        // size 120 and the text height 20, matching the G, B, S and T of the data comment.
        KxImgThumb::calcShowSize(w, h, 10, 10, 120, 20, ThumbType(type), n, sw, sh, h1, v1);
        QCOMPARE(sw, showW);
        QCOMPARE(sh, showH);
        QCOMPARE(h1, hs);
        QCOMPARE(v1, vs);
    }

    void layoutOfWidget()
    {
        auto grid = makeStrip(ThumbType_Grid, QSize(300, 1000), fiveFiles());
        QCOMPARE(grid->getTotalCols(), 2);
        QCOMPARE(grid->getTotalRows(), 3);
        QCOMPARE(grid->getRowCount(0), 2);
        QCOMPARE(grid->getRowCount(2), 1);
        QCOMPARE(grid->getItemRow(4), 2);
        QCOMPARE(grid->getItemCol(3), 1);
        // Item 3 sits in row 1, column 1: x = 10 + 130 = 140 and y = 10 + 150 = 160.
        QCOMPARE(grid->getItemPos(3), QPoint(140, 160));

        // Few items and no bars: centred horizontally.
        auto few = makeStrip(ThumbType_Vertical, QSize(200, 400), makeImages(dir(), 2, "g"));
        QVERIFY(!few->hasHScroll() && !few->hasVScroll());
        // Content 140 wide in a 200-wide widget starts at (200 - 140) / 2 = 30.
        QCOMPARE(few->getShowRect().left, 30.0);
        // Narrower than a cell: a horizontal bar, content at the left edge.
        auto narrow = makeStrip(ThumbType_Vertical, QSize(100, 1000), makeImages(dir(), 2, "h"));
        QVERIFY(narrow->hasHScroll());
        QCOMPARE(narrow->getShowRect().left, 0.0);
        // Changing the type returns to the start and lays out anew.
        narrow->setType(ThumbType_Horizontal);
        // Two horizontal cells span 2 × 130 + 10 = 270.
        QCOMPARE(narrow->getShowRect().right - narrow->getShowRect().left, 270.0);
        QCOMPARE(narrow->getShowRect().left, 0.0);

        // Making an item current scrolls it into view with a gap of margin.
        auto tall = makeStrip(ThumbType_Vertical, QSize(160, 400), fiveFiles());
        QCOMPARE(tall->setCurrItem(4), KX_OK);
        const QPoint tl = cellTopLeft(*tall, 4);
        QCOMPARE(tl.y() + 140, 400 - 10); // bottom at H - G (no horizontal bar)
        QCOMPARE(tall->setCurrItem(0), KX_OK);
        QCOMPARE(cellTopLeft(*tall, 0).y(), 10);
        // Shrinking the widget keeps the content in range.
        tall->setCurrItem(4);
        tall->resize(160, 700);
        // The content is 760 high. With the widget 700 high, the content's bottom is kept at the
        // widget's bottom (top -60) instead of leaving empty space below it. QTRY_COMPARE polls
        // until the resize has been handled.
        QTRY_COMPARE(tall->getShowRect().bottom, 700.0);
    }

    void thumbnailScaling()
    {
        // Each source is scaled to fit a square of the given size while keeping its aspect, so 300
        // × 200 becomes 120 × 80. A source already inside the square (100 × 50) is not enlarged.
        // 1000 × 3 would give 0.36 px of height and comes out 1 px.
        struct Case {
            QSize src;
            int size;
            QSize want;
        } cases[] = {{{300, 200}, 120, {120, 80}},
                     {{200, 300}, 120, {80, 120}},
                     {{100, 50}, 120, {100, 50}},
                     {{120, 120}, 120, {120, 120}},
                     {{1000, 3}, 120, {120, 1}}};
        for (const Case& c : cases) {
            QImage src(c.src, QImage::Format_RGB888);
            src.fill(Qt::yellow);
            // The unique_ptr deletes the returned image, and a null result means the input was
            // refused.
            std::unique_ptr<QImage> out(KxImgThumb::createItemImage(&src, c.size));
            QVERIFY(out);
            QCOMPARE(out->size(), c.want);
        }
        // A base-library image of each accepted type; others give nothing.
        for (int type : {KX_IMAGE_BW, KX_IMAGE_GRAY, KX_IMAGE_RGB, KX_IMAGE_RGBA, KX_IMAGE_BGR}) {
            KxImage img = nullptr;
            // A 240 × 60 base-library image of each type halves to 120 × 30. KX_IMAGE_BGR is the
            // only type in this list that yields no image.
            QCOMPARE(KxBase_CreateImage(240, 60, type, KX_ORIGIN_TOP, &img), KX_OK);
            std::unique_ptr<QImage> out(KxImgThumb::createItemImage(img, 120));
            KxBase_DestroyImage(img);
            if (type == KX_IMAGE_BGR) {
                QVERIFY(!out);
            } else {
                QVERIFY(out);
                QCOMPARE(out->size(), QSize(120, 30));
            }
        }
    }

    // ---- mouse, keys and wheel ---------------------------------------------------------

    void mouseSelection()
    {
        // 160 × 800 holds all five cells: x 20..140, y 10 + 150 i.
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 800), fiveFiles());
        SignalLog log(t.get());
        // A plain click makes item 0 current and the only selected item. The current change is
        // logged before the selection change.
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(*t, 0));
        QCOMPARE(current(*t), 0);
        QCOMPARE(selected(*t), QList<int>({0}));
        QCOMPARE(log.take(), QStringList({"curr:0", "sel"}));

        // Ctrl toggles at release and makes the item current either way.
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*t, 1));
        QCOMPARE(current(*t), 1);
        QCOMPARE(selected(*t), QList<int>({0}));
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*t, 1));
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        // Two Ctrl clicks on item 2 add it and then remove it. The item stays current even though
        // it is unselected.
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*t, 2));
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*t, 2));
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        QCOMPARE(current(*t), 2);

        // Pressing a selected item keeps the selection until the release.
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(*t, 1));
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        QCOMPARE(current(*t), 1);
        // While a press is pending, the strip reports busy and list changes such as removeItem are
        // refused.
        QVERIFY(t->isBusy());
        QCOMPARE(t->removeItem(0, ThumbRemoveFlag_Default), KX_E_REFUSED);
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(*t, 1));
        QCOMPARE(selected(*t), QList<int>({1}));
        QVERIFY(!t->isBusy());

        // Shift extends from the anchor.
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(*t, 3));
        // The anchor is 1 from the last plain click on item 1. Shift on 3 therefore selects 1 to
        // 3, and the anchor stays at 1.
        QCOMPARE(selected(*t), QList<int>({1, 2, 3}));
        QCOMPARE(current(*t), 3);
        QCOMPARE(t->getAnchorItem(), 1);

        // Right click: an unselected item becomes the only one; a selected one keeps the set.
        QTest::mouseClick(t.get(), Qt::RightButton, Qt::NoModifier, cellCentre(*t, 2));
        QCOMPARE(selected(*t), QList<int>({1, 2, 3}));
        QCOMPARE(current(*t), 2);
        QTest::mouseClick(t.get(), Qt::RightButton, Qt::NoModifier, cellCentre(*t, 4));
        QCOMPARE(selected(*t), QList<int>({4}));
        QCOMPARE(current(*t), 4);

        // Right click on empty space clears the selection at the release.
        const QPoint empty(5, 50);
        QTest::mousePress(t.get(), Qt::RightButton, Qt::NoModifier, empty);
        QCOMPARE(selected(*t), QList<int>({4}));
        QTest::mouseRelease(t.get(), Qt::RightButton, Qt::NoModifier, empty);
        QCOMPARE(selected(*t), QList<int>());
        QCOMPARE(current(*t), 4); // the current page stays
        log.take();

        // Left click on empty space clears too.
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(*t, 0));
        QCOMPARE(selected(*t), QList<int>({0, 1, 2, 3, 4}));
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::NoModifier, empty);
        QCOMPARE(selected(*t), QList<int>());

        // Leaving drops a pending press: its release changes nothing.
        t->setCurrItem(1);
        // A Ctrl click on 3 while 1 is current gives the selection {1, 3}. The plain press on the
        // selected item 3 then waits for its release before narrowing the selection.
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*t, 3));
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(*t, 3));
        QVERIFY(t->isBusy());
        // notify_mouse_leave is called directly here.
        t->notify_mouse_leave();
        QVERIFY(!t->isBusy());
        QCOMPARE(t->getHotItem(), -1);
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(*t, 3));
        QCOMPARE(selected(*t), QList<int>({1, 3}));
    }

    void shiftClickWithoutAnchor()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 800), fiveFiles());
        // With no anchor yet, Shift-click acts like a plain click for selection and current, and
        // it does not set an anchor.
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(*t, 2));
        QCOMPARE(selected(*t), QList<int>({2}));
        QCOMPARE(current(*t), 2);
        QCOMPARE(t->getAnchorItem(), -1);
    }

    void rubberBand()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 800), fiveFiles());
        SignalLog log(t.get());
        t->setCurrItem(3);
        log.take();
        // Ctrl is ignored by the band: the old selection goes.
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 20));
        QCOMPARE(selected(*t), QList<int>({3}));
        // The band from y 20 to 300 covers cell 0 (y 10 to 150) and cell 1 (y 160 to 300). The
        // change is logged as one selection signal, and current is not touched.
        moveMouse(t.get(), QPoint(150, 300), Qt::LeftButton);
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        QCOMPARE(log.take(), QStringList({"sel"}));
        // Shrinking the band to y 100 drops cell 1 again, because the selection follows the band
        // as it moves.
        moveMouse(t.get(), QPoint(150, 100), Qt::LeftButton);
        QCOMPARE(selected(*t), QList<int>({0}));
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(150, 100));
        QCOMPARE(selected(*t), QList<int>({0}));
        QCOMPARE(current(*t), 3);
        QVERIFY(!t->isBusy());

        // A move shorter than the drag distance starts nothing.
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 20));
        // One pixel each way is shorter than the drag distance, so no band starts and the release
        // counts as a click on empty space.
        moveMouse(t.get(), QPoint(6, 21), Qt::LeftButton);
        QCOMPARE(selected(*t), QList<int>({0}));
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 21));
        QCOMPARE(selected(*t), QList<int>()); // a plain click on empty space
    }

    void rubberBandPullsContentAndHover()
    {
        // 160 × 400: a vertical bar, cells at x 15..135.
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), fiveFiles());
        t->setCurrItem(0);
        QCOMPARE(t->getShowRect().top, 0.0);
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 20));
        moveMouse(t.get(), QPoint(100, 450), Qt::LeftButton); // starts the band, 50 below the widget
        QCOMPARE(t->getShowRect().top, 0.0);
        moveMouse(t.get(), QPoint(100, 450), Qt::LeftButton); // an active band pulls the content
        // The pull equals the distance past the bottom edge: 450 - 400 = 50.
        QCOMPARE(t->getShowRect().top, -50.0);
        QCOMPARE(selected(*t), QList<int>({0, 1, 2}));
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 450));

        // With no button held, the cell under the mouse becomes the hot item. Over the vertical
        // bar at x 155 there is none, and a Leave event clears it.
        moveMouse(t.get(), cellCentre(*t, 1), Qt::NoButton);
        QCOMPARE(t->getHotItem(), 1);
        moveMouse(t.get(), QPoint(155, 200), Qt::NoButton); // on the bar
        QCOMPARE(t->getHotItem(), -1);
        moveMouse(t.get(), cellCentre(*t, 2), Qt::NoButton);
        QCOMPARE(t->getHotItem(), 2);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(t.get(), &leave);
        QCOMPARE(t->getHotItem(), -1);
    }

    void keysInVerticalStrip()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 800), fiveFiles());
        SignalLog log(t.get());
        QTest::keyClick(t.get(), Qt::Key_Down);
        QCOMPARE(current(*t), -1); // no current item: nothing
        QTest::keyClick(t.get(), Qt::Key_Home);
        QCOMPARE(current(*t), 0);
        QTest::keyClick(t.get(), Qt::Key_Down, Qt::ShiftModifier); // no anchor: nothing
        QCOMPARE(current(*t), 0);
        QCOMPARE(t->getAnchorItem(), -1);

        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::NoModifier, cellCentre(*t, 1));
        log.take();
        // The click on item 1 set the current item, the selection and the anchor. A plain Down
        // then moves one item, selects only that item, and logs curr before sel.
        QTest::keyClick(t.get(), Qt::Key_Down);
        QCOMPARE(current(*t), 2);
        QCOMPARE(selected(*t), QList<int>({2}));
        QCOMPARE(log.take(), QStringList({"curr:2", "sel"}));
        QTest::keyClick(t.get(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(selected(*t), QList<int>({1, 2, 3}));
        QCOMPARE(t->getAnchorItem(), 1);
        QTest::keyClick(t.get(), Qt::Key_Left);
        QTest::keyClick(t.get(), Qt::Key_Right);
        QTest::keyClick(t.get(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(t.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier); // neither: plain
        QCOMPARE(current(*t), 4);
        QCOMPARE(selected(*t), QList<int>({4}));
        QTest::keyClick(t.get(), Qt::Key_Down);
        QCOMPARE(current(*t), 4); // last row
        QTest::keyClick(t.get(), Qt::Key_Home, Qt::ShiftModifier);
        // {0, 1} shows that the plain moves left the anchor at 1, so Shift+Home selects from the
        // anchor to item 0.
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        log.take();
        // A letter without Ctrl emits nothing. Ctrl+A selects all five items with a single
        // selection signal.
        QTest::keyClick(t.get(), Qt::Key_A);
        QCOMPARE(log.take(), QStringList());
        QTest::keyClick(t.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected(*t), QList<int>({0, 1, 2, 3, 4}));
        QCOMPARE(current(*t), 0);
        QCOMPARE(log.take(), QStringList({"sel"}));
        QTest::keyClick(t.get(), Qt::Key_End);
        QCOMPARE(current(*t), 4);
        QCOMPARE(selected(*t), QList<int>({4}));
        log.take();
        // Shift+Delete logs only del with no count change, so the strip does not remove the items
        // itself.
        QTest::keyClick(t.get(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(log.take(), QStringList({"del"}));
    }

    void keysInGridAndRow()
    {
        auto grid = makeStrip(ThumbType_Grid, QSize(300, 800), fiveFiles()); // 2 columns
        grid->setCurrItem(0);
        // In a two-column grid, Down and Up move by a row (±2) and Right moves by one. A Down from
        // item 4, with no row below, leaves it where it is.
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(current(*grid), 2);
        QTest::keyClick(grid.get(), Qt::Key_Right);
        QCOMPARE(current(*grid), 3);
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(current(*grid), 4); // min(N - 1, 3 + 2)
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(current(*grid), 4);
        QTest::keyClick(grid.get(), Qt::Key_Up);
        QCOMPARE(current(*grid), 2);

        auto row = makeStrip(ThumbType_Horizontal, QSize(800, 200), fiveFiles());
        row->setCurrItem(1);
        // In a single row, Up and Down have nowhere to go and leave current at 1.
        QTest::keyClick(row.get(), Qt::Key_Down);
        QTest::keyClick(row.get(), Qt::Key_Up);
        QCOMPARE(current(*row), 1);
        QTest::keyClick(row.get(), Qt::Key_Right);
        QCOMPARE(current(*row), 2);

        // The wheel scrolls a horizontal strip sideways, half a cell a notch.
        auto wide = makeStrip(ThumbType_Horizontal, QSize(300, 200), fiveFiles());
        wide->setCurrItem(0);
        // setCurrItem(0) first puts the content at the left edge, so the notch's 60 is read
        // directly from left.
        QWheelEvent e(QPointF(50, 50), QPointF(wide->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(wide.get(), &e);
        QCOMPARE(wide->getShowRect().left, -60.0);
    }

    void scrollButtonsSliderAndWheel()
    {
        // 160 × 400 with five cells: content 760 high, vertical bar at x 150.
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), fiveFiles());
        QVERIFY(t->hasVScroll() && !t->hasHScroll());
        // Adding scrolled the last new item into view.
        QCOMPARE(t->getShowRect().top, -360.0);
        t->setCurrItem(0);
        QCOMPARE(t->getShowRect().top, 0.0);
        const QPoint bottomButton(155, 395);
        // A scroll button acts on release, and only when the release lands on the same button. The
        // press alone marks the strip busy.
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, bottomButton);
        QVERIFY(t->isBusy());
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 80));
        QCOMPARE(t->getShowRect().top, 0.0); // released elsewhere: no scroll
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::NoModifier, bottomButton);
        // One click on the bottom button scrolls by 60, and the top button scrolls back by the
        // same step.
        QCOMPARE(t->getShowRect().top, -60.0);
        QTest::mouseClick(t.get(), Qt::LeftButton, Qt::NoModifier, QPoint(155, 5)); // top button
        QCOMPARE(t->getShowRect().top, 0.0);
        QTest::mouseClick(t.get(), Qt::RightButton, Qt::NoModifier, bottomButton); // only the left acts
        QCOMPARE(t->getShowRect().top, 0.0);

        auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
            QWheelEvent e(QPointF(75, 80), QPointF(t->mapToGlobal(QPoint(75, 80))), QPoint(), QPoint(0, delta), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(t.get(), &e);
        };
        wheel(-120, Qt::NoModifier);
        QCOMPARE(t->getShowRect().top, -60.0);
        wheel(-120, Qt::NoModifier);
        QCOMPARE(t->getShowRect().top, -120.0);
        wheel(120, Qt::NoModifier);
        QCOMPARE(t->getShowRect().top, -60.0);
        // Twenty notches would be 1200 px, far past the 360 of scroll range. The content stops
        // with its bottom at the widget's bottom.
        for (int i = 0; i < 20; ++i)
            wheel(-120, Qt::NoModifier);
        QCOMPARE(t->getShowRect().bottom, 400.0); // clamped at the end

        // Dragging the slider 10 px moves the content by 10 × 760 / 380.
        t->setCurrItem(0);
        QCOMPARE(t->getShowRect().top, 0.0);
        // The slider rectangle comes from the strip's scroll layout through KxScrollBars, so the
        // press lands on the slider's centre wherever it sits.
        const QRect slider = KxScrollBars::getVScrollSliderPos(t->scrollLayout());
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, slider.center());
        moveMouse(t.get(), slider.center() + QPoint(0, 10), Qt::LeftButton);
        // The track is 380 px (400 less two 10 px buttons) for 760 px of content. Each pixel of
        // slider travel is 2 px of content, so 10 gives -20 and 15 gives -30.
        QCOMPARE(t->getShowRect().top, -20.0);
        moveMouse(t.get(), slider.center() + QPoint(0, 15), Qt::LeftButton);
        QCOMPARE(t->getShowRect().top, -30.0);
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, slider.center() + QPoint(0, 15));
        QVERIFY(!t->isBusy());

        // Ctrl + wheel zooms (single precision: 144 / 1.2f truncates to 119).
        wheel(120, Qt::ControlModifier);
        QCOMPARE(t->getItemSize(), 144);
        wheel(-120, Qt::ControlModifier);
        QCOMPARE(t->getItemSize(), 119);
    }

    void doubleClickAndContextMenu()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), fiveFiles());
        SignalLog log(t.get());
        // As the window system delivers it: press, release, double click, release.
        auto doubleClick = [&](const QPoint& p) {
            QTest::mouseClick(t.get(), Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseDClick(t.get(), Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, p);
        };
        t->setCurrItem(0);
        log.take();
        doubleClick(cellCentre(*t, 1));
        // The first click of the pair makes item 1 current and selects it. The double click then
        // adds dbl with the item's index.
        QCOMPARE(log.take(), QStringList({"curr:1", "sel", "dbl:1"}));
        doubleClick(QPoint(5, 50));
        // On empty space, the first click clears the selection and the double click reports -1.
        QCOMPARE(log.take(), QStringList({"sel", "dbl:-1"}));
        // On a scroll button the double click counts as another press.
        const double top = t->getShowRect().top;
        doubleClick(QPoint(155, 395));
        QCOMPARE(log.take(), QStringList());
        // On the bottom scroll button, the first click and the double click each scroll 60, 120 in
        // all, and no signal is logged.
        QCOMPARE(t->getShowRect().top, top - 120);

        auto menu = [&](const QPoint& p) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, p, t->mapToGlobal(p));
            QApplication::sendEvent(t.get(), &e);
        };
        menu(cellCentre(*t, 2));
        menu(QPoint(5, 50));
        menu(QPoint(155, 200)); // on the scroll bar: no menu
        // A context menu event over a cell or over empty space emits menu with the item index or
        // -1. Over the scroll bar it emits nothing.
        QCOMPARE(log.take(), QStringList({"menu:2", "menu:-1"}));
    }

    // ---- drops ---------------------------------------------------------------------------

    void dropPosition_data()
    {
        // pos is the insertion index. In these rows a point past a cell's middle inserts after
        // that cell, and one before the middle inserts before it. Horizontal x 135 is past cell
        // 0's middle (cell at 10 to 130, middle 70), so the result is 1. Grid (100, 200) is row 1,
        // column 0, past the middle, so it inserts after item 2 at index 3.
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("pos");
        // Vertical 160 × 800: cells at y 10 + 150 i, 140 high.
        QTest::newRow("vertical between 2nd and 3rd") << 1 << QSize(160, 800) << QPoint(80, 305) << 2;
        QTest::newRow("vertical upper half of 1st") << 1 << QSize(160, 800) << QPoint(80, 30) << 0;
        QTest::newRow("vertical below the last") << 1 << QSize(160, 800) << QPoint(80, 790) << 5;
        // Horizontal 800 × 200: cells at x 10 + 130 i.
        QTest::newRow("horizontal right half of 1st") << 0 << QSize(800, 200) << QPoint(135, 100) << 1;
        QTest::newRow("horizontal after the last") << 0 << QSize(800, 200) << QPoint(790, 100) << 5;
        // Grid 300 × 800, two columns: rows at y 10, 160, 310.
        QTest::newRow("grid second row left") << 2 << QSize(300, 800) << QPoint(100, 200) << 3;
        QTest::newRow("grid second row right") << 2 << QSize(300, 800) << QPoint(250, 200) << 4;
        QTest::newRow("grid first row start") << 2 << QSize(300, 800) << QPoint(20, 20) << 0;
        QTest::newRow("grid below everything") << 2 << QSize(300, 800) << QPoint(20, 700) << 5;
        // Vertical 160 × 400 has a bar at x 150: a drop there has no position.
        QTest::newRow("on the scroll bar") << 1 << QSize(160, 400) << QPoint(155, 200) << -1;
    }

    void dropPosition()
    {
        QFETCH(int, type);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        QFETCH(int, pos);
        auto t = makeStrip(ThumbType(type), size, fiveFiles());
        SignalLog log(t.get());
        // Two URLs are dragged, so the second number in the drop signal is 2. x.png and y.png are
        // never created.
        std::unique_ptr<QMimeData> mime(urlMime({dir() + "/x.png", dir() + "/y.png"}));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &enter);
        QVERIFY(enter.isAccepted());
        // Accepting the enter event marks the strip busy until the drop ends it.
        QVERIFY(t->isBusy());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &move);
        QDropEvent dropped(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &dropped);
        QCOMPARE(log.take(), QStringList({QString("drop:%1:2").arg(pos)}));
        QVERIFY(!t->isBusy());
    }

    void dropEdgeCases()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        SignalLog log(t.get());
        // Without URLs the drag is not accepted.
        QMimeData text;
        text.setText("plain");
        QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &refused);
        // Mime data with text but no URLs is not accepted, and the strip does not become busy.
        QVERIFY(!refused.isAccepted());
        QVERIFY(!t->isBusy());

        // Into an empty strip: position 0. A leave in between forgets the drag.
        std::unique_ptr<QMimeData> mime(urlMime({dir() + "/x.png"}));
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &enter);
        QVERIFY(t->isBusy());
        // Adding an item while a drag is in progress clears the busy state.
        QCOMPARE(t->addItem(makeImage(dir(), "b.png"), false), KX_OK); // list operations reset it
        QVERIFY(!t->isBusy());
        // The strip is emptied again so the final drop lands in an empty strip.
        t->removeAllItems(ThumbRemoveFlag_Default);
        QApplication::sendEvent(t.get(), &enter);
        QDragLeaveEvent leave;
        QApplication::sendEvent(t.get(), &leave);
        QVERIFY(!t->isBusy());
        QApplication::sendEvent(t.get(), &enter);
        QDragMoveEvent move(QPoint(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &move);
        QDropEvent dropped(QPoint(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.get(), &dropped);
        // contains is used because the log also holds the count and current signals from the add
        // and the clear above.
        QVERIFY(log.take().contains("drop:0:1"));
    }

    void dragMimeCarriesSelectionInOrder()
    {
        const QStringList f = fiveFiles();
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400), f);
        t->setCurrItem(3);
        t->selectItem(1, true);
        std::unique_ptr<QMimeData> mime(t->createDragMimeData());
        // setCurrItem(3) and then selectItem(1, true) leave {1, 3} selected. The URLs follow list
        // order, f1 before f3, not the order of selection.
        QCOMPARE(mime->urls(), QList<QUrl>({QUrl::fromLocalFile(f[1]), QUrl::fromLocalFile(f[3])}));
    }

    void dragStartsFromSelectedCurrentItem()
    {
        // The offscreen platform ends a drag at once (nothing accepts it),
        // so this checks the start: the pixmap and mime data are made, the
        // press is consumed, and the release no longer narrows the selection.
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 800), fiveFiles());
        t->setCurrItem(0);
        t->selectItem(1, true);
        const QPoint start = cellCentre(*t, 1);
        // Pressing item 1, which is already selected, leaves {0, 1} pending until the release.
        QTest::mousePress(t.get(), Qt::LeftButton, Qt::NoModifier, start);
        QVERIFY(t->isBusy());
        moveMouse(t.get(), start + QPoint(0, 5), Qt::LeftButton); // shorter than the drag distance
        QVERIFY(t->isBusy());
        moveMouse(t.get(), start + QPoint(0, 20), Qt::LeftButton); // runs the drag
        // By the time the move returns, the drag has ended and busy is cleared.
        QVERIFY(!t->isBusy());
        QTest::mouseRelease(t.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 20));
        // The drag consumed the press, so the release keeps {0, 1}, and current stays on item 1
        // from the press.
        QCOMPARE(selected(*t), QList<int>({0, 1}));
        QCOMPARE(current(*t), 1);
    }

    void paintsWithAndWithoutImages()
    {
        // Default image, selection, hover, a cache-page mark and the bars all
        // paint without images for the scroll parts.
        // Files that cannot be decoded keep the default picture for good.
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        QImage def(50, 50, QImage::Format_RGB32);
        def.fill(QColor(0, 200, 0));
        QCOMPARE(t->setDefItemImage(&def), KX_OK);
        QStringList broken;
        // Five undecodable files keep the default picture. With five cells, the 400-high strip
        // gets a vertical bar.
        for (int i = 0; i < 5; ++i) {
            QFile f(dir() + QString("/broken%1.png").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a png");
            broken << f.fileName();
        }
        t->addItems(broken, false);
        t->resetCurrItem();
        const QImage shot = t->grab().toImage();
        // The background, the default picture (50 × 50 centred in the
        // 120 square, beside the page number) and the bar's fallback colour.
        QCOMPARE(shot.pixelColor(2, 2), QColor(250, 250, 250));
        // Adding scrolled to the end: slider 190..390 on a track from 10.
        QCOMPARE(shot.pixelColor(155, 100), QColor(220, 220, 220));
        // x 155 is inside the 10 px bar. y 100 is on the track above the slider, and y 300 is on
        // the slider itself.
        QCOMPARE(shot.pixelColor(155, 300), QColor(180, 180, 180));
        // The offset (40, 38) inside cell 4 falls within the 50 × 50 default picture.
        QCOMPARE(shot.pixelColor(cellTopLeft(*t, 4) + QPoint(40, 38)), QColor(0, 200, 0));
        // Selected cells are shaded.
        t->selectItem(4, true);
        const QColor shaded = t->grab().toImage().pixelColor(cellTopLeft(*t, 4) + QPoint(40, 38));
        // The tolerance allows for the shading blending with the picture: green falls from 200 to
        // about 100, and red stays 0.
        QVERIFY(shaded.green() >= 95 && shaded.green() <= 105 && shaded.red() == 0);
    }

    // ---- thumbnail worker ------------------------------------------------------------------

    void thumbnailsAppear()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        const QStringList files{makeImage(dir(), "wide.png", 300, 200), makeImage(dir(), "small.jpg", 50, 40),
                                makeImage(dir(), "tall.bmp", 200, 300)};
        QCOMPARE(t->addItems(files, false), KX_OK);
        t->resetCurrItem();
        const QSize want[] = {{300, 200}, {50, 40}, {200, 300}};
        for (int i = 0; i < 3; ++i) {
            int w = 0, h = 0;
            // The worker makes thumbnails in the background, so QTRY_VERIFY polls. The sizes
            // reported are those of the source pictures, not of the scaled thumbnails.
            QTRY_VERIFY(t->itemHasThumbnail(i, &w, &h));
            QCOMPARE(QSize(w, h), want[i]);
        }
        // The thumbnail is drawn: the cell shows the picture's red.
        const QImage shot = t->grab().toImage();
        // With the 300 × 200 picture scaled to 120 × 80, the point (30, 60) in cell 0 falls on the
        // picture rather than on the background.
        const QPoint c = cellTopLeft(*t, 0) + QPoint(30, 60);
        QCOMPARE(shot.pixelColor(c), QColor(200, 60, 60));
    }

    void brokenFileKeepsDefault()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        QFile bad(dir() + "/bad.png");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The file starts with the PNG signature but cannot be decoded.
        bad.write("\x89PNG\r\n\x1a\n this is not a picture");
        bad.close();
        const QString good = makeImage(dir(), "good.png");
        QCOMPARE(t->addItems({bad.fileName(), good}, true), KX_OK);
        QTRY_VERIFY(t->itemHasThumbnail(1)); // served after the broken one
        QVERIFY(!t->itemHasThumbnail(0));
        // Nothing is left queued, so the broken file is not retried.
        QVERIFY(t->pendingLoads().isEmpty());
        t->grab(); // paints the default (none set) without trouble
    }

    void renameWhileLoadingEndsWithNewPicture()
    {
        auto t = makeStrip(ThumbType_Vertical, QSize(160, 400));
        QStringList files;
        // Twelve 1600 × 1200 JPEGs keep the worker busy, so item 11 may still be unloaded when it
        // is renamed.
        for (int i = 0; i < 12; ++i)
            files << makeImage(dir(), QString("big%1.jpg").arg(i), 1600, 1200);
        const QString renamed = makeImage(dir(), "renamed.png", 90, 70);
        QCOMPARE(t->addItems(files, false), KX_OK);
        QCOMPARE(t->updateItem(files[11], renamed, true), KX_OK);
        int w = 0, h = 0;
        QTRY_VERIFY(t->itemHasThumbnail(11, &w, &h));
        QTRY_VERIFY(t->pendingLoads().isEmpty());
        // The extra wait lets any late result for the old file arrive. The size must still be the
        // renamed picture's 90 × 70.
        QTest::qWait(100);
        t->itemHasThumbnail(11, &w, &h);
        QCOMPARE(QSize(w, h), QSize(90, 70));
    }

    void removalDuringLoadingIsSafe()
    {
        QStringList files;
        for (int i = 0; i < 30; ++i)
            files << makeImage(dir(), QString("r%1.jpg").arg(i), 1200, 900, QColor(i * 8, 100, 50));
        {
            auto t = makeStrip(ThumbType_Grid, QSize(400, 400));
            // Each of the three rounds adds, removes the odd half, then removes everything. The 5
            // ms waits let items vanish while the worker is loading them.
            for (int round = 0; round < 3; ++round) {
                QCOMPARE(t->addItems(files, false), KX_OK);
                QTest::qWait(5);
                std::vector<int> odd;
                for (int i = 1; i < 30; i += 2)
                    odd.push_back(i);
                QCOMPARE(t->removeItems(odd, ThumbRemoveFlag_Default), KX_OK);
                QTest::qWait(5);
                QCOMPARE(t->removeAllItems(ThumbRemoveFlag_Default), KX_OK);
            }
            // Four fresh items still get thumbnails, which shows the worker kept running through
            // the repeated adds and removals.
            QCOMPARE(t->addItems(files.mid(0, 4), false), KX_OK);
            for (int i = 0; i < 4; ++i)
                QTRY_VERIFY(t->itemHasThumbnail(i));
            // Destroyed with loads pending: the worker is joined cleanly.
            t->addItems(files.mid(4), false);
        }
        // Every file is still there.
        for (const QString& f : files)
            QVERIFY(QFile::exists(f));
    }
};

ORVO_TEST_MAIN(TestThumb)
#include "tst_thumb.moc"
