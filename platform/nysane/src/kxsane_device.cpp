// SPDX-License-Identifier: GPL-3.0-or-later
// Manager, sources and devices; device information, account and logs.
#include "nysane_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <new>

namespace nysane {

namespace {
// Serialises the SANE calls that are not tied to one device handle (init, exit, device listing,
// open, close) and guards the reference count and version below; destroyDevice takes it before a
// device's saneMutex.
std::mutex g_mutex;
// Count of live managers, sources and devices, each holding one reference; SANE is initialised on
// the step from 0 to 1 and shut down on the step from 1 to 0.
int g_refs = 0;
// Version code filled in by the sane_init that first initialised SANE; read through saneVersion
// for the driver log.
SANE_Int g_version = 0;

// Profile section and key in the configuration file under which KxSane_OpenSelectedDevice stores
// the name of the device last chosen, and openSourceImpl reads it back.
const char kDefaultSection[] = "devices";
const char kDefaultKey[] = "lastSelected";
} // namespace

std::mutex& globalMutex()
{
    return g_mutex;
}

// Takes one reference on SANE, initialising it on the first. On failure the count is left
// unchanged, so the caller must not call releaseSane for it.
bool acquireSane()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_refs == 0) {
        SANE_Status st = sane_init(&g_version, nullptr);
        if (st != SANE_STATUS_GOOD) {
            KXSANE_LOG("KxSane: sane_init failed: %s", sane_strstatus(st));
            return false;
        }
        KXSANE_LOG("KxSane: SANE %d.%d.%d initialised", SANE_VERSION_MAJOR(g_version),
                   SANE_VERSION_MINOR(g_version), SANE_VERSION_BUILD(g_version));
    }
    ++g_refs;
    return true;
}

void releaseSane()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The check for a positive count keeps an unmatched release from driving the count below zero
    // and calling sane_exit a second time.
    if (g_refs > 0 && --g_refs == 0) {
        sane_exit();
        KXSANE_LOG("KxSane: SANE shut down");
    }
}

SANE_Int saneVersion()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_version;
}

// The backend is the text before the first colon: "test:0" gives "test", and a name with no colon
// is returned whole.
std::string backendOf(const std::string& deviceName)
{
    size_t colon = deviceName.find(':');
    return colon == std::string::npos ? deviceName : deviceName.substr(0, colon);
}

// Copies as much of text as fits and always terminates: with size 4, "test:0" becomes "tes". A
// null buffer or a size of zero writes nothing.
void copyText(char* buffer, uint32_t size, const std::string& text)
{
    if (!buffer || size == 0)
        return;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Locks the device's saneMutex by polling instead of blocking, so that a caller gives up as soon
// as the watchdog marks the device unusable, even while a stuck scan thread still holds the mutex.
// Returns false, with the lock released, when the device is unusable.
bool lockHandle(KxSaneDevice device, std::unique_lock<std::mutex>& lock)
{
    lock = std::unique_lock<std::mutex>(device->saneMutex, std::defer_lock);
    for (;;) {
        if (device->unusable.load())
            return false;
        if (lock.try_lock())
            break;
        // Busy with a page of a running scan: wait for it, but not for a
        // scan the watchdog gives up on.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Checked again after locking, because the watchdog can mark the device between the first
    // check and try_lock succeeding.
    if (device->unusable.load()) {
        lock.unlock();
        return false;
    }
    return true;
}

// Treats a device as answering when its handle is locked and reports at least one option; the lock
// is released again on return.
bool deviceAnswers(KxSaneDevice device)
{
    std::unique_lock<std::mutex> lock;
    if (!lockHandle(device, lock))
        return false;
    return device->handle && optionCount(device->handle) > 0;
}

// Closes the SANE handle under globalMutex and then the device mutex, the same order as in
// lockHandle's callers elsewhere. It deletes the record and drops its SANE reference last, so
// sane_exit can only follow the close.
void destroyDevice(KxSaneDevice device)
{
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        std::lock_guard<std::mutex> dlock(device->saneMutex);
        if (device->handle)
            sane_close(device->handle);
        device->handle = nullptr;
    }
    KXSANE_LOG("KxSane: closed %s", device->entry.name.c_str());
    delete device;
    releaseSane();
}

} // namespace nysane

using namespace nysane;

