// SPDX-License-Identifier: GPL-3.0-or-later
// "Batch scanning": first use, the example label, the enable rules of the
// multi-page options, the prefix validator, and the configuration schemes
// (create, rename, delete, delete all, duplicates, a damaged name list,
// "Ok and Scan" on the default scheme), with the name dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "testenv.h"

#include "KxBase.h"
#include "configstore.h"
#include "dialog_aquireinto.h"
#include "dialog_input.h"

using orvotest::ModalScript;

namespace {

// Types name into the scheme-name dialog and clicks its Ok.
ModalScript::Handler typeName(const QString& name)
{
    // If the dialog has no name field or Ok button, it is rejected, so an unexpected dialog is
    // closed rather than left open.
    return [name](QWidget* w) {
        auto edit = w->findChild<QLineEdit*>("lineEdit");
        auto ok = w->findChild<QPushButton*>("pbtn_ok");
        if (!edit || !ok) {
            if (auto d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        edit->setText(name);
        ok->click();
    };
}

// Lists the combo box's texts in index order, for exact comparison.
QStringList entries(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

bool sectionExists(const QString& name)
{
    return !getCfgValue(getStdString(name).c_str(), "namePrefix", QString("<none>")).startsWith("<none>");
}

} // namespace

// `cleanup` deletes the configuration file after each test, so every test starts from first use.
class TestAquireInto : public QObject
{
    Q_OBJECT

private:
    // Looks up a child widget by object name. A missing name aborts the whole run with `qFatal`,
    // instead of failing one test.
    template <typename T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qFatal("no %s", name);
        return c;
    }

private slots:
    void cleanup() { QFile::remove(getCfgFilePath()); }

    void firstUseShowsDefaults()
    {
        // With -1, the dialog takes its index from the stored or default value;
        // `okAndScanOnDefaultScheme` shows a positive argument overriding it.
        Dialog_AquireInto d(-1);
        QCOMPARE(d.windowTitle(), QStringLiteral("Batch scanning"));
        auto schemes = child<QComboBox>(&d, "comboBox_cfgScheme");
        QCOMPARE(entries(schemes), QStringList{"default scheme"});
        // Before any scheme is saved, the current name is "aquire".
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("aquire"));
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("NYScan"));
        QCOMPARE(child<QSpinBox>(&d, "spin_index")->value(), 1);
        // Digit index 2 means three digits, matching `p.digit` == 3 below; the index plus one
        // gives the digit count.
        QCOMPARE(child<QComboBox>(&d, "cbox_digit")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(&d, "cbox_format")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>(&d, "cbox_evenOdd")->currentIndex(), 0);
        QVERIFY(child<QRadioButton>(&d, "radio_multiAll")->isChecked());
        for (const char* box : {"cbtn_subFolder", "cbtn_subFolderByBlank", "cbtn_subFolderByColor", "cbtn_multiFile"})
            QVERIFY2(!child<QCheckBox>(&d, box)->isChecked(), box);
        char docs[1024] = {0}, process[1024] = {0};
        KxBase_GetDocumentsPath(docs, sizeof(docs));
        KxBase_GetProcessName(process, sizeof(process));
        // The process name is part of the expected default folder, so it is checked first.
        QCOMPARE(QString(process), QStringLiteral("test_aquireinto"));
        // The default folder is the documents path, then the process name, then "/AquireInto/".
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_directory")->text(),
                 QString::fromUtf8(docs) + "test_aquireinto/AquireInto/");
        QVERIFY(child<QLineEdit>(&d, "lineEdit_directory")->isReadOnly());
        // The prefix "NYScan" with index 1 padded to three digits gives "NYScan001".
        QCOMPARE(child<QLabel>(&d, "lab_digitExp")->text(), QStringLiteral("e.g. 'NYScan001'"));
        QVERIFY(child<QPushButton>(&d, "pushButton_okAndScan")->isEnabled());
        // These three buttons need a saved scheme, so they are off while only the default scheme
        // exists.
        for (const char* b : {"pbtn_changeName", "pbtn_delete", "pushButton_save"})
            QVERIFY2(!child<QPushButton>(&d, b)->isEnabled(), b);

