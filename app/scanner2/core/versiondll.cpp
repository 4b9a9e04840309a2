// SPDX-License-Identifier: GPL-3.0-or-later
#include "versiondll.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

#include "configstore.h"

namespace {

// Pointer slots are filled through void*; all of them are plain function
// pointers of the same size.
template <typename F>
void** slot(F& f)
{
    // Each slot is written through a void** by LoadFrom, so a function-pointer type of any other
    // size would break every write; the build stops here instead.
    static_assert(sizeof(F) == sizeof(void*), "function pointer size");
    return reinterpret_cast<void**>(&f);
}

} // namespace

// Loading happens at construction, so an object that could not load is simply inert: IsValid() is
// false and every wrapper returns 1.
VersionDll::VersionDll()
{
    Load();
}

// Free returns 1 and does nothing when nothing was loaded, so destroying an inert object is
// harmless.
VersionDll::~VersionDll()
{
    Free();
}

// Resets the library handle, the manager and every resolved call to null; the wrappers test their
// pointer, so after this each of them returns 1 without calling into the library.
void VersionDll::clear()
{
    m_dll = nullptr;
    m_mgr = nullptr;
    m_CreateMgr = nullptr;
    m_DestroyMgr = nullptr;
    m_GetServerConfig = nullptr;
    m_PostCrashInfo = nullptr;
    m_PostUserFeedback = nullptr;
    m_GetVersionList = nullptr;
    m_GetDriverVersionList = nullptr;
    m_BlackListCheck = nullptr;
    m_HttpDownload = nullptr;
    m_ReleaseVersionList = nullptr;
    m_GetCurrVersion = nullptr;
    m_CompareVersion = nullptr;
    m_PostDeviceOpenInfo = nullptr;
    m_PostDeviceCloseInfo = nullptr;
    m_PostDeviceScanCountInfo = nullptr;
    m_PostDeviceClearRollerInfo = nullptr;
    m_PostDeviceHistroyCountInfo = nullptr;
    m_PostDeviceRollerCountInfo = nullptr;
    m_PostUserOpenInfo = nullptr;
    m_PostUserCloseInfo = nullptr;
    m_PostUserLoginInfo = nullptr;
    m_PostUserLogoutInfo = nullptr;
    m_PostDevicePaperJamInfo = nullptr;
    m_PostDeviceLockInfo = nullptr;
}

KxResult VersionDll::Load()
{
    // A second Load keeps the library already loaded instead of loading it again, and reports 1.
    if (m_dll)
        return 1;
    char module[256] = {0};
    char folder[256] = {0};
    // The library is looked up next to the running program: the module's path is cut down to its
    // folder, which LoadFrom joins directly with the library's file name.
    KxBase_GetModuleName(module, sizeof(module));
    KxBase_GetFilePath(module, folder, sizeof(folder));
    return LoadFrom(QString::fromUtf8(folder));
}