namespace {

// Shared by both source openers. The new source holds a SANE reference until KxSane_CloseSource. A
// failed sane_get_devices still yields a valid source with an empty list.
KxResult openSourceImpl(KxSaneManager manager, bool preferLastSelected, KxSaneSource* source)
{
    if (!source)
        return KX_E_INVALIDARG;
    *source = nullptr;
    if (!manager)
        return KX_E_INVALIDARG;
    if (!acquireSane())
        return KX_E_SCANNER;
    KxSaneSource_* src = new (std::nothrow) KxSaneSource_;
    if (!src) {
        releaseSane();
        return KX_E_NOMEMORY;
    }
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        const SANE_Device** list = nullptr;
        // The list belongs to SANE and stays valid only until its next call, so each entry is
        // copied into DeviceEntry strings while globalMutex is held. Null strings become "".
        SANE_Status st = sane_get_devices(&list, SANE_FALSE);
        if (st != SANE_STATUS_GOOD) {
            KXSANE_LOG("KxSane: sane_get_devices failed: %s", sane_strstatus(st));
            list = nullptr;
        }
        for (size_t i = 0; list && list[i]; ++i) {
            const SANE_Device* d = list[i];
            src->devices.push_back(DeviceEntry{d->name ? d->name : "", d->vendor ? d->vendor : "",
                                               d->model ? d->model : "", d->type ? d->type : ""});
        }
    }
    if (preferLastSelected) {
        const std::string file = configFile();
        char last[512] = {0};
        if (!file.empty())
            KxBase_GetProfileString(file.c_str(), kDefaultSection, kDefaultKey, "", last, sizeof last);
        // last[0] keeps an empty or missing stored name from matching anything. rotate moves only
        // the match to the front and keeps the others in order: with [a, b, c] and c stored, the
        // list becomes [c, a, b].
        auto it = std::find_if(src->devices.begin(), src->devices.end(),
                               [&](const DeviceEntry& e) { return last[0] && e.name == last; });
        if (it != src->devices.end())
            std::rotate(src->devices.begin(), it, it + 1);
    }
    KXSANE_LOG("KxSane: source lists %u device(s)", (unsigned)src->devices.size());
    *source = src;
    return KX_OK;
}

} // namespace

