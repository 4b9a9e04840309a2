// SPDX-License-Identifier: GPL-3.0-or-later
// The scan thread: reads pages from SANE, turns frames into KxImage pages
// and reports them through the caller's callbacks.
#include "nysane_internal.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace nysane;

namespace {

// The device whose scan runs on this thread: start, stop and close refuse to
// be called from its own callbacks (they would wait for themselves).
thread_local KxSaneDevice t_scanDevice = nullptr;

struct ScanJob {
    KxSaneEventFunc eventFunc = nullptr;
    void* eventParam = nullptr;
    KxSaneImageFunc imageFunc = nullptr;
    void* imageParam = nullptr;
    bool single = false;
};

// Growable byte buffer without zero-filling what is about to be overwritten.
class RawBuffer {
public:
    ~RawBuffer() { std::free(m_data); }
    bool reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        void* p = std::realloc(m_data, capacity);
        if (!p)
            return false;
        m_data = static_cast<unsigned char*>(p);
        m_capacity = capacity;
        return true;
    }
    unsigned char* data() { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void setSize(size_t s) { m_size = s; }

private:
    unsigned char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

bool containsNoCase(const std::string& text, const char* word)
{
    std::string a(text), b(word);
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return a.find(b) != std::string::npos;
}

// A feeder goes on until it is empty; anything else gives one page per start.
bool isFeederSource(SANE_Handle h)
{
    OptionRef ref = findOption(h, SANE_NAME_SCAN_SOURCE);
    std::string value;
    if (!ref.desc || !readOption(h, ref.index, ref.desc, value))
        return false;
    return containsNoCase(value, "feeder") || containsNoCase(value, "adf") || containsNoCase(value, "duplex");
}

int32_t readResolution(SANE_Handle h, const char* name)
{
    OptionRef ref = findOption(h, name);
    std::string value;
    if (!ref.desc || !readOption(h, ref.index, ref.desc, value))
        return 0;
    return (int32_t)(std::strtod(value.c_str(), nullptr) + 0.5);
}

// One sample of a frame row as 8 bits. For depth 1 `bitOnIsBlack` follows
// SANE's rule that a set bit in a grey frame is black.
inline unsigned sample8(const unsigned char* row, size_t i, int depth, bool bitOnIsBlack)
{
    switch (depth) {
    case 1: {
        bool on = (row[i >> 3] >> (7 - (i & 7))) & 1;
        return (on != bitOnIsBlack) ? 255u : 0u;
    }
    case 16: {
        uint16_t v;
        std::memcpy(&v, row + 2 * i, 2); // SANE gives 16-bit samples in host order
        return v >> 8;
    }
    default:
        return row[i];
    }
}

struct PageBuilder {
    KxImage image = nullptr;
    KxImageInfo info{};
    unsigned char* data = nullptr;

    ~PageBuilder() { KxBase_DestroyImage(image); }

    KxImage take()
    {
        KxImage i = image;
        image = nullptr;
        return i;
    }

    // Copies one frame into the page, creating the page from the first one.
    KxResult addFrame(const SANE_Parameters& p, const unsigned char* raw, int32_t rows)
    {
        const int32_t width = p.pixels_per_line;
        if (!image) {
            int32_t type = KX_IMAGE_RGB;
            if (p.format == SANE_FRAME_GRAY)
                type = p.depth == 1 ? KX_IMAGE_BW : KX_IMAGE_GRAY;
            KxResult r = KxBase_CreateImage(width, rows, type, KX_ORIGIN_TOP, &image);
            if (r != KX_OK)
                return r;
            KxBase_GetImageInfo(image, &info);
            KxBase_GetImageData(image, &data);
            if (type == KX_IMAGE_RGB && p.format != SANE_FRAME_RGB)
                std::memset(data, 0, (size_t)info.widthStep * (size_t)info.height);
        }
        const int32_t h = std::min(rows, info.height);
        const int32_t w = std::min(width, info.width);
        const size_t bpl = (size_t)p.bytes_per_line;
        for (int32_t y = 0; y < h; ++y) {
            const unsigned char* src = raw + (size_t)y * bpl;
            unsigned char* dst = data + (size_t)y * (size_t)info.widthStep;
            switch (p.format) {
            case SANE_FRAME_GRAY:
                if (p.depth == 1) {
                    // SANE: 1 = black; our 1-bit pages: 1 = white.
                    const size_t bytes = ((size_t)w + 7) / 8;
                    for (size_t i = 0; i < bytes; ++i)
                        dst[i] = (unsigned char)~src[i];
                } else if (p.depth == 8) {
                    std::memcpy(dst, src, (size_t)w);
                } else {
                    for (int32_t x = 0; x < w; ++x)
                        dst[x] = (unsigned char)sample8(src, (size_t)x, p.depth, true);
                }
                break;
            case SANE_FRAME_RGB:
                if (p.depth == 8) {
                    std::memcpy(dst, src, (size_t)w * 3);
                } else {
                    for (size_t i = 0; i < (size_t)w * 3; ++i)
                        dst[i] = (unsigned char)sample8(src, i, p.depth, false);
                }
                break;
            case SANE_FRAME_RED:
            case SANE_FRAME_GREEN:
            case SANE_FRAME_BLUE: {
                const int c = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2;
                for (int32_t x = 0; x < w; ++x)
                    dst[(size_t)x * 3 + c] = (unsigned char)sample8(src, (size_t)x, p.depth, false);
                break;
            }
            default:
                break;
            }
        }
        return KX_OK;
    }
};

bool frameSupported(const SANE_Parameters& p)
{
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        return false;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return false;
    const size_t channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    const size_t needBits = (size_t)p.pixels_per_line * channels * (size_t)p.depth;
    if ((size_t)p.bytes_per_line * 8 < needBits)
        return false;
    return p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB || p.format == SANE_FRAME_RED
        || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
}

// Milliseconds of the steady clock, for the watchdog.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

namespace nysane {

const char kStoppedResponding[] = "The scanner stopped responding";

// The SANE side of one scan. The scan's own thread (which calls the caller's
// callbacks) hands each request to a second thread that makes the SANE calls,
// and waits for the answer under a watchdog: a backend that never returns
// from sane_read or sane_cancel costs that second thread, never the scan's
// events nor a caller that closes the device.
struct ScanIo {
    enum Request { None, Page, Cancel, Quit };
    enum Call { NoCall, ReadCall, CancelCall };

    std::mutex m;
    std::condition_variable cv;
    Request request = None;
    bool hasResult = false;
    SANE_Status status = SANE_STATUS_GOOD;
    KxImage page = nullptr;
    bool abandoned = false;    // the scan gave up waiting for this thread
    bool deviceClosed = false; // closed meanwhile: the thread frees the device
    bool done = false;         // the thread no longer touches the device

    // The SANE call in progress, read by the watchdog without the lock.
    std::atomic<int> call{NoCall};
    std::atomic<int64_t> callSinceMs{0};
};

} // namespace nysane

namespace {

class CallWatch {
public:
    CallWatch(ScanIo& io, ScanIo::Call call)
        : m_io(io)
    {
        m_io.callSinceMs.store(nowMs());
        m_io.call.store(call);
    }
    ~CallWatch() { m_io.call.store(ScanIo::NoCall); }

private:
    ScanIo& m_io;
};

// Reads one page (one frame, or three for three-pass scanners). A page
// without a whole line is SANE_STATUS_EOF.
SANE_Status readPage(KxSaneDevice dev, ScanIo& io, KxImage* page)
{
    *page = nullptr;
    SANE_Handle h = dev->handle;
    PageBuilder builder;
    RawBuffer raw;
    const size_t chunk = 256 * 1024;
    for (;;) {
        SANE_Status st;
        {
            CallWatch watch(io, ScanIo::ReadCall);
            st = sane_start(h);
        }
        if (st != SANE_STATUS_GOOD)
            return st;
        SANE_Parameters p;
        {
            CallWatch watch(io, ScanIo::ReadCall);
            st = sane_get_parameters(h, &p);
        }
        if (st != SANE_STATUS_GOOD)
            return st;
        if (!frameSupported(p)) {
            KXSANE_LOG("KxSane: unsupported frame (format %d, depth %d, %d pixels, %d bytes per line)", (int)p.format,
                       p.depth, p.pixels_per_line, p.bytes_per_line);
            return SANE_STATUS_UNSUPPORTED;
        }
        raw.setSize(0);
        if (p.lines > 0 && !raw.reserve((size_t)p.lines * (size_t)p.bytes_per_line + chunk))
            return SANE_STATUS_NO_MEM;
        for (;;) {
            if (dev->cancelRequested.load())
                return SANE_STATUS_CANCELLED;
            if (raw.capacity() - raw.size() < chunk) {
                size_t want = std::max(raw.capacity() * 2, raw.size() + chunk);
                if (!raw.reserve(want))
                    return SANE_STATUS_NO_MEM;
            }
            SANE_Int len = 0;
            {
                CallWatch watch(io, ScanIo::ReadCall);
                st = sane_read(h, raw.data() + raw.size(), (SANE_Int)chunk, &len);
            }
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD)
                return st;
            if (len > 0)
                raw.setSize(raw.size() + (size_t)len);
        }
        int64_t rows = (int64_t)(raw.size() / (size_t)p.bytes_per_line);
        if (p.lines > 0)
            rows = std::min<int64_t>(rows, p.lines);
        if (rows > 0x7fffffff)
            rows = 0x7fffffff;
        if (rows > 0) {
            KxResult r = builder.addFrame(p, raw.data(), (int32_t)rows);
            if (r != KX_OK)
                return r == KX_E_NOMEMORY ? SANE_STATUS_NO_MEM : SANE_STATUS_INVAL;
        }
        if (p.last_frame)
            break;
    }
    *page = builder.take();
    // End of file before a single line: the scanner had no page to give.
    // Said as such, rather than as whatever the next start would answer.
    return *page ? SANE_STATUS_GOOD : SANE_STATUS_EOF;
}

// The thread that makes the SANE calls of one scan. Not joined: when the
// watchdog gives up on it, it is left behind and ends, if ever, on its own.
void runIo(KxSaneDevice dev, std::shared_ptr<ScanIo> io)
{
    for (;;) {
        ScanIo::Request request;
        {
            std::unique_lock<std::mutex> lock(io->m);
            io->cv.wait(lock, [&] { return io->request != ScanIo::None; });
            request = io->request;
            io->request = ScanIo::None;
        }
        if (request == ScanIo::Quit)
            break;
        KxImage page = nullptr;
        SANE_Status st = SANE_STATUS_GOOD;
        {
            std::lock_guard<std::mutex> lock(dev->saneMutex);
            if (request == ScanIo::Page) {
                st = readPage(dev, *io, &page);
            } else {
                CallWatch watch(*io, ScanIo::CancelCall);
                sane_cancel(dev->handle);
            }
        }
        bool abandoned;
        {
            std::lock_guard<std::mutex> lock(io->m);
            abandoned = io->abandoned;
            if (!abandoned) {
                io->status = st;
                io->page = page;
                io->hasResult = true;
            }
        }
        io->cv.notify_all();
        if (abandoned) {
            KXSANE_LOG("KxSane: a SANE call on %s returned after the scan gave up on it", dev->entry.name.c_str());
            KxBase_DestroyImage(page);
            break;
        }
    }
    bool freeDevice;
    {
        std::lock_guard<std::mutex> lock(io->m);
        io->done = true;
        freeDevice = io->deviceClosed;
    }
    io->cv.notify_all();
    if (freeDevice)
        destroyDevice(dev);
}

uint32_t readLimitMs(KxSaneDevice dev, int32_t dpi)
{
    const uint32_t set = dev->readLimitMs.load();
    if (set)
        return set;
    // Generous: a slow flatbed warms its lamp and moves its carriage before
    // the first line, and high resolutions crawl.
    return 30000u + 100u * (uint32_t)std::max(0, std::min(dpi, 4800));
}

uint32_t cancelLimitMs(KxSaneDevice dev)
{
    const uint32_t set = dev->cancelLimitMs.load();
    return set ? set : 5000u;
}

// Hands one request to the SANE thread and waits for its answer. False when
// the watchdog gave up: the thread is then abandoned.
bool ask(KxSaneDevice dev, ScanIo& io, ScanIo::Request request, int32_t dpi, SANE_Status* status, KxImage* page)
{
    std::unique_lock<std::mutex> lock(io.m);
    io.hasResult = false;
    io.request = request;
    io.cv.notify_all();
    for (;;) {
        if (io.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return io.hasResult; })) {
            io.hasResult = false;
            *status = io.status;
            *page = io.page;
            io.page = nullptr;
            return true;
        }
        const int call = io.call.load();
        if (call == ScanIo::NoCall)
            continue; // between calls: our own work, not the device's
        const int64_t since = io.callSinceMs.load();
        const int64_t now = nowMs();
        int64_t deadline;
        if (call == ScanIo::CancelCall) {
            deadline = since + cancelLimitMs(dev);
        } else {
            deadline = since + readLimitMs(dev, dpi);
            if (dev->cancelRequested.load()) {
                const int64_t asked = std::max(since, dev->cancelSinceMs.load());
                deadline = std::min(deadline, asked + (int64_t)cancelLimitMs(dev));
            }
        }
        if (now > deadline) {
            io.abandoned = true;
            KXSANE_LOG("KxSane: %s did not return from %s for %lld ms; the device is left behind",
                       dev->entry.name.c_str(), call == ScanIo::CancelCall ? "sane_cancel" : "a read",
                       (long long)(now - since));
            return false;
        }
    }
}

