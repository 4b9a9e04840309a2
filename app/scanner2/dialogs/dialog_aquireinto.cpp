// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_aquireinto.h"
#include "ui_dialog_aquireinto.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "KxBase.h"
#include "configstore.h"
#include "dialog_input.h"
#include "dialog_writesettings.h"

namespace {

// Section that holds the scheme list and the current scheme's name; it is also the name
// getCurrentCfgName falls back to.
const char* const kAquire = "aquire";

// A scheme's section is its own name, so the default scheme's section is the translated
// defaultSchemeName() text.
std::string sectionOf(const QString& name)
{
    return getStdString(name);
}

QStringList storedNames()
{
    // KeepEmptyParts means an empty stored value gives one empty part and "a,,b" gives "a", "",
    // "b"; fillSchemeList relies on this.
    return getCfgValue(kAquire, "cfgNameList", QString()).split(',', Qt::KeepEmptyParts);
}

// Sections the program keeps its own settings in: a scheme of that name
// would write into them, and deleting it would wipe them.
const QStringList& reservedSections()
{
    // isNameTaken refuses a scheme named like any of these, and on_pbtn_deleteAll_clicked never
    // removes them.
    static const QStringList names = {"aquire", "adjust", "autoCrop", "dialogFolders", "export", "global",
                                      "insertScan", "login", "save", "saveAs", "saveParam"};
    return names;
}

} // namespace

QString Dialog_AquireInto::defaultSchemeName()
{
    // Translated through tr, so the default entry's text and its section name follow the interface
    // language.
    return tr("default scheme");
}

QString Dialog_AquireInto::getCurrentCfgName()
{
    // Without a stored name this returns "aquire", which findText in fillSchemeList does not match
    // to the default entry.
    return getCfgValue(kAquire, "currentKeyName", QString(kAquire));
}

QString Dialog_AquireInto::defaultAquireIntoPath()
{
    // Zeroed, so each buffer reads as an empty string if the call writes nothing into it.
    char docs[1024] = {0};
    char process[1024] = {0};
    KxBase_GetDocumentsPath(docs, sizeof(docs));
    KxBase_GetProcessName(process, sizeof(process));
    // Documents folder, then process name, then "/AquireInto/", so the path ends with '/'.
    return getStdFileName(QString::fromUtf8(docs) + QString::fromUtf8(process) + "/AquireInto/");
}

void Dialog_AquireInto::fillSchemeList(QComboBox* box, const std::function<void()>& afterDefault)
{
    // Index 0 is the default scheme: the rename, delete and save buttons, and accepting, all treat
    // index 0 that way.
    box->addItem(defaultSchemeName());
    // Lets a caller insert its own entries between the default entry and the stored names.
    if (afterDefault)
        afterDefault();
    QStringList parts = storedNames();
    // Nothing stored reads as one empty part; a list with an empty part
    // anywhere is taken as holding no schemes.
    if (parts.contains(QString())) {
        parts.removeOne(QString());
        // Index 0 is the default entry when the box started empty, as it does in the constructor.
        box->setCurrentIndex(0);
        return;
    }
    box->addItems(parts);
    // Exact, case-sensitive match; when no entry matches, the current selection stays as it was.
    const int current = box->findText(getCurrentCfgName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current >= 0)
        box->setCurrentIndex(current);
}

Dialog_AquireInto::Dialog_AquireInto(int index, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , ui(new Ui::Dialog_AquireInto)
{
    ui->setupUi(this);
    // None of \ / : * ? " < > | may be typed into the prefix.
    ui->lineEdit_fileName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]+$")), ui->lineEdit_fileName));
    connect(ui->lineEdit_fileName, &QLineEdit::textChanged, this, &Dialog_AquireInto::updateExample);
    connect(ui->spin_index, QOverload<int>::of(&QSpinBox::valueChanged), this, &Dialog_AquireInto::updateExample);
    connect(ui->cbox_digit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_AquireInto::updateExample);

    // Filling can change the selection, and that loads a section through the combo's slot; loading
    // the current scheme afterwards makes its values the ones shown.
    fillSchemeList(ui->comboBox_cfgScheme);
    setCfgBaseOnSection(getCurrentCfgName());

    // A proposed index replaces the scheme's own start index in the field, but it is written to
    // storage at once only when the default scheme is current.
    if (index != -1) {
        ui->spin_index->setValue(index);
        if (getCurrentCfgName() == defaultSchemeName())
            saveCfgValue(sectionOf(defaultSchemeName()).c_str(), "startIndex", index);
    }
    updateExample();
    updateEnableStates();
}

