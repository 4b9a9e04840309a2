// SPDX-License-Identifier: GPL-3.0-or-later
// Status bar texts, image-information texts and box, and the small dialogs
// of the document list.
#include <QAction>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include "configstore.h"
#include "dialog_imageinfo.h"
#include "dialog_insertindex.h"
#include "dialog_moveto.h"
#include "dialog_openimageindex.h"
#include "dialog_savemessagebox.h"
#include "testenv.h"
#include "widget_statusbar.h"

class TestShellParts : public QObject
{
    Q_OBJECT

private:
    // Looks the label up by object name among all descendants of the widget. A missing label
    // yields a "<missing name>" text, so the comparison fails with a readable message instead of
    // dereferencing null.
    static QString labelText(QWidget* w, const char* name)
    {
        auto label = w->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

private slots:
    // Checks the placeholder text each of the four labels has before any setter runs, and that the
    // two given actions sit on the bar's tool bar on either side of the zoom label.
    void statusBarLayoutAndFirstTexts()
    {
        QAction zoomIn(QStringLiteral("in"), nullptr);
        QAction zoomOut(QStringLiteral("out"), nullptr);
        // Declared after the two actions, so it is destroyed before them while its tool bar still
        // lists them.
        Widget_StatusBar bar(&zoomIn, &zoomOut);
        QCOMPARE(labelText(&bar, "lbl_page"), QStringLiteral("page"));
        QCOMPARE(labelText(&bar, "lbl_size"), QStringLiteral("size"));
        QCOMPARE(labelText(&bar, "lbl_mousePos"), QStringLiteral("mousePos"));
        QCOMPARE(labelText(&bar, "lbl_zoom"), QStringLiteral("zoom"));

        // zoom-in, the zoom text, zoom-out, in that order, 20 pixels high
        auto toolBar = bar.findChild<QToolBar*>();
        QVERIFY(toolBar);
        QCOMPARE(toolBar->height(), 20);
        const QList<QAction*> actions = toolBar->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0), &zoomIn);
        // The middle tool bar entry is a widget action, and its widget must be the zoom label
        // itself, found again by the same object name.
        QCOMPARE(toolBar->widgetForAction(actions.at(1)), bar.findChild<QLabel*>(QStringLiteral("lbl_zoom")));
        QCOMPARE(actions.at(2), &zoomOut);
        QCOMPARE(bar.findChild<QLabel*>(QStringLiteral("lbl_zoom"))->width(), 40);
    }

    // Each row gives an item count and a zero-based current index. The text is the one-based index
    // over the count, and -1 (no current item) shows as 0. For example, index 4 of 5 gives 4 + 1 =
    // "5/5", and an empty strip gives "0/0".
    void statusBarPageText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("no current item") << 5 << -1 << "0/5";
        QTest::newRow("first") << 5 << 0 << "1/5";
        QTest::newRow("last") << 5 << 4 << "5/5";
        QTest::newRow("empty strip") << 0 << -1 << "0/0";
    }
    void statusBarPageText()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, text);
        // Null zoom actions are accepted here, since the page text does not depend on them.
        Widget_StatusBar bar(nullptr, nullptr);
        bar.setPageInfo(count, index);
        QCOMPARE(labelText(&bar, "lbl_page"), text);
    }

    // The rows pin down how the scale is turned into a whole percent. 0.999 must read 99% rather
    // than 100%, and 0.0049 must read 0%. 0.29, whose product with 100 falls just below 29 in
    // binary, must still read 29%. Scales above one are not capped, so 2.5 reads 250%.
    void statusBarScaleText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("just under one") << 0.999 << "99%";
        QTest::newRow("one") << 1.0 << "100%";
        QTest::newRow("a fifth") << 0.2 << "20%";
        QTest::newRow("binary rounding of 0.29") << 0.29 << "29%";
        QTest::newRow("no image") << 0.0 << "0%";
        QTest::newRow("zoomed in") << 2.5 << "250%";
        QTest::newRow("tiny") << 0.0049 << "0%";
    }
    void statusBarScaleText()
    {
        QFETCH(double, scale);
        QFETCH(QString, text);
        Widget_StatusBar bar(nullptr, nullptr);
        bar.setScale(scale);
        QCOMPARE(labelText(&bar, "lbl_zoom"), text);
    }

    // The size text joins width, height and depth with "*". The position text is "X:x, Y:y", with
    // zero coordinates printed as 0.
    void statusBarSizePositionAndDevice()
    {
        Widget_StatusBar bar(nullptr, nullptr);
        bar.setPixelInfo(2480, 3508, 24);
        QCOMPARE(labelText(&bar, "lbl_size"), QStringLiteral("2480*3508*24"));
        bar.setMousePosInfo(12, 345);
        QCOMPARE(labelText(&bar, "lbl_mousePos"), QStringLiteral("X:12, Y:345"));
        bar.setMousePosInfo(0, 0);
        QCOMPARE(labelText(&bar, "lbl_mousePos"), QStringLiteral("X:0, Y:0"));

        auto dev = bar.findChild<QLabel*>(QStringLiteral("lbl_devSts"));
        QVERIFY(dev);
        // The second argument picks the text colour: true paints the window text red and false
        // paints it black, as the two palette checks expect.
        bar.setDeviceStatusInfo(QStringLiteral("save image doc failed: File data error"), true);
        QCOMPARE(dev->text(), QStringLiteral("save image doc failed: File data error"));
        QCOMPARE(dev->palette().color(QPalette::WindowText), QColor(Qt::red));
        bar.setDeviceStatusInfo(QStringLiteral("Device test:0 is open"), false);
        QCOMPARE(dev->text(), QStringLiteral("Device test:0 is open"));
        QCOMPARE(dev->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    // The bar is shown and waited on until exposed, so that the synthesised double clicks reach
    // real, laid-out labels.
    void statusBarDoubleClickOnDeviceText()
    {
        Widget_StatusBar bar(nullptr, nullptr);
        bar.resize(600, 22);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // statusInfoDblClick must fire once for a double click on the device-status label and not
        // at all for the same gesture on another label.
        QSignalSpy spy(&bar, &Widget_StatusBar::statusInfoDblClick);
        auto dev = bar.findChild<QLabel*>(QStringLiteral("lbl_devSts"));
        QTest::mouseDClick(dev, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // a double click elsewhere is not reported
        QTest::mouseDClick(bar.findChild<QLabel*>(QStringLiteral("lbl_page")), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }

    // The rows fix the unit rule: a value moves to the next unit only when it is above 1024. So
    // 1000 and 1024 stay in bytes, while 1025 becomes 1025 / 1024 = 1.00 KB. Two decimals come
    // first, then the exact count with thousands separators in parentheses. GB is the largest
    // unit, so 5 * 1024^4 bytes shows as 5120.00 GB.
    void fileSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one and a half MB") << qint64(1572864) << "1.50 MB (1,572,864)";
        QTest::newRow("thousand bytes") << qint64(1000) << "1000.00 B (1,000)";
        QTest::newRow("exactly 1024") << qint64(1024) << "1024.00 B (1,024)";
        QTest::newRow("1025") << qint64(1025) << "1.00 KB (1,025)";
        QTest::newRow("empty") << qint64(0) << "0.00 B (0)";
        QTest::newRow("three digits") << qint64(999) << "999.00 B (999)";
        QTest::newRow("GB") << qint64(3) * 1024 * 1024 * 1024 << "3.00 GB (3,221,225,472)";
        QTest::newRow("beyond the table") << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.00 GB (5,497,558,138,880)";
    }
    void fileSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Dialog_ImageInfo::fileSizeText(bytes), text);
    }

    // Print size is pixels over dpi, with centimetres as inches times 2.54. For example, 2480 /
    // 300 = 8.27 inches gives 21.00 cm, and 3508 / 300 = 11.69 inches gives 29.70 cm. A zero dpi
    // gives 0.00 for that axis instead of dividing by zero.
    void printSizeAndDepthTexts()
    {
        QCOMPARE(Dialog_ImageInfo::printSizeText(2480, 3508, 300, 300),
                 QStringLiteral("21.00 x 29.70 cm, 8.27 x 11.69 inches"));
        QCOMPARE(Dialog_ImageInfo::printSizeText(2480, 3508, 0, 300),
                 QStringLiteral("0.00 x 29.70 cm, 0.00 x 11.69 inches"));
        QCOMPARE(Dialog_ImageInfo::printSizeText(2480, 3508, 0, 0),
                 QStringLiteral("0.00 x 0.00 cm, 0.00 x 0.00 inches"));
        QCOMPARE(Dialog_ImageInfo::dpiText(300, 150), QStringLiteral("300 x 150"));

        // The expected bit depth for each image-type index from 0 to 7, read by index in the loop.
        const int depths[] = {1, 1, 8, 24, 24, 32, 32, 1};
        for (int type = 0; type <= 7; ++type)
            QCOMPARE(Dialog_ImageInfo::depthOfImageType(type), depths[type]);
        // Depth 1 names the mono model, 8 the gray model, and both 24 and 32 the colour model.
        QCOMPARE(Dialog_ImageInfo::colorModelText(1), QStringLiteral("Mono"));
        QCOMPARE(Dialog_ImageInfo::colorModelText(8), QStringLiteral("Gray"));
        QCOMPARE(Dialog_ImageInfo::colorModelText(24), QStringLiteral("Color"));
        QCOMPARE(Dialog_ImageInfo::colorModelText(32), QStringLiteral("Color"));
    }

    // makeList pairs values with keys by position. Surplus values are dropped and missing ones are
    // filled with "None". In both cases shown, the result has exactly one entry per key.
    void imageInfoBox()
    {
        const QStringList fileKeys{"File name", "File path", "File size"};
        const QStringList imageKeys{"Format", "Width", "Height"};
        QCOMPARE(Dialog_ImageInfo::makeList(imageKeys, {"jpg", "2480", "3508", "surplus"}),
                 (QStringList{"jpg", "2480", "3508"}));
        QCOMPARE(Dialog_ImageInfo::makeList(fileKeys, {"page"}), (QStringList{"page", "None", "None"}));

        // The file section gets two values for three keys, so its third row must show "None". The
        // image section drops the surplus "x".
        Dialog_ImageInfo box(fileKeys, {"page", "/tmp/page.jpg"}, imageKeys, {"jpg", "2480", "3508", "x"}, nullptr);
        QCOMPARE(box.windowTitle(), QStringLiteral("Image information"));
        QCOMPARE(box.size(), QSize(600, 400));
        auto tree = box.findChild<QTreeWidget*>();
        QVERIFY(tree);
        QCOMPARE(tree->columnCount(), 2);
        // Key text goes in the first column and value text in the second. The first column is set
        // to 180 pixels wide.
        QCOMPARE(tree->columnWidth(0), 180);
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem* file = tree->topLevelItem(0);
        QTreeWidgetItem* image = tree->topLevelItem(1);
        QCOMPARE(file->text(0), QStringLiteral("File"));
        QCOMPARE(image->text(0), QStringLiteral("Image"));
        QVERIFY(file->isExpanded() && image->isExpanded());
        QCOMPARE(file->childCount(), 3);
        QCOMPARE(file->child(1)->text(0), QStringLiteral("File path"));
        QCOMPARE(file->child(1)->text(1), QStringLiteral("/tmp/page.jpg"));
        QCOMPARE(file->child(2)->text(1), QStringLiteral("None"));
        QCOMPARE(image->childCount(), 3);
        QCOMPARE(image->child(2)->text(1), QStringLiteral("3508"));

        auto ok = box.findChild<QPushButton*>(QStringLiteral("pbtn_ok"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("ok"));
        // Shown instead of exec'd, so the click runs synchronously; pressing ok must leave the
        // dialog accepted.
        box.show();
        ok->click();
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // Each row names the button to press (an empty name means closing the window instead), the
    // expected exec result and the expected getChoice value. Yes is choice 0 and the do-not-remind
    // button is choice 1, both accepting. No and closing both reject with choice 2.
    void saveMessageBoxAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("choice");
        QTest::newRow("Yes") << "pbtn_yes" << int(QDialog::Accepted) << 0;
        QTest::newRow("save, do not remind again") << "pbtn_yesToAll" << int(QDialog::Accepted) << 1;
        QTest::newRow("No") << "pbtn_No" << int(QDialog::Rejected) << 2;
        QTest::newRow("window closed") << "" << int(QDialog::Rejected) << 2;
    }
    void saveMessageBoxAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(int, choice);
        Dialog_SaveMessageBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("Dialog"));
        QVERIFY(box.findChild<QLabel*>()->text() == QStringLiteral("modified, save it?"));
        QCOMPARE(box.findChild<QPushButton*>(QStringLiteral("pbtn_yesToAll"))->text(),
                 QStringLiteral("save, do not remind again"));
        // The lambda answers the dialog while exec is running, so exec returns instead of
        // blocking. The returned object's seen flag is checked afterwards to prove the lambda
        // really ran. The button name is captured by value.
        const auto seen = orvotest::answerNextModal([button](QWidget* w) {
            if (button.isEmpty())
                w->close();
            else
                w->findChild<QPushButton*>(button)->click();
        });
        QCOMPARE(box.exec(), result);
        QVERIFY(seen->seen);
        QCOMPARE(box.getChoice(), choice);
    }

    void indexDialogs()
    {
        // Arguments are the item count and the zero-based current index. The spin box is
        // one-based, so index 2 shows 3 within 1 to 5, and getMoveToIndex returns the value minus
        // one.
        Dialog_MoveTo move(5, 2, nullptr);
        QCOMPARE(move.windowTitle(), QStringLiteral("move to"));
        auto spin = move.findChild<QSpinBox*>();
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 5);
        QCOMPARE(spin->value(), 3);
        QCOMPARE(spin->width(), 100);
        QCOMPARE(move.getMoveToIndex(), 2);
        // 9 is above the maximum of 5, so the spin box holds 5 and the index becomes 5 - 1 = 4.
        spin->setValue(9); // clamped to the item count
        QCOMPARE(move.getMoveToIndex(), 4);

        // The same one-based mapping applies: value 4 gives index 3. A value below the range is
        // not taken, and the index stays 0.
        Dialog_OpenImageIndex jump(4, 0, nullptr);
        QCOMPARE(jump.windowTitle(), QStringLiteral("Open Page"));
        auto box = jump.findChild<QDialogButtonBox*>();
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("ok"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("cancel"));
        QCOMPARE(jump.getIndex(), 0);
        jump.findChild<QSpinBox*>()->setValue(4);
        QCOMPARE(jump.getIndex(), 3);
        jump.findChild<QSpinBox*>()->setValue(0); // below the range
        QCOMPARE(jump.getIndex(), 0);
    }

    // Columns: the stored insertType (-99 means leave it unset), the radio expected to be checked,
    // the radio to click (-1 for none), OK or Cancel, the getInsertType result, and the stored
    // value afterwards. Without a stored value, "After last page" (3) is checked, and OK writes 3.
    // A stored 7 checks that same radio, yet getInsertType keeps returning 7 until a click changes
    // it.
    void insertIndexChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("click"); // -1: none
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("storedAfter");
        QTest::newRow("default is after last") << -99 << 3 << -1 << true << 3 << 3;
        QTest::newRow("stored before current") << 1 << 1 << -1 << true << 1 << 1;
        QTest::newRow("odd value kept until a click") << 7 << 3 << -1 << true << 7 << 7;
        QTest::newRow("click before first") << 7 << 3 << 0 << true << 0 << 0;
        QTest::newRow("cancel writes nothing") << 2 << 2 << 0 << false << 0 << 2;
    }
    void insertIndexChoice()
    {
        QFETCH(int, stored);
        QFETCH(int, checked);
        QFETCH(int, click);
        QFETCH(bool, accept);
        QFETCH(int, choice);
        QFETCH(int, storedAfter);
        // Every row starts from an empty configuration, so a value saved by an earlier row cannot
        // decide this row's defaults.
        QFile::remove(getCfgFilePath());
        if (stored != -99)
            saveCfgValue("insertScan", "insertType", stored);

        Dialog_InsertIndex dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Insert index selection"));
        const QList<QRadioButton*> radios = dlg.findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 4);
        const QStringList texts{"Before first page", "Before current page", "After current page", "After last page"};
        // The test relies on findChildren listing the four radios in the same order as the texts.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(radios.at(i)->text(), texts.at(i));
            QCOMPARE(radios.at(i)->isChecked(), i == checked);
        }
        dlg.show();
        if (click >= 0)
            radios.at(click)->click();
        QCOMPARE(dlg.getInsertType(), choice);
        auto box = dlg.findChild<QDialogButtonBox*>();
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("ok"));
        // OK must store the current choice under insertScan/insertType. Cancel must leave the
        // stored value untouched even after a click, as the last row shows: the choice moves to 0
        // while 2 stays stored.
        box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        QCOMPARE(dlg.result(), int(accept ? QDialog::Accepted : QDialog::Rejected));
        // The default of -1 is never expected, so every row must end with the key present.
        QCOMPARE(getCfgValue("insertScan", "insertType", -1), storedAfter);
    }
};

ORVO_TEST_MAIN(TestShellParts)
#include "tst_shellparts.moc"
