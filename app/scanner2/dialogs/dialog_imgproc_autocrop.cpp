// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_imgproc_autocrop.h"
#include "ui_dialog_imgproc_autocrop.h"

#include <QButtonGroup>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "configstore.h"

// The example pictures are compiled into the program's resources.
static void initExampleResources()
{
    // Q_INIT_RESOURCE has to be used at global scope, so this function stands outside the
    // namespace. The flag registers the examples once, however many dialogs open.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(Scanner_examples);
        done = true;
    }
}

namespace {

const char* const kSection = "autoCrop";
const char* const kExampleDir = ":images/image_rsc/example/";

// Each entry names the picture before and after the operation, as resource names without
// extension. There are seven entries, numbered 0 to 6 to match showExample's bounds. 0 is crop, 1
// is deskew, 2 is filling in general, 3 and 4 are the two shapes, and 5 and 6 are the two colour
// choices.
struct Example {
    const char* before;
    const char* after;
};

// Indexed by the example number.
const Example kExamples[] = {
    {"example_black_before", "example_crop_after"},
    {"example_deskew_before", "example_deskew_after"},
    {"example_black_before", "example_black_after"},
    {"example_fillblack_before", "example_fillblack_convex"},
    {"example_fillblack_before", "example_fillblack_concave"},
    {"example_fillcolor_before", "example_fillcolor_auto"},
    {"example_fillcolor_before", "example_fillcolor_default"},
};

QPixmap examplePicture(const char* name)
{
    // A name missing from the resources gives a null pixmap, and the label then shows nothing.
    return QPixmap(QString(kExampleDir) + name + ".png");
}

} // namespace

AutoCropSettings AutoCropSettings::load()
{
    // Settings missing from the store take these defaults: nothing switched on, convex shape,
    // automatic colour, threshold 40, noise 8 and indent 5.
    AutoCropSettings s;
    s.crop = getCfgValue(kSection, "crop", false);
    s.deskew = getCfgValue(kSection, "deskew", false);
    s.fillBlank = getCfgValue(kSection, "fillBlank", false);
    s.convex = getCfgValue(kSection, "convex", true);
    s.autoColor = getCfgValue(kSection, "autoColor", true);
    s.useAdvancedParam = getCfgValue(kSection, "useAdvancedParam", false);
    s.threshold = getCfgValue(kSection, "threshold", 40);
    s.noise = getCfgValue(kSection, "noise", 8);
    s.indent = getCfgValue(kSection, "indent", 5);
    return s;
}

void AutoCropSettings::save() const
{
    // Each field is written under the same key load reads, so a save followed by a load gives the
    // same values back.
    saveCfgValue(kSection, "crop", crop);
    saveCfgValue(kSection, "deskew", deskew);
    saveCfgValue(kSection, "fillBlank", fillBlank);
    saveCfgValue(kSection, "convex", convex);
    saveCfgValue(kSection, "autoColor", autoColor);
    saveCfgValue(kSection, "useAdvancedParam", useAdvancedParam);
    saveCfgValue(kSection, "threshold", threshold);
    saveCfgValue(kSection, "noise", noise);
    saveCfgValue(kSection, "indent", indent);
}

KxImgProcAutoCropParam AutoCropSettings::paramRecord() const
{
    KxImgProcAutoCropParam p{};
    // With filling off, the shape and colour choices are ignored, and fixed values are sent
    // instead: convex, and no automatic colour.
    p.convex = fillBlank ? (convex ? 1 : 0) : 1;
    p.autoColor = fillBlank ? (autoColor ? 1 : 0) : 0;
    // Without the advanced group, the stored spin values are ignored and 40, 8 and 5 are sent. A
    // stored threshold of 60 takes effect only while useAdvancedParam is set.
    p.threshold = useAdvancedParam ? static_cast<double>(threshold) : 40.0;
    p.noise = useAdvancedParam ? noise : 8;
    p.indent = useAdvancedParam ? indent : 5;
    // Margin and smoothing have no controls and are always 0 and 1.
    p.margin = 0;
    p.smooth = 1;
    return p;
}

