// SPDX-License-Identifier: GPL-3.0-or-later
// The device-choice dialog and the settings dialog built from a device's
// SANE options.
#include "nysane_internal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>

namespace nysane {

namespace {

// The dialogs speak the program's language: their texts are in the context
// "KxSane" of the program's translation files, and the translators the
// program installs on the application translate them here.

bool haveWidgetsApp()
{
    // A plain QCoreApplication or QGuiApplication fails this test, and both dialogs then refuse to
    // open.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A null SANE string becomes an empty QString.
QString fromSane(const char* s)
{
    return QString::fromUtf8(s ? s : "");
}

// Everything the dialog needs of one option, copied out of the backend so
// that no descriptor pointer outlives the lock or a reload.
struct OptionData {
    SANE_Int index = 0;
    std::string name;
    QString title, desc;
    SANE_Value_Type type = SANE_TYPE_INT;
    SANE_Unit unit = SANE_UNIT_NONE;
    SANE_Int size = 0;
    SANE_Int cap = 0;
    SANE_Constraint_Type constraint = SANE_CONSTRAINT_NONE;
    SANE_Word rangeMin = 0, rangeMax = 0, rangeQuant = 0;
    std::vector<SANE_Word> words;
    QStringList strings;
    bool hasValue = false;
    std::string value;

    bool active() const { return SANE_OPTION_IS_ACTIVE(cap); }
    bool settable() const { return SANE_OPTION_IS_SETTABLE(cap); }
    // Counts as an array when the value is wider than one word: an INT option of size 12 holds
    // three words and is edited as comma-separated text.
    bool isArray() const
    {
        return (type == SANE_TYPE_INT || type == SANE_TYPE_FIXED) && size > (SANE_Int)sizeof(SANE_Word);
    }
};

// Copies every descriptor from option 1 on, while the caller holds saneMutex. Groups and buttons
// get no value read; for the others, hasValue is false when readOption fails.
std::vector<OptionData> readAllOptions(SANE_Handle h)
{
    std::vector<OptionData> all;
    SANE_Int n = optionCount(h);
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d)
            continue;
        OptionData o;
        o.index = i;
        o.name = d->name ? d->name : "";
        o.title = fromSane(d->title);
        o.desc = fromSane(d->desc);
        o.type = d->type;
        o.unit = d->unit;
        o.size = d->size;
        o.cap = d->cap;
        o.constraint = d->constraint_type;
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            o.rangeMin = d->constraint.range->min;
            o.rangeMax = d->constraint.range->max;
            o.rangeQuant = d->constraint.range->quant;
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            // A SANE word list begins with its own length, so the words are entries 1 to count.
            SANE_Int count = d->constraint.word_list[0];
            for (SANE_Int k = 1; k <= count; ++k)
                o.words.push_back(d->constraint.word_list[k]);
        } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
            // A SANE string list ends with a null pointer.
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                o.strings << fromSane(*s);
        }
        if (o.type != SANE_TYPE_GROUP && o.type != SANE_TYPE_BUTTON)
            o.hasValue = readOption(h, i, d, o.value);
        all.push_back(std::move(o));
    }
    return all;
}

// Each suffix starts with a space so it can be appended directly after the number in spin boxes
// and combo items.
QString unitSuffix(SANE_Unit unit)
{
    switch (unit) {
    case SANE_UNIT_PIXEL: return QStringLiteral(" px");
    case SANE_UNIT_BIT: return QStringLiteral(" bit");
    case SANE_UNIT_MM: return QStringLiteral(" mm");
    case SANE_UNIT_DPI: return QStringLiteral(" dpi");
    case SANE_UNIT_PERCENT: return QStringLiteral(" %");
    case SANE_UNIT_MICROSECOND: return QStringLiteral(" µs");
    default: return QString();
    }
}

// SANE_UNFIX turns a fixed-point word into its value: 65536 gives 1.0. INT words are taken as they
// are.
double toNumber(const OptionData& o, SANE_Word w)
{
    return o.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : (double)w;
}

std::string numberText(const OptionData& o, SANE_Word w)
{
    return o.type == SANE_TYPE_FIXED ? fixedToText(w) : std::to_string(w);
}

