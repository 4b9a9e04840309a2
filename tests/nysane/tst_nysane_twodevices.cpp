// SPDX-License-Identifier: GPL-3.0-or-later
// Two virtual scanners: the device chosen in the list is opened and becomes
// the default, and each device keeps its own settings. SANE reads its
// configuration once per process, hence an executable of its own; its
// configuration folder is a copy of the project's virtual scanner (only the
// test backend) with a second device.
#include "testenv.h"

#include "KxBase.h"
#include "KxSane.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

class TestNySaneTwoDevices : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_saneDir;
    KxSaneManager m_manager = nullptr;

    static QString deviceName(KxSaneDevice device)
    {
        char name[256] = {0};
        KxSane_GetDeviceName(device, name, sizeof name);
        return QString::fromUtf8(name);
    }

    static QString option(KxSaneDevice device, const char* name)
    {
        char buf[256] = {0};
        KxSane_GetDeviceOption(device, name, buf, sizeof buf);
        return QString::fromUtf8(buf);
    }

    // Opens the device the user picks by its row in SANE's list.
    KxSaneDevice choose(int row)
    {
        KxSaneSource source = nullptr;
        if (KxSane_OpenSource(m_manager, 0, &source) != KX_OK)
            return nullptr;
        orvotest::answerNextModal([row](QWidget* w) {
            if (auto* list = w->findChild<QListWidget*>(QStringLiteral("devices")))
                list->setCurrentRow(row);
            static_cast<QDialog*>(w)->accept();
        });
        KxSaneDevice device = nullptr;
        KxSane_OpenSelectedDevice(source, nullptr, &device);
        KxSane_CloseSource(source);
        return device;
    }

    KxSaneDevice openDefault()
    {
        KxSaneSource source = nullptr;
        if (KxSane_OpenDefaultSource(m_manager, &source) != KX_OK)
            return nullptr;
        KxSaneDevice device = nullptr;
        KxSane_OpenDevice(source, 0, &device, nullptr, 0);
        KxSane_CloseSource(source);
        return device;
    }

    // Picks a mode in the settings dialog and accepts it.
    static KxResult setModeInDialog(KxSaneDevice device, const QString& mode)
    {
        orvotest::answerNextModal([mode](QWidget* w) {
            if (auto* combo = w->findChild<QComboBox*>(QStringLiteral("mode")))
                emit combo->textActivated(mode);
            QCoreApplication::processEvents();
            if (auto* box = w->findChild<QDialogButtonBox*>())
                box->button(QDialogButtonBox::Ok)->click();
        });
        return KxSane_ShowDeviceSettingDlg(device, nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_saneDir.isValid());
        QFile conf(QStringLiteral(ORVO_VIRTUAL_SCANNER_DIR "/test.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QByteArray text = conf.readAll();
        QVERIFY(text.contains("number_of_devices 1"));
        text.replace("number_of_devices 1", "number_of_devices 2");
        QFile out(m_saneDir.path() + "/test.conf");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        QVERIFY(QFile::copy(QStringLiteral(ORVO_VIRTUAL_SCANNER_DIR "/dll.conf"), m_saneDir.path() + "/dll.conf"));
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_saneDir.path()));
        QCOMPARE(KxSane_CreateManager(&m_manager), KX_OK);
    }

    void cleanupTestCase()
    {
        KxSane_DestroyManager(m_manager);
    }

    void chosenDeviceBecomesDefaultAndKeepsItsOwnSettings()
    {
        KxSaneSource source = nullptr;
        QCOMPARE(KxSane_OpenSource(m_manager, 0, &source), KX_OK);
        uint32_t count = 0;
        KxSane_GetDeviceCount(source, &count);
        KxSane_CloseSource(source);
        QCOMPARE(count, 2u);

        // Nothing chosen yet: the default is SANE's first device.
        KxSaneDevice device = openDefault();
        QVERIFY(device);
        QCOMPARE(deviceName(device), QStringLiteral("test:0"));
        QCOMPARE(setModeInDialog(device, QStringLiteral("Gray")), KX_OK);
        KxSane_CloseDevice(device);

        device = choose(1);
        QVERIFY(device);
        QCOMPARE(deviceName(device), QStringLiteral("test:1"));
        QCOMPARE(option(device, "mode"), QStringLiteral("Color")); // test:0's choice is not its own
        KxSane_CloseDevice(device);

        // A fresh SANE: the last choice opens by default, each with its settings.
        QCOMPARE(KxSane_DestroyManager(m_manager), KX_OK);
        QCOMPARE(KxSane_CreateManager(&m_manager), KX_OK);
        device = openDefault();
        QVERIFY(device);
        QCOMPARE(deviceName(device), QStringLiteral("test:1"));
        QCOMPARE(option(device, "mode"), QStringLiteral("Color"));
        KxSane_CloseDevice(device);
        device = choose(0);
        QVERIFY(device);
        QCOMPARE(deviceName(device), QStringLiteral("test:0"));
        QCOMPARE(option(device, "mode"), QStringLiteral("Gray"));
        KxSane_CloseDevice(device);
    }
};

ORVO_TEST_MAIN(TestNySaneTwoDevices)
#include "tst_nysane_twodevices.moc"
