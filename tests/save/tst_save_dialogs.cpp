// SPDX-License-Identifier: GPL-3.0-or-later
// The save file dialog, the compression options dialog and the save record.
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include "configstore.h"
#include "dialog_saveas.h"
#include "dialog_writesettings.h"
#include "testenv.h"

namespace {

// The ten filters in order. A filter's index is the format index used by formatIndex, the stored
// suffix and Dialog_WriteSettings: 0 is JPG, 6 TIF, 7 PDF, 8 OFD and 9 GIF.
const QStringList kFilters = {
    "JPG - JPEG / JFIF(*.jpg)",
    "BMP - Windows Bitmap(*.bmp)",
    "PNG - Portable Network Graphics(*.png)",
    "PPM - Portable PixMap(*.ppm)",
    "PGM - Portable GreyMap(*.pgm)",
    "PBM - Portable BitMap(*.pbm)",
    "TIF - TIFF Revision 6(*.tif)",
    "PDF - Portable Document Format(*.pdf)",
    "OFD - Open Fixed-layout Document(*.ofd)",
    "GIF - Graphics Interchange Format(*.gif)",
};

// Raw text of the config file, or empty when it cannot be opened. It lets a test see that a key
// was never written, which getCfgValue with a default cannot tell apart.
QString rawConfig()
{
    QFile f(getCfgFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Picks a filter the way a user does: through the file-type box.
void chooseFilter(Dialog_SaveAs& dlg, int index)
{
    auto combo = dlg.fileDialog()->findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(combo);
    // Keys go through the same activation path as a click in the list.
    combo->setCurrentIndex(index == 0 ? 1 : 0);
    // The box is first moved off the target so the keys always change the index. Index 0 starts at
    // 1 and Up goes to 0. Any other index starts at 0, Home stays there and Down moves on: for 3,
    // Down three times gives 3.
    QTest::keyClick(combo, index == 0 ? Qt::Key_Up : Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), index);
}

// Types a name and presses the file dialog's accept.
void typeNameAndAccept(Dialog_SaveAs& dlg, const QString& name)
{
    auto edit = dlg.fileDialog()->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    // Focus is set only on a shown dialog, where the name field's focus matters.
    if (dlg.isVisible()) {
        dlg.activateWindow();
        edit->setFocus();
    }
    // Typed over the old name, as a user does: an emptied field would make
    // the file dialog select its folder.
    edit->selectAll();
    // Every character goes through the field's validator, as when typed.
    QTest::keyClicks(edit, name);
    QCOMPARE(edit->text(), name);
    // The file dialog's accept is invoked by name, which runs the save dialog's own accept
    // handling.
    QMetaObject::invokeMethod(dlg.fileDialog(), "accept");
}

} // namespace

class TestSaveDialogs : public QObject
{
    Q_OBJECT

private slots:
    // The config file is removed so every test starts from defaults.
    void init() { QFile::remove(getCfgFilePath()); }

    void tiffCompressionMapping_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("compBW");
        QTest::addColumn<int>("compClr");
        QTest::addColumn<uint>("expected");
        // Type 1 reads compBW: 0, 1 and 2 give 1, 5 and 4, and an out-of-range 7 gives 1. Types 2,
        // 4 and 5 read compClr and ignore compBW: 1 gives 5, 2 gives 7, and 0 or -1 give 1.
        QTest::newRow("bw none") << 1 << 0 << 2 << 1u;
        QTest::newRow("bw lzw") << 1 << 1 << 0 << 5u;
        QTest::newRow("bw g4") << 1 << 2 << 0 << 4u;
        QTest::newRow("bw out of range") << 1 << 7 << 1 << 1u;
        QTest::newRow("grey lzw") << 2 << 2 << 1 << 5u;
        QTest::newRow("rgb jpeg") << 4 << 2 << 2 << 7u;
        QTest::newRow("bgra jpeg") << 5 << 1 << 2 << 7u;
        QTest::newRow("rgb none") << 4 << 1 << 0 << 1u;
        QTest::newRow("rgb negative") << 4 << 1 << -1 << 1u;
    }
    void tiffCompressionMapping()
    {
        QFETCH(int, type);
        QFETCH(int, compBW);
        QFETCH(int, compClr);
        QFETCH(uint, expected);
        QCOMPARE(tiffCompressionFor(type, compBW, compClr), uint32_t(expected));
    }