Dialog_AquireInto::~Dialog_AquireInto()
{
    delete ui;
}

void Dialog_AquireInto::updateExample()
{
    // Width is the digit choice plus one, padded with '0': value 7 with digit index 2 gives "007".
    // A wider value such as 1234 is not cut down.
    const QString number = QString("%1").arg(ui->spin_index->value(), ui->cbox_digit->currentIndex() + 1, 10, QChar('0'));
    ui->lab_digitExp->setText(tr("e.g. '%1%2'").arg(ui->lineEdit_fileName->text(), number));
}

void Dialog_AquireInto::updateEnableStates()
{
    const int format = ui->cbox_format->currentIndex();
    ui->btn_option->setEnabled(saveFormatHasOptions(format));
    // Multi-page output is offered only for the formats from SaveFormat_TIF through
    // SaveFormat_GIF, in enum order.
    ui->cbtn_multiFile->setEnabled(format >= SaveFormat_TIF && format <= SaveFormat_GIF);
    const bool multi = ui->cbtn_multiFile->isChecked();
    ui->radio_multiAll->setEnabled(multi);
    ui->radio_multiCustom->setEnabled(multi);
    // A page count is needed only when multi-page output is on and the custom page mode is
    // selected.
    ui->spinBox_multiPages->setEnabled(multi && ui->radio_multiCustom->isChecked());
    // Scanning needs a target folder, so an empty directory field turns off OK & Scan.
    ui->pushButton_okAndScan->setEnabled(!ui->lineEdit_directory->text().isEmpty());
}

AquireIntoSaveParam Dialog_AquireInto::getSaveParam() const
{
    AquireIntoSaveParam p;
    p.savePath = ui->lineEdit_directory->text();
    p.subFolderByTime = ui->cbtn_subFolder->isChecked();
    p.subFolderByBlank = ui->cbtn_subFolderByBlank->isChecked();
    p.subFolderByColor = ui->cbtn_subFolderByColor->isChecked();
    // Quality and compression come from SaveParam rather than from the scheme's section, so
    // switching schemes does not change them.
    const SaveParam save = SaveParam::load();
    p.jpegQuality = save.jpegQuality;
    p.tiffCompBW = save.tiffCompBW;
    p.tiffCompClr = save.tiffCompClr;
    p.tiffQuality = save.tiffQuality;
    p.namePrefix = ui->lineEdit_fileName->text();
    p.fileIndex = ui->spin_index->value();
    p.digit = ui->cbox_digit->currentIndex() + 1;
    p.evenOdd = ui->cbox_evenOdd->currentIndex();
    const QString extension = saveFormatExtension(ui->cbox_format->currentIndex());
    // The extension without its first character, for example ".tif" gives "tif"; an empty
    // extension falls back to "jpg".
    p.suffix = extension.isEmpty() ? QStringLiteral("jpg") : extension.mid(1);
    p.multiFile = ui->cbtn_multiFile->isChecked();
    p.multiMode = ui->radio_multiCustom->isChecked() ? 1 : 0;
    p.multiPages = ui->spinBox_multiPages->value();
    return p;
}

