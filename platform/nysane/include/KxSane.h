/* SPDX-License-Identifier: GPL-3.0-or-later */
/* libNySane: scanners over SANE. Plain C interface with opaque handles; every
 * call returns a KxResult (0 = success, see KxBase.h) unless it says
 * otherwise. Narrow strings are UTF-8.
 *
 * Handles: a manager keeps SANE initialised; a source is the list of devices
 * SANE reported when it was opened; a device is one opened scanner.
 *
 * Threads: the calls are safe from any thread, except that the dialogs
 * (KxSane_OpenSelectedDevice, KxSane_ShowDeviceSettingDlg) must run on the
 * GUI thread of a QApplication. A scan runs on a thread of the library, which
 * calls the event and image callbacks. */
#ifndef KXSANE_H
#define KXSANE_H

#include <stdint.h>

#include "KxBase.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KxSaneManager_* KxSaneManager;
typedef struct KxSaneSource_* KxSaneSource;
typedef struct KxSaneDevice_* KxSaneDevice;

/* Events of a scan, in this order: WORKING once when the scan thread starts,
 * then one image callback per page, then FINISHED once, whatever happened
 * (pages delivered, feeder empty, error or cancel). No callback follows
 * FINISHED. */
#define KX_SANE_EVENT_WORKING  1
#define KX_SANE_EVENT_FINISHED 2

typedef void (*KxSaneEventFunc)(KxSaneDevice device, int32_t event, void* param);
/* The image (type 1, 2 or 4, origin 1, carrying the scan resolution) belongs
 * to the library and is destroyed when the callback returns: clone it to
 * keep it. */
typedef void (*KxSaneImageFunc)(KxSaneDevice device, KxImage image, void* param);

/* Roller life reported by a device without a roller counter. */
#define KX_SANE_ROLLER_LIFE_UNLIMITED 0x7fffffff

/* Device information, 1072 bytes. */
typedef struct KxSaneDeviceCustomInfo {
    char name[256];     /* SANE device name, e.g. "test:0" */
    char vendor[256];
    char model[256];
    char type[128];
    char backend[128];  /* the part of the name before the first ':' */
    int32_t optionCount;
    int32_t pagesScanned; /* pages delivered since the device was opened */
    char reserved[32];
    int32_t rollerCount;  /* pages through the feed roller; 0 when the device cannot tell */
    int32_t reserved2;
} KxSaneDeviceCustomInfo;

/* ---- Manager and sources --------------------------------------------- */

/* Initialises SANE (once for all managers). */
KX_EXPORT KxResult KxSane_CreateManager(KxSaneManager* manager);
/* Null is accepted. SANE is shut down once the last manager, source and
 * device are gone. */
KX_EXPORT KxResult KxSane_DestroyManager(KxSaneManager manager);

/* Lists SANE's devices. sourceIndex selects the scanner layer: 0 is SANE,
 * the only one. *source is null on failure. */
KX_EXPORT KxResult KxSane_OpenSource(KxSaneManager manager, uint32_t sourceIndex, KxSaneSource* source);
/* As KxSane_OpenSource(manager, 0, ...), with the device chosen last in the
 * device-choice dialog moved to the front of the list. */
KX_EXPORT KxResult KxSane_OpenDefaultSource(KxSaneManager manager, KxSaneSource* source);
/* Null is accepted. */
KX_EXPORT KxResult KxSane_CloseSource(KxSaneSource source);
KX_EXPORT KxResult KxSane_GetDeviceCount(KxSaneSource source, uint32_t* count);
/* Vendor and model of the device at index, as "vendor model", and its SANE name. */
KX_EXPORT KxResult KxSane_GetSourceDeviceInfo(KxSaneSource source, uint32_t index,
                                              char* name, uint32_t nameSize,
                                              char* label, uint32_t labelSize);

/* ---- Devices ----------------------------------------------------------- */

/* Opens the device at index and applies its remembered settings. On failure
 * *device is null and errorText (may be null) holds SANE's reason. */
KX_EXPORT KxResult KxSane_OpenDevice(KxSaneSource source, uint32_t index, KxSaneDevice* device,
                                     char* errorText, uint32_t errorTextSize);
/* Shows a modal list of the source's devices (parent: QWidget*, may be null)
 * and opens the one chosen. Cancel gives KX_E_REFUSED. */
KX_EXPORT KxResult KxSane_OpenSelectedDevice(KxSaneSource source, void* parent, KxSaneDevice* device);
/* Cancels and joins a running scan, then closes. Null is accepted. */
KX_EXPORT KxResult KxSane_CloseDevice(KxSaneDevice device);
KX_EXPORT KxResult KxSane_GetDeviceName(KxSaneDevice device, char* buffer, uint32_t size);

