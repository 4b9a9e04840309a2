// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_export.h"
#include "ui_dialog_export.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QRegExp>
#include <QRegExpValidator>

#include <algorithm>

#include "configstore.h"
#include "dialog_writesettings.h"

namespace {

// These values are the button ids in the range group and are also what "exportType" stores, so
// their order must not change.
enum RangeChoice { Range_Chosen = 0, Range_All = 1, Range_Nominated = 2 };

// This dialog's entry among the remembered dialog folders.
constexpr char kFolderKey[] = "export";

// Flag bits of the export formats: 1 compression options, 2 several pages.
constexpr int kHasOptions = 1;
// Formats with both bits set (value 3) enable both the options button and the multi-page box.
constexpr int kMultiPage = 2;

struct SupportType {
    const char* ext;
    const char* description;
    int flags;
};

// Entry order sets the filter order, the index stored as "suffix" and the format index passed to
// the write-settings dialog; reordering changes what existing configurations select.
const SupportType kSupportTypes[] = {
    {".jpg", QT_TRANSLATE_NOOP("Dialog_Export", "JPG - JPEG / JFIF"), 1},
    {".bmp", QT_TRANSLATE_NOOP("Dialog_Export", "BMP - Windows Bitmap"), 0},
    {".png", QT_TRANSLATE_NOOP("Dialog_Export", "PNG - Portable Network Graphics"), 0},
    {".ppm", QT_TRANSLATE_NOOP("Dialog_Export", "PPM - Portable PixMap"), 0},
    {".pgm", QT_TRANSLATE_NOOP("Dialog_Export", "PGM - Portable GreyMap"), 0},
    {".pbm", QT_TRANSLATE_NOOP("Dialog_Export", "PBM - Portable BitMap"), 0},
    {".tif", QT_TRANSLATE_NOOP("Dialog_Export", "TIF - TIFF Revision 6"), 3},
    {".pdf", QT_TRANSLATE_NOOP("Dialog_Export", "PDF - Portable Document Format"), 3},
    {".ofd", QT_TRANSLATE_NOOP("Dialog_Export", "OFD - Open Fixed-layout Document"), 3},
    {".gif", QT_TRANSLATE_NOOP("Dialog_Export", "GIF - Graphics Interchange Format"), 2},
};
// Element count of the table, used to check stored and looked-up indexes.
constexpr int kTypeCount = int(sizeof kSupportTypes / sizeof *kSupportTypes);

QString filterOf(int index)
{
    const SupportType& t = kSupportTypes[index];
    // Builds a filter such as "PNG - Portable Network Graphics(*.png)"; the translated description
    // is part of the string, so indexOf in on_filterSelected must compare against this same list.
    return Dialog_Export::tr(t.description) + QStringLiteral("(*") + QLatin1String(t.ext) + QLatin1Char(')');
}

// One part of a page range: "N" or "A-B". Returns false when it is illegal.
bool parsePart(const QString& part, int pageCount, int* first, int* last)
{
    QString number1, number2;
    bool second = false;
    // Splits the text at the first '-': "3-5" gives number1 "3" and number2 "5". A leading '-' or
    // a second '-' is rejected here.
    for (const QChar c : part) {
        if (c == QLatin1Char('-')) {
            if (number1.isEmpty() || second)
                return false;
            second = true;
        } else if (second) {
            number2 += c;
        } else {
            number1 += c;
        }
    }
    // A bare "3-" or an empty part (from "1,,2" or a trailing comma) fails here.
    if (number1.isEmpty() || (second && number2.isEmpty()))
        return false;
    bool ok1 = false, ok2 = true;
    const int a = number1.toInt(&ok1);
    const int b = second ? number2.toInt(&ok2) : a;
    // Pages are counted from 1 and a range may not run backwards: with pageCount 10, "0", "5-3"
    // and "11" all fail, while "4-4" is legal.
    if (!ok1 || !ok2 || a < 1 || a > b || b > pageCount)
        return false;
    *first = a;
    *last = b;
    return true;
}

// Ascending order for std::sort in makeSaveIndexs.
bool indexSortCompare(int a, int b)
{
    return a < b;
}

// Equality for std::unique, which drops adjacent duplicates once the list is sorted.
bool indexUniqueCompare(int a, int b)
{
    return a == b;
}

} // namespace

