// SPDX-License-Identifier: GPL-3.0-or-later
// The Export dialog (page ranges, formats and the name edit that adds the
// extension) and the progress window (stop during a document).
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "configstore.h"
#include "dialog_export.h"
#include "dialog_exportimagefile.h"
#include "exportfixtures.h"
#include "testenv.h"

using namespace exporttest;
using orvotest::ModalScript;

namespace {

// Picks a format in the file dialog's type list the way a user does.
void chooseFormat(Dialog_Export& dlg, int index)
{
    auto combo = dlg.fileDialog()->findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(combo);
    // The combo is first set away from the target so the key presses below make a real change. For
    // index 0 it starts at 1 and Up moves it to 0; for index 2 it starts at 0, Home keeps it
    // there, and two Downs reach 2.
    combo->setCurrentIndex(index == 0 ? 1 : 0);
    QTest::keyClick(combo, index == 0 ? Qt::Key_Up : Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    // Checks that the dialog's own format index followed the key presses, not just the combo.
    QCOMPARE(dlg.formatIndex(), index);
}

// The visible name edit the dialog adds; the file dialog's own edit is hidden.
QLineEdit* nameEdit(Dialog_Export& dlg)
{
    return dlg.findChild<QLineEdit*>("customFileNameEdit");
}

void clearExportKeys()
{
    // init() runs this before each test, so reading -100 back later shows the dialog wrote nothing
    // to that key.
    saveCfgValue("export", "suffix", -100);
    saveCfgValue("export", "exportType", -100);
    saveCfgValue("export", "saveAsMulti", false);
}

} // namespace

class TestExportDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }
    void init() { clearExportKeys(); }

    void pageRangeLegality_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<std::vector<int>>("indexs");
        // The chosen items {1, 4} are what every illegal row expects the dialog to fall back to.
        const std::vector<int> chosen{1, 4};
        // Page numbers are 1-based and indexes are 0-based. Duplicates fold and the result is
        // sorted, so both "2,2,1-3" and "3,1-2,2" give {0, 1, 2}.
        QTest::newRow("1,3-4") << "1,3-4" << true << std::vector<int>{0, 2, 3};
        QTest::newRow("2,2,1-3") << "2,2,1-3" << true << std::vector<int>{0, 1, 2};
        QTest::newRow("3,1-2,2") << "3,1-2,2" << true << std::vector<int>{0, 1, 2};
        QTest::newRow("1-5") << "1-5" << true << std::vector<int>{0, 1, 2, 3, 4};
        QTest::newRow("5-5") << "5-5" << true << std::vector<int>{4};
        // These are refused: a reversed range, page 0, page 6 of five, a dangling or doubled
        // separator, a range with three ends, and a range past the last page.
        for (const char* bad : {"4-2", "0", "6", "3-", "-3", "1,,2", "1-2-3", "1,", ",1", "2-6"})
            QTest::newRow(bad) << bad << false << chosen;
        QTest::newRow("empty") << "" << false << chosen;
    }
    void pageRangeLegality()
    {
        QFETCH(QString, text);
        QFETCH(bool, legal);
        QFETCH(std::vector<int>, indexs);
        // Five pages, with items 4 and 1 chosen and given out of order.
        Dialog_Export dlg(5, {4, 1});
        // The check on the text alone must agree with the warning the page edit shows.
        QCOMPARE(dlg.isNominatedPagesLegal(text), legal);
        dlg.findChild<QRadioButton*>("radio_nominate")->setChecked(true);
        dlg.findChild<QLineEdit*>("edit_pages")->setText(text);
        QCOMPARE(dlg.findChild<QLabel*>("label_warning")->isHidden(), legal);
        // makeSaveIndexs works out the indexes and must run before getSaveIndexs reads them.
        dlg.makeSaveIndexs();
        std::vector<int> got;
        dlg.getSaveIndexs(got);
        if (!legal)
            indexs = {1, 4}; // the chosen items, in strip order
        QCOMPARE(got, indexs);
    }

    void rangeChoices()
    {
        // A stored exportType of 0 opens on Chosen Pages; 2 opens on the nominated range, as the
        // second dialog shows.
        saveCfgValue("export", "exportType", 0);
        Dialog_Export dlg(4, {2});
        auto all = dlg.findChild<QRadioButton*>("radio_all");
        auto edit = dlg.findChild<QLineEdit*>("edit_pages");
        // Chosen pages: the page edit off.
        QVERIFY(dlg.findChild<QRadioButton*>("radio_chosen")->isChecked());
        QVERIFY(!edit->isEnabled());
        all->setChecked(true);
        dlg.makeSaveIndexs();
        std::vector<int> got;
        dlg.getSaveIndexs(got);
        // All Pages ignores the chosen item, so four pages give 0 to 3.
        QCOMPARE(got, (std::vector<int>{0, 1, 2, 3}));
        // Only digits, commas and hyphens can be typed.
        dlg.findChild<QRadioButton*>("radio_nominate")->setChecked(true);
        QVERIFY(edit->isEnabled());
        // Letters and the space are dropped as they are typed, so "1a, 3-b4" becomes "1,3-4".
        QTest::keyClicks(edit, "1a, 3-b4");
        QCOMPARE(edit->text(), QString("1,3-4"));
        // A stored nominated choice opens with the warning showing.
        saveCfgValue("export", "exportType", 2);
        Dialog_Export again(4, {0});
        QVERIFY(again.findChild<QRadioButton*>("radio_nominate")->isChecked());
        QVERIFY(!again.findChild<QLabel*>("label_warning")->isHidden());
        QCOMPARE(again.findChild<QLabel*>("label_warning")->text(),
                 QString("Input is not valid.\nPage range will be 'Chosen Pages'."));
    }

    // The multi-page box follows the format; returning to TIF leaves it
    // enabled but unchecked.
    void multiPageFollowsFormat()
    {
        // Suffix index 6 is TIF here, and the stored multi-page choice comes back checked.
        saveCfgValue("export", "suffix", 6);
        saveCfgValue("export", "saveAsMulti", true);
        Dialog_Export dlg(3, {0});
        auto multi = dlg.findChild<QCheckBox*>("cbox_multiPage");
        auto option = dlg.findChild<QPushButton*>("btn_option");
        QCOMPARE(dlg.formatIndex(), 6);
        QVERIFY(multi->isEnabled() && multi->isChecked());
        QVERIFY(option->isEnabled());
        chooseFormat(dlg, 2); // PNG
        QVERIFY(!multi->isEnabled() && !multi->isChecked());
        QVERIFY(!option->isEnabled());
        chooseFormat(dlg, 9); // GIF: pages yes, options no
        QVERIFY(multi->isEnabled() && !multi->isChecked());
        QVERIFY(!option->isEnabled());
        chooseFormat(dlg, 6);
        QVERIFY(multi->isEnabled() && !multi->isChecked());
        QVERIFY(option->isEnabled());
        // There are ten name filters, used by this file's tests as index 0 JPG, 2 PNG, 6 TIF, 7
        // PDF, 8 OFD and 9 GIF.
        QCOMPARE(dlg.fileDialog()->nameFilters().value(0), QString("JPG - JPEG / JFIF(*.jpg)"));
        QCOMPARE(dlg.fileDialog()->nameFilters().size(), 10);
    }

    void storedSuffixOutOfRange()
    {
        // 12 lies past the last of the ten filters, so the dialog falls back to index 0, JPG.
        saveCfgValue("export", "suffix", 12);
        Dialog_Export dlg(1, {0});
        QCOMPARE(dlg.formatIndex(), 0);
        QCOMPARE(dlg.fileDialog()->selectedNameFilter(), QString("JPG - JPEG / JFIF(*.jpg)"));
    }

    // The user types a bare name; the file dialog's own (hidden) edit gets
    // it with the format's extension.
    void typedNameGetsExtension()
    {
        Dialog_Export dlg(1, {0});
        chooseFormat(dlg, 7); // PDF
        QLineEdit* visible = nameEdit(dlg);
        QVERIFY(visible);
        auto own = dlg.fileDialog()->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(own);
        QVERIFY(own->isHidden());
        QVERIFY(!visible->isHidden());
        QTest::keyClicks(visible, "report");
        QCOMPARE(visible->text(), QString("report"));
        QCOMPARE(own->text(), QString("report.pdf"));
        // The format's own extension in another case is kept as typed. Any other suffix, such as
        // .v2, counts as part of the name and still gets .pdf.
        visible->setText("report.PDF");
        QCOMPARE(own->text(), QString("report.PDF"));
        visible->setText("report.v2");
        QCOMPARE(own->text(), QString("report.v2.pdf"));
        // The name follows a change of format.
        visible->setText("report");
        // Index 8 is OFD, and the hidden name is rebuilt from the visible text with the new
        // extension.
        chooseFormat(dlg, 8);
        QCOMPARE(own->text(), QString("report.ofd"));
        // A folder part is kept (it leads to that folder), a folder alone
        // gets no extension, and the characters no file system takes are
        // refused.
        visible->clear();
        QTest::keyClicks(visible, "a/b");
        QCOMPARE(own->text(), QString("a/b.ofd"));
        // A trailing slash makes the whole text a folder, so the dot in a.v1 is not taken as an
        // extension and nothing is added.
        visible->setText("a.v1/");
        QCOMPARE(own->text(), QString("a.v1/"));
        visible->clear();
        // ':' and '*' are refused as they are typed, which leaves "abc".
        QTest::keyClicks(visible, "a:b*c");
        QCOMPARE(visible->text(), QString("abc"));
    }

    // Return accepts; a typed extension of the format is split off; the
    // three keys are written only now.
    void acceptance()
    {
        const QString dir = m_tmp.path() + "/accept";
        QDir().mkpath(dir);
        Dialog_Export dlg(5, {0, 2});
        dlg.fileDialog()->setDirectory(dir);
        chooseFormat(dlg, 6); // TIF
        dlg.findChild<QCheckBox*>("cbox_multiPage")->setChecked(true);
        dlg.findChild<QRadioButton*>("radio_nominate")->setChecked(true);
        // Pages 2-3 of five give the indexes {1, 2}.
        dlg.findChild<QLineEdit*>("edit_pages")->setText("2-3");
        // The stored suffix is still the sentinel, because choosing a format alone writes nothing.
        QCOMPARE(getCfgValue("export", "suffix", -1), -100);
        nameEdit(dlg)->setText("report.TIF");
        QTest::keyClick(nameEdit(dlg), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // "report.TIF" splits into the name "report" and the lower-case ".tif". The path is the
        // folder in getStdFileName's form, with a trailing slash.
        QCOMPARE(dlg.getSaveName(), QString("report"));
        QCOMPARE(dlg.getSaveExt(), QString(".tif"));
        QCOMPARE(dlg.getSavePath(), getStdFileName(dir) + "/");
        QVERIFY(dlg.isSaveAsMultiPage());
        std::vector<int> got;
        dlg.getSaveIndexs(got);
        QCOMPARE(got, (std::vector<int>{1, 2}));
        // 6 for TIF, 2 for the nominated range and true for multi-page are the values written on
        // acceptance.
        QCOMPARE(getCfgValue("export", "suffix", -1), 6);
        QCOMPARE(getCfgValue("export", "exportType", -1), 2);
        QCOMPARE(getCfgValue("export", "saveAsMulti", false), true);
    }

    void cancelWritesNothing()
    {
        Dialog_Export dlg(2, {0});
        chooseFormat(dlg, 7);
        dlg.findChild<QRadioButton*>("radio_all")->setChecked(true);
        // The PDF and All Pages choices made above must not be written when the file dialog is
        // rejected.
        QMetaObject::invokeMethod(dlg.fileDialog(), "reject");
        QCOMPARE(getCfgValue("export", "suffix", -1), -100);
        QCOMPARE(getCfgValue("export", "exportType", -1), -100);
    }

    // "stop" during a multi-page PDF: the pages so far make a valid PDF and
    // the result box says the export succeeded.
    void stopDuringDocument()
    {
        const QString dir = m_tmp.path() + "/stop";
        QDir().mkpath(dir);
        QStringList files;
        for (int i = 0; i < 50; ++i) {
            // Two-digit zero padding names the pages p00 to p49, so they sort in page order.
            files << dir + QString("/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
            // Each page gets its own seed i, so no two pages are alike.
            QVERIFY(writePage(files.last(), 900, 1200, 0, i));
        }
        bool stopped = false;
        // The first handler gets the progress window and arranges the stop. The second answers the
        // result box with Ok, and script.at(1) records that box's title and text.
        ModalScript script({[&](QWidget* w) {
                                // Stop once a few pages are in.
                                auto bar = w->findChild<QProgressBar*>("progressBar");
                                // The timer is parented to the window, so it goes with it. It
                                // polls every 5 ms and clicks stop only once the bar has passed
                                // two files' worth of steps.
                                auto timer = new QTimer(w);
                                // stopped is captured by reference so the test sees it, while bar,
                                // timer and w are copied pointers.
                                connect(timer, &QTimer::timeout, w, [=, &stopped]() {
                                    if (bar->value() < 2 * Dialog_ExportImageFile::kStepsPerFile)
                                        return;
                                    timer->stop();
                                    stopped = true;
                                    w->findChild<QPushButton*>("pushButton")->click();
                                });
                                timer->start(5);
                            },
                            orvotest::click(QMessageBox::Ok)});
        Dialog_ExportImageFile progress(dir + "/", "stopped", ".pdf", true, 80, 1, 1, 80, files);
        QCOMPARE(progress.windowTitle(), QString("Dialog"));
        QCOMPARE(progress.findChild<QPushButton*>("pushButton")->text(), QString("stop"));
        // exec() blocks until the window closes, and the polling timer fires inside its event
        // loop.
        progress.exec();
        // QTRY_COMPARE keeps processing events until both handlers have run.
        QTRY_COMPARE(script.count(), 2);
        QVERIFY(stopped);
        QCOMPARE(script.at(1).title, QString("tip"));
        QCOMPARE(script.at(1).text, QString("export succeed"));
        const QString out = dir + "/stopped.pdf";
        QVERIFY(qpdfCheckPasses(out));
        const int pages = pdfinfoPages(out);
        // The document has at least one page and fewer than fifty, because the stop came after
        // some pages but before the last.
        QVERIFY2(pages >= 1 && pages < 50, qPrintable(QString::number(pages)));
    }
};


ORVO_TEST_MAIN(TestExportDialogs)
#include "tst_export_dialogs.moc"