void runScan(KxSaneDevice dev, ScanJob job, std::shared_ptr<ScanIo> io)
{
    t_scanDevice = dev;
    if (job.eventFunc)
        job.eventFunc(dev, KX_SANE_EVENT_WORKING, job.eventParam);

    std::string error;
    int delivered = 0;
    bool feeder = false;
    int32_t xDpi = 0, yDpi = 0;
    {
        std::lock_guard<std::mutex> lock(dev->saneMutex);
        feeder = isFeederSource(dev->handle);
        xDpi = readResolution(dev->handle, SANE_NAME_SCAN_RESOLUTION);
        if (!xDpi)
            xDpi = readResolution(dev->handle, SANE_NAME_SCAN_X_RESOLUTION);
        yDpi = readResolution(dev->handle, SANE_NAME_SCAN_Y_RESOLUTION);
        if (!yDpi)
            yDpi = xDpi;
    }
    KXSANE_LOG("KxSane: scan of %s started (%s, %s)", dev->entry.name.c_str(), feeder ? "feeder" : "flatbed",
               job.single ? "one sheet" : "batch");

    bool stuck = false;
    const int32_t dpi = std::max(xDpi, yDpi);
    for (;;) {
        if (dev->cancelRequested.load()) {
            error = sane_strstatus(SANE_STATUS_CANCELLED);
            break;
        }
        KxImage page = nullptr;
        SANE_Status st = SANE_STATUS_GOOD;
        if (!ask(dev, *io, ScanIo::Page, dpi, &st, &page)) {
            stuck = true;
            break;
        }
        if (st == SANE_STATUS_NO_DOCS && delivered > 0)
            break; // the feeder is empty: the normal end of a batch
        if (st != SANE_STATUS_GOOD) {
            error = sane_strstatus(st);
            KXSANE_LOG("KxSane: scan of %s ended after %d page(s): %s", dev->entry.name.c_str(), delivered,
                       error.c_str());
            break;
        }
        if (page) {
            KxBase_SetImageDpi(page, xDpi, yDpi);
            ++delivered;
            dev->pagesScanned.fetch_add(1);
            if (job.imageFunc)
                job.imageFunc(dev, page, job.imageParam);
            KxBase_DestroyImage(page);
        }
        if (job.single || !feeder)
            break;
    }

    if (!stuck) {
        SANE_Status st;
        KxImage none = nullptr;
        if (ask(dev, *io, ScanIo::Cancel, dpi, &st, &none)) {
            std::unique_lock<std::mutex> lock(io->m);
            io->request = ScanIo::Quit;
            io->cv.notify_all();
            // The thread is idle: it ends at once.
            io->cv.wait(lock, [&] { return io->done; });
        } else {
            stuck = true;
        }
    }
    if (stuck) {
        dev->unusable.store(true);
        error = kStoppedResponding;
    }
    {
        std::lock_guard<std::mutex> lock(dev->stateMutex);
        dev->lastError = error;
    }
    KXSANE_LOG("KxSane: scan of %s finished, %d page(s)", dev->entry.name.c_str(), delivered);
    dev->scanning.store(false);
    if (job.eventFunc)
        job.eventFunc(dev, KX_SANE_EVENT_FINISHED, job.eventParam);
}