// chosenIndexs is copied, so later changes to the caller's selection do not affect what "Chosen"
// exports.
Dialog_Export::Dialog_Export(int pageCount, const std::vector<int>& chosenIndexs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
    , ui(new Ui::Dialog_Export)
    , m_pageCount(pageCount)
    , m_chosenIndexs(chosenIndexs)
{
    ui->setupUi(this);
    resize(650, 530);

    // The file dialog is a child of this dialog and is embedded as a widget, not opened as its own
    // window.
    m_fileDialog = new QFileDialog(this);
    m_fileDialog->setObjectName(QStringLiteral("fileDialog"));
    m_fileDialog->setAcceptMode(QFileDialog::AcceptSave);
    // The names written are decided (and asked about) only once the page
    // range is known, so the file dialog does not ask about replacing.
    m_fileDialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly | QFileDialog::DontConfirmOverwrite);
    // Clearing the window-type bits turns the file dialog into a plain child widget that can sit
    // in the layout.
    m_fileDialog->setWindowFlags(m_fileDialog->windowFlags() & ~Qt::WindowType_Mask);
    m_fileDialog->setSizeGripEnabled(false);
    m_fileDialog->setDirectory(startFolder());
    ui->verticalLayout->insertWidget(0, m_fileDialog);

    const QRegExp nameRule(QStringLiteral("[^\\\\:*?\"<>|]+$"), Qt::CaseSensitive, QRegExp::RegExp);
    // Applies to every file-name edit found by that object name inside the file dialog.
    for (QLineEdit* edit : m_fileDialog->findChildren<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setValidator(new QRegExpValidator(nameRule, edit));

    QStringList filters;
    for (int i = 0; i < kTypeCount; ++i)
        filters << filterOf(i);
    m_fileDialog->setNameFilters(filters);
    // Accepting the file dialog runs this dialog's accept logic; rejecting it closes the whole
    // export dialog.
    connect(m_fileDialog, &QFileDialog::accepted, this, &Dialog_Export::on_dialog_accepted);
    connect(m_fileDialog, &QFileDialog::rejected, this, &QDialog::close);
    connect(m_fileDialog, &QFileDialog::filterSelected, this, &Dialog_Export::on_filterSelected);

    init_custom_file_dlg(m_fileDialog);

    // Ids come from RangeChoice, so checkedId can be stored directly as "exportType".
    m_rangeGroup = new QButtonGroup(this);
    m_rangeGroup->addButton(ui->radio_chosen, Range_Chosen);
    m_rangeGroup->addButton(ui->radio_all, Range_All);
    m_rangeGroup->addButton(ui->radio_nominate, Range_Nominated);
    m_rangeGroup->setExclusive(true);
    ui->edit_pages->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9,-]+$")), ui->edit_pages));

    // A stored index outside the table falls back to the first format (JPG).
    int suffix = getCfgValue("export", "suffix", 0);
    if (suffix < 0 || suffix >= kTypeCount)
        suffix = 0;
    m_fileDialog->selectNameFilter(filters[suffix]);
    m_formatIndex = suffix;
    m_ext = QLatin1String(kSupportTypes[suffix].ext);
    // Multi-page and options are enabled from the stored format's flags; the stored multi-page
    // choice is restored even when the box is disabled.
    ui->cbox_multiPage->setEnabled(kSupportTypes[suffix].flags & kMultiPage);
    ui->cbox_multiPage->setChecked(getCfgValue("export", "saveAsMulti", false));
    ui->btn_option->setEnabled(kSupportTypes[suffix].flags & kHasOptions);

    const int exportType = getCfgValue("export", "exportType", 0);
    ui->label_warning->setText(tr("Input is not valid.\nPage range will be 'Chosen Pages'."));
    // Any stored value other than Chosen or All selects the typed page range.
    if (exportType == Range_Chosen || exportType == Range_All) {
        (exportType == Range_Chosen ? ui->radio_chosen : ui->radio_all)->setChecked(true);
        ui->label_page->setEnabled(false);
        ui->edit_pages->setEnabled(false);
        ui->label_warning->hide();
    } else {
        ui->radio_nominate->setChecked(true);
        ui->label_page->setEnabled(true);
        ui->edit_pages->setEnabled(true);
        ui->label_warning->show();
    }
}

Dialog_Export::~Dialog_Export()
{
    delete ui;
}

QString Dialog_Export::startFolder()
{
    // The folder the last export went to, else the documents folder.
    return dialogStartFolder(kFolderKey);
}

