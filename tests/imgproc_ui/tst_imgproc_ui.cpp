// SPDX-License-Identifier: GPL-3.0-or-later
// Adjust, Image crop and the side bar: the tone panel's mirrored controls,
// the dialogs' settings and parameter record, the example pictures, and the
// main window's use of them (live previews undone by Cancel, the modified
// flag, the side bar's copy and its sliding).
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include "../nyimgproc/pagemaker.h"
#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgView.h"
#include "configstore.h"
#include "dialog_imgproc_adjust.h"
#include "dialog_imgproc_autocrop.h"
#include "mainwindow.h"
#include "testenv.h"
#include "widget_imgproc_base.h"
#include "widget_imgproc_sidebar.h"

using orvotest::ModalScript;


namespace {

// Finds a named child of type T. When it is missing, it warns with the name and returns null, so
// the log shows which object name did not match.
template <class T>
T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(name);
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// A colourful page with a grey ramp, so that tone changes show.
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(x * 255 / (w - 1), (x + y) % 200 + 30, y * 255 / (h - 1)));
    return img;
}

// The mouse moving over w (the offscreen platform has no pointer to move).
void hover(QWidget* w)
{
    // A synthetic move to the widget's centre with no buttons held, sent directly so it is handled
    // before hover() returns.
    QMouseEvent move(QEvent::MouseMove, QPointF(w->rect().center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

QImage adjusted(const QImage& img, int brightness, int contrast, double gamma)
{
    // Runs the same library adjustment, in place, on a converted copy to give the expected image
    // for any brightness, contrast and gamma. The KxImage is destroyed before returning.
    KxImage k = pagemaker::toKx(img, KX_IMAGE_RGB);
    KxImgProc_ImageAdjustColors(k, k, brightness, contrast, float(gamma));
    const QImage out = pagemaker::fromKx(k);
    KxBase_DestroyImage(k);
    return out;
}

} // namespace

// The window is shown in init() so visibility and geometry checks are meaningful. autoSave is
// switched off in the stored settings, so edits reach the disk only when a test turns on
// m_autoSave.
class TestImgProcUi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    MainWindow* m_win = nullptr;
    // Never reset between tests, so each openPage in the run writes a new file: page1.png,
    // page2.png and so on.
    int m_files = 0;

    // Writes img as a one-page PNG, opens it and waits until it is shown.
    void openPage(const QImage& img)
    {
        const QString path = getStdFileName(m_dir.filePath(QString("page%1.png").arg(++m_files)));
        KxImage k = pagemaker::toKx(img, KX_IMAGE_RGB);
        QCOMPARE(KxImgFmt_SaveImage(k, 0, nullptr, path.toUtf8().constData()), KX_OK);
        KxBase_DestroyImage(k);
        // The second argument is true here, and the test then waits until the window reports this
        // path as current and the viewer holds an image.
        QCOMPARE(m_win->m_thumb->addItems({path}, true), KX_OK);
        QTRY_COMPARE(m_win->m_currFilePath, path);
        QTRY_VERIFY(!shown().isNull());
        // Every page opened this way is a single page, so the side bar and its button stay
        // available.
        QCOMPARE(m_win->m_multiPageCount, 1);
    }

    QImage shown() const
    {
        // Converts whatever the viewer holds at the moment of the call. Tests compare it before
        // and after actions to see live previews.
        KxImage image = nullptr;
        m_win->m_view->getImage(&image);
        return pagemaker::fromKx(image);
    }

    Widget_Imgproc_SideBar* bar() const { return m_win->m_sideBar; }

private slots:
    void initTestCase()
    {
        // The C locale makes the gamma spin box show "2.50" and accept the typed "0.5" with a dot.
        QLocale::setDefault(QLocale::c());
        // Registered so QSignalSpy can record KxImage arguments of applyToImage.
        qRegisterMetaType<KxImage>();
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        saveCfgValue("save", "autoSave", false);
        m_win = new MainWindow("english");
        m_win->m_thumb->removeAllItems(ThumbRemoveFlag_Default);
        m_win->show();
    }

    void cleanup()
    {
        // The flag is cleared before deleting, as sideBarCopyFollowsThePage does before opening
        // another page, so no unsaved edit is pending when the window goes.
        m_win->m_modified = false;
        delete m_win;
        m_win = nullptr;
    }

    // ---- the tone panel ---------------------------------------------------

    void tonePanelMirrorsItsControls()
    {
        Widget_Imgproc_Base panel;
        auto gammaSlider = child<QSlider>(&panel, "slider_gamma");
        auto gammaSpin = child<QDoubleSpinBox>(&panel, "spin_gamma");
        QSignalSpy gammaSpy(&panel, &Widget_Imgproc_Base::gamma_change);
        // The slider holds gamma times 100: 250 shows as 2.50 and emits 2.5 once.
        gammaSlider->setValue(250);
        QCOMPARE(gammaSpin->text(), QString("2.50"));
        QCOMPARE(gammaSpy.count(), 1);
        QCOMPARE(gammaSpy.at(0).at(0).toDouble(), 2.5);

        gammaSpin->selectAll();
        // Three keystrokes produce only one more signal, because the partial texts "0" and "0."
        // are not accepted values. Slider 50 means gamma 0.5.
        QTest::keyClicks(gammaSpin, "0.5");
        QCOMPARE(gammaSlider->value(), 50);
        QCOMPARE(panel.gamma(), 0.5);
        QCOMPARE(gammaSpy.count(), 2); // "0" and "0." are not values yet

        auto brightSlider = child<QSlider>(&panel, "slider_brightness");
        auto brightSpin = child<QSpinBox>(&panel, "spin_brightness");
        QSignalSpy brightSpy(&panel, &Widget_Imgproc_Base::brightness_change);
        brightSlider->setValue(-200);
        QCOMPARE(brightSpin->value(), -200);
        brightSpin->setValue(31);
        QCOMPARE(brightSlider->value(), 31);
        // Two changes give exactly two signals: the mirrored control updating does not emit a
        // second one.
        QCOMPARE(brightSpy.count(), 2);

        QSignalSpy contrastSpy(&panel, &Widget_Imgproc_Base::contrast_change);
        panel.setContrast(127);
        QCOMPARE(child<QSlider>(&panel, "slider_contrast")->value(), 127);
        panel.setDefault();
        QCOMPARE(panel.brightness(), 0);
        QCOMPARE(panel.contrast(), 0);
        QCOMPARE(gammaSlider->value(), 100);
        // setContrast(127) and setDefault each emit once. A gamma slider at 100 means gamma 1.0.
        QCOMPARE(contrastSpy.count(), 2);
        // The ranges of the controls.
        QCOMPARE(brightSlider->minimum(), -255);
        QCOMPARE(brightSlider->maximum(), 255);
        QCOMPARE(child<QSpinBox>(&panel, "spin_contrast")->maximum(), 127);
        // Slider 1..500 matches spin 0.01..5.00 through the factor of 100.
        QCOMPARE(gammaSlider->minimum(), 1);
        QCOMPARE(gammaSlider->maximum(), 500);
        QCOMPARE(gammaSpin->minimum(), 0.01);
        QCOMPARE(gammaSpin->maximum(), 5.0);
    }

    // ---- Adjust -----------------------------------------------------------

    void adjustCancelUndoesTheLivePreview()
    {
        const QImage page = photo(120, 90);
        openPage(page);
        const QImage original = shown();
        // With "Apply to image" on, each change is shown in the viewer at once. The stored preview
        // is false, so after the Cancel the test can see that checking it was not stored.
        saveCfgValue("adjust", "applyImg", true);
        saveCfgValue("adjust", "preview", false);
        QImage during;
        ModalScript script({[&](QWidget* w) {
            auto dlg = qobject_cast<Dialog_ImgProc_Adjust*>(w);
            QVERIFY(dlg);
            child<QSlider>(dlg, "slider_brightness")->setValue(255);
            during = shown();
            // Cancel stores nothing.
            child<QCheckBox>(dlg, "cbtn_preview")->setChecked(true);
            dlg->reject();
        }});
        // Calling the slot directly opens the modal dialog, which the script's handler drives and
        // then rejects.
        m_win->on_act_adjust_triggered();
        QCOMPARE(script.titles(), QStringList({"Adjust"}));
        // The other two controls keep their defaults, contrast 0 and gamma 1.0, so the library
        // call with brightness 255 gives the live image.
        QCOMPARE(during, adjusted(page, 255, 0, 1.0));
        QVERIFY(during != original);
        QCOMPARE(shown(), original);
        // Reject restores the original page and leaves the modified flag clear.
        QVERIFY(!m_win->m_modified);
        QCOMPARE(getCfgValue("adjust", "preview", true), false);
    }

    void adjustOkKeepsTheResult()
    {
        const QImage page = photo(100, 80);
        openPage(page);
        saveCfgValue("adjust", "applyImg", false);
        QImage during;
        KxImage dialogAfter = nullptr;
        ModalScript script({[&](QWidget* w) {
            auto dlg = qobject_cast<Dialog_ImgProc_Adjust*>(w);
            QVERIFY(dlg);
            dlg->tonePanel()->setBrightness(40);
            dlg->tonePanel()->setContrast(-30);
            dlg->tonePanel()->setGamma(1.7);
            during = shown();
            // Read while the dialog still exists; it is only checked to be non-null.
            dialogAfter = dlg->getAfterImage();
            child<QCheckBox>(dlg, "cbtn_preview")->setChecked(true);
            dlg->accept();
        }});
        m_win->on_act_adjust_triggered();
        const QImage expected = adjusted(page, 40, -30, 1.7);
        QVERIFY(dialogAfter);
        QCOMPARE(during, page); // "Apply to image" off: the viewer waits for OK
        QCOMPARE(shown(), expected);
        QVERIFY(m_win->m_modified);
        // OK also refreshes the side bar's copy and leaves its Ok disabled, since the bar itself
        // has nothing pending.
        QCOMPARE(pagemaker::fromKx(bar()->image()), expected);
        QVERIFY(!child<QPushButton>(bar(), "pbtn_ok")->isEnabled());
        // Accept stores both check boxes: preview on, "Apply to image" off.
        QCOMPARE(getCfgValue("adjust", "preview", false), true);
        QCOMPARE(getCfgValue("adjust", "applyImg", true), false);
    }

    void adjustDialogApplyToggleAndRestore()
    {
        const QImage page = photo(60, 40);
        KxImage k = pagemaker::toKx(page, KX_IMAGE_BGR);
        Dialog_ImgProc_Adjust dlg(k, nullptr);
        // k is destroyed right after construction, and later checks still read the before and
        // after images from the dialog.
        KxBase_DestroyImage(k);
        QSignalSpy spy(&dlg, &Dialog_ImgProc_Adjust::applyToImage);
        dlg.tonePanel()->setBrightness(-100);
        // With "Apply to image" off, a change recomputes the after image but emits nothing.
        QCOMPARE(spy.count(), 0);
        const QImage after = adjusted(page, -100, 0, 1.0);
        QCOMPARE(pagemaker::fromKx(dlg.getAfterImage()), after);
        QCOMPARE(pagemaker::fromKx(dlg.getBeforeImage()), page);
        auto apply = child<QCheckBox>(&dlg, "cbtn_applyImg");
        // Checking the box emits the after image; unchecking it emits the untouched before image,
        // so the viewer can be put back.
        apply->setChecked(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pagemaker::fromKx(spy.at(0).at(0).value<KxImage>()), after);
        apply->setChecked(false);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(pagemaker::fromKx(spy.at(1).at(0).value<KxImage>()), page);
        // "restore default" puts the panel back and processes again.
        dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::RestoreDefaults)->click();
        QCOMPARE(dlg.tonePanel()->brightness(), 0);
        QCOMPARE(pagemaker::fromKx(dlg.getAfterImage()), page);
        // The tone panel is the layout's third item.
        QCOMPARE(qobject_cast<QBoxLayout*>(dlg.layout())->itemAt(2)->widget(), dlg.tonePanel());
    }

    // ---- the side bar -----------------------------------------------------

    void sideBarPreviewOkAndCancel()
    {
        const QImage page = photo(90, 70);
        openPage(page);
        auto ok = child<QPushButton>(bar(), "pbtn_ok");
        auto cancel = child<QPushButton>(bar(), "pbtn_cancel");
        // The side bar has a fixed 255 x 422 size, which the sliding geometry checks below rely
        // on.
        QCOMPARE(bar()->size(), QSize(255, 422));
        QCOMPARE(pagemaker::fromKx(bar()->image()), page);
        QVERIFY(!ok->isEnabled());
        QVERIFY(m_win->findChild<QAction*>("act_adjust")->isEnabled());

        // An edit made before the side bar was used survives its Cancel.
        m_win->m_modified = true;
        // The first change enables Ok, marks a side-bar preview as pending and disables the Adjust
        // action while it lasts.
        child<QSpinBox>(bar(), "spin_brightness")->setValue(80);
        QVERIFY(ok->isEnabled());
        QVERIFY(m_win->m_sideBarPreview);
        QVERIFY(!m_win->findChild<QAction*>("act_adjust")->isEnabled());
        QCOMPARE(shown(), adjusted(page, 80, 0, 1.0));
        cancel->click();
        QCOMPARE(shown(), page);
        // Cancel restores the page but keeps the earlier modified flag, and it resets the bar's
        // controls to 0.
        QVERIFY(m_win->m_modified);
        QVERIFY(!m_win->m_sideBarPreview);
        QVERIFY(!ok->isEnabled());
        QCOMPARE(bar()->brightness(), 0);

        // Without an earlier edit, Cancel leaves the page unmodified.
        m_win->m_modified = false;
        // Gamma slider 160 is gamma 1.6. A pending preview alone does not set the modified flag.
        child<QSlider>(bar(), "slider_gamma")->setValue(160);
        QVERIFY(m_win->m_modified == false);
        cancel->click();
        QVERIFY(!m_win->m_modified);
        QCOMPARE(shown(), page);

        // Ok keeps the adjusted page and makes it the side bar's new copy.
        child<QSpinBox>(bar(), "spin_contrast")->setValue(50);
        const QImage expected = adjusted(page, 0, 50, 1.0);
        QCOMPARE(shown(), expected);
        ok->click();
        QVERIFY(m_win->m_modified);
        QVERIFY(!m_win->m_sideBarPreview);
        QCOMPARE(shown(), expected);
        QCOMPARE(pagemaker::fromKx(bar()->image()), expected);
        // After Ok the controls return to 0, so the next edit starts from the adjusted page, which
        // is now the bar's copy.
        QCOMPARE(bar()->contrast(), 0);
        QVERIFY(!ok->isEnabled());
    }

    void sideBarEnhanceText()
    {
        QImage page = photo(200, 150);
        {
            QPainter p(&page);
            // A dark 120 x 8 bar at (40, 60); pixel (100, 64) lies inside it and must turn black.
            p.fillRect(QRect(40, 60, 120, 8), QColor(20, 20, 20));
        }
        openPage(page);
        child<QCheckBox>(bar(), "cbtn_enhanceText")->setChecked(true);
        const QImage bw = shown();
        bool onlyBlackAndWhite = true;
        // Every pixel must be grey at exactly 0 or 255.
        for (int y = 0; y < bw.height(); ++y)
            for (int x = 0; x < bw.width(); ++x) {
                const QColor c = bw.pixelColor(x, y);
                if (!((c.red() == 0 || c.red() == 255) && c.red() == c.green() && c.green() == c.blue()))
                    onlyBlackAndWhite = false;
            }
        QVERIFY(onlyBlackAndWhite);
        QCOMPARE(bw.pixelColor(100, 64), QColor(0, 0, 0));
        QVERIFY(child<QPushButton>(bar(), "pbtn_ok")->isEnabled());
        // Restore brings back the unprocessed page in the viewer.
        child<QPushButton>(bar(), "pbtn_restore")->click();
        QCOMPARE(shown(), page);
    }

    void sideBarDragPreviewsReducedCopy()
    {
        // Large enough that the viewer draws it from a reduced copy.
        const QImage page = photo(2400, 1800);
        openPage(page);
        KxImgView* view = m_win->m_view;
        const int shift = view->drawLevelShift();
        // A positive shift means the viewer draws from a reduced level; the message shows the
        // scale if it does not.
        QVERIFY2(shift > 0, qPrintable(QString("scale %1").arg(view->scale())));
        // The viewer refuses a reduced copy of the wrong size or reduction.
        QCOMPARE(view->showPreviewLevel(QImage(10, 10, QImage::Format_RGB888), shift), KX_E_INVALIDARG);
        QCOMPARE(view->showPreviewLevel(QImage(), shift + 1), KX_E_REFUSED);

        auto slider = child<QSlider>(bar(), "slider_brightness");
        // With the slider held down, value changes reach only the reduced copy, so the full page
        // stays as it was.
        slider->setSliderDown(true);
        slider->setValue(120);
        slider->setValue(140);
        // Only the reduced copy changed: the page waits for the slider to stop.
        QCOMPARE(shown(), page);
        QVERIFY(m_win->m_sideBarPreview);
        QVERIFY(child<QPushButton>(bar(), "pbtn_ok")->isEnabled());
        // Letting go applies the last value, 140, to the whole page.
        slider->setSliderDown(false);
        QCOMPARE(shown(), adjusted(page, 140, 0, 1.0));
        // Cancel brings the page back whole.
        child<QPushButton>(bar(), "pbtn_cancel")->click();
        QCOMPARE(shown(), page);
        QVERIFY(!m_win->m_modified);
        // Pressing and letting go without a change previews nothing.
        slider->setSliderDown(true);
        slider->setSliderDown(false);
        QVERIFY(!m_win->m_sideBarPreview);
        QVERIFY(!child<QPushButton>(bar(), "pbtn_ok")->isEnabled());
    }

    void sideBarSlidesInAndOut()
    {
        auto push = m_win->findChild<QPushButton*>("m_pbtn_push");
        QVERIFY(push);
        // Nothing open: neither the button nor the side bar.
        QVERIFY(!push->isVisible());
        openPage(photo(40, 30));
        QVERIFY(push->isVisible());
        QVERIFY(bar()->isVisible());
        const int W = m_win->width(), H = m_win->height();
        // Closed, the bar sits just past the right edge, centred vertically: 422 / 2 = 211. The 25
        // x 50 button is centred with 50 / 2 = 25 and touches the edge. With H = 600 the bar's top
        // is 89.
        QCOMPARE(bar()->geometry(), QRect(W, H / 2 - 211, 255, 422));
        QCOMPARE(push->geometry(), QRect(W - 25, H / 2 - 25, 25, 50));
        QCOMPARE(push->text(), QString("<<"));

        push->click();
        QCOMPARE(push->text(), QString(">>"));
        QVERIFY(m_win->m_sideBarExpanded);
        // QTRY because the slide is animated; the bar ends fully inside the window with the button
        // just to its left.
        QTRY_COMPARE(bar()->geometry(), QRect(W - 255, H / 2 - 211, 255, 422));
        QTRY_COMPARE(push->geometry(), QRect(W - 255 - 25, H / 2 - 25, 25, 50));

        // Ok or Cancel slides it out again.
        child<QSpinBox>(bar(), "spin_brightness")->setValue(10);
        child<QPushButton>(bar(), "pbtn_cancel")->click();
        QVERIFY(!m_win->m_sideBarExpanded);
        QCOMPARE(push->text(), QString("<<"));
        // Cancel also sets the button back to "<<" and animates the bar out to x = W.
        QTRY_COMPARE(bar()->geometry(), QRect(W, H / 2 - 211, 255, 422));

        // A file of two pages has no side bar.
        const QString two = getStdFileName(m_dir.filePath("two.tif"));
        KxImgFmtWriter writer = nullptr;
        QCOMPARE(KxImgFmt_OpenImageWriter(two.toUtf8().constData(), KX_FMT_TIFF, &writer), KX_OK);
        KxImage k = pagemaker::toKx(photo(40, 30), KX_IMAGE_RGB);
        // The same page is written twice to one TIFF writer to make a two-page file.
        KxImgFmtSaveInfo info = {80, 5, 80};
        QCOMPARE(KxImgFmt_SaveImageToWriter(writer, k, &info), KX_OK);
        QCOMPARE(KxImgFmt_SaveImageToWriter(writer, k, &info), KX_OK);
        QCOMPARE(KxImgFmt_CloseImageWriter(writer), KX_OK);
        KxBase_DestroyImage(k);
        QCOMPARE(m_win->m_thumb->addItems({two}, true), KX_OK);
        QTRY_COMPARE(m_win->m_currFilePath, two);
        QCOMPARE(m_win->m_multiPageCount, 2);
        QVERIFY(!push->isVisible());
        QVERIFY(!bar()->isVisible());
    }

    void sideBarCopyFollowsThePage()
    {
        const QImage first = photo(50, 40);
        openPage(first);
        child<QSpinBox>(bar(), "spin_brightness")->setValue(-60);
        QVERIFY(m_win->m_sideBarPreview);
        // Another page replaces the copy and ends the pending preview (the
        // edited page is offered for saving first: not now).
        m_win->m_modified = false;
        const QImage second = photo(70, 20);
        openPage(second);
        QCOMPARE(pagemaker::fromKx(bar()->image()), second);
        QVERIFY(!m_win->m_sideBarPreview);
        QCOMPARE(bar()->brightness(), 0);
        QVERIFY(!child<QPushButton>(bar(), "pbtn_ok")->isEnabled());
    }

    void autoSaveAfterEachTool()
    {
        const QImage page = photo(80, 60);
        openPage(page);
        const QString file = m_win->m_currFilePath;
        // Loads the file back from disk, so each check sees what was actually written, not what
        // the viewer holds.
        auto onDisk = [&]() {
            KxImage k = nullptr;
            KxImgFmt_LoadImage(file.toUtf8().constData(), 0, nullptr, KX_IMAGE_RGB, KX_ORIGIN_TOP, &k);
            const QImage img = pagemaker::fromKx(k);
            KxBase_DestroyImage(k);
            return img;
        };
        m_win->m_autoSave = true;
        // Cancel of an untouched page writes nothing.
        const QDateTime before = QFileInfo(file).lastModified();
        {
            ModalScript script({orvotest::cancel()});
            m_win->on_act_adjust_triggered();
            QCOMPARE(script.count(), 1);
        }
        QCOMPARE(QFileInfo(file).lastModified(), before);
        QCOMPARE(onDisk(), page);
        // The side bar's Ok saves the adjusted page at once.
        child<QSpinBox>(bar(), "spin_brightness")->setValue(-40);
        child<QPushButton>(bar(), "pbtn_ok")->click();
        const QImage expected = adjusted(page, -40, 0, 1.0);
        // Ok in the side bar writes at once and clears the modified flag.
        QCOMPARE(onDisk(), expected);
        QVERIFY(!m_win->m_modified);
        // So does the Adjust dialog's OK.
        {
            ModalScript script({[&](QWidget* w) {
                qobject_cast<Dialog_ImgProc_Adjust*>(w)->tonePanel()->setContrast(30);
                qobject_cast<QDialog*>(w)->accept();
            }});
            m_win->on_act_adjust_triggered();
            QCOMPARE(script.count(), 1);
        }
        // Contrast 30 is applied on top of the page the side bar already saved.
        QCOMPARE(onDisk(), adjusted(expected, 0, 30, 1.0));
        QVERIFY(!m_win->m_modified);
        m_win->m_autoSave = false;
    }

    // ---- Image crop -------------------------------------------------------

    void cropRecord_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("convex");
        QTest::addColumn<bool>("autoColor");
        QTest::addColumn<int>("wantConvex");
        QTest::addColumn<int>("wantAutoColor");
        QTest::addColumn<double>("wantThreshold");
        QTest::addColumn<int>("wantNoise");
        QTest::addColumn<int>("wantIndent");
        // The spin boxes show 99, 33 and 12 in every row.
        QTest::newRow("fill only") << true << false << false << false << 0 << 0 << 40.0 << 8 << 5;
        QTest::newRow("fill, convex, auto") << true << false << true << true << 1 << 1 << 40.0 << 8 << 5;
        QTest::newRow("no fill") << false << false << false << true << 1 << 0 << 40.0 << 8 << 5;
        QTest::newRow("advanced") << false << true << false << true << 1 << 0 << 99.0 << 33 << 12;
        QTest::newRow("fill and advanced") << true << true << false << true << 0 << 1 << 99.0 << 33 << 12;
    }

    void cropRecord()
    {
        QFETCH(bool, fill);
        QFETCH(bool, advanced);
        QFETCH(bool, convex);
        QFETCH(bool, autoColor);
        Dialog_ImgProc_AutoCrop dlg;
        QCOMPARE(dlg.windowTitle(), QString("Image crop"));
        child<QCheckBox>(&dlg, "cbtn_crop")->setChecked(true);
        child<QGroupBox>(&dlg, "groupBox_fill")->setChecked(fill);
        child<QGroupBox>(&dlg, "groupBox_advanced")->setChecked(advanced);
        child<QRadioButton>(&dlg, convex ? "radio_convex" : "radio_concave")->setChecked(true);
        child<QRadioButton>(&dlg, autoColor ? "radio_autoColor" : "radio_defaultColor")->setChecked(true);
        child<QSpinBox>(&dlg, "spin_threshold")->setValue(99);
        child<QSpinBox>(&dlg, "spin_noise")->setValue(33);
        child<QSpinBox>(&dlg, "spin_indent")->setValue(12);
        // Accept both stores the settings and fixes the values that paramRecord reads.
        dlg.accept();
        const KxImgProcAutoCropParam p = dlg.settings().paramRecord();
        QTEST(int(p.convex), "wantConvex");
        QTEST(int(p.autoColor), "wantAutoColor");
        QTEST(p.threshold, "wantThreshold");
        QTEST(int(p.noise), "wantNoise");
        QTEST(int(p.indent), "wantIndent");
        // Margin 0 and smooth 1 are the same in every row.
        QCOMPARE(p.margin, 0);
        QCOMPARE(p.smooth, 1);
        // All nine settings are stored and come back in the next dialog.
        QCOMPARE(getCfgValue("autoCrop", "crop", false), true);
        // Each default is the opposite of the expected value, so a key that was not stored fails
        // the comparison.
        QCOMPARE(getCfgValue("autoCrop", "fillBlank", !fill), fill);
        QCOMPARE(getCfgValue("autoCrop", "convex", !convex), convex);
        QCOMPARE(getCfgValue("autoCrop", "autoColor", !autoColor), autoColor);
        QCOMPARE(getCfgValue("autoCrop", "useAdvancedParam", !advanced), advanced);
        QCOMPARE(getCfgValue("autoCrop", "threshold", 0), 99);
        QCOMPARE(getCfgValue("autoCrop", "noise", 0), 33);
        QCOMPARE(getCfgValue("autoCrop", "indent", 0), 12);
        // A new dialog reads the stored settings back into its controls.
        Dialog_ImgProc_AutoCrop again;
        QCOMPARE(child<QRadioButton>(&again, "radio_convex")->isChecked(), convex);
        QCOMPARE(child<QGroupBox>(&again, "groupBox_fill")->isChecked(), fill);
        QCOMPARE(child<QSpinBox>(&again, "spin_noise")->value(), 33);
        // "restore default", then Cancel: nothing stored.
        again.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::RestoreDefaults)->click();
        // Defaults: crop off, fill off, convex, automatic colour, threshold 40. The reject that
        // follows leaves noise stored at 33.
        QVERIFY(!child<QCheckBox>(&again, "cbtn_crop")->isChecked());
        QVERIFY(!child<QGroupBox>(&again, "groupBox_fill")->isChecked());
        QVERIFY(child<QRadioButton>(&again, "radio_convex")->isChecked());
        QVERIFY(child<QRadioButton>(&again, "radio_autoColor")->isChecked());
        QCOMPARE(child<QSpinBox>(&again, "spin_threshold")->value(), 40);
        again.reject();
        QCOMPARE(getCfgValue("autoCrop", "noise", 0), 33);
    }

    void cropCommand()
    {
        const int dpi = 100;
        const QImage scan = pagemaker::onBackground(pagemaker::textPage(300, 400, dpi, 3), QSize(420, 520), 2.0);
        openPage(scan);
        const QImage original = shown();
        // Nothing chosen: OK changes nothing, not even the modified flag.
        saveCfgValue("autoCrop", "crop", true);
        {
            ModalScript none({[&](QWidget* w) {
                QCOMPARE(w->windowTitle(), QString("Image crop"));
                child<QCheckBox>(w, "cbtn_crop")->setChecked(false);
                child<QCheckBox>(w, "cbtn_deskew")->setChecked(false);
                child<QGroupBox>(w, "groupBox_fill")->setChecked(false);
                qobject_cast<QDialog*>(w)->accept();
            }});
            m_win->on_act_autoCrop_triggered();
            QCOMPARE(none.count(), 1);
        }
        QCOMPARE(shown(), original);
        QVERIFY(!m_win->m_modified);

        {
            ModalScript crop({[&](QWidget* w) {
                child<QCheckBox>(w, "cbtn_crop")->setChecked(true);
                child<QCheckBox>(w, "cbtn_deskew")->setChecked(true);
                // The default detection: indent 5.
                child<QGroupBox>(w, "groupBox_advanced")->setChecked(false);
                qobject_cast<QDialog*>(w)->accept();
            }});
            m_win->on_act_autoCrop_triggered();
            QCOMPARE(crop.count(), 1);
        }
        const QImage cropped = shown();
        // 290 x 390 is 10 less than the 300 x 400 page in each direction, with 4 pixels of slack.
        QVERIFY2(qAbs(cropped.width() - 290) <= 4 && qAbs(cropped.height() - 390) <= 4,
                 qPrintable(QString("%1x%2").arg(cropped.width()).arg(cropped.height())));
        QVERIFY(m_win->m_modified);
        // The crop also replaces the side bar's copy.
        QCOMPARE(pagemaker::fromKx(bar()->image()), cropped);
        KxImage image = nullptr;
        m_win->m_view->getImage(&image);
        int32_t x = 0, y = 0;
        KxBase_GetImageDpi(image, &x, &y);
        QCOMPARE(x, 300); // the file's resolution stays

        // Cancel: nothing happens.
        ModalScript cancel({orvotest::cancel()});
        m_win->on_act_autoCrop_triggered();
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(shown(), cropped);
    }

    void examplePicturesFollowTheMouse()
    {
        // Every picture the dialog names is compiled in, 100 x 100.
        Dialog_ImgProc_AutoCrop dlg;
        for (const char* name :
             {"example_black_before", "example_crop_after", "example_deskew_before", "example_deskew_after",
              "example_black_after", "example_fillblack_before", "example_fillblack_convex",
              "example_fillblack_concave", "example_fillcolor_before", "example_fillcolor_auto",
              "example_fillcolor_default"}) {
            const QPixmap pm(QString(":images/image_rsc/example/%1.png").arg(name));
            // Each example resource must load and be 100 x 100; the arrow picture below is only
            // required to load.
            QVERIFY2(!pm.isNull(), name);
            QCOMPARE(pm.size(), QSize(100, 100));
        }
        QVERIFY(!QPixmap(":images/image_rsc/example/example_arrow.png").isNull());

        // Fill is unchecked before the dialog is shown, so its area maps to example 2.
        child<QGroupBox>(&dlg, "groupBox_fill")->setChecked(false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto label = child<QLabel>(&dlg, "lab_after");
        // No example is shown until the mouse passes over a control.
        QCOMPARE(dlg.currentExample(), -1);
        hover(child<QWidget>(&dlg, "cbtn_crop"));
        QCOMPARE(dlg.currentExample(), 0);
        // Hovering sets both the after picture and the arrow.
        QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!child<QLabel>(&dlg, "lab_arrow")->pixmap(Qt::ReturnByValue).isNull());
        hover(child<QWidget>(&dlg, "cbtn_deskew"));
        QCOMPARE(dlg.currentExample(), 1);
        // The group unchecked: any place on it, its choices too, shows 2.
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "radio_concave")), 2);
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "groupBox_fill")), 2);
        // Checked: each choice its own, and between them the last stays.
        child<QGroupBox>(&dlg, "groupBox_fill")->setChecked(true);
        hover(child<QWidget>(&dlg, "radio_concave"));
        QCOMPARE(dlg.currentExample(), 4);
        const QImage concave = label->pixmap(Qt::ReturnByValue).toImage();
        // With fill checked and a fill example showing, the group's own area returns -1, which
        // keeps the current one.
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "groupBox_fill")), -1);
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "radio_convex")), 3);
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "radio_autoColor")), 5);
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "radio_defaultColor")), 6);
        hover(child<QWidget>(&dlg, "radio_convex"));
        QCOMPARE(dlg.currentExample(), 3);
        // The convex example differs from the concave one just shown.
        QVERIFY(label->pixmap(Qt::ReturnByValue).toImage() != concave);
        hover(child<QWidget>(&dlg, "cbtn_crop"));
        QCOMPARE(dlg.currentExample(), 0);
        // Once a non-fill example is showing, the checked group's area maps to 2 again. The noise
        // spin maps to nothing.
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "groupBox_fill")), 2);
        QCOMPARE(dlg.exampleFor(child<QWidget>(&dlg, "spin_noise")), -1);
    }
};

ORVO_TEST_MAIN(TestImgProcUi)
#include "tst_imgproc_ui.moc"