KxResult startScan(KxSaneDevice dev, ScanJob job)
{
    if (!dev)
        return KX_E_INVALIDARG;
    if (t_scanDevice == dev)
        return KX_E_REFUSED;
    std::lock_guard<std::mutex> control(dev->controlMutex);
    if (dev->unusable.load())
        return KX_E_OFFLINE;
    if (dev->scanning.load() || dev->inDialog.load())
        return KX_E_REFUSED;
    if (dev->scanThread.joinable())
        dev->scanThread.join(); // the previous scan is past its last event
    {
        std::lock_guard<std::mutex> lock(dev->stateMutex);
        dev->lastError.clear();
    }
    dev->cancelRequested.store(false);
    dev->scanning.store(true);
    try {
        auto io = std::make_shared<ScanIo>();
        std::thread(runIo, dev, io).detach();
        dev->io = io;
        dev->scanThread = std::thread(runScan, dev, job, io);
    } catch (...) {
        if (dev->io) {
            // The SANE thread started and waits for a request: let it go.
            std::lock_guard<std::mutex> lock(dev->io->m);
            dev->io->request = ScanIo::Quit;
            dev->io->cv.notify_all();
        }
        dev->scanning.store(false);
        {
            std::lock_guard<std::mutex> lock(dev->stateMutex);
            dev->lastError = "Cannot start the scan thread";
        }
        KXSANE_LOG("KxSane: cannot start the scan thread");
        // The caller still gets its two events.
        if (job.eventFunc) {
            job.eventFunc(dev, KX_SANE_EVENT_WORKING, job.eventParam);
            job.eventFunc(dev, KX_SANE_EVENT_FINISHED, job.eventParam);
        }
        return KX_E_NOMEMORY;
    }
    return KX_OK;
}

} // namespace

