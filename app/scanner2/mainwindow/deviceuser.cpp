// SPDX-License-Identifier: GPL-3.0-or-later
// Scanner manager and scanner objects over the scanner library.
#include "deviceuser.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "configstore.h"

// ---------------------------------------------------------------------------
// DeviceUser

DeviceUser::DeviceUser(QWidget* parent, KxSaneSource source, const QString& password)
    : m_parent(parent)
    , m_source(source)
    , m_password(password)
{
    // This check runs only in builds where Q_ASSERT is active.
    Q_ASSERT_X(source, "../../../app/scanner2/deviceuser.cpp", "source");
}

DeviceUser::~DeviceUser()
{
    // The device was opened from m_source, so it is closed before the source; both handles are
    // cleared afterwards.
    KxSane_CloseDevice(m_device);
    m_device = nullptr;
    KxSane_CloseSource(m_source);
    m_source = nullptr;
}

// count starts at 0, so a failed count query is treated like an empty list: the box is shown and
// true is returned.
bool DeviceUser::hasNoScanner()
{
    uint32_t count = 0;
    KxSane_GetDeviceCount(m_source, &count);
    if (count != 0)
        return false;
    QMessageBox::information(m_parent, tr("Prompt"), tr("Scanner not found!"));
    return true;
}

// An already open device and a missing scanner both return KX_E_SCANNER, so the result code alone
// does not tell a caller which case it hit.
KxResult DeviceUser::Open()
{
    if (m_device)
        return KX_E_SCANNER;
    if (hasNoScanner())
        return KX_E_SCANNER;
    return KxSane_OpenSelectedDevice(m_source, m_parent, &m_device);
}

KxResult DeviceUser::OpenDefault()
{
    if (m_device)
        return KX_E_SCANNER;
    if (hasNoScanner())
        return KX_E_SCANNER;
    // The library fills errorText, but only the result code is passed back to the caller.
    char errorText[256] = {0};
    return KxSane_OpenDevice(m_source, 0, &m_device, errorText, sizeof(errorText));
}

QString DeviceUser::GetName()
{
    // Forcing the last byte to NUL keeps fromUtf8 inside the buffer even if the library filled all
    // 256 bytes without a terminator.
    char buffer[256] = {0};
    KxSane_GetDeviceName(m_device, buffer, sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    return QString::fromUtf8(buffer);
}

KxResult DeviceUser::ShowSettingDlg()
{
    return KxSane_ShowDeviceSettingDlg(m_device, m_parent);
}

void DeviceUser::StartScan()
{
    // this is passed as the user data for both callbacks; the static functions cast it back and
    // emit the signals, so the object must outlive the scan.
    KxSane_StartDevice(m_device, m_parent, &DeviceUser::DeviceEventFunc, this, &DeviceUser::DeviceImageFunc, this);
}

void DeviceUser::StartSingleScan()
{
    KxSane_StartDeviceWithSingleScan(m_device, m_parent, &DeviceUser::DeviceEventFunc, this,
                                     &DeviceUser::DeviceImageFunc, this);
}

void DeviceUser::GetDeviceCustomInfo(KxSaneDeviceCustomInfo* info)
{
    KxSane_GetDeviceCustomInfo(m_device, info);
}

KxResult DeviceUser::Login()
{
    // The converted password lives in a local string until KxSane_Login returns; the account name
    // is always "user".
    const std::string password = getStdString(m_password);
    return KxSane_Login(m_device, "user", password.c_str());
}

void DeviceUser::Logout()
{
    KxSane_Logout(m_device);
}

int DeviceUser::GetDeviceRollerLife()
{
    int32_t life = 0;
    KxSane_GetDeviceRollerLife(m_device, &life);
    return life;
}

// There are three outcomes: an empty string when the file dialog is cancelled, "Fail" when the
// library call fails, and otherwise the path as normalised by getStdFileName. The library receives
// the path in the local 8-bit encoding.
QString DeviceUser::saveLog(bool driver)
{
    QString path = QFileDialog::getSaveFileName(m_parent, tr("Select log file path"), ".", "text(*.txt)");
    // A cancelled dialog is no failure of the device: nothing to report.
    if (path.isEmpty())
        return QString();
    path = getStdFileName(path);
    const QByteArray local = path.toLocal8Bit();
    const KxResult r = driver ? KxSane_GetDriverLog(m_device, local.constData())
                              : KxSane_GetDeviceLog(m_device, local.constData());
    if (r != KX_OK)
        return QStringLiteral("Fail");
    return path;
}

QString DeviceUser::GetDriverLog()
{
    return saveLog(true);
}

QString DeviceUser::GetDeviceLog()
{
    return saveLog(false);
}

QString DeviceUser::GetLastError()
{
    char buffer[256] = {0};
    if (KxSane_GetLastError(m_device, buffer, sizeof(buffer)) != KX_OK)
        return QString();
    buffer[sizeof(buffer) - 1] = '\0';
    // The library's own text for a scanner it gave up on, in the interface language.
    if (qstrcmp(buffer, "The scanner stopped responding") == 0)
        return tr("The scanner stopped responding");
    return QString::fromUtf8(buffer);
}

bool DeviceUser::IsUsable()
{
    return KxSane_IsDeviceUsable(m_device) != 0;
}

void DeviceUser::CancelScan()
{
    KxSane_CancelDevice(m_device);
}

// Events other than WORKING and FINISHED are dropped, as is any call without a DeviceUser in
// param.
void DeviceUser::DeviceEventFunc(KxSaneDevice device, int32_t event, void* param)
{
    Q_UNUSED(device);
    auto* self = static_cast<DeviceUser*>(param);
    if (!self)
        return;
    if (event == KX_SANE_EVENT_WORKING)
        emit self->scanWorkingEvent();
    else if (event == KX_SANE_EVENT_FINISHED)
        emit self->scanFinishEvent();
}

void DeviceUser::DeviceImageFunc(KxSaneDevice device, KxImage image, void* param)
{
    Q_UNUSED(device);
    auto* self = static_cast<DeviceUser*>(param);
    if (self)
        emit self->newImage(image);
}

// ---------------------------------------------------------------------------
// DeviceUserMgr

DeviceUserMgr::DeviceUserMgr(const QString& password, QWidget* parent)
    : m_parent(parent)
    , m_password(password)
{
    // On failure m_manager stays null, so both open functions later return null without calling
    // the library's source functions.
    if (KxSane_CreateManager(&m_manager) != KX_OK)
        m_manager = nullptr;
}

DeviceUserMgr::~DeviceUserMgr()
{
    KxSane_DestroyManager(m_manager);
    m_manager = nullptr;
}

// The new object takes over the source and gets no QObject parent, so whoever receives it must
// delete it.
DeviceUser* DeviceUserMgr::wrap(KxSaneSource source)
{
    if (!source)
        return nullptr;
    return new DeviceUser(m_parent, source, m_password);
}

DeviceUser* DeviceUserMgr::OpenDeviceUser()
{
    KxSaneSource source = nullptr;
    // The source is closed on failure too, in case the library handed one out before failing; when
    // there is no manager it is still null.
    if (!m_manager || KxSane_OpenSource(m_manager, 0, &source) != KX_OK) {
        KxSane_CloseSource(source);
        return nullptr;
    }
    return wrap(source);
}

DeviceUser* DeviceUserMgr::OpenDefaultDeviceUser()
{
    KxSaneSource source = nullptr;
    if (!m_manager || KxSane_OpenDefaultSource(m_manager, &source) != KX_OK) {
        KxSane_CloseSource(source);
        return nullptr;
    }
    return wrap(source);
}