        const AquireIntoSaveParam p = d.getSaveParam();
        QCOMPARE(p.namePrefix, QStringLiteral("NYScan"));
        QCOMPARE(p.fileIndex, 1);
        QCOMPARE(p.digit, 3);
        // Format index 0 is JPEG, with quality 80 by default.
        QCOMPARE(p.suffix, QStringLiteral("jpg"));
        QCOMPARE(p.jpegQuality, 80);
        QVERIFY(!p.multiFile);
    }

    // The example follows prefix, index and digits; the prefix takes none of
    // \ / : * ? " < > |.
    void exampleAndPrefixValidator()
    {
        Dialog_AquireInto d(-1);
        auto prefix = child<QLineEdit>(&d, "lineEdit_fileName");
        prefix->clear();
        // The validator drops each forbidden character as it is typed, so "In/v\:*?"<>|" leaves
        // "Inv".
        QTest::keyClicks(prefix, "In/v\\:*?\"<>|");
        QCOMPARE(prefix->text(), QStringLiteral("Inv"));
        child<QSpinBox>(&d, "spin_index")->setValue(7);
        child<QComboBox>(&d, "cbox_digit")->setCurrentIndex(4);
        // Index 7 with digit index 4 (five digits) pads to "00007", giving "Inv00007".
        QCOMPARE(child<QLabel>(&d, "lab_digitExp")->text(), QStringLiteral("e.g. 'Inv00007'"));
        QCOMPARE(child<QSpinBox>(&d, "spin_index")->maximum(), 99999);
        QCOMPARE(child<QSpinBox>(&d, "spinBox_multiPages")->maximum(), 1000);
        // An empty prefix is allowed: names of the number alone.
        prefix->clear();
        QCOMPARE(child<QLabel>(&d, "lab_digitExp")->text(), QStringLiteral("e.g. '00007'"));
    }

    // The multi-page box is offered for TIF, PDF, OFD and GIF only and is
    // unchecked by any other format; its options follow it.
    void multiPageFollowsFormat()
    {
        Dialog_AquireInto d(-1);
        auto format = child<QComboBox>(&d, "cbox_format");
        auto multi = child<QCheckBox>(&d, "cbtn_multiFile");
        auto all = child<QRadioButton>(&d, "radio_multiAll");
        auto custom = child<QRadioButton>(&d, "radio_multiCustom");
        auto pages = child<QSpinBox>(&d, "spinBox_multiPages");
        auto option = child<QPushButton>(&d, "btn_option");
        QVERIFY(!multi->isEnabled());
        QVERIFY(!all->isEnabled() && !custom->isEnabled() && !pages->isEnabled());

        // Index 6 is TIF, as the suffix check below confirms.
        format->setCurrentIndex(6);
        QVERIFY(multi->isEnabled());
        QVERIFY(!multi->isChecked());
        multi->setChecked(true);
        QVERIFY(all->isEnabled() && custom->isEnabled());
        // The page count stays disabled until the custom radio button is chosen.
        QVERIFY(!pages->isEnabled());
        custom->setChecked(true);
        QVERIFY(pages->isEnabled());
        pages->setValue(2);
        // `multiMode` 1 stands for the custom page count chosen above.
        QCOMPARE(d.getSaveParam().multiMode, 1);
        QCOMPARE(d.getSaveParam().multiPages, 2);
        QCOMPARE(d.getSaveParam().suffix, QStringLiteral("tif"));

        // The multi-page box is enabled for indices 6 to 9; the options button only for 0, 6, 7
        // and 8. Any index below 6 leaves the box unchecked.
        for (int i = 0; i < 10; ++i) {
            format->setCurrentIndex(i);
            QCOMPARE(multi->isEnabled(), i >= 6);
            QCOMPARE(option->isEnabled(), i == 0 || i == 6 || i == 7 || i == 8);
            if (i < 6)
                QVERIFY(!multi->isChecked());
        }
        // Index 3 (PPM) unchecks the box, which disables its options.
        format->setCurrentIndex(3);
        QVERIFY(!multi->isChecked());
        QVERIFY(!all->isEnabled() && !custom->isEnabled() && !pages->isEnabled());
        QVERIFY(!d.getSaveParam().multiFile);
        QCOMPARE(d.getSaveParam().suffix, QStringLiteral("ppm"));
    }

    // "Ok and Scan" on the default scheme stores it under its shown name and
    // makes it current; the next dialog opens with these values. The index
    // a scan proposes is stored for the default scheme too.
    void okAndScanOnDefaultScheme()
    {
        {
            Dialog_AquireInto d(-1);
            // Counts reload requests to the tool bar; one is expected from "Ok and Scan".
            QSignalSpy reload(&d, &Dialog_AquireInto::reloadAcquireIntoCfg);
            child<QLineEdit>(&d, "lineEdit_fileName")->setText("Letter");
            child<QSpinBox>(&d, "spin_index")->setValue(12);
            child<QComboBox>(&d, "cbox_format")->setCurrentIndex(7);
            child<QCheckBox>(&d, "cbtn_subFolder")->setChecked(true);
            child<QPushButton>(&d, "pushButton_okAndScan")->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(reload.count(), 1);
        }
        // The current name changes from "aquire" to "default scheme", the name shown in the list.
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("default scheme"));
        QCOMPARE(getCfgValue("default scheme", "namePrefix", QString()), QStringLiteral("Letter"));
        // The default scheme is stored under its own section but is never added to the saved-name
        // list.
        QVERIFY(getCfgValue("aquire", "cfgNameList", QString()).isEmpty());
        {
            Dialog_AquireInto d(-1);
            QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("Letter"));
            QCOMPARE(child<QSpinBox>(&d, "spin_index")->value(), 12);
            QCOMPARE(child<QComboBox>(&d, "cbox_format")->currentIndex(), 7);
            QVERIFY(child<QCheckBox>(&d, "cbtn_subFolder")->isChecked());
        }
        {
            // A positive argument proposes the index: the spin box shows 31, and it is stored as
            // the default scheme's start index without any click.
            Dialog_AquireInto d(31);
            QCOMPARE(child<QSpinBox>(&d, "spin_index")->value(), 31);
        }
        QCOMPARE(getCfgValue("default scheme", "startIndex", 0), 31);
    }

    // Create, rename, delete: the stored list, the sections and the current
    // scheme follow, and each step asks the tool bar to reload.
    void createRenameDelete()
    {
        Dialog_AquireInto d(-1);
        QSignalSpy reload(&d, &Dialog_AquireInto::reloadAcquireIntoCfg);
        auto schemes = child<QComboBox>(&d, "comboBox_cfgScheme");
        child<QLineEdit>(&d, "lineEdit_fileName")->setText("Invoice");

        // Leading, trailing and inner white space is removed, so " My Scheme\t" is saved as
        // "MyScheme".
        ModalScript script({typeName(" My Scheme\t")});
        child<QPushButton>(&d, "pbtn_foundScheme")->click();
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.at(0).title, QStringLiteral("configuration scheme name change"));
        QCOMPARE(entries(schemes), (QStringList{"default scheme", "MyScheme"}));
        QCOMPARE(schemes->currentText(), QStringLiteral("MyScheme"));
        QCOMPARE(getCfgValue("aquire", "cfgNameList", QString()), QStringLiteral("MyScheme"));
        QCOMPARE(getCfgValue("MyScheme", "namePrefix", QString()), QStringLiteral("Invoice"));
        QVERIFY(child<QPushButton>(&d, "pbtn_delete")->isEnabled());
        QCOMPARE(reload.count(), 1);

        // Selecting an existing scheme makes it current; an unknown name leaves the current scheme
        // unchanged.
        d.setConfig("MyScheme");
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("MyScheme"));
        d.setConfig("NoSuchScheme");
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("MyScheme"));

        // The rename moves the section, so the prefix comes with it and "MyScheme" is gone.
        script = ModalScript({typeName("Office")});
        child<QPushButton>(&d, "pbtn_changeName")->click();
        QCOMPARE(script.count(), 1);
        QCOMPARE(entries(schemes), (QStringList{"default scheme", "Office"}));
        QCOMPARE(schemes->currentText(), QStringLiteral("Office"));
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("Office"));
        QCOMPARE(getCfgValue("aquire", "cfgNameList", QString()), QStringLiteral("Office"));
        QCOMPARE(getCfgValue("Office", "namePrefix", QString()), QStringLiteral("Invoice"));
        QVERIFY(!sectionExists("MyScheme"));
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("Invoice"));
        QCOMPARE(reload.count(), 2);

        // An empty script would refuse any box, so deleting must ask no question.
        script = ModalScript();
        child<QPushButton>(&d, "pbtn_delete")->click();
        QCOMPARE(script.count(), 0); // no question
        QCOMPARE(entries(schemes), QStringList{"default scheme"});
        QCOMPARE(schemes->currentIndex(), 0);
        QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("default scheme"));
        // The default "x" would come back for a missing key, so an empty result shows the list is
        // stored, and stored empty.
        QCOMPARE(getCfgValue("aquire", "cfgNameList", QString("x")), QString());
        QVERIFY(!sectionExists("Office"));
        // After the delete, the fields show the default scheme's values again.
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("NYScan"));
        QCOMPARE(reload.count(), 3);
    }

    // A name already listed, or one the program keeps its own settings
    // under, is refused; an empty name keeps the name dialog open.
    void duplicateAndEmptyNamesRefused()
    {
        saveCfgValue("aquire", "cfgNameList", "A,B");
        saveCfgValue("aquire", "currentKeyName", "B");
        saveCfgValue("B", "namePrefix", "Bee");
        saveCfgValue("global", "language", "english");
        Dialog_AquireInto d(-1);
        auto schemes = child<QComboBox>(&d, "comboBox_cfgScheme");
        QCOMPARE(entries(schemes), (QStringList{"default scheme", "A", "B"}));
        QCOMPARE(schemes->currentText(), QStringLiteral("B"));
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("Bee"));

        // "A" is already listed, and "global" is a section the program uses for its own settings;
        // both must be refused.
        for (const QString& name : {QString("A"), QString("global")}) {
            ModalScript script({typeName(name), orvotest::click(QMessageBox::Ok)});
            child<QPushButton>(&d, "pbtn_foundScheme")->click();
            // Waits because the refusal box opens after the name dialog closes.
            QTRY_COMPARE(script.count(), 2);
            QCOMPARE(script.at(1).title, QStringLiteral("tips"));
            QCOMPARE(script.at(1).text, QStringLiteral("The configuration scheme already exists"));
            QCOMPARE(entries(schemes), (QStringList{"default scheme", "A", "B"}));
            QCOMPARE(getCfgValue("aquire", "cfgNameList", QString()), QStringLiteral("A,B"));
        }
        // The refused name left the existing "global" section untouched.
        QCOMPARE(getCfgValue("global", "language", QString()), QStringLiteral("english"));

        // Renaming B to A is refused the same way.
        ModalScript script({typeName("A"), orvotest::click(QMessageBox::Ok)});
        child<QPushButton>(&d, "pbtn_changeName")->click();
        QTRY_COMPARE(script.count(), 2);
        QCOMPARE(script.at(1).text, QStringLiteral("The configuration scheme already exists"));
        // B keeps its section and prefix after the refused rename.
        QCOMPARE(getCfgValue("B", "namePrefix", QString()), QStringLiteral("Bee"));

        // The name dialog alone: white space goes, empty stays open.
        Dialog_Input input;
        input.init_value("start");
        orvotest::ModalSeen emptyBox;
        bool stayedOpen = false;
        script = ModalScript({[&](QWidget* w) {
            auto edit = w->findChild<QLineEdit*>("lineEdit");
            auto ok = w->findChild<QPushButton*>("pbtn_ok");
            edit->setText("  \t ");
            // The box opens inside this handler: its own answerer.
            auto seen = orvotest::answerNextMessageBox(QMessageBox::Ok);
            ok->click();
            emptyBox = *seen;
            // Read after the empty Ok: the dialog must still be visible, so the second try happens
            // in the same dialog.
            stayedOpen = w->isVisible();
            edit->setText(" a b ");
            ok->click();
        }});
        QCOMPARE(input.exec(), int(QDialog::Accepted));
        QCOMPARE(script.count(), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(emptyBox.title, QStringLiteral("tips"));
        QCOMPARE(emptyBox.text, QStringLiteral("The content can not be empty"));
        // The entered value drops all white space, giving "ab", while `getText` returns the raw "
        // a b ".
        QCOMPARE(input.get_inputting_value(), QStringLiteral("ab"));
        QCOMPARE(input.getText(), QStringLiteral(" a b "));
    }

    // A stored list with an empty part shows no saved schemes until one is
    // created; delete all removes every scheme's section but the default's.
    void emptyPartAndDeleteAll()
    {
        // The trailing comma leaves an empty part in the list, and then no saved scheme is shown
        // at all.
        saveCfgValue("aquire", "cfgNameList", "A,B,");
        saveCfgValue("aquire", "currentKeyName", "A");
        saveCfgValue("A", "namePrefix", "Ay");
        saveCfgValue("B", "namePrefix", "Bee");
        saveCfgValue("default scheme", "namePrefix", "Dflt");
        {
            Dialog_AquireInto d(-1);
            auto schemes = child<QComboBox>(&d, "comboBox_cfgScheme");
            QCOMPARE(entries(schemes), QStringList{"default scheme"});
            QCOMPARE(schemes->currentIndex(), 0);
            // The fields still come from the current scheme's section.
            QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("Ay"));

            ModalScript script({typeName("C")});
            child<QPushButton>(&d, "pbtn_foundScheme")->click();
            // After creating "C", only the default scheme and "C" are listed; "A" and "B" stay
            // hidden.
            QCOMPARE(entries(schemes), (QStringList{"default scheme", "C"}));
        }
        {
            // Rewritten without the empty part, so all three saved schemes are listed again.
            saveCfgValue("aquire", "cfgNameList", "A,B,C");
            Dialog_AquireInto d(-1);
            auto schemes = child<QComboBox>(&d, "comboBox_cfgScheme");
            QCOMPARE(entries(schemes), (QStringList{"default scheme", "A", "B", "C"}));
            child<QPushButton>(&d, "pbtn_deleteAll")->click();
            QCOMPARE(entries(schemes), QStringList{"default scheme"});
            QCOMPARE(getCfgValue("aquire", "cfgNameList", QString("x")), QString());
            QCOMPARE(Dialog_AquireInto::getCurrentCfgName(), QStringLiteral("default scheme"));
            QVERIFY(!sectionExists("A") && !sectionExists("B") && !sectionExists("C"));
            // Deleting all schemes keeps the default scheme's section, and the fields show its
            // values.
            QCOMPARE(getCfgValue("default scheme", "namePrefix", QString()), QStringLiteral("Dflt"));
            QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("Dflt"));

            // Restore Defaults shows the defaults and stores nothing.
            child<QPushButton>(&d, "pbtn_restore")->click();
            // Restore Defaults shows the default prefix in the field while the stored "Dflt" stays
            // unchanged.
            QCOMPARE(child<QLineEdit>(&d, "lineEdit_fileName")->text(), QStringLiteral("NYScan"));
            QCOMPARE(getCfgValue("default scheme", "namePrefix", QString()), QStringLiteral("Dflt"));
        }
    }
};

ORVO_TEST_MAIN(TestAquireInto)
#include "tst_aquireinto.moc"