namespace nysane {

bool handOverToStuckScan(KxSaneDevice device)
{
    std::shared_ptr<ScanIo> io;
    {
        std::lock_guard<std::mutex> control(device->controlMutex);
        io = device->io;
    }
    if (!io)
        return false;
    std::lock_guard<std::mutex> lock(io->m);
    if (io->done)
        return false;
    io->deviceClosed = true;
    KXSANE_LOG("KxSane: %s closed while its SANE call hangs; it is freed if that call returns",
               device->entry.name.c_str());
    return true;
}

} // namespace nysane

extern "C" {

KxResult KxSane_StartDevice(KxSaneDevice device, void* parent, KxSaneEventFunc eventFunc, void* eventParam,
                            KxSaneImageFunc imageFunc, void* imageParam)
{
    return startScan(device, ScanJob{eventFunc, eventParam, imageFunc, imageParam, false});
}

KxResult KxSane_StartDeviceWithSingleScan(KxSaneDevice device, void* parent, KxSaneEventFunc eventFunc,
                                          void* eventParam, KxSaneImageFunc imageFunc, void* imageParam)
{
    return startScan(device, ScanJob{eventFunc, eventParam, imageFunc, imageParam, true});
}

KxResult KxSane_CancelDevice(KxSaneDevice device)
{
    if (!device)
        return KX_E_INVALIDARG;
    // The scan thread itself calls sane_cancel: backends (the test backend
    // among them) tear down their reader while a sane_read may be running.
    if (device->scanning.load()) {
        device->cancelSinceMs.store(nowMs());
        device->cancelRequested.store(true);
    }
    return KX_OK;
}

KxResult KxSane_StopDevice(KxSaneDevice device)
{
    if (!device)
        return KX_E_INVALIDARG;
    if (t_scanDevice == device)
        return KX_E_REFUSED;
    std::lock_guard<std::mutex> control(device->controlMutex);
    if (!device->scanThread.joinable())
        return KX_OK;
    if (device->scanning.load()) {
        device->cancelSinceMs.store(nowMs());
        device->cancelRequested.store(true);
    }
    // Bounded: the watchdog gives up on a read that ignores the cancel.
    device->scanThread.join();
    return KX_OK;
}

int32_t KxSane_IsDeviceScanning(KxSaneDevice device)
{
    return device && device->scanning.load() ? 1 : 0;
}

KxResult KxSane_GetLastError(KxSaneDevice device, char* buffer, uint32_t size)
{
    if (!device || !buffer || size == 0)
        return KX_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(device->stateMutex);
    copyText(buffer, size, device->lastError);
    return KX_OK;
}

KxResult KxSane_SetDeviceScanTimeouts(KxSaneDevice device, uint32_t readMs, uint32_t cancelMs)
{
    if (!device)
        return KX_E_INVALIDARG;
    device->readLimitMs.store(readMs);
    device->cancelLimitMs.store(cancelMs);
    return KX_OK;
}

int32_t KxSane_IsDeviceUsable(KxSaneDevice device)
{
    return device && !device->unusable.load() ? 1 : 0;
}

} // extern "C"