void Dialog_AquireInto::setCfgBaseOnSection(const QString& name)
{
    // Kept as a named local so that section points to valid text for every call below.
    const std::string s = sectionOf(name);
    const char* section = s.c_str();
    ui->lineEdit_directory->setText(getCfgValue(section, "aquireIntoPath", defaultAquireIntoPath()));
    ui->cbtn_subFolder->setChecked(getCfgValue(section, "subFolderByTime", false));
    ui->cbtn_subFolderByBlank->setChecked(getCfgValue(section, "subFolderByBlank", false));
    ui->cbtn_subFolderByColor->setChecked(getCfgValue(section, "subFolderByColor", false));
    // A section that lacks a key gets these defaults: this prefix, start 1, digit index 2 (three
    // digits), and no subfolders.
    ui->lineEdit_fileName->setText(getCfgValue(section, "namePrefix", "NYScan"));
    ui->spin_index->setValue(getCfgValue(section, "startIndex", 1));
    // Clamped to the combo ranges: a stored digit of 9 becomes 4, and a stored evenOdd of -1
    // becomes 0.
    ui->cbox_digit->setCurrentIndex(qBound(0, getCfgValue(section, "digit", 2), 4));
    ui->cbox_evenOdd->setCurrentIndex(qBound(0, getCfgValue(section, "evenOdd", 0), 2));
    // Values past the list (a newer or damaged configuration) read as JPG.
    int format = getCfgValue(section, "format", 0);
    if (format < 0 || format >= SaveFormat_Count)
        format = SaveFormat_JPG;
    ui->cbox_format->setCurrentIndex(format);
    // The stored multiFile flag is honoured only for formats after SaveFormat_PBM in enum order.
    ui->cbtn_multiFile->setChecked(format > SaveFormat_PBM && getCfgValue(section, "multiFile", false));
    const bool custom = getCfgValue(section, "multiCustom", false);
    const bool all = getCfgValue(section, "multiAll", true);
    // multiCustom wins over multiAll; when both are false, the radios keep whatever state they
    // had.
    if (custom)
        ui->radio_multiCustom->setChecked(true);
    else if (all)
        ui->radio_multiAll->setChecked(true);
    ui->spinBox_multiPages->setValue(getCfgValue(section, "multiPages", 1));
    // The example label and the enabled states are recomputed here, so the fields and their
    // controls match the freshly loaded values.
    updateExample();
    updateEnableStates();
}

void Dialog_AquireInto::saveCfgBaseOnSection(const QString& name)
{
    const std::string s = sectionOf(name);
    const char* section = s.c_str();
    saveCfgValue(section, "aquireIntoPath", ui->lineEdit_directory->text());
    saveCfgValue(section, "namePrefix", ui->lineEdit_fileName->text());
    saveCfgValue(section, "subFolderByTime", ui->cbtn_subFolder->isChecked());
    saveCfgValue(section, "subFolderByBlank", ui->cbtn_subFolderByBlank->isChecked());
    saveCfgValue(section, "subFolderByColor", ui->cbtn_subFolderByColor->isChecked());
    saveCfgValue(section, "startIndex", ui->spin_index->value());
    // Stored as the combo index, not as a count of digits; getSaveParam adds 1.
    saveCfgValue(section, "digit", ui->cbox_digit->currentIndex());
    saveCfgValue(section, "evenOdd", ui->cbox_evenOdd->currentIndex());
    saveCfgValue(section, "format", ui->cbox_format->currentIndex());
    saveCfgValue(section, "multiFile", ui->cbtn_multiFile->isChecked());
    // Both radio states are written; on loading, multiCustom takes precedence.
    saveCfgValue(section, "multiAll", ui->radio_multiAll->isChecked());
    saveCfgValue(section, "multiPages", ui->spinBox_multiPages->value());
    saveCfgValue(section, "multiCustom", ui->radio_multiCustom->isChecked());
}

