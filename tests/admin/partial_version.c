// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for a broken version-service library, to check that the program
// treats it as absent. Built twice:
//   NO_LAST_CALL  - every call but the last one (KxVersion_PostDeviceLockInfo)
//   NO_MANAGER    - all calls, but no manager is ever made
// Every post answers 0, so a program that used this library anyway would
// see success where it must see 1.
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT uint32_t KxVersion_CreateMgr(void** mgr)
{
#ifdef NO_MANAGER
    *mgr = 0;
#else
    static int manager;
    *mgr = &manager;
#endif
    return 0;
}

#define CALL(name) \
    EXPORT uint32_t name(void) { return 0; }

CALL(KxVersion_DestroyMgr)
CALL(KxVersion_GetServerConfig)
CALL(KxVersion_PostCrashInfo)
CALL(KxVersion_PostUserFeedback)
CALL(KxVersion_GetVersionList)
CALL(KxVersion_GetDriverVersionList)
CALL(KxVersion_BlackListCheck)
CALL(KxVersion_HttpDownload)
CALL(KxVersion_ReleaseVersionList)
CALL(KxVersion_GetCurrVersion)
CALL(KxVersion_CompareVersion)
CALL(KxVersion_PostDeviceOpenInfo)
CALL(KxVersion_PostDeviceCloseInfo)
CALL(KxVersion_PostDeviceScanCountInfo)
CALL(KxVersion_PostDeviceClearRollerInfo)
CALL(KxVersion_PostDeviceHistroyCountInfo)
CALL(KxVersion_PostDeviceRollerCountInfo)
CALL(KxVersion_PostUserOpenInfo)
CALL(KxVersion_PostUserCloseInfo)
CALL(KxVersion_PostUserLoginInfo)
CALL(KxVersion_PostUserLogoutInfo)
CALL(KxVersion_PostDevicePaperJamInfo)
#ifndef NO_LAST_CALL
CALL(KxVersion_PostDeviceLockInfo)
#endif
