// SPDX-License-Identifier: GPL-3.0-or-later
// The version-service library, loaded at run time from the program's folder.
// When the library is missing, lacks any of its calls or gives no manager,
// the object stays inert: every call returns 1 and nothing is reported.
#pragma once

#include <QString>

#include "KxBase.h"
#include "KxVersion.h"

class VersionDll
{
public:
    VersionDll();  // loads
    ~VersionDll(); // frees
    VersionDll(const VersionDll&) = delete;
    VersionDll& operator=(const VersionDll&) = delete;

    // Loads libNyVersion.so from the running program's folder. 1 when it is
    // already loaded or cannot be used (then everything is cleared).
    KxResult Load();
    // The same from the given folder (ending with "/").
    KxResult LoadFrom(const QString& folder);
    KxResult Free();
    bool IsValid() const { return m_dll != nullptr; }

    KxResult GetServerConfig(KxServerConfig* config);
    KxResult PostCrashInfo(const char* app, const char* oem, const char* description, const char* dumpFile,
                           const char* address);
    KxResult PostUserFeedback(const char* app, const char* oem, const char* description, const char* feedback,
                              const char* contact);
    KxResult GetVersionList(const char* app, const char* oem, KxVersionInfo** list, uint32_t* count);
    KxResult GetDriverVersionList(const char* device, KxVersionInfo** list, uint32_t* count);
    KxResult BlackListCheck(const char* version, int32_t* blackListed);
    KxResult HttpDownload(const char* url, const char* destination, KxVersionProgressFunc progress, void* param);
    KxResult ReleaseVersionList(KxVersionInfo* list, uint32_t count);
    KxResult GetCurrVersion(const char* app, const char* oem, char* buffer, uint32_t size);
    KxResult CompareVersion(const char* a, const char* b, int32_t* result);
    KxResult PostDeviceOpenInfo(const char* t1, const char* t2, const char* t3, const char* t4);
    KxResult PostDeviceCloseInfo(const char* t1, const char* t2, const char* t3, const char* t4);
    KxResult PostDeviceScanCountInfo(const char* t1, const char* t2, const char* t3, const char* t4, uint32_t count);
    KxResult PostDeviceClearRollerInfo(const char* t1, const char* t2, const char* t3, const char* t4);
    KxResult PostDeviceHistroyCountInfo(const char* t1, const char* t2, const char* t3, const char* t4,
                                        uint32_t count);
    KxResult PostDeviceRollerCountInfo(const char* t1, const char* t2, const char* t3, const char* t4, uint32_t count);
    KxResult PostUserOpenInfo(const char* app, const char* oem);
    KxResult PostUserCloseInfo(const char* app, const char* oem);
    KxResult PostUserLoginInfo(const char* app, const char* oem);
    KxResult PostUserLogoutInfo(const char* app, const char* oem);
    KxResult PostDevicePaperJamInfo(const char* t1, const char* t2, const char* t3, const char* t4);
    KxResult PostDeviceLockInfo(const char* t1, const char* t2, const char* t3, const char* t4, int32_t flag);

private:
    void clear();

    KxDll m_dll = nullptr;
    KxVersionMgr m_mgr = nullptr;

    KxVersion_CreateMgr_t m_CreateMgr = nullptr;
    KxVersion_DestroyMgr_t m_DestroyMgr = nullptr;
    KxVersion_GetServerConfig_t m_GetServerConfig = nullptr;
    KxVersion_PostCrashInfo_t m_PostCrashInfo = nullptr;
    KxVersion_PostUserFeedback_t m_PostUserFeedback = nullptr;
    KxVersion_GetVersionList_t m_GetVersionList = nullptr;
    KxVersion_GetDriverVersionList_t m_GetDriverVersionList = nullptr;
    KxVersion_BlackListCheck_t m_BlackListCheck = nullptr;
    KxVersion_HttpDownload_t m_HttpDownload = nullptr;
    KxVersion_ReleaseVersionList_t m_ReleaseVersionList = nullptr;
    KxVersion_GetCurrVersion_t m_GetCurrVersion = nullptr;
    KxVersion_CompareVersion_t m_CompareVersion = nullptr;
    KxVersion_PostDevice4_t m_PostDeviceOpenInfo = nullptr;
    KxVersion_PostDevice4_t m_PostDeviceCloseInfo = nullptr;
    KxVersion_PostDeviceCount_t m_PostDeviceScanCountInfo = nullptr;
    KxVersion_PostDevice4_t m_PostDeviceClearRollerInfo = nullptr;
    KxVersion_PostDeviceCount_t m_PostDeviceHistroyCountInfo = nullptr;
    KxVersion_PostDeviceCount_t m_PostDeviceRollerCountInfo = nullptr;
    KxVersion_PostUser_t m_PostUserOpenInfo = nullptr;
    KxVersion_PostUser_t m_PostUserCloseInfo = nullptr;
    KxVersion_PostUser_t m_PostUserLoginInfo = nullptr;
    KxVersion_PostUser_t m_PostUserLogoutInfo = nullptr;
    KxVersion_PostDevice4_t m_PostDevicePaperJamInfo = nullptr;
    KxVersion_PostDeviceFlag_t m_PostDeviceLockInfo = nullptr;
};

// Removes the downloaded upgrade packages in dir: regular files (not links)
// whose suffix is exactly "exe". Anything else stays.
void deleteUpgradePackagesIn(const QString& dir);