KxResult VersionDll::LoadFrom(const QString& folder)
{
    if (m_dll)
        return 1;
    // The folder and file name are joined with no separator added, so a folder without its
    // trailing "/" yields a wrong path, as in ".../binlibNyVersion.so".
    const std::string path = getStdString(folder + QStringLiteral("libNyVersion.so"));
    KxDll dll = nullptr;
    KxBase_CreateDll(path.c_str(), &dll);
    // Nothing has been stored yet, so a library that cannot be opened leaves the object cleared.
    if (!dll)
        return 1;
    // The handle is stored before the lookups because they read m_dll; every failure below clears
    // it again.
    m_dll = dll;

    // In the order of the library's interface; the first one missing makes
    // the whole library unusable.
    const struct {
        const char* name;
        void** slot;
    } calls[] = {
        { "KxVersion_CreateMgr", slot(m_CreateMgr) },
        { "KxVersion_DestroyMgr", slot(m_DestroyMgr) },
        { "KxVersion_GetServerConfig", slot(m_GetServerConfig) },
        { "KxVersion_PostCrashInfo", slot(m_PostCrashInfo) },
        { "KxVersion_PostUserFeedback", slot(m_PostUserFeedback) },
        { "KxVersion_GetVersionList", slot(m_GetVersionList) },
        { "KxVersion_GetDriverVersionList", slot(m_GetDriverVersionList) },
        { "KxVersion_BlackListCheck", slot(m_BlackListCheck) },
        { "KxVersion_HttpDownload", slot(m_HttpDownload) },
        { "KxVersion_ReleaseVersionList", slot(m_ReleaseVersionList) },
        { "KxVersion_GetCurrVersion", slot(m_GetCurrVersion) },
        { "KxVersion_CompareVersion", slot(m_CompareVersion) },
        { "KxVersion_PostDeviceOpenInfo", slot(m_PostDeviceOpenInfo) },
        { "KxVersion_PostDeviceCloseInfo", slot(m_PostDeviceCloseInfo) },
        { "KxVersion_PostDeviceScanCountInfo", slot(m_PostDeviceScanCountInfo) },
        { "KxVersion_PostDeviceClearRollerInfo", slot(m_PostDeviceClearRollerInfo) },
        { "KxVersion_PostDeviceHistroyCountInfo", slot(m_PostDeviceHistroyCountInfo) },
        { "KxVersion_PostDeviceRollerCountInfo", slot(m_PostDeviceRollerCountInfo) },
        { "KxVersion_PostUserOpenInfo", slot(m_PostUserOpenInfo) },
        { "KxVersion_PostUserCloseInfo", slot(m_PostUserCloseInfo) },
        { "KxVersion_PostUserLoginInfo", slot(m_PostUserLoginInfo) },
        { "KxVersion_PostUserLogoutInfo", slot(m_PostUserLogoutInfo) },
        { "KxVersion_PostDevicePaperJamInfo", slot(m_PostDevicePaperJamInfo) },
        { "KxVersion_PostDeviceLockInfo", slot(m_PostDeviceLockInfo) },
    };
    // The slots are filled in table order; when one name is missing, the slots filled before it
    // are reset by clear(), so no partial set of calls survives.
    for (const auto& call : calls) {
        void* proc = nullptr;
        KxBase_GetDllProcAddress(m_dll, call.name, &proc);
        if (!proc) {
            // clear() runs before the library is unloaded so that no member still points into it;
            // the local dll keeps the handle that clear() has just nulled.
            clear();
            KxBase_DestroyDll(dll);
            return 1;
        }
        *call.slot = proc;
    }

    KxVersionMgr mgr = nullptr;
    // Every slot is known to be filled at this point, so the creation call is not checked for
    // null.
    m_CreateMgr(&mgr);
    if (!mgr) {
        clear();
        KxBase_DestroyDll(dll);
        return 1;
    }
    // Only here does loading succeed; from now on m_dll and m_mgr are both set, which Free relies
    // on when it passes m_mgr to the destroy call.
    m_mgr = mgr;
    return 0;
}

KxResult VersionDll::Free()
{
    if (!m_dll)
        return 1;
    // The handle is copied first because clear() sets m_dll to null before the library is
    // unloaded.
    KxDll dll = m_dll;
    // The manager is destroyed while the library is still loaded, since its destroy call lives in
    // that library.
    m_DestroyMgr(m_mgr);
    clear();
    KxBase_DestroyDll(dll);
    return 0;
}

KxResult VersionDll::GetServerConfig(KxServerConfig* config)
{
    // Every wrapper follows this pattern: a null pointer (not loaded, or loading failed) gives 1,
    // otherwise the library's result is passed through unchanged along with the manager.
    return m_GetServerConfig ? m_GetServerConfig(m_mgr, config) : 1;
}

KxResult VersionDll::PostCrashInfo(const char* app, const char* oem, const char* description, const char* dumpFile,
                                   const char* address)
{
    return m_PostCrashInfo ? m_PostCrashInfo(m_mgr, app, oem, description, dumpFile, address) : 1;
}

KxResult VersionDll::PostUserFeedback(const char* app, const char* oem, const char* description, const char* feedback,
                                      const char* contact)
{
    return m_PostUserFeedback ? m_PostUserFeedback(m_mgr, app, oem, description, feedback, contact) : 1;
}

KxResult VersionDll::GetVersionList(const char* app, const char* oem, KxVersionInfo** list, uint32_t* count)
{
    return m_GetVersionList ? m_GetVersionList(m_mgr, app, oem, list, count) : 1;
}

KxResult VersionDll::GetDriverVersionList(const char* device, KxVersionInfo** list, uint32_t* count)
{
    return m_GetDriverVersionList ? m_GetDriverVersionList(m_mgr, device, list, count) : 1;
}

KxResult VersionDll::BlackListCheck(const char* version, int32_t* blackListed)
{
    return m_BlackListCheck ? m_BlackListCheck(m_mgr, version, blackListed) : 1;
}

KxResult VersionDll::HttpDownload(const char* url, const char* destination, KxVersionProgressFunc progress,
                                  void* param)
{
    return m_HttpDownload ? m_HttpDownload(m_mgr, url, destination, progress, param) : 1;
}