// These are the options that build places in the common box, including any whose name contains
// "duplex". The advanced section skips them so that none is shown twice.
bool isCommon(const std::string& name)
{
    static const char* const names[] = {SANE_NAME_SCAN_SOURCE, SANE_NAME_SCAN_MODE, SANE_NAME_BIT_DEPTH,
                                        SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION,
                                        SANE_NAME_SCAN_Y_RESOLUTION, SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y,
                                        SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    for (const char* n : names)
        if (name == n)
            return true;
    return name.find("duplex") != std::string::npos;
}

struct PaperSize {
    const char* label;
    double width, height; // mm
};

// Offered by addPageSize only when they fit the device's scan area, sizes in millimetres.
const PaperSize kPaperSizes[] = {
    {"A4", 210.0, 297.0}, {"A5", 148.0, 210.0}, {"A6", 105.0, 148.0}, {"B5", 176.0, 250.0},
    {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Owns a modal dialog whose form is rebuilt from the device's current options after every change
// the backend reports. It keeps the snapshot taken on opening, so that Cancel can put every option
// back and OK can tell which values changed.
class SettingsDialog {
public:
    SettingsDialog(KxSaneDevice dev, QWidget* parent)
        : m_dev(dev), m_dlg(parent)
    {
        m_dlg.setWindowTitle(QCoreApplication::translate("KxSane", "Scanner Settings") + QStringLiteral(" - ")
                             + fromSane(dev->entry.vendor.c_str())
                             + QLatin1Char(' ') + fromSane(dev->entry.model.c_str()));
        m_dlg.setObjectName(QStringLiteral("KxSaneSettingsDialog"));
        auto* layout = new QVBoxLayout(&m_dlg);
        m_scroll = new QScrollArea(&m_dlg);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setFrameShape(QFrame::NoFrame);
        layout->addWidget(m_scroll, 1);
        m_sizeLabel = new QLabel(&m_dlg);
        m_sizeLabel->setObjectName(QStringLiteral("imageSize"));
        layout->addWidget(m_sizeLabel);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &m_dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &m_dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &m_dlg, &QDialog::reject);
        layout->addWidget(buttons);
        m_dlg.resize(520, 600);
        {
            std::lock_guard<std::mutex> lock(m_dev->saneMutex);
            // The snapshot is taken before build, so it holds the values from before any edit in
            // this dialog.
            m_initial = snapshotOptions(m_dev->handle);
        }
        build();
    }

    // The handle lock is held for the whole restore or save, so no other call touches the options
    // in between.
    KxResult exec()
    {
        const int result = m_dlg.exec();
        std::lock_guard<std::mutex> lock(m_dev->saneMutex);
        if (result != QDialog::Accepted) {
            applyOptions(m_dev->handle, m_initial);
            return KX_E_REFUSED;
        }
        // A value is remembered when it is new or changed, or when it was remembered before, so
        // that its stored value follows the device. For example, resolution changed from 300 to
        // 600 is stored, while an untouched mode that was never remembered is not.
        std::map<std::string, std::string> before(m_initial.begin(), m_initial.end());
        // Kept: what the user changed now, and whatever was kept before.
        for (const auto& v : snapshotOptions(m_dev->handle)) {
            auto it = before.find(v.first);
            if (it == before.end() || it->second != v.second || isRemembered(m_dev->entry.name, v.first))
                rememberSetting(m_dev->entry.name, v.first, v.second);
        }
        KXSANE_LOG("KxSane: settings of %s accepted", m_dev->entry.name.c_str());
        return KX_OK;
    }

private:
    // Coalesces rebuilds: several option writes in one handler, such as the four corners of a page
    // size, lead to a single build.
    void scheduleRebuild()
    {
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        // Queued: the widget whose signal got us here must survive its handler.
        QTimer::singleShot(0, &m_dlg, [this]() {
            m_rebuildPending = false;
            build();
        });
    }

    // Looks the option up by name on every call, since a reload can renumber the options. The lock
    // is released before the UI is touched, because a rebuild takes the lock again.
    void setOption(const std::string& name, const std::string& text)
    {
        SANE_Int info = 0;
        SANE_Status st;
        {
            std::lock_guard<std::mutex> lock(m_dev->saneMutex);
            OptionRef ref = findOption(m_dev->handle, name.c_str());
            st = ref.desc ? writeOption(m_dev->handle, ref.index, ref.desc, text, &info) : SANE_STATUS_INVAL;
        }
        if (st != SANE_STATUS_GOOD) {
            KXSANE_LOG("KxSane: option %s refused: %s", name.c_str(), sane_strstatus(st));
            scheduleRebuild(); // show the value the device kept
            return;
        }
        // A reload can change which options exist or are active, and an inexact write means the
        // device kept a different value than the one asked for; both need a new form. Otherwise
        // only the size label can be stale.
        if (info & (SANE_INFO_RELOAD_OPTIONS | SANE_INFO_INEXACT))
            scheduleRebuild();
        else
            updateSizeLabel();
    }

    void updateSizeLabel()
    {
        SANE_Parameters p;
        SANE_Status st;
        {
            std::lock_guard<std::mutex> lock(m_dev->saneMutex);
            st = sane_get_parameters(m_dev->handle, &p);
        }
        if (st != SANE_STATUS_GOOD) {
            m_sizeLabel->clear();
            return;
        }
        // A negative line count means the backend cannot tell the height before scanning.
        if (p.lines < 0)
            m_sizeLabel->setText(
                QCoreApplication::translate("KxSane", "Image size: %1 pixels wide, height not known before the scan")
                    .arg(p.pixels_per_line));
        else
            m_sizeLabel->setText(
                QCoreApplication::translate("KxSane", "Image size: %1 × %2 pixels").arg(p.pixels_per_line).arg(p.lines));
    }

    // The lambdas capture the option name by value and never the reference o, because the vector o
    // belongs to is rebuilt on every build. Each initial value is set before its signal is
    // connected, so filling the form does not write any option.
    QWidget* makeEditor(const OptionData& o, QWidget* parent)
    {
        QWidget* editor = nullptr;
        const std::string name = o.name;
        if (o.type == SANE_TYPE_BUTTON) {
            auto* b = new QPushButton(o.title, parent);
            QObject::connect(b, &QPushButton::clicked, [this, name]() { setOption(name, std::string()); });
            editor = b;
        } else if (o.type == SANE_TYPE_BOOL) {
            auto* c = new QCheckBox(parent);
            c->setChecked(o.value == "1");
            QObject::connect(c, &QCheckBox::toggled, [this, name](bool on) { setOption(name, on ? "1" : "0"); });
            editor = c;
        } else if (o.isArray() || (o.type == SANE_TYPE_STRING && o.constraint != SANE_CONSTRAINT_STRING_LIST)) {
            auto* e = new QLineEdit(QString::fromStdString(o.value), parent);
            // Writes only when the text differs from the value read at build time, since
            // editingFinished also fires when focus merely leaves the field.
            QObject::connect(e, &QLineEdit::editingFinished, [this, name, e, o]() {
                std::string text = e->text().toStdString();
                if (text != o.value)
                    setOption(name, text);
            });
            editor = e;
        } else if (o.type == SANE_TYPE_STRING) {
            auto* c = new QComboBox(parent);
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            c->setMinimumContentsLength(12);
            c->addItems(o.strings);
            int current = c->findText(QString::fromStdString(o.value));
            // Without a value, current stays -1 and the combo shows nothing selected.
            if (current < 0 && o.hasValue) { // a value outside the list still shows
                c->addItem(QString::fromStdString(o.value));
                current = c->count() - 1;
            }
            c->setCurrentIndex(current);
            QObject::connect(c, &QComboBox::textActivated,
                             [this, name](const QString& t) { setOption(name, t.toStdString()); });
            editor = c;
        } else if (o.constraint == SANE_CONSTRAINT_WORD_LIST) {
            auto* c = new QComboBox(parent);
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            c->setMinimumContentsLength(8);
            // The item's data holds the bare number text that is written back to the option; the
            // label adds the unit suffix.
            for (SANE_Word w : o.words)
                c->addItem(QString::fromStdString(numberText(o, w)) + unitSuffix(o.unit),
                           QString::fromStdString(numberText(o, w)));
            int current = c->findData(QString::fromStdString(o.value));
            if (current < 0) {
                c->addItem(QString::fromStdString(o.value) + unitSuffix(o.unit), QString::fromStdString(o.value));
                current = c->count() - 1;
            }
            c->setCurrentIndex(current);
            QObject::connect(c, QOverload<int>::of(&QComboBox::activated), [this, name, c](int i) {
                setOption(name, c->itemData(i).toString().toStdString());
            });
            editor = c;
        } else if (o.type == SANE_TYPE_INT) {
            auto* s = new QSpinBox(parent);
            if (o.constraint == SANE_CONSTRAINT_RANGE) {
                s->setRange(o.rangeMin, o.rangeMax);
                s->setSingleStep(o.rangeQuant > 0 ? o.rangeQuant : 1);
            } else {
                s->setRange(INT_MIN, INT_MAX);
            }
            s->setSuffix(unitSuffix(o.unit));
            s->setValue(std::atoi(o.value.c_str()));
            // With keyboard tracking off, valueChanged fires when an entry is committed rather
            // than on each keystroke, so a partly typed number is not sent to the device.
            s->setKeyboardTracking(false);
            QObject::connect(s, QOverload<int>::of(&QSpinBox::valueChanged),
                             [this, name](int v) { setOption(name, std::to_string(v)); });
            editor = s;
        } else { // fixed
            auto* s = new QDoubleSpinBox(parent);
            // Whole steps (dpi, mm on most devices) need no decimals.
            const bool whole = o.constraint == SANE_CONSTRAINT_RANGE && o.rangeQuant > 0 && o.rangeQuant % 65536 == 0
                && o.rangeMin % 65536 == 0;
            s->setDecimals(whole ? 0 : 2);
            if (o.constraint == SANE_CONSTRAINT_RANGE) {
                s->setRange(SANE_UNFIX(o.rangeMin), SANE_UNFIX(o.rangeMax));
                s->setSingleStep(o.rangeQuant > 0 ? SANE_UNFIX(o.rangeQuant) : 1.0);
            } else {
                // Spans the range of a signed 16.16 fixed-point value.
                s->setRange(-32768.0, 32767.99);
            }
            s->setSuffix(unitSuffix(o.unit));
            s->setValue(std::atof(o.value.c_str()));
            s->setKeyboardTracking(false);
            // The double is formatted with six decimals and parsed back into a fixed-point word,
            // so the text sent to writeOption has fixedToText's form.
            QObject::connect(s, QOverload<double>::of(&QDoubleSpinBox::valueChanged), [this, name](double v) {
                SANE_Word w = 0;
                parseFixed(QString::number(v, 'f', 6).toStdString(), w);
                setOption(name, fixedToText(w));
            });
            editor = s;
        }
        editor->setObjectName(QString::fromStdString(o.name));
        editor->setToolTip(o.desc);
        // Inactive and read-only options still appear, disabled.
        editor->setEnabled(o.active() && o.settable());
        return editor;
    }

    // A page-size choice over the four scan-area corners, when the device
    // has them in millimetres.
    void addPageSize(QFormLayout* form, const std::vector<OptionData>& all, QWidget* parent)
    {
        const OptionData* corner[4] = {nullptr, nullptr, nullptr, nullptr};
        const char* names[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
        for (const OptionData& o : all)
            for (int k = 0; k < 4; ++k)
                if (o.name == names[k])
                    corner[k] = &o;
        // All four corners must be present, active, settable, in millimetres, range-constrained
        // and scalar INT or FIXED; otherwise no page-size row is added.
        for (const OptionData* o : corner)
            if (!o || !o->active() || !o->settable() || o->unit != SANE_UNIT_MM || o->constraint != SANE_CONSTRAINT_RANGE
                || o->isArray() || (o->type != SANE_TYPE_FIXED && o->type != SANE_TYPE_INT))
                return;
        const double minX = toNumber(*corner[0], corner[0]->rangeMin);
        const double minY = toNumber(*corner[1], corner[1]->rangeMin);
        // The largest width is the right edge's maximum minus the left edge's minimum. For
        // example, tl-x from 0 and br-x up to 215.9 give 215.9, so A4 (210) and Letter (215.9,
        // inside the 0.01 tolerance) are offered.
        const double maxW = toNumber(*corner[2], corner[2]->rangeMax) - minX;
        const double maxH = toNumber(*corner[3], corner[3]->rangeMax) - minY;
        double v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = std::atof(corner[k]->value.c_str());

        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("page-size"));
        struct Choice {
            QString label;
            double w, h;
        };
        std::vector<Choice> choices;
        for (const PaperSize& p : kPaperSizes)
            if (p.width <= maxW + 0.01 && p.height <= maxH + 0.01)
                choices.push_back({QStringLiteral("%1 (%2 × %3 mm)").arg(QLatin1String(p.label)).arg(p.width).arg(p.height),
                                   p.width, p.height});
        // The maximum area is always offered, even when no paper size fits.
        choices.push_back(
            {QCoreApplication::translate("KxSane", "Maximum (%1 × %2 mm)").arg(maxW).arg(maxH), maxW, maxH});
        int current = -1;
        for (size_t i = 0; i < choices.size(); ++i) {
            combo->addItem(choices[i].label);
            // A choice is preselected only when all four corners lie within 0.5 mm of its area
            // anchored at the minimum corner; otherwise Custom, added last, is selected.
            if (current < 0 && std::fabs(v[0] - minX) < 0.5 && std::fabs(v[1] - minY) < 0.5
                && std::fabs(v[2] - (minX + choices[i].w)) < 0.5 && std::fabs(v[3] - (minY + choices[i].h)) < 0.5)
                current = (int)i;
        }
        combo->addItem(QCoreApplication::translate("KxSane", "Custom"));
        combo->setCurrentIndex(current < 0 ? combo->count() - 1 : current);
        std::string cornerNames[4];
        SANE_Value_Type cornerTypes[4];
        for (int k = 0; k < 4; ++k) {
            cornerNames[k] = corner[k]->name;
            cornerTypes[k] = corner[k]->type;
        }
        // Everything is captured by copy, including the choices and the corner names and types, so
        // the handler does not depend on the OptionData vector once it is rebuilt.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), [=](int i) {
            if (i < 0 || (size_t)i >= choices.size())
                return; // "Custom": the corners below stay as they are
            const double target[4] = {minX, minY, minX + choices[(size_t)i].w, minY + choices[(size_t)i].h};
            // Bottom-right first when growing, top-left first when shrinking,
            // so that no step asks for an empty area.
            const int order[4] = {2, 3, 0, 1};
            for (int k : order) {
                std::string text;
                if (cornerTypes[k] == SANE_TYPE_FIXED) {
                    SANE_Word w = 0;
                    parseFixed(QString::number(target[k], 'f', 6).toStdString(), w);
                    text = fixedToText(w);
                } else {
                    // INT corners get the target rounded to a whole millimetre.
                    text = std::to_string((long)std::lround(target[k]));
                }
                setOption(cornerNames[k], text);
            }
            // Requests a rebuild even when no write asked for one, so the corner editors show the
            // new area.
            scheduleRebuild();
        });
        form->addRow(QCoreApplication::translate("KxSane", "Page size:"), combo);
    }

    // Reads all options under the lock and builds the widgets without it. It swaps in a fresh
    // content widget while keeping the scroll position and the advanced toggle across rebuilds.
    void build()
    {
        std::vector<OptionData> all;
        {
            std::lock_guard<std::mutex> lock(m_dev->saneMutex);
            all = readAllOptions(m_dev->handle);
        }
        // Saved before the content is replaced and restored by a queued call, once the new content
        // has been laid out and the scroll range is known.
        const int scroll = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;

        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* commonBox = new QGroupBox(QCoreApplication::translate("KxSane", "Scan settings"), content);
        auto* commonForm = new QFormLayout(commonBox);
        layout->addWidget(commonBox);

        auto addRow = [this](QFormLayout* form, const OptionData& o, QWidget* parent) {
            QWidget* editor = makeEditor(o, parent);
            if (o.type == SANE_TYPE_BUTTON) {
                form->addRow(editor);
                return;
            }
            // Backends have long titles: let them wrap rather than widen the form.
            auto* label = new QLabel(o.title + QLatin1Char(':'), parent);
            label->setWordWrap(true);
            label->setBuddy(editor);
            form->addRow(label, editor);
        };

        // Common options first, in a fixed order.
        const char* order[] = {SANE_NAME_SCAN_SOURCE, SANE_NAME_SCAN_MODE, SANE_NAME_BIT_DEPTH,
                               SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_Y_RESOLUTION};
        // Looping over the order first and the options second gives the fixed order whatever order
        // the backend uses.
        for (const char* n : order)
            for (const OptionData& o : all)
                if (o.name == n)
                    addRow(commonForm, o, commonBox);
        for (const OptionData& o : all)
            if (o.type != SANE_TYPE_GROUP && o.name.find("duplex") != std::string::npos)
                addRow(commonForm, o, commonBox);
        addPageSize(commonForm, all, commonBox);
        const char* corners[] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
        for (const char* n : corners)
            for (const OptionData& o : all)
                if (o.name == n)
                    addRow(commonForm, o, commonBox);

        // Everything else, by the backend's groups, behind a toggle.
        auto* toggle = new QToolButton(content);
        toggle->setObjectName(QStringLiteral("advanced"));
        toggle->setText(QCoreApplication::translate("KxSane", "Advanced settings"));
        toggle->setCheckable(true);
        // The shown or hidden state lives in m_advancedShown, so a rebuild keeps what the user
        // chose.
        toggle->setChecked(m_advancedShown);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(m_advancedShown ? Qt::DownArrow : Qt::RightArrow);
        layout->addWidget(toggle);
        auto* advanced = new QWidget(content);
        auto* advancedLayout = new QVBoxLayout(advanced);
        advancedLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(advanced);
        advanced->setVisible(m_advancedShown);
        QObject::connect(toggle, &QToolButton::toggled, [this, toggle, advanced](bool on) {
            m_advancedShown = on;
            toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            advanced->setVisible(on);
        });

        QGroupBox* group = nullptr;
        QFormLayout* groupForm = nullptr;
        // Options that come before the backend's first group go under this title.
        QString groupTitle = QCoreApplication::translate("KxSane", "Other");
        for (const OptionData& o : all) {
            if (o.type == SANE_TYPE_GROUP) {
                groupTitle = o.title;
                group = nullptr;
                continue;
            }
            if (isCommon(o.name) || o.name.empty())
                continue;
            // A box is created only when a visible option follows a group header, so groups that
            // hold only common options produce no empty box.
            if (!group) {
                group = new QGroupBox(groupTitle, advanced);
                groupForm = new QFormLayout(group);
                advancedLayout->addWidget(group);
            }
            addRow(groupForm, o, group);
        }
        layout->addStretch(1);

        // The old content is deleted later rather than at once, because the editor whose signal
        // led to this rebuild may still be running its handler.
        QWidget* old = m_scroll->takeWidget();
        m_scroll->setWidget(content);
        if (old)
            old->deleteLater();
        QTimer::singleShot(0, &m_dlg, [this, scroll]() { m_scroll->verticalScrollBar()->setValue(scroll); });
        updateSizeLabel();
    }

    // Not owned: the device must outlive the dialog, which runSettingsDialog ensures by running it
    // to completion inside the call.
    KxSaneDevice m_dev;
    // Declared after m_dev so that m_dev is set before the constructor body uses it.
    QDialog m_dlg;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_sizeLabel = nullptr;
    bool m_advancedShown = false;
    bool m_rebuildPending = false;
    // Option values as they were when the dialog opened, reapplied on Cancel and compared on OK.
    std::vector<std::pair<std::string, std::string>> m_initial;
};

} // namespace

