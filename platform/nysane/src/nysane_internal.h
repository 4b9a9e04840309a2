// SPDX-License-Identifier: GPL-3.0-or-later
// Private to libNySane: the handle records and the option helpers shared by
// the device calls, the scan thread and the dialogs.
#pragma once

#include "KxSane.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#define KXSANE_LOG(...) KxBase_WriteInfo(2, __VA_ARGS__)

namespace nysane {

// SANE is one per process: the first user initialises it, the last one shuts
// it down. Every manager, source and device holds one reference.
bool acquireSane();
void releaseSane();
SANE_Int saneVersion();
// Serialises the calls SANE does not promise to be thread-safe
// (sane_get_devices, sane_open, sane_close).
std::mutex& globalMutex();

struct ScanIo;

struct DeviceEntry {
    std::string name, vendor, model, type;
};

std::string backendOf(const std::string& deviceName);
void copyText(char* buffer, uint32_t size, const std::string& text);

// The remembered settings of a device live in config.ini, one section each.
std::string configFile();
std::string settingsSection(const std::string& deviceName);
// What may stand in config.ini as a key or a value.
bool isSafeKey(const char* name);
bool isSafeValue(const std::string& value);

} // namespace nysane

struct KxSaneManager_ {
    int unused = 0;
};

struct KxSaneSource_ {
    std::vector<nysane::DeviceEntry> devices;
};

struct KxSaneDevice_ {
    nysane::DeviceEntry entry;
    SANE_Handle handle = nullptr;

    // Held around every SANE call on the handle; the scan thread holds it
    // for a whole page but not while it calls the callbacks.
    std::mutex saneMutex;

    // Serialises starting, stopping and closing; owns scanThread. The scan
    // thread never takes it, so joining under it is safe.
    std::mutex controlMutex;
    std::thread scanThread;
    // Guards lastError; never held while a callback runs.
    std::mutex stateMutex;
    std::string lastError;
    std::atomic<int32_t> cachedOptionCount{0};
    std::atomic<bool> scanning{false};
    std::atomic<bool> cancelRequested{false};
    std::atomic<int32_t> pagesScanned{0};
    std::atomic<bool> inDialog{false};

    // The watchdog of a scan. A device whose SANE call did not come back in
    // time is unusable until it is opened again: its handle (and saneMutex)
    // stay with the stuck thread, which closes the handle itself should the
    // call ever return after the device was closed.
    std::atomic<bool> unusable{false};
    std::atomic<int64_t> cancelSinceMs{0}; // when the running scan was asked to stop
    std::atomic<uint32_t> readLimitMs{0};   // 0: chosen from the resolution
    std::atomic<uint32_t> cancelLimitMs{0}; // 0: the default
    std::shared_ptr<nysane::ScanIo> io;     // of the last scan; set under controlMutex
};

namespace nysane {

// Option access; the caller holds device->saneMutex.
struct OptionRef {
    SANE_Int index = -1;
    const SANE_Option_Descriptor* desc = nullptr;
};
SANE_Int optionCount(SANE_Handle h);
OptionRef findOption(SANE_Handle h, const char* name);
bool optionIsValueType(const SANE_Option_Descriptor* d);
bool optionIsStorable(const SANE_Option_Descriptor* d); // active, settable, a value type
// Value as text (see KxSane_GetDeviceOption); false when it cannot be read.
bool readOption(SANE_Handle h, SANE_Int index, const SANE_Option_Descriptor* d, std::string& text);
// Parses text for the option and sets it; info receives SANE's flags.
SANE_Status writeOption(SANE_Handle h, SANE_Int index, const SANE_Option_Descriptor* d,
                        const std::string& text, SANE_Int* info);
std::string fixedToText(SANE_Word w);
bool parseFixed(const std::string& text, SANE_Word& out);

// name -> value pairs of every storable option, in option order.
std::vector<std::pair<std::string, std::string>> snapshotOptions(SANE_Handle h);
// Sets the given values by option name, twice over, so that options which
// another one activates also take their value. Unknown, inactive and
// refused ones are skipped (and logged).
void applyOptions(SANE_Handle h, const std::vector<std::pair<std::string, std::string>>& values);
// Remembered settings of the device, as stored; and storing.
std::vector<std::pair<std::string, std::string>> loadRememberedSettings(SANE_Handle h, const std::string& deviceName);
bool isRemembered(const std::string& deviceName, const std::string& option);
void rememberSetting(const std::string& deviceName, const std::string& option, const std::string& value);

// Whether the device still answers (option 0 readable).
bool deviceAnswers(KxSaneDevice device);

// Takes device->saneMutex for a call from outside the scan, giving up (false)
// when the device is or becomes unusable: a stuck scan holds it for ever.
bool lockHandle(KxSaneDevice device, std::unique_lock<std::mutex>& lock);
// Text of the last error after the watchdog gave up on the device.
extern const char kStoppedResponding[];
// Closes the handle and frees the device; SANE's reference goes with it.
void destroyDevice(KxSaneDevice device);
// Closing a device whose scan thread is stuck in SANE: true when that thread
// now owns the device and frees it if its call ever returns.
bool handOverToStuckScan(KxSaneDevice device);

// Dialogs (Qt), GUI thread only. -1 when there is no QApplication.
int runDeviceChoiceDialog(const std::vector<DeviceEntry>& devices, void* parent);
KxResult runSettingsDialog(KxSaneDevice device, void* parent);

} // namespace nysane