bool Dialog_Export::isSaveAsMultiPage() const
{
    return ui->cbox_multiPage->isChecked();
}

int Dialog_Export::getJpegQuality() const
{
    return SaveParam::load().jpegQuality;
}

int Dialog_Export::getTiffCompressionBW() const
{
    return SaveParam::load().tiffCompBW;
}

int Dialog_Export::getTiffCompression() const
{
    return SaveParam::load().tiffCompClr;
}

int Dialog_Export::getTiffQuality() const
{
    return SaveParam::load().tiffQuality;
}

void Dialog_Export::on_filterSelected(const QString& filter)
{
    // A filter that is not in the list falls back to index 0, so m_formatIndex always indexes the
    // table.
    m_formatIndex = m_fileDialog->nameFilters().indexOf(filter);
    if (m_formatIndex < 0 || m_formatIndex >= kTypeCount)
        m_formatIndex = 0;
    const SupportType& t = kSupportTypes[m_formatIndex];
    ui->cbox_multiPage->setEnabled(t.flags & kMultiPage);
    // Unchecks multi-page when the new format cannot hold several pages, so an earlier choice does
    // not carry over.
    if (!(t.flags & kMultiPage))
        ui->cbox_multiPage->setChecked(false);
    ui->btn_option->setEnabled(t.flags & kHasOptions);
    m_ext = QLatin1String(t.ext);
    // The name the file dialog holds follows the new extension.
    if (m_customNameEdit && m_customNameEdit->isVisible())
        setDialogName(m_customNameEdit->text());
}

void Dialog_Export::on_btn_option_clicked()
{
    // Modal: the options are written to the configuration by that dialog and read back later
    // through the get functions.
    Dialog_WriteSettings dlg(m_formatIndex, this);
    dlg.exec();
}

void Dialog_Export::on_radio_nominate_toggled(bool checked)
{
    ui->label_page->setEnabled(checked);
    ui->edit_pages->setEnabled(checked);
    // Leaving the page-range choice hides the warning, since the typed text no longer matters.
    if (checked)
        updateWarning();
    else
        ui->label_warning->hide();
}

void Dialog_Export::on_edit_pages_textChanged(const QString&)
{
    if (ui->radio_nominate->isChecked())
        updateWarning();
}

void Dialog_Export::updateWarning()
{
    // Shown while the typed range is not legal; in that case makeSaveIndexs falls back to the
    // chosen pages, as the warning says.
    ui->label_warning->setVisible(!isNominatedPagesLegal(ui->edit_pages->text()));
}

bool Dialog_Export::isNominatedPagesLegal(const QString& text) const
{
    // Empty text is not legal, although makeSaveIndexs treats it as the chosen pages.
    if (text.isEmpty())
        return false;
    // Empty parts are kept so that "1,,3" or "2," are rejected instead of silently accepted.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        int a, b;
        if (!parsePart(part, m_pageCount, &a, &b))
            return false;
    }
    return true;
}

// The result is a sorted list of 0-based indexes with no duplicates, whichever range button is
// checked.
void Dialog_Export::makeSaveIndexs()
{
    m_saveIndexs.clear();
    if (ui->radio_chosen->isChecked()) {
        m_saveIndexs = m_chosenIndexs;
    } else if (ui->radio_all->isChecked()) {
        for (int i = 0; i < m_pageCount; ++i)
            m_saveIndexs.push_back(i);
    } else {
        Q_ASSERT(ui->radio_nominate->isChecked());
        const QString text = ui->edit_pages->text();
        if (text.isEmpty()) {
            m_saveIndexs = m_chosenIndexs;
        } else {
            for (const QString& part : text.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
                int a, b;
                if (!parsePart(part, m_pageCount, &a, &b)) {
                    // One illegal part replaces everything gathered so far with the chosen pages,
                    // so a bad range never exports only part of what was typed.
                    m_saveIndexs = m_chosenIndexs;
                    break;
                }
                // Converts 1-based pages to 0-based indexes: with pageCount 10, "3-5,4" pushes
                // 2,3,4,3.
                for (int i = a; i <= b; ++i)
                    m_saveIndexs.push_back(i - 1);
            }
        }
    }
    std::sort(m_saveIndexs.begin(), m_saveIndexs.end(), indexSortCompare);
    // Continuing the example, sorting gives 2,3,3,4 and unique leaves 2,3,4.
    m_saveIndexs.erase(std::unique(m_saveIndexs.begin(), m_saveIndexs.end(), indexUniqueCompare), m_saveIndexs.end());
}