// Returns the chosen index into devices, or -1 when no widget application exists or the user
// cancels. The first row is preselected, and a double-click accepts.
int runDeviceChoiceDialog(const std::vector<DeviceEntry>& devices, void* parent)
{
    if (!haveWidgetsApp()) {
        KXSANE_LOG("KxSane: no widget application, cannot show the device list");
        return -1;
    }
    QDialog dlg(static_cast<QWidget*>(parent));
    dlg.setObjectName(QStringLiteral("KxSaneDeviceDialog"));
    dlg.setWindowTitle(QCoreApplication::translate("KxSane", "Select Scanner"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QCoreApplication::translate("KxSane", "Choose the scanner to use:"), &dlg));
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("devices"));
    for (const DeviceEntry& d : devices) {
        auto* item = new QListWidgetItem(fromSane(d.vendor.c_str()) + QLatin1Char(' ') + fromSane(d.model.c_str())
                                         + QStringLiteral("  (") + fromSane(d.name.c_str()) + QLatin1Char(')'));
        item->setToolTip(fromSane(d.type.c_str()));
        list->addItem(item);
    }
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return -1;
    const int row = list->currentRow();
    return row >= 0 && (size_t)row < devices.size() ? row : -1;
}

KxResult runSettingsDialog(KxSaneDevice device, void* parent)
{
    if (!haveWidgetsApp()) {
        KXSANE_LOG("KxSane: no widget application, cannot show the settings");
        return KX_E_REFUSED;
    }
    bool expected = false;
    // Refuses a second settings dialog on the same device while one is open, for example a call
    // made again from inside the first one's event loop.
    if (!device->inDialog.compare_exchange_strong(expected, true))
        return KX_E_REFUSED;
    KxResult r;
    {
        SettingsDialog dlg(device, static_cast<QWidget*>(parent));
        r = dlg.exec();
    }
    device->inDialog.store(false);
    return r;
}

} // namespace nysane