Dialog_ImgProc_AutoCrop::Dialog_ImgProc_AutoCrop(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ImgProc_AutoCrop)
{
    initExampleResources();
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setMaximumSize(600, 420);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
    QPushButton* restore = ui->buttonBox->button(QDialogButtonBox::RestoreDefaults);
    restore->setText(tr("restore default"));
    connect(restore, &QPushButton::clicked, this, &Dialog_ImgProc_AutoCrop::onRestoreDefault);

    // The groups make each radio pair exclusive: one shape and one colour.
    m_shapeGroup = new QButtonGroup(this);
    m_shapeGroup->addButton(ui->radio_convex);
    m_shapeGroup->addButton(ui->radio_concave);
    m_colourGroup = new QButtonGroup(this);
    m_colourGroup->addButton(ui->radio_autoColor);
    m_colourGroup->addButton(ui->radio_defaultColor);

    // The dialog opens with the stored settings, and m_settings keeps them until OK replaces them.
    m_settings = AutoCropSettings::load();
    showSettings(m_settings);

    // Mouse moves over the controls choose the example. Disabled controls
    // (inside an unchecked group) pass their moves on to the group.
    for (QWidget* w : {static_cast<QWidget*>(ui->cbtn_crop), static_cast<QWidget*>(ui->cbtn_deskew),
                       static_cast<QWidget*>(ui->groupBox_fill), static_cast<QWidget*>(ui->radio_convex),
                       static_cast<QWidget*>(ui->radio_concave), static_cast<QWidget*>(ui->radio_autoColor),
                       static_cast<QWidget*>(ui->radio_defaultColor)}) {
        // Tracking makes move events arrive without a pressed button, so the example follows the
        // mouse.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

Dialog_ImgProc_AutoCrop::~Dialog_ImgProc_AutoCrop()
{
    delete ui;
}

void Dialog_ImgProc_AutoCrop::showSettings(const AutoCropSettings& s)
{
    // Every field is written to its control. A false convex or autoColor checks the other radio of
    // its pair.
    ui->cbtn_crop->setChecked(s.crop);
    ui->cbtn_deskew->setChecked(s.deskew);
    ui->groupBox_fill->setChecked(s.fillBlank);
    (s.convex ? ui->radio_convex : ui->radio_concave)->setChecked(true);
    (s.autoColor ? ui->radio_autoColor : ui->radio_defaultColor)->setChecked(true);
    ui->groupBox_advanced->setChecked(s.useAdvancedParam);
    ui->spin_threshold->setValue(s.threshold);
    ui->spin_noise->setValue(s.noise);
    ui->spin_indent->setValue(s.indent);
}

AutoCropSettings Dialog_ImgProc_AutoCrop::shownSettings() const
{
    AutoCropSettings s;
    s.crop = ui->cbtn_crop->isChecked();
    s.deskew = ui->cbtn_deskew->isChecked();
    s.fillBlank = ui->groupBox_fill->isChecked();
    // Concave is read as not convex, since the two radios are exclusive.
    s.convex = ui->radio_convex->isChecked();
    s.autoColor = ui->radio_autoColor->isChecked();
    s.useAdvancedParam = ui->groupBox_advanced->isChecked();
    s.threshold = ui->spin_threshold->value();
    s.noise = ui->spin_noise->value();
    s.indent = ui->spin_indent->value();
    return s;
}

void Dialog_ImgProc_AutoCrop::onRestoreDefault()
{
    // A default-built settings value is shown but not saved; only OK stores it.
    showSettings(AutoCropSettings());
}

void Dialog_ImgProc_AutoCrop::accept()
{
    // The shown controls become m_settings and are written to the store; Cancel changes neither.
    m_settings = shownSettings();
    m_settings.save();
    QDialog::accept();
}

int Dialog_ImgProc_AutoCrop::exampleFor(QWidget* w) const
{
    // The loop walks from the widget under the mouse up through its parents to the dialog. A
    // result of -1 leaves the shown example in place.
    const bool fill = ui->groupBox_fill->isChecked();
    for (; w && w != this; w = w->parentWidget()) {
        if (w == ui->cbtn_crop)
            return 0;
        if (w == ui->cbtn_deskew)
            return 1;
        // The radios count only while filling is on. When it is off they are disabled, and the
        // walk climbs on to the fill group, which gives 2.
        if (fill) {
            if (w == ui->radio_convex)
                return 3;
            if (w == ui->radio_concave)
                return 4;
            if (w == ui->radio_autoColor)
                return 5;
            if (w == ui->radio_defaultColor)
                return 6;
        }
        if (w == ui->groupBox_fill) {
            // Between the choices of a checked group the last choice stays.
            if (fill && m_example >= 2 && m_example <= 6)
                return -1;
            return 2;
        }
    }
    // Outside every watched control the example stays as it is.
    return -1;
}

void Dialog_ImgProc_AutoCrop::showExample(int n)
{
    // -1, out-of-range numbers and the example already shown load nothing.
    if (n < 0 || n > 6 || n == m_example)
        return;
    // The arrow between the pictures is loaded once, with the first example.
    if (!m_arrowLoaded) {
        ui->lab_arrow->setPixmap(examplePicture("example_arrow"));
        m_arrowLoaded = true;
    }
    ui->lab_before->setPixmap(examplePicture(kExamples[n].before));
    ui->lab_after->setPixmap(examplePicture(kExamples[n].after));
    // The number is recorded so that exampleFor can keep a fill example and repeats are skipped.
    m_example = n;
}

bool Dialog_ImgProc_AutoCrop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        // The deepest control under the mouse, even a disabled one.
        auto w = qobject_cast<QWidget*>(watched);
        if (w) {
            // An Enter event carries no position, so the cursor's global position is mapped into
            // the widget; a move event brings its own position.
            QPoint pos = w->mapFromGlobal(QCursor::pos());
            if (event->type() == QEvent::MouseMove)
                pos = static_cast<QMouseEvent*>(event)->pos();
            // If no child lies under the point, the watched widget itself is used.
            QWidget* under = w->childAt(pos);
            showExample(exampleFor(under ? under : w));
        }
    }
    // The event is never consumed, so the controls still get their moves and enters.
    return QDialog::eventFilter(watched, event);
}