void Dialog_AquireInto::setConfig(const QString& name)
{
    // Only a name already listed in this dialog's combo is accepted; anything else changes
    // nothing.
    if (ui->comboBox_cfgScheme->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return;
    setCfgBaseOnSection(name);
    saveCfgValue(kAquire, "currentKeyName", name);
    // Writing the loaded fields back fills every key of the section, including keys that had only
    // been read as defaults.
    saveCfgBaseOnSection(name);
}

void Dialog_AquireInto::replaceCfgName(const QString& oldName, const QString& newName)
{
    // The current name moves with the rename, so the renamed scheme stays current.
    if (getCurrentCfgName() == oldName)
        saveCfgValue(kAquire, "currentKeyName", newName);
    QStringList names = storedNames();
    // Every stored entry equal to oldName is replaced, duplicates included.
    for (QString& n : names) {
        if (n == oldName)
            n = newName;
    }
    saveCfgValue(kAquire, "cfgNameList", names.join(','));
    // The file's section is renamed as well, so the scheme keeps its saved settings under the new
    // name.
    KxBase_RenameProfileSection(getStdString(getCfgFilePath()).c_str(), sectionOf(oldName).c_str(),
                                sectionOf(newName).c_str());
}

bool Dialog_AquireInto::isNameTaken(const QString& name) const
{
    // The combo includes the default entry, so its text is taken as well.
    return ui->comboBox_cfgScheme->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0
        || reservedSections().contains(name);
}

void Dialog_AquireInto::on_comboBox_cfgScheme_currentTextChanged(const QString& text)
{
    // The default entry at index 0 cannot be renamed, deleted or saved with the Save button.
    const bool named = ui->comboBox_cfgScheme->currentIndex() > 0;
    ui->pbtn_changeName->setEnabled(named);
    ui->pbtn_delete->setEnabled(named);
    ui->pushButton_save->setEnabled(named);
    // Every selection change loads that scheme's section into the fields, replacing any edits that
    // were not saved.
    setCfgBaseOnSection(text);
}

void Dialog_AquireInto::on_pbtn_foundScheme_clicked()
{
    // Proposes the current scheme's name, or the selected entry's text when no name is stored.
    QString proposed = getCurrentCfgName();
    if (proposed.isEmpty())
        proposed = ui->comboBox_cfgScheme->currentText();
    Dialog_Input input(this);
    input.init_value(proposed);
    if (input.exec() != QDialog::Accepted)
        return;
    const QString name = input.get_inputting_value();
    if (isNameTaken(name)) {
        QMessageBox::information(this, tr("tips"), tr("The configuration scheme already exists"));
        return;
    }
    ui->comboBox_cfgScheme->addItem(name);
    const QString stored = getCfgValue(kAquire, "cfgNameList", QString());
    // With an empty list the name is stored alone, so no leading comma appears; otherwise it is
    // appended unless it is already there.
    if (stored.isEmpty())
        saveCfgValue(kAquire, "cfgNameList", name);
    else if (!stored.split(',', Qt::KeepEmptyParts).contains(name))
        saveCfgValue(kAquire, "cfgNameList", stored + "," + name);
    // The fields are written into the new section first, so loading it right after shows the same
    // values.
    saveCfgBaseOnSection(name);
    setCfgBaseOnSection(name);
    // The new entry is last; selecting it also fires the selection slot, which loads the section
    // once more.
    ui->comboBox_cfgScheme->setCurrentIndex(ui->comboBox_cfgScheme->count() - 1);
    emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pbtn_changeName_clicked()
{
    const QString oldName = ui->comboBox_cfgScheme->currentText();
    Dialog_Input input(this);
    input.init_value(oldName);
    if (input.exec() != QDialog::Accepted)
        return;
    const QString newName = input.get_inputting_value();
    if (isNameTaken(newName)) {
        QMessageBox::information(this, tr("tips"), tr("The configuration scheme already exists"));
        return;
    }
    // Storage first, so that loading the entry under its new name finds it.
    replaceCfgName(oldName, newName);
    const int pos = ui->comboBox_cfgScheme->currentIndex();
    ui->comboBox_cfgScheme->setItemText(pos, newName);
    ui->comboBox_cfgScheme->setCurrentIndex(pos);
    setCfgBaseOnSection(newName);
    emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pbtn_delete_clicked()
{
    const int pos = ui->comboBox_cfgScheme->currentIndex();
    // The default entry, or no selection at all, cannot be deleted.
    if (pos <= 0)
        return;
    const QString name = ui->comboBox_cfgScheme->currentText();
    ui->comboBox_cfgScheme->removeItem(pos);
    QStringList names = storedNames();
    // removeAll drops every copy of the name, not just the first one.
    names.removeAll(name);
    saveCfgValue(kAquire, "cfgNameList", names.join(','));
    KxBase_RemoveProfileSection(getStdString(getCfgFilePath()).c_str(), sectionOf(name).c_str());

    // Removing the entry moved the selection; the default is selected explicitly and made current.
    ui->comboBox_cfgScheme->setCurrentIndex(0);
    const QString def = ui->comboBox_cfgScheme->currentText();
    saveCfgValue(kAquire, "currentKeyName", def);
    setCfgBaseOnSection(def);
    emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pbtn_deleteAll_clicked()
{
    ui->comboBox_cfgScheme->clear();
    ui->comboBox_cfgScheme->addItem(defaultSchemeName());
    const std::string file = getStdString(getCfgFilePath());
    // The names are read before the list is cleared below; in the other order nothing would be
    // left to remove.
    for (const QString& name : storedNames()) {
        // Empty parts and the program's own sections are skipped, so only scheme sections are
        // removed.
        if (!name.isEmpty() && !reservedSections().contains(name))
            KxBase_RemoveProfileSection(file.c_str(), sectionOf(name).c_str());
    }
    saveCfgValue(kAquire, "cfgNameList", QString());
    ui->comboBox_cfgScheme->setCurrentIndex(0);
    const QString def = ui->comboBox_cfgScheme->currentText();
    saveCfgValue(kAquire, "currentKeyName", def);
    setCfgBaseOnSection(def);
    emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pushButton_save_clicked()
{
    // Writes the fields into the selected scheme's section; for the default entry this button is
    // disabled.
    saveCfgBaseOnSection(ui->comboBox_cfgScheme->currentText());
}

void Dialog_AquireInto::on_pbtn_restore_clicked()
{
    // Only the fields change; nothing is stored until a later save or accept.
    setCfgBaseOnSection(QString());
}

void Dialog_AquireInto::on_btn_directory_clicked()
{
    QString dir = QFileDialog::getExistingDirectory(this, tr("Browse directory"), QString(),
                                                    QFileDialog::ShowDirsOnly);
    // A cancelled folder choice returns an empty string and leaves the field as it was.
    if (dir.isEmpty())
        return;
    // A trailing '/' is added, for example "/scans" becomes "/scans/".
    if (!dir.endsWith('/'))
        dir += '/';
    ui->lineEdit_directory->setText(getStdFileName(dir));
}

void Dialog_AquireInto::on_btn_option_clicked()
{
    Dialog_WriteSettings settings(ui->cbox_format->currentIndex(), this);
    settings.exec();
}

void Dialog_AquireInto::on_cbox_format_currentIndexChanged(int index)
{
    const bool multiPage = index >= SaveFormat_TIF && index <= SaveFormat_GIF;
    ui->cbtn_multiFile->setEnabled(multiPage);
    // Unchecking also fires on_cbtn_multiFile_toggled, which turns off the page-mode radios.
    if (!multiPage)
        ui->cbtn_multiFile->setChecked(false);
    ui->btn_option->setEnabled(saveFormatHasOptions(index));
}

void Dialog_AquireInto::on_cbtn_multiFile_toggled(bool checked)
{
    ui->radio_multiAll->setEnabled(checked);
    ui->radio_multiCustom->setEnabled(checked);
    // The page count needs both multi-page output and the custom mode.
    ui->spinBox_multiPages->setEnabled(checked && ui->radio_multiCustom->isChecked());
}

void Dialog_AquireInto::on_radio_multiCustom_toggled(bool checked)
{
    ui->spinBox_multiPages->setEnabled(checked && ui->cbtn_multiFile->isEnabled());
}

void Dialog_AquireInto::on_lineEdit_directory_textChanged(const QString& text)
{
    ui->pushButton_okAndScan->setEnabled(!text.isEmpty());
}

void Dialog_AquireInto::on_pushButton_okAndScan_clicked()
{
    const QString name = ui->comboBox_cfgScheme->currentText();
    // For a named scheme, accepting only makes sure it is listed; its fields reach its section
    // through Save or on creation. The default scheme's fields are written on every accept.
    if (ui->comboBox_cfgScheme->currentIndex() > 0) {
        // SkipEmptyParts drops empty parts, so the list written back holds none.
        QStringList names = getCfgValue(kAquire, "cfgNameList", QString()).split(',', Qt::SkipEmptyParts);
        if (!names.contains(name)) {
            names.append(name);
            saveCfgValue(kAquire, "cfgNameList", names.join(','));
        }
    } else {
        saveCfgBaseOnSection(name);
    }
    // Stored before the signal, so receivers that call getCurrentCfgName already see the chosen
    // scheme.
    saveCfgValue(kAquire, "currentKeyName", name);
    emit reloadAcquireIntoCfg();
    accept();
}

void Dialog_AquireInto::on_pushButton_Cancel_clicked()
{
    reject();
}