extern "C" {

KxResult KxSane_CreateManager(KxSaneManager* manager)
{
    if (!manager)
        return KX_E_INVALIDARG;
    *manager = nullptr;
    if (!acquireSane())
        return KX_E_SCANNER;
    KxSaneManager_* m = new (std::nothrow) KxSaneManager_;
    if (!m) {
        releaseSane();
        return KX_E_NOMEMORY;
    }
    *manager = m;
    return KX_OK;
}

KxResult KxSane_DestroyManager(KxSaneManager manager)
{
    if (!manager)
        return KX_OK;
    delete manager;
    releaseSane();
    return KX_OK;
}

KxResult KxSane_OpenSource(KxSaneManager manager, uint32_t sourceIndex, KxSaneSource* source)
{
    // Clears *source before the index check so that a rejected index also leaves it null.
    if (source)
        *source = nullptr;
    if (sourceIndex != 0)
        return KX_E_INVALIDARG;
    return openSourceImpl(manager, false, source);
}

KxResult KxSane_OpenDefaultSource(KxSaneManager manager, KxSaneSource* source)
{
    return openSourceImpl(manager, true, source);
}

// Deleting the source drops only its list; devices opened from it keep their own copy of the entry
// and their own SANE reference.
KxResult KxSane_CloseSource(KxSaneSource source)
{
    if (!source)
        return KX_OK;
    delete source;
    releaseSane();
    return KX_OK;
}

KxResult KxSane_GetDeviceCount(KxSaneSource source, uint32_t* count)
{
    if (!source || !count)
        return KX_E_INVALIDARG;
    *count = (uint32_t)source->devices.size();
    return KX_OK;
}

KxResult KxSane_GetSourceDeviceInfo(KxSaneSource source, uint32_t index, char* name, uint32_t nameSize,
                                    char* label, uint32_t labelSize)
{
    if (!source || index >= source->devices.size())
        return KX_E_INVALIDARG;
    const DeviceEntry& e = source->devices[index];
    copyText(name, nameSize, e.name);
    copyText(label, labelSize, e.vendor + " " + e.model);
    return KX_OK;
}

// errorText is emptied first, so on success it reads "". A failure before sane_open (bad index or
// source) reports "No such device" or nothing.
KxResult KxSane_OpenDevice(KxSaneSource source, uint32_t index, KxSaneDevice* device, char* errorText,
                           uint32_t errorTextSize)
{
    copyText(errorText, errorTextSize, "");
    if (!device)
        return KX_E_INVALIDARG;
    *device = nullptr;
    if (!source || index >= source->devices.size()) {
        copyText(errorText, errorTextSize, "No such device");
        return KX_E_INVALIDARG;
    }
    if (!acquireSane())
        return KX_E_SCANNER;
    KxSaneDevice_* dev = new (std::nothrow) KxSaneDevice_;
    if (!dev) {
        releaseSane();
        return KX_E_NOMEMORY;
    }
    // The entry is copied, so the device stays valid after its source is closed.
    dev->entry = source->devices[index];
    SANE_Status st;
    {
        std::lock_guard<std::mutex> lock(globalMutex());
        st = sane_open(dev->entry.name.c_str(), &dev->handle);
    }
    // On failure the half-built record is freed and its SANE reference dropped. The status text
    // goes to errorText, and *device stays null.
    if (st != SANE_STATUS_GOOD || !dev->handle) {
        KXSANE_LOG("KxSane: cannot open %s: %s", dev->entry.name.c_str(), sane_strstatus(st));
        copyText(errorText, errorTextSize, sane_strstatus(st));
        delete dev;
        releaseSane();
        return KX_E_SCANNER;
    }
    {
        // The option count is cached here because KxSane_GetDeviceCustomInfo must answer without
        // taking the handle, which a running scan keeps busy.
        std::lock_guard<std::mutex> lock(dev->saneMutex);
        dev->cachedOptionCount.store(optionCount(dev->handle));
        auto remembered = loadRememberedSettings(dev->handle, dev->entry.name);
        if (!remembered.empty()) {
            applyOptions(dev->handle, remembered);
            KXSANE_LOG("KxSane: %u remembered setting(s) applied to %s", (unsigned)remembered.size(),
                       dev->entry.name.c_str());
        }
    }
    KXSANE_LOG("KxSane: opened %s (%s %s)", dev->entry.name.c_str(), dev->entry.vendor.c_str(),
               dev->entry.model.c_str());
    *device = dev;
    return KX_OK;
}

KxResult KxSane_OpenSelectedDevice(KxSaneSource source, void* parent, KxSaneDevice* device)
{
    if (!device)
        return KX_E_INVALIDARG;
    *device = nullptr;
    if (!source)
        return KX_E_INVALIDARG;
    // An empty list fails at once without showing the dialog.
    if (source->devices.empty())
        return KX_E_SCANNER;
    // The index refers to source->devices in its current order, which is the rotated order for a
    // source from KxSane_OpenDefaultSource.
    int chosen = runDeviceChoiceDialog(source->devices, parent);
    if (chosen < 0)
        return KX_E_REFUSED;
    KxResult r = KxSane_OpenDevice(source, (uint32_t)chosen, device, nullptr, 0);
    // The choice is stored only after the device opened and only when isSafeValue accepts the
    // name; a failed open leaves the previous choice in place.
    if (r == KX_OK) {
        const std::string file = configFile();
        const std::string& name = source->devices[(size_t)chosen].name;
        if (!file.empty() && isSafeValue(name))
            KxBase_SetProfileString(file.c_str(), kDefaultSection, kDefaultKey, name.c_str());
    }
    return r;
}

KxResult KxSane_CloseDevice(KxSaneDevice device)
{
    if (!device)
        return KX_OK;
    // StopDevice fails when it is called from the scan's own callback. The device then stays open
    // and the caller gets KX_E_REFUSED.
    if (KxSane_StopDevice(device) != KX_OK)
        return KX_E_REFUSED; // called from the scan's own callback
    // When handOverToStuckScan reports true, the record is left to it and not destroyed here.
    if (handOverToStuckScan(device))
        return KX_OK;
    destroyDevice(device);
    return KX_OK;
}

KxResult KxSane_GetDeviceName(KxSaneDevice device, char* buffer, uint32_t size)
{
    if (!device || !buffer || size == 0)
        return KX_E_INVALIDARG;
    copyText(buffer, size, device->entry.name);
    return KX_OK;
}

// Order of refusals: null arguments, then unusable device (KX_E_OFFLINE), then unknown name
// (KX_E_INVALIDARG), then inactive or read-only option (KX_E_REFUSED), then a backend error
// (KX_E_SCANNER).
KxResult KxSane_SetDeviceOption(KxSaneDevice device, const char* name, const char* value)
{
    if (!device || !name || !value)
        return KX_E_INVALIDARG;
    std::unique_lock<std::mutex> lock;
    if (!lockHandle(device, lock))
        return KX_E_OFFLINE;
    OptionRef ref = findOption(device->handle, name);
    if (!ref.desc)
        return KX_E_INVALIDARG;
    if (!SANE_OPTION_IS_ACTIVE(ref.desc->cap) || !SANE_OPTION_IS_SETTABLE(ref.desc->cap))
        return KX_E_REFUSED;
    SANE_Status st = writeOption(device->handle, ref.index, ref.desc, value, nullptr);
    if (st != SANE_STATUS_GOOD) {
        KXSANE_LOG("KxSane: setting %s on %s failed: %s", name, device->entry.name.c_str(), sane_strstatus(st));
        return KX_E_SCANNER;
    }
    return KX_OK;
}

KxResult KxSane_GetDeviceOption(KxSaneDevice device, const char* name, char* buffer, uint32_t size)
{
    if (!device || !name || !buffer || size == 0)
        return KX_E_INVALIDARG;
    // Emptied first, so any failure leaves "" in the buffer.
    buffer[0] = 0;
    std::unique_lock<std::mutex> lock;
    if (!lockHandle(device, lock))
        return KX_E_OFFLINE;
    OptionRef ref = findOption(device->handle, name);
    // Options that fail optionIsValueType are refused like unknown names.
    if (!ref.desc || !optionIsValueType(ref.desc))
        return KX_E_INVALIDARG;
    if (!SANE_OPTION_IS_ACTIVE(ref.desc->cap))
        return KX_E_REFUSED;
    std::string text;
    if (!readOption(device->handle, ref.index, ref.desc, text))
        return KX_E_SCANNER;
    copyText(buffer, size, text);
    return KX_OK;
}

KxResult KxSane_ShowDeviceSettingDlg(KxSaneDevice device, void* parent)
{
    if (!device)
        return KX_E_INVALIDARG;
    // The scan flag is tested before deviceAnswers, so a running scan gives KX_E_REFUSED without
    // waiting for the handle.
    if (device->scanning.load())
        return KX_E_REFUSED;
    if (!deviceAnswers(device))
        return KX_E_OFFLINE;
    return runSettingsDialog(device, parent);
}

KxResult KxSane_GetDeviceCustomInfo(KxSaneDevice device, KxSaneDeviceCustomInfo* info)
{
    // Layout check: three 256-byte and two 128-byte strings make 1024, the two counts bring it to
    // 1032, 32 reserved bytes put rollerCount at 1064, and two more ints end at 1072.
    static_assert(sizeof(KxSaneDeviceCustomInfo) == 1072, "the device record has a fixed size");
    static_assert(offsetof(KxSaneDeviceCustomInfo, rollerCount) == 1064, "the roller count has a fixed place");
    if (!device || !info)
        return KX_E_INVALIDARG;
    // Zeroing the record leaves the reserved fields zero and terminates any string shorter than
    // its field.
    std::memset(info, 0, sizeof *info);
    copyText(info->name, sizeof info->name, device->entry.name);
    copyText(info->vendor, sizeof info->vendor, device->entry.vendor);
    copyText(info->model, sizeof info->model, device->entry.model);
    copyText(info->type, sizeof info->type, device->entry.type);
    copyText(info->backend, sizeof info->backend, backendOf(device->entry.name));
    info->pagesScanned = device->pagesScanned.load();
    // Cached: the SANE handle is busy for a whole page while a scan runs.
    info->optionCount = device->cachedOptionCount.load();
    // SANE has no standard roller counter.
    info->rollerCount = 0;
    return KX_OK;
}

KxResult KxSane_GetDeviceRollerLife(KxSaneDevice device, int32_t* life)
{
    if (!device || !life)
        return KX_E_INVALIDARG;
    *life = KX_SANE_ROLLER_LIFE_UNLIMITED;
    return KX_OK;
}

KxResult KxSane_Login(KxSaneDevice device, const char* user, const char* password)
{
    // SANE devices have no accounts. The password is deliberately not logged.
    return device ? KX_OK : KX_E_INVALIDARG;
}

KxResult KxSane_Logout(KxSaneDevice device)
{
    return device ? KX_OK : KX_E_INVALIDARG;
}

} // extern "C"

