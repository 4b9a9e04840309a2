/* SPDX-License-Identifier: GPL-3.0-or-later */
/* libNyVersion: usage events and crash reports. The program loads it at run
 * time from its own folder and resolves every call by name.
 *
 * This build talks to no server. Every posted event is appended as one line
 * of JSON to an outbox file in the program's state folder
 * ($XDG_STATE_HOME/<program>/version-outbox.jsonl); a crash report also
 * copies the dump file next to it. Nothing leaves the machine. The outbox is
 * bounded: past KX_VERSION_OUTBOX_LIMIT bytes the oldest lines are dropped.
 *
 * Calls that need a server (its configuration, version lists, black list,
 * downloads, user feedback) return KX_VERSION_E_UNAVAILABLE and clear their
 * outputs. GetCurrVersion and CompareVersion work locally.
 *
 * Every call is thread-safe. PostCrashInfo may be called from a fatal-signal
 * handler: it uses neither the heap nor stdio and waits for a busy outbox at
 * most about a second. Texts are NUL-terminated UTF-8; a null text is written
 * as JSON null. */
#ifndef KXVERSION_H
#define KXVERSION_H

#include <stdint.h>

#include "KxBase.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The service is not available in this build (no server to ask). */
#define KX_VERSION_E_UNAVAILABLE 0x5001u

/* Outbox size past which the oldest lines are dropped (to about half). */
#define KX_VERSION_OUTBOX_LIMIT (256u * 1024u)

typedef struct KxVersionMgr_* KxVersionMgr;

typedef struct KxServerConfig {
    char url[512];      /* empty: no server configured */
    int32_t port;
    int32_t enabled;    /* 0: reports stay on this machine */
} KxServerConfig;

typedef struct KxVersionInfo {
    char version[64];
    char date[32];
    char url[512];
    char description[1024];
    uint64_t size;
} KxVersionInfo;

/* Download progress: bytes done and the total (0 when unknown). */
typedef void (*KxVersionProgressFunc)(uint64_t done, uint64_t total, void* param);

KX_EXPORT KxResult KxVersion_CreateMgr(KxVersionMgr* mgr);
KX_EXPORT KxResult KxVersion_DestroyMgr(KxVersionMgr mgr);
KX_EXPORT KxResult KxVersion_GetServerConfig(KxVersionMgr mgr, KxServerConfig* config);
KX_EXPORT KxResult KxVersion_PostCrashInfo(KxVersionMgr mgr, const char* app, const char* oem, const char* description,
                                           const char* dumpFile, const char* address);
KX_EXPORT KxResult KxVersion_PostUserFeedback(KxVersionMgr mgr, const char* app, const char* oem,
                                              const char* description, const char* feedback, const char* contact);
/* *list and *count are cleared; a list obtained here goes back through
 * KxVersion_ReleaseVersionList. */
KX_EXPORT KxResult KxVersion_GetVersionList(KxVersionMgr mgr, const char* app, const char* oem, KxVersionInfo** list,
                                            uint32_t* count);
KX_EXPORT KxResult KxVersion_GetDriverVersionList(KxVersionMgr mgr, const char* device, KxVersionInfo** list,
                                                  uint32_t* count);
KX_EXPORT KxResult KxVersion_BlackListCheck(KxVersionMgr mgr, const char* version, int32_t* blackListed);
KX_EXPORT KxResult KxVersion_HttpDownload(KxVersionMgr mgr, const char* url, const char* destination,
                                          KxVersionProgressFunc progress, void* param);
KX_EXPORT KxResult KxVersion_ReleaseVersionList(KxVersionMgr mgr, KxVersionInfo* list, uint32_t count);
/* The program's version as dotted numbers. KX_E_INVALIDARG (and an empty
 * buffer) when it does not fit. */
KX_EXPORT KxResult KxVersion_GetCurrVersion(const char* app, const char* oem, char* buffer, uint32_t size);
/* Dotted numbers compared field by field as numbers, a missing field counting
 * as 0: *result is -1, 0 or 1 for a < b, a == b, a > b. KX_E_INVALIDARG for a
 * text that is not dotted numbers. */