KxResult VersionDll::ReleaseVersionList(KxVersionInfo* list, uint32_t count)
{
    return m_ReleaseVersionList ? m_ReleaseVersionList(m_mgr, list, count) : 1;
}

KxResult VersionDll::GetCurrVersion(const char* app, const char* oem, char* buffer, uint32_t size)
{
    // This call and CompareVersion are passed no manager; they still return 1 when the library is
    // not loaded.
    return m_GetCurrVersion ? m_GetCurrVersion(app, oem, buffer, size) : 1;
}

KxResult VersionDll::CompareVersion(const char* a, const char* b, int32_t* result)
{
    return m_CompareVersion ? m_CompareVersion(a, b, result) : 1;
}

KxResult VersionDll::PostDeviceOpenInfo(const char* t1, const char* t2, const char* t3, const char* t4)
{
    return m_PostDeviceOpenInfo ? m_PostDeviceOpenInfo(m_mgr, t1, t2, t3, t4) : 1;
}

KxResult VersionDll::PostDeviceCloseInfo(const char* t1, const char* t2, const char* t3, const char* t4)
{
    return m_PostDeviceCloseInfo ? m_PostDeviceCloseInfo(m_mgr, t1, t2, t3, t4) : 1;
}

KxResult VersionDll::PostDeviceScanCountInfo(const char* t1, const char* t2, const char* t3, const char* t4,
                                             uint32_t count)
{
    return m_PostDeviceScanCountInfo ? m_PostDeviceScanCountInfo(m_mgr, t1, t2, t3, t4, count) : 1;
}

KxResult VersionDll::PostDeviceClearRollerInfo(const char* t1, const char* t2, const char* t3, const char* t4)
{
    return m_PostDeviceClearRollerInfo ? m_PostDeviceClearRollerInfo(m_mgr, t1, t2, t3, t4) : 1;
}

KxResult VersionDll::PostDeviceHistroyCountInfo(const char* t1, const char* t2, const char* t3, const char* t4,
                                                uint32_t count)
{
    return m_PostDeviceHistroyCountInfo ? m_PostDeviceHistroyCountInfo(m_mgr, t1, t2, t3, t4, count) : 1;
}

KxResult VersionDll::PostDeviceRollerCountInfo(const char* t1, const char* t2, const char* t3, const char* t4,
                                               uint32_t count)
{
    return m_PostDeviceRollerCountInfo ? m_PostDeviceRollerCountInfo(m_mgr, t1, t2, t3, t4, count) : 1;
}

KxResult VersionDll::PostUserOpenInfo(const char* app, const char* oem)
{
    return m_PostUserOpenInfo ? m_PostUserOpenInfo(m_mgr, app, oem) : 1;
}

KxResult VersionDll::PostUserCloseInfo(const char* app, const char* oem)
{
    return m_PostUserCloseInfo ? m_PostUserCloseInfo(m_mgr, app, oem) : 1;
}

KxResult VersionDll::PostUserLoginInfo(const char* app, const char* oem)
{
    return m_PostUserLoginInfo ? m_PostUserLoginInfo(m_mgr, app, oem) : 1;
}

KxResult VersionDll::PostUserLogoutInfo(const char* app, const char* oem)
{
    return m_PostUserLogoutInfo ? m_PostUserLogoutInfo(m_mgr, app, oem) : 1;
}

KxResult VersionDll::PostDevicePaperJamInfo(const char* t1, const char* t2, const char* t3, const char* t4)
{
    return m_PostDevicePaperJamInfo ? m_PostDevicePaperJamInfo(m_mgr, t1, t2, t3, t4) : 1;
}

KxResult VersionDll::PostDeviceLockInfo(const char* t1, const char* t2, const char* t3, const char* t4, int32_t flag)
{
    return m_PostDeviceLockInfo ? m_PostDeviceLockInfo(m_mgr, t1, t2, t3, t4, flag) : 1;
}

void deleteUpgradePackagesIn(const QString& dir)
{
    QDir d(dir);
    // An empty path is refused before listing, because a QDir built from an empty string refers to
    // the current directory, whose files would otherwise be deleted.
    if (dir.isEmpty() || !d.exists())
        return;
    // Hidden files are listed as well, while links are left out, so a link named "x.exe" is never
    // followed to delete its target.
    const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& fi : files) {
        // suffix() is the text after the last dot, compared case-sensitively: "setup.exe" is
        // deleted, while "SETUP.EXE" and "setup.exe.part" stay.
        if (fi.suffix() == QLatin1String("exe"))
            KxBase_DeleteFile(getStdString(fi.absoluteFilePath()).c_str());
    }
}