/* Modal settings dialog built from the device's options (parent: QWidget*).
 * OK applies the settings and remembers them for the device in config.ini
 * (section "device/<name>"); Cancel restores the previous values and gives
 * KX_E_REFUSED. KX_E_OFFLINE when the device no longer answers, KX_E_REFUSED
 * while a scan runs. */
KX_EXPORT KxResult KxSane_ShowDeviceSettingDlg(KxSaneDevice device, void* parent);

/* One option by its SANE name, as text: numbers in decimal ("300", "210.5"),
 * arrays comma-separated, booleans "1"/"0", strings as they are. Setting does
 * not remember the value (only the settings dialog does). Both refuse
 * inactive options (KX_E_REFUSED) and unknown names (KX_E_INVALIDARG). */
KX_EXPORT KxResult KxSane_SetDeviceOption(KxSaneDevice device, const char* name, const char* value);
KX_EXPORT KxResult KxSane_GetDeviceOption(KxSaneDevice device, const char* name, char* buffer, uint32_t size);

/* ---- Scanning ----------------------------------------------------------- */

/* Starts a scan on the library's thread. A feeder source scans until it is
 * empty; a flatbed takes one page. parent is not used (kept for callers that
 * pass their window). KX_E_REFUSED (and no events) while a scan runs. */
KX_EXPORT KxResult KxSane_StartDevice(KxSaneDevice device, void* parent,
                                      KxSaneEventFunc eventFunc, void* eventParam,
                                      KxSaneImageFunc imageFunc, void* imageParam);
/* The same, one sheet only. */
KX_EXPORT KxResult KxSane_StartDeviceWithSingleScan(KxSaneDevice device, void* parent,
                                                    KxSaneEventFunc eventFunc, void* eventParam,
                                                    KxSaneImageFunc imageFunc, void* imageParam);
/* Asks the running scan to stop; it ends after the current read with the
 * FINISHED event. Returns at once; safe from the callbacks. */
KX_EXPORT KxResult KxSane_CancelDevice(KxSaneDevice device);
/* Cancels the running scan and waits for its thread. Not from a callback. */
KX_EXPORT KxResult KxSane_StopDevice(KxSaneDevice device);
/* 1 while a scan thread runs, else 0. */
KX_EXPORT int32_t KxSane_IsDeviceScanning(KxSaneDevice device);
/* The text of the last scan failure (SANE's status text), "" after a clean
 * scan. Cleared when a scan starts. */
KX_EXPORT KxResult KxSane_GetLastError(KxSaneDevice device, char* buffer, uint32_t size);

/* ---- Information, account and logs --------------------------------------- */

KX_EXPORT KxResult KxSane_GetDeviceCustomInfo(KxSaneDevice device, KxSaneDeviceCustomInfo* info);
/* KX_SANE_ROLLER_LIFE_UNLIMITED for devices without a roller counter. */
KX_EXPORT KxResult KxSane_GetDeviceRollerLife(KxSaneDevice device, int32_t* life);
/* SANE has no device accounts: both succeed without doing anything. */
KX_EXPORT KxResult KxSane_Login(KxSaneDevice device, const char* user, const char* password);
KX_EXPORT KxResult KxSane_Logout(KxSaneDevice device);
/* Write what SANE tells about the driver (version, backend, devices) or the
 * device (identity, options and values, last error) into the text file path.
 * KX_E_OFFLINE when the device no longer answers, KX_E_INVALIDARG for an empty
 * path, KX_E_ACCESS when the file cannot be written. */
KX_EXPORT KxResult KxSane_GetDriverLog(KxSaneDevice device, const char* path);
KX_EXPORT KxResult KxSane_GetDeviceLog(KxSaneDevice device, const char* path);

/* ---- Watchdog ------------------------------------------------------------ */

/* A scan whose SANE call does not come back in time ends with the FINISHED
 * event all the same: the pages delivered so far stay delivered, the last
 * error reads "The scanner stopped responding", and the device is unusable
 * until it is opened again (starting a scan, the settings dialog, the
 * options and the logs give KX_E_OFFLINE). The thread stuck in the backend is
 * left behind; neither a later close nor a new scan waits for it.
 *
 * Limits, in milliseconds, for one read (sane_start, sane_read; 0: chosen
 * from the resolution, at least 30 s) and for a cancel (sane_cancel, and a
 * read still running after a cancel or stop was asked for; 0: 5 s). */
KX_EXPORT KxResult KxSane_SetDeviceScanTimeouts(KxSaneDevice device, uint32_t readMs, uint32_t cancelMs);
/* 0 once the watchdog gave up on the device (or for a null device), else 1. */
KX_EXPORT int32_t KxSane_IsDeviceUsable(KxSaneDevice device);

#ifdef __cplusplus
}
#endif

#endif /* KXSANE_H */
