// SPDX-License-Identifier: GPL-3.0-or-later
// The program's two handles on the scanner library: the manager, kept for
// the whole run, and one scanner (source plus, once opened, device) whose
// library callbacks come out as Qt signals.
#pragma once

#include <QObject>
#include <QString>

#include "KxBase.h"
#include "KxSane.h"

class QWidget;

class DeviceUser : public QObject
{
    Q_OBJECT

public:
    // Takes over source (never null); the device stays closed until Open()
    // or OpenDefault() succeeds.
    DeviceUser(QWidget* parent, KxSaneSource source, const QString& password);
    // Closes the device (cancelling and joining a running scan) and the source.
    ~DeviceUser() override;

    // Lets the user choose among the scanners and opens the chosen one.
    KxResult Open();
    // Opens the first scanner of the source (the one chosen last comes first).
    KxResult OpenDefault();
    QString GetName();
    KxResult ShowSettingDlg();
    // Success and failure of a scan are seen only through the events.
    void StartScan();
    void StartSingleScan();
    void GetDeviceCustomInfo(KxSaneDeviceCustomInfo* info);
    KxResult Login();
    void Logout();
    // 0 when the library cannot tell.
    int GetDeviceRollerLife();
    // Ask for a target file and let the library write the log there; the
    // path, or "Fail" when the library refuses.
    QString GetDriverLog();
    QString GetDeviceLog();

    // Why the last scan stopped early ("" after a clean scan).
    QString GetLastError();
    // Asks a running scan to stop after the current page; safe from the
    // image callback.
    void CancelScan();
    // False once the library gave up on a scanner that stopped answering:
    // it must be opened again.
    bool IsUsable();
    // The open device, for callers that set scanner options directly.
    KxSaneDevice device() const { return m_device; }

signals:
    // image belongs to the library and is gone once the slot returns.
    void newImage(void* image);
    void scanFinishEvent();
    void scanWorkingEvent();

private:
    static void DeviceEventFunc(KxSaneDevice device, int32_t event, void* param);
    static void DeviceImageFunc(KxSaneDevice device, KxImage image, void* param);
    bool hasNoScanner();
    QString saveLog(bool driver);

    QWidget* m_parent = nullptr;
    KxSaneSource m_source = nullptr;
    KxSaneDevice m_device = nullptr;
    QString m_password;
};

class DeviceUserMgr : public QObject
{
    Q_OBJECT

public:
    // password is kept for the device login; it is not handed to the library
    // here. parent is the parent of every box and library dialog.
    DeviceUserMgr(const QString& password, QWidget* parent);
    ~DeviceUserMgr() override;

    // A closed scanner over the library's source, or null when there is no
    // source. The caller owns the object.
    DeviceUser* OpenDeviceUser();
    DeviceUser* OpenDefaultDeviceUser();

private:
    DeviceUser* wrap(KxSaneSource source);

    QWidget* m_parent = nullptr;
    QString m_password;
    KxSaneManager m_manager = nullptr;
};