    void saveInfoFromImageAndStoredOptions()
    {
        // Defaults with no configuration at all.
        SaveParam p = SaveParam::load();
        // Values with no configuration file at all.
        QCOMPARE(p.jpegQuality, 80);
        QCOMPARE(p.tiffCompBW, 1);
        QCOMPARE(p.tiffCompClr, 1);
        QCOMPARE(p.tiffQuality, 80);

        saveCfgValue("saveParam", "jpegQuality", 55);
        saveCfgValue("saveParam", "tiffCompBW", 2);
        saveCfgValue("saveParam", "tiffCompClr", 2);
        saveCfgValue("saveParam", "tiffQuality", 33);
        p = SaveParam::load();

        KxImage bw = nullptr, rgb = nullptr;
        QCOMPARE(KxBase_CreateImage(16, 8, KX_IMAGE_BW, 1, &bw), 0u);
        QCOMPARE(KxBase_CreateImage(16, 8, KX_IMAGE_RGB, 1, &rgb), 0u);
        // The BW image takes compBW 2 and becomes 4; the RGB image takes compClr 2 and becomes 7.
        // Both carry the stored qualities, 55 and 33.
        const KxImgFmtSaveInfo forBw = makeSaveInfo(bw, p);
        const KxImgFmtSaveInfo forRgb = makeSaveInfo(rgb, p);
        KxBase_DestroyImage(bw);
        KxBase_DestroyImage(rgb);
        QCOMPARE(forBw.jpegQuality, 55u);
        QCOMPARE(forBw.tiffCompression, 4u);
        QCOMPARE(forBw.tiffJpegQuality, 33u);
        QCOMPARE(forRgb.tiffCompression, 7u);

        // A hand-edited quality out of range never reaches the codec as is.
        saveCfgValue("saveParam", "jpegQuality", -5);
        // Out-of-range stored qualities: -5 is clamped to 0 and 400 to 100.
        saveCfgValue("saveParam", "tiffQuality", 400);
        QCOMPARE(KxBase_CreateImage(4, 4, KX_IMAGE_GRAY, 1, &rgb), 0u);
        const KxImgFmtSaveInfo clamped = makeSaveInfo(rgb, SaveParam::load());
        KxBase_DestroyImage(rgb);
        QCOMPARE(clamped.jpegQuality, 0u);
        QCOMPARE(clamped.tiffJpegQuality, 100u);
    }

    void writeSettingsShowsOptionsPerFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<bool>("jpeg");
        // Each row is named by its filter's first three letters. TIFF options show only for format
        // 6, and JPEG quality for 0, 7 and 8.
        for (int i = 0; i < 10; ++i)
            QTest::newRow(qPrintable(kFilters[i].left(3))) << i << (i == 6) << (i == 0 || i == 7 || i == 8);
    }
    void writeSettingsShowsOptionsPerFormat()
    {
        QFETCH(int, format);
        QFETCH(bool, tiff);
        QFETCH(bool, jpeg);
        Dialog_WriteSettings dlg(format);
        QCOMPARE(dlg.windowTitle(), QString("Write Settings"));
        // isVisibleTo checks visibility relative to the dialog without showing it on screen.
        for (const char* name : {"label_compBW", "cbox_compBW", "label_compClr", "cbox_compClr", "label_tiffQuality", "spin_tiffQuality"})
            QVERIFY2(dlg.findChild<QWidget*>(name)->isVisibleTo(&dlg) == tiff, name);
        for (const char* name : {"label_lowest", "slider_jpegQuality", "label_best", "label_jpegQuality", "spin_jpegQuality"})
            QVERIFY2(dlg.findChild<QWidget*>(name)->isVisibleTo(&dlg) == jpeg, name);
    }

    void writeSettingsEditsAndStoresOnOkOnly()
    {
        // tiffCompBW is left unset, so the BW box opens at the default index 1.
        saveCfgValue("saveParam", "jpegQuality", 42);
        saveCfgValue("saveParam", "tiffCompClr", 1);
        saveCfgValue("saveParam", "tiffQuality", 61);
        {
            Dialog_WriteSettings dlg(6);
            auto slider = dlg.findChild<QSlider*>("slider_jpegQuality");
            auto spin = dlg.findChild<QSpinBox*>("spin_jpegQuality");
            auto tiffSpin = dlg.findChild<QSpinBox*>("spin_tiffQuality");
            auto clr = dlg.findChild<QComboBox*>("cbox_compClr");
            auto bw = dlg.findChild<QComboBox*>("cbox_compBW");
            QCOMPARE(spin->value(), 42);
            QCOMPARE(slider->value(), 42);
            QCOMPARE(tiffSpin->value(), 61);
            QCOMPARE(bw->currentIndex(), 1);
            QCOMPARE(QStringList({bw->itemText(0), bw->itemText(1), bw->itemText(2)}), QStringList({"None", "LZW", "CCITT G4"}));
            QCOMPARE(QStringList({clr->itemText(0), clr->itemText(1), clr->itemText(2)}), QStringList({"None", "LZW", "JPEG"}));
            QCOMPARE(slider->tickInterval(), 10);
            QCOMPARE(slider->tickPosition(), QSlider::TicksAbove);

            // The TIFF quality only matters for JPEG-in-TIFF.
            QVERIFY(!tiffSpin->isEnabled());
            // Index 2 is JPEG; only that choice enables the TIFF quality spin box.
            clr->setCurrentIndex(2);
            QVERIFY(tiffSpin->isEnabled());
            clr->setCurrentIndex(0);
            QVERIFY(!tiffSpin->isEnabled());

            // Slider and spin box follow each other in both directions.
            slider->setValue(70);
            QCOMPARE(spin->value(), 70);
            spin->setValue(15);
            QCOMPARE(slider->value(), 15);

            bw->setCurrentIndex(2);
            // Rejected: jpegQuality keeps 42, and tiffCompBW is never written even though the box
            // was changed.
            dlg.reject();
        }
        // The stored value stays 42 after the reject.
        QCOMPARE(getCfgValue("saveParam", "jpegQuality", 0), 42);
        QVERIFY(!rawConfig().contains("tiffCompBW"));

        saveCfgValue("saveParam", "tiffCompClr", 2);
        {
            Dialog_WriteSettings dlg(6);
            auto tiffSpin = dlg.findChild<QSpinBox*>("spin_tiffQuality");
            // A stored compClr of 2 (JPEG) enables the TIFF quality as soon as the dialog opens.
            QVERIFY(tiffSpin->isEnabled());
            tiffSpin->setValue(90);
            dlg.findChild<QSlider*>("slider_jpegQuality")->setValue(99);
            dlg.findChild<QComboBox*>("cbox_compBW")->setCurrentIndex(0);
            dlg.accept();
        }
        QCOMPARE(getCfgValue("saveParam", "jpegQuality", 0), 99);
        // Defaults differ from the expected values, so a key not written on accept would fail the
        // compare.
        QCOMPARE(getCfgValue("saveParam", "tiffCompBW", 7), 0);
        QCOMPARE(getCfgValue("saveParam", "tiffCompClr", 7), 2);
        QCOMPARE(getCfgValue("saveParam", "tiffQuality", 0), 90);
    }

    void saveAsLayoutAndFilters()
    {
        // The bool chooses between the "Save As" and "Save" titles.
        Dialog_SaveAs saveAs(true);
        QCOMPARE(saveAs.windowTitle(), QString("Save As"));
        QCOMPARE(saveAs.size(), QSize(586, 437));
        Dialog_SaveAs save(false);
        QCOMPARE(save.windowTitle(), QString("Save"));

        QFileDialog* fd = saveAs.fileDialog();
        QCOMPARE(fd->objectName(), QString("fileDialog"));
        // The file dialog is embedded as a child widget, not shown as its own window.
        QCOMPARE(fd->parentWidget(), &saveAs);
        QVERIFY(!fd->isWindow());
        QCOMPARE(fd->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(fd->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(fd->testOption(QFileDialog::ReadOnly));
        // The file dialog's filters and saveFormatFilters give the same list.
        QCOMPARE(fd->nameFilters(), kFilters);
        QCOMPARE(saveFormatFilters(), kFilters);
        QCOMPARE(saveAs.findChild<QPushButton*>("btn_option")->text(), QString("Compression Option"));
        QCOMPARE(saveAs.findChild<QCheckBox*>("cbox_subFolder")->text(), QString("Use subfolder based on current date"));
    }

    void fileNameValidator()
    {
        Dialog_SaveAs dlg(true);
        auto edit = dlg.fileDialog()->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit && edit->validator());
        // A "/" is a folder part: it goes through, and the dialog goes to
        // that folder or refuses it with a message (tested with the window).
        const QString bad = "\\:*?\"<>|";
        // Each refused character is tested alone after valid text, so every one is rejected by
        // itself.
        for (QChar c : bad) {
            QString text = QString("ab") + c;
            int pos = 0;
            QCOMPARE(edit->validator()->validate(text, pos), QValidator::Invalid);
        }
        QString good = "scan 01.tif";
        int pos = 0;
        QCOMPARE(edit->validator()->validate(good, pos), QValidator::Acceptable);
        // Typing skips the refused characters.
        edit->clear();
        // The ":" is refused and skipped, while "/" passes, so "a/b:c" becomes "a/bc".
        QTest::keyClicks(edit, "a/b:c");
        QCOMPARE(edit->text(), QString("a/bc"));
    }

    void storedSuffixSelectsFilter_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("options");
        // -100 means no stored suffix. Missing and -1 select filter 0, and 15, past the last
        // index, selects 9. The option button is on only for 0, 6 and 8 here.
        QTest::newRow("missing") << -100 << 0 << true;
        QTest::newRow("-1") << -1 << 0 << true;
        QTest::newRow("png") << 2 << 2 << false;
        QTest::newRow("tif") << 6 << 6 << true;
        QTest::newRow("ofd") << 8 << 8 << true;
        QTest::newRow("9") << 9 << 9 << false;
        QTest::newRow("15") << 15 << 9 << false;
    }
    void storedSuffixSelectsFilter()
    {
        QFETCH(int, stored);
        QFETCH(int, selected);
        QFETCH(bool, options);
        if (stored != -100)
            saveCfgValue("saveAs", "suffix", stored);
        Dialog_SaveAs dlg(true);
        QCOMPARE(dlg.fileDialog()->selectedNameFilter(), kFilters[selected]);
        // formatIndex reports the same index that the selected filter has.
        QCOMPARE(dlg.formatIndex(), selected);
        QCOMPARE(dlg.findChild<QPushButton*>("btn_option")->isEnabled(), options);
    }

    void filterChoiceDrivesOptionButton()
    {
        Dialog_SaveAs dlg(true);
        auto btn = dlg.findChild<QPushButton*>("btn_option");
        // Indexed by format: the option button is on for JPG, TIF, PDF and OFD.
        const bool expected[10] = {true, false, false, false, false, false, true, true, true, false};
        // The order alternates formats with and without options, so the button is seen turning
        // both on and off.
        for (int i : {6, 1, 7, 2, 8, 3, 0, 4, 5, 9}) {
            chooseFilter(dlg, i);
            QCOMPARE(dlg.formatIndex(), i);
            QCOMPARE(btn->isEnabled(), expected[i]);
        }

        // The button opens the options for the chosen format.
        chooseFilter(dlg, 6);
        // The next modal is checked and rejected: TIFF shows its compression box and hides the
        // JPEG slider.
        auto seen = orvotest::answerNextModal([](QWidget* w) {
            QVERIFY(w->findChild<QWidget*>("cbox_compBW")->isVisibleTo(w));
            QVERIFY(!w->findChild<QWidget*>("slider_jpegQuality")->isVisibleTo(w));
            qobject_cast<QDialog*>(w)->reject();
        });
        btn->click();
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QString("Write Settings"));
    }

    void acceptedNameGetsExtension_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The extension is appended unless the name already ends in the lower-case suffix:
        // "scan.PNG" becomes "scan.PNG.png", and "a.bmp" with JPG becomes "a.bmp.jpg".
        QTest::newRow("png") << 2 << "scan" << "scan.png";
        QTest::newRow("png upper case") << 2 << "scan.PNG" << "scan.PNG.png";
        QTest::newRow("png already") << 2 << "scan.png" << "scan.png";
        QTest::newRow("tif") << 6 << "page 1" << "page 1.tif";
        QTest::newRow("jpg over other") << 0 << "a.bmp" << "a.bmp.jpg";
        QTest::newRow("gif") << 9 << "anim" << "anim.gif";
    }
    void acceptedNameGetsExtension()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Dialog_SaveAs dlg(true);
        dlg.set_current_directory(dir.path());
        // Compared as canonical paths, so symlinked temporary folders still match.
        QCOMPARE(QDir(dlg.fileDialog()->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        chooseFilter(dlg, format);
        typeNameAndAccept(dlg, typed);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(QFileInfo(dlg.getSavePath()).fileName(), expected);
        QCOMPARE(QFileInfo(dlg.getSavePath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        // Joining the folder and name leaves no doubled slash.
        QVERIFY(!dlg.getSavePath().contains("//"));
        // On accept the dialog stores the format index and the unchecked subfolder box.
        QCOMPARE(getCfgValue("saveAs", "suffix", -1), format);
        QCOMPARE(getCfgValue("saveAs", "subFolderByTime", true), false);
        QVERIFY(!QFile::exists(dlg.getSavePath())); // the dialog only chooses
    }

    void addedExtensionAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        // An empty scan.png exists, so "scan" plus the appended .png collides with it.
        QFile existing(dir.filePath("scan.png"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        Dialog_SaveAs dlg(false);
        dlg.set_current_directory(dir.path());
        chooseFilter(dlg, 2);
        // Shown, so that the name field has the focus as it has for a user.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Answering No keeps the dialog choosing: the result stays Rejected, no path is set and
        // the file dialog stays visible.
        auto no = orvotest::answerNextMessageBox(QMessageBox::No);
        typeNameAndAccept(dlg, "scan");
        QVERIFY(no->seen);
        QCOMPARE(no->title, QString("Save"));
        QCOMPARE(no->text, QString("scan.png already exists.\nDo you want to replace it?"));
        // Still choosing.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // No path is set after the No.
        QVERIFY(dlg.getSavePath().isEmpty());
        QVERIFY(dlg.fileDialog()->isVisibleTo(&dlg));

        // The same name answered Yes accepts with the existing file's path.
        auto yes = orvotest::answerNextMessageBox(QMessageBox::Yes);
        typeNameAndAccept(dlg, "scan");
        QVERIFY(yes->seen);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.getSavePath(), getStdFileName(dir.filePath("scan.png")));
    }

    void dateSubFolder()
    {
        // The folder name is two-digit year-month-day then hour.minute.second: 7 March 2024 at
        // 09:05:02 gives "24-03-07 09.05.02".
        QCOMPARE(Dialog_SaveAs::dateSubFolderName(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2))),
                 QString("24-03-07 09.05.02"));

        QTemporaryDir dir;
        saveCfgValue("saveAs", "subFolderByTime", true);
        Dialog_SaveAs dlg(true);
        QVERIFY(dlg.findChild<QCheckBox*>("cbox_subFolder")->isChecked());
        dlg.set_current_directory(dir.path());
        chooseFilter(dlg, 0);
        // The times taken before and after accept bracket it, because the second may tick over in
        // between; the folder must match one of them.
        const QDateTime before = QDateTime::currentDateTime();
        typeNameAndAccept(dlg, "scan");
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        const QFileInfo saved(dlg.getSavePath());
        QCOMPARE(saved.fileName(), QString("scan.jpg"));
        const QString folder = saved.dir().dirName();
        QVERIFY2(folder == Dialog_SaveAs::dateSubFolderName(before) || folder == Dialog_SaveAs::dateSubFolderName(after),
                 qPrintable(folder));
        // The subfolder is made inside the chosen directory, and it exists on disk although the
        // file itself does not.
        QCOMPARE(saved.dir().absolutePath(), QDir(dir.path()).absoluteFilePath(folder));
        QVERIFY(saved.dir().exists());
        QCOMPARE(getCfgValue("saveAs", "subFolderByTime", false), true);

        // Unchecking it is remembered too.
        Dialog_SaveAs again(true);
        again.set_current_directory(dir.path());
        // Unchecking the box saves into the directory itself, and false is stored.
        again.findChild<QCheckBox*>("cbox_subFolder")->setChecked(false);
        typeNameAndAccept(again, "plain");
        QCOMPARE(QFileInfo(again.getSavePath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(getCfgValue("saveAs", "subFolderByTime", true), false);
    }

    void cancelStoresNothing()
    {
        QTemporaryDir dir;
        Dialog_SaveAs dlg(true);
        dlg.set_current_directory(dir.path());
        chooseFilter(dlg, 7);
        dlg.findChild<QCheckBox*>("cbox_subFolder")->setChecked(true);
        // Rejected through the file dialog: no path, no [saveAs] section written, and nothing
        // created on disk, though the subfolder box was checked.
        dlg.fileDialog()->reject();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.getSavePath().isEmpty());
        // The rejected dialog wrote no [saveAs] section to the config file.
        QVERIFY(!rawConfig().contains("[saveAs]"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

ORVO_TEST_MAIN(TestSaveDialogs)
#include "tst_save_dialogs.moc"