KX_EXPORT KxResult KxVersion_CompareVersion(const char* a, const char* b, int32_t* result);
/* Device events: device name, model, serial number and firmware (any four
 * texts the caller has), with a count or flag where the name says. */
KX_EXPORT KxResult KxVersion_PostDeviceOpenInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                const char* serial, const char* firmware);
KX_EXPORT KxResult KxVersion_PostDeviceCloseInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                 const char* serial, const char* firmware);
KX_EXPORT KxResult KxVersion_PostDeviceScanCountInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                     const char* serial, const char* firmware, uint32_t count);
KX_EXPORT KxResult KxVersion_PostDeviceClearRollerInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                       const char* serial, const char* firmware);
KX_EXPORT KxResult KxVersion_PostDeviceHistroyCountInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                        const char* serial, const char* firmware, uint32_t count);
KX_EXPORT KxResult KxVersion_PostDeviceRollerCountInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                       const char* serial, const char* firmware, uint32_t count);
KX_EXPORT KxResult KxVersion_PostUserOpenInfo(KxVersionMgr mgr, const char* app, const char* oem);
KX_EXPORT KxResult KxVersion_PostUserCloseInfo(KxVersionMgr mgr, const char* app, const char* oem);
KX_EXPORT KxResult KxVersion_PostUserLoginInfo(KxVersionMgr mgr, const char* app, const char* oem);
KX_EXPORT KxResult KxVersion_PostUserLogoutInfo(KxVersionMgr mgr, const char* app, const char* oem);
KX_EXPORT KxResult KxVersion_PostDevicePaperJamInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                    const char* serial, const char* firmware);
KX_EXPORT KxResult KxVersion_PostDeviceLockInfo(KxVersionMgr mgr, const char* name, const char* model,
                                                const char* serial, const char* firmware, int32_t locked);

/* Pointer types for a caller that resolves the calls by name. */
typedef KxResult (*KxVersion_CreateMgr_t)(KxVersionMgr*);
typedef KxResult (*KxVersion_DestroyMgr_t)(KxVersionMgr);
typedef KxResult (*KxVersion_GetServerConfig_t)(KxVersionMgr, KxServerConfig*);
typedef KxResult (*KxVersion_PostCrashInfo_t)(KxVersionMgr, const char*, const char*, const char*, const char*,
                                              const char*);
typedef KxResult (*KxVersion_PostUserFeedback_t)(KxVersionMgr, const char*, const char*, const char*, const char*,
                                                 const char*);
typedef KxResult (*KxVersion_GetVersionList_t)(KxVersionMgr, const char*, const char*, KxVersionInfo**, uint32_t*);
typedef KxResult (*KxVersion_GetDriverVersionList_t)(KxVersionMgr, const char*, KxVersionInfo**, uint32_t*);
typedef KxResult (*KxVersion_BlackListCheck_t)(KxVersionMgr, const char*, int32_t*);
typedef KxResult (*KxVersion_HttpDownload_t)(KxVersionMgr, const char*, const char*, KxVersionProgressFunc, void*);
typedef KxResult (*KxVersion_ReleaseVersionList_t)(KxVersionMgr, KxVersionInfo*, uint32_t);
typedef KxResult (*KxVersion_GetCurrVersion_t)(const char*, const char*, char*, uint32_t);
typedef KxResult (*KxVersion_CompareVersion_t)(const char*, const char*, int32_t*);
typedef KxResult (*KxVersion_PostDevice4_t)(KxVersionMgr, const char*, const char*, const char*, const char*);
typedef KxResult (*KxVersion_PostDeviceCount_t)(KxVersionMgr, const char*, const char*, const char*, const char*,
                                                uint32_t);
typedef KxResult (*KxVersion_PostDeviceFlag_t)(KxVersionMgr, const char*, const char*, const char*, const char*,
                                               int32_t);
typedef KxResult (*KxVersion_PostUser_t)(KxVersionMgr, const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif /* KXVERSION_H */