void Dialog_Export::on_file_dialog_textChanged(const QString& text)
{
    // The reaction depends on which edit or list sent the text.
    QObject* from = file_dialog_sender();
    if (from == m_fileNameEdit) {
        // The hidden name edit changed: the visible edit is given the same text.
        m_customNameEdit->setText(text);
    } else if (from == m_customNameEdit) {
        if (m_fileListView && m_fileListView->selectionModel())
            m_fileListView->selectionModel()->clearSelection();
        // The user typed a name: any list selection is cleared so it does not override the typed
        // name, and the hidden edit is given the name with the extension.
        setDialogName(text);
    } else {
        // A list entry became current: its name goes into the visible edit.
        const QSignalBlocker quiet(m_customNameEdit);
        // Blocking the visible edit's signals keeps this from coming back as typed text, which
        // would clear the list selection that just made it current; only the part after the last
        // '/' is shown.
        m_customNameEdit->setText(text.mid(text.lastIndexOf(QLatin1Char('/')) + 1));
    }
}

void Dialog_Export::setDialogName(const QString& typed)
{
    if (!m_fileNameEdit)
        return;
    QString name = typed;
    const int dot = typed.lastIndexOf(QLatin1Char('.'));
    const int slash = typed.lastIndexOf(QLatin1Char('/'));
    // An empty name stays empty: the file dialog then has nothing to accept;
    // a folder ("…/") is left as it is, so that accepting it opens it.
    if (!typed.isEmpty() && slash != typed.size() - 1
        && (dot <= slash || typed.mid(dot).compare(m_ext, Qt::CaseInsensitive) != 0))
        name += m_ext;
    m_fileNameEdit->setText(name);
}

void Dialog_Export::on_file_dialog_returnPressed()
{
    // A typed folder ("…/") that exists is opened rather than accepted.
    const QString typed = m_customNameEdit ? m_customNameEdit->text() : QString();
    if (typed.endsWith(QLatin1Char('/'))) {
        // A relative folder is resolved against the folder the file dialog is showing.
        const QString folder = m_fileDialog->directory().absoluteFilePath(typed);
        if (QFileInfo(folder).isDir()) {
            m_fileDialog->setDirectory(folder);
            m_customNameEdit->clear();
            return;
        }
    }
    // Anything else is submitted as if the save button had been pressed.
    if (m_saveButton)
        emit m_saveButton->clicked();
}

void Dialog_Export::on_dialog_accepted()
{
    // Uses the format chosen in the filter list, not the extension that was typed.
    const QString ext = QLatin1String(kSupportTypes[m_formatIndex].ext);
    Q_ASSERT(!ext.isEmpty());
    const QStringList files = m_fileDialog->selectedFiles();
    const QString file = files.isEmpty() ? QString() : files.first();
    // Splits at the last '/'. A name with no '/' gives an empty folder, which fails the isDir test
    // below.
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    QString folder = file.left(slash + 1);
    QString name = file.mid(slash + 1);
    // A name typed with a folder part lands in that folder, which must exist;
    // otherwise the user keeps choosing.
    if (!QFileInfo(folder).isDir()) {
        QMessageBox::warning(this, windowTitle(), missingFolderMessage(folder));
        // Accepting hid the embedded file dialog, so it is shown again for another choice.
        m_fileDialog->show();
        return;
    }
    // Removes the format's extension in any letter case: "scan.PDF" gives the name "scan"; the
    // extension is stored apart in m_saveExt.
    if (name.endsWith(ext, Qt::CaseInsensitive))
        name.chop(ext.size());
    // The worker appends the name straight to the folder: keep its "/".
    folder = getStdFileName(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_savePath = folder;
    m_saveName = name;
    m_saveExt = ext;
    // The page range is read only now, so edits made after choosing the file still count.
    makeSaveIndexs();
    rememberDialogFolder(kFolderKey, folder);

    saveCfgValue("export", "suffix", m_formatIndex);
    // checkedId is the RangeChoice value of the checked button, restored by the constructor.
    saveCfgValue("export", "exportType", m_rangeGroup->checkedId());
    saveCfgValue("export", "saveAsMulti", ui->cbox_multiPage->isChecked());
    accept();
}