namespace {

// Builds the whole text in memory and opens the file only at the end, so a refusal or failure
// never creates or truncates the file. Both logs require a path that is not empty, no running
// scan, and a device that answers.
KxResult writeLog(KxSaneDevice device, const char* path, bool driver)
{
    if (!device)
        return KX_E_INVALIDARG;
    if (!path || !*path)
        return KX_E_INVALIDARG;
    if (device->scanning.load())
        return KX_E_REFUSED;
    if (!deviceAnswers(device))
        return KX_E_OFFLINE;

    std::string text;
    char line[1024];
    SANE_Int v = saneVersion();
    if (driver) {
        std::snprintf(line, sizeof line, "SANE version: %d.%d.%d\n", SANE_VERSION_MAJOR(v), SANE_VERSION_MINOR(v),
                      SANE_VERSION_BUILD(v));
        text += line;
        text += "Backend: " + backendOf(device->entry.name) + "\n";
        const char* cfg = std::getenv("SANE_CONFIG_DIR");
        text += std::string("Configuration folder: ") + (cfg && *cfg ? cfg : "(system default)") + "\n";
        text += "Devices:\n";
        // Asks SANE for a fresh device list under globalMutex rather than reusing a source's copy,
        // so the log shows what SANE sees now.
        std::lock_guard<std::mutex> lock(globalMutex());
        const SANE_Device** list = nullptr;
        if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list) {
            for (size_t i = 0; list[i]; ++i) {
                const SANE_Device* d = list[i];
                std::snprintf(line, sizeof line, "  %s: %s %s (%s)\n", d->name ? d->name : "", d->vendor ? d->vendor : "",
                              d->model ? d->model : "", d->type ? d->type : "");
                text += line;
            }
        }
    } else {
        text += "Device: " + device->entry.name + "\n";
        text += "Vendor: " + device->entry.vendor + "\n";
        text += "Model: " + device->entry.model + "\n";
        text += "Type: " + device->entry.type + "\n";
        std::snprintf(line, sizeof line, "Pages scanned since open: %d\n", (int)device->pagesScanned.load());
        text += line;
        {
            // lastError is guarded by stateMutex, which is separate from the handle mutex taken
            // below for the options.
            std::lock_guard<std::mutex> lock(device->stateMutex);
            text += "Last error: " + (device->lastError.empty() ? std::string("none") : device->lastError) + "\n";
        }
        text += "Options:\n";
        std::unique_lock<std::mutex> lock;
        if (!lockHandle(device, lock))
            return KX_E_OFFLINE;
        SANE_Int n = optionCount(device->handle);
        // Starts at 1 because SANE option 0 holds the option count.
        for (SANE_Int i = 1; i < n; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(device->handle, i);
            if (!d)
                continue;
            if (d->type == SANE_TYPE_GROUP) {
                text += std::string("  [") + (d->title ? d->title : "") + "]\n";
                continue;
            }
            std::string value;
            if (!SANE_OPTION_IS_ACTIVE(d->cap))
                value = "(inactive)";
            else if (d->type == SANE_TYPE_BUTTON)
                value = "(button)";
            else if (!readOption(device->handle, i, d, value))
                value = "(unreadable)";
            // Long values such as large arrays are cut: a 250-character value is written as its
            // first 200 characters followed by "...".
            if (value.size() > 200)
                value = value.substr(0, 200) + "...";
            text += std::string("  ") + (d->name ? d->name : "") + " = " + value + "\n";
        }
        // A device that reports no options beyond the count gets no file.
        if (n <= 1)
            return KX_E_SCANNER; // nothing the device could tell
    }

    FILE* f = std::fopen(path, "w");
    if (!f) {
        KXSANE_LOG("KxSane: cannot write the %s log", driver ? "driver" : "device");
        return KX_E_ACCESS;
    }
    // Both the write and the close must succeed. fclose is always called, even after a short
    // write.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fclose(f) == 0) && ok;
    return ok ? KX_OK : KX_E_ACCESS;
}

} // namespace

extern "C" {

KxResult KxSane_GetDriverLog(KxSaneDevice device, const char* path)
{
    return writeLog(device, path, true);
}

KxResult KxSane_GetDeviceLog(KxSaneDevice device, const char* path)
{
    return writeLog(device, path, false);
}

} // extern "C"
