// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning into the page cache: five feeder batches of ten A4 colour pages at
// 300 dpi from the virtual scanner, each page written as a JPEG of quality 100
// in the page callback (as the program does), against `scanimage --batch`
// writing PNM files followed by `cjpeg -quality 100` on each page.
//
//   scan_bench [work folder]
//
// Only the project's virtual scanner is used: SANE_CONFIG_DIR is set to it.
#include "KxImgFmt.h"
#include "KxSane.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so the children inherit the environment main sets, including
// SANE_CONFIG_DIR, which scanimage needs to find the virtual scanner.
extern char** environ;

namespace {

// Both sides must produce exactly kBatches * kPagesPerBatch = 50 pages, or their result is
// rejected.
constexpr int kBatches = 5, kPagesPerBatch = 10;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Removes depth first; lstat keeps a symbolic link to a folder from being followed, so only the
// link is unlinked. A missing folder is ignored: opendir and rmdir both just fail.
void removeTree(const std::string& dir)
{
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
                continue;
            const std::string path = dir + "/" + e->d_name;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(path);
            else
                unlink(path.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// Not recursive, and the order is whatever readdir gives; n > s keeps a name that is only the
// suffix (".jpg") out.
std::vector<std::string> filesEndingWith(const std::string& dir, const char* suffix)
{
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const size_t n = std::strlen(e->d_name), s = std::strlen(suffix);
            if (n > s && std::strcmp(e->d_name + n - s, suffix) == 0)
                files.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    return files;
}

// Runs a program with fixed arguments (no shell) and waits for it.
bool run(const std::vector<std::string>& args)
{
    // The argv pointers point into the strings of args, which stay alive until the child has been
    // started.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr goes to /dev/null; stdout is inherited.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return false;
    // False when the spawn fails, when a signal ends the child or when it exits non-zero.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Shared between the waiting main thread and the library's callbacks; mutex guards the counters,
// the sums and finished, while folder is set before the scan starts and only read afterwards.
struct Batch {
    std::mutex mutex;
    std::condition_variable cond;
    bool finished = false;
    int written = 0, failed = 0;
    double saveSeconds = 0;
    std::string folder;
    int counter = 0;
};

// Only the finished event matters; setting the flag under the lock before notifying keeps the
// waiting predicate from missing it.
void onEvent(KxSaneDevice, int32_t event, void* param)
{
    auto* b = static_cast<Batch*>(param);
    if (event != KX_SANE_EVENT_FINISHED)
        return;
    std::lock_guard<std::mutex> lock(b->mutex);
    b->finished = true;
    b->cond.notify_all();
}

// Runs on the library's scan thread, like the program's page handler.
void onImage(KxSaneDevice, KxImage image, void* param)
{
    auto* b = static_cast<Batch*>(param);
    // A fresh uuid names each page, so the pages of all batches share one folder without
    // overwriting each other.
    char uuid[64] = {0};
    KxBase_GetUuid(uuid, sizeof uuid);
    const std::string name = b->folder + "/" + uuid + ".jpg";
    KxImgFmtSaveInfo info{100, 5, 0};
    const double start = now();
    // Encoding runs outside the lock; only the bookkeeping below is locked, so saveSeconds sums
    // the encoding time alone.
    const bool ok = KxImgFmt_SaveImage(image, 0, &info, name.c_str()) == KX_OK;
    std::lock_guard<std::mutex> lock(b->mutex);
    b->saveSeconds += now() - start;
    ok ? ++b->written : ++b->failed;
}

// Pages per second through the library, or a negative value on failure.
double benchLibrary(const std::string& cache)
{
    KxSaneManager manager = nullptr;
    KxSaneSource source = nullptr;
    KxSaneDevice device = nullptr;
    if (KxSane_CreateManager(&manager) != KX_OK || KxSane_OpenSource(manager, 0, &source) != KX_OK
        || KxSane_OpenDevice(source, 0, &device, nullptr, 0) != KX_OK) {
        std::fprintf(stderr, "cannot open the virtual scanner\n");
        KxSane_CloseSource(source);
        KxSane_DestroyManager(manager);
        return -1;
    }
    // The source is closed once the device is open; only the device is used from here on.
    KxSane_CloseSource(source);
    // The && chain stops at the first option that fails; then the batch loop never runs, 0 pages
    // are counted and -1 is returned after the line is printed.
    const bool configured = KxSane_SetDeviceOption(device, "source", "Automatic Document Feeder") == KX_OK
        && KxSane_SetDeviceOption(device, "mode", "Color") == KX_OK
        && KxSane_SetDeviceOption(device, "resolution", "300") == KX_OK
        && KxSane_SetDeviceOption(device, "br-x", "210") == KX_OK && KxSane_SetDeviceOption(device, "br-y", "297") == KX_OK;
    int pages = 0, failed = 0;
    double saveSeconds = 0;
    const double start = now();
    for (int i = 0; configured && i < kBatches; ++i) {
        Batch batch;
        batch.folder = cache;
        // A fresh Batch for each batch; if the start fails, the loop ends early and the page count
        // check below rejects the run.
        if (KxSane_StartDevice(device, nullptr, onEvent, &batch, onImage, &batch) != KX_OK)
            break;
        std::unique_lock<std::mutex> lock(batch.mutex);
        // Blocks until the finished event, which keeps batch alive while the scan thread uses it.
        batch.cond.wait(lock, [&] { return batch.finished; });
        pages += batch.written;
        failed += batch.failed;
        saveSeconds += batch.saveSeconds;
    }
    // The time covers all batches, including scanning and saving, but not opening and configuring
    // the device.
    const double seconds = now() - start;
    KxSane_CloseDevice(device);
    KxSane_DestroyManager(manager);
    const int files = (int)filesEndingWith(cache, ".jpg").size();
    std::printf("library:           %d pages (%d files, %d failed) in %.2f s, of which %.2f s writing JPEG\n", pages,
                files, failed, seconds, saveSeconds);
    // The files on disk must match the written count, so a save that reported success without
    // leaving a file is caught.
    if (!configured || pages != kBatches * kPagesPerBatch || files != pages)
        return -1;
    return pages / seconds;
}

double benchPeer(const std::string& cache)
{
    int pages = 0;
    bool ok = true;
    double encodeSeconds = 0;
    const double start = now();
    for (int i = 0; ok && i < kBatches; ++i) {
        // scanimage replaces %d with the page number; the batch index in the name keeps the
        // batches apart.
        const std::string pattern = cache + "/batch" + std::to_string(i) + "-%d.pnm";
        // scanimage ends a feeder batch with a non-zero status when the
        // feeder runs empty, so its result is judged by the files.
        run({"scanimage", "-d", "test:0", "--source", "Automatic Document Feeder", "--mode", "Color",
             "--resolution", "300", "-x", "210", "-y", "297", "--format=pnm", "--batch=" + pattern});
        // Earlier pages were unlinked after conversion, so only this batch's PNM files are found;
        // a PNM whose cjpeg failed stays behind and the run stops.
        for (const std::string& pnm : filesEndingWith(cache, ".pnm")) {
            // Swaps the ".pnm" ending for ".jpg": "batch0-1.pnm" becomes "batch0-1.jpg".
            const std::string jpg = pnm.substr(0, pnm.size() - 4) + ".jpg";
            const double encodeStart = now();
            const bool encoded = run({"cjpeg", "-quality", "100", "-outfile", jpg, pnm});
            // The cjpeg time includes starting the process for each page.
            encodeSeconds += now() - encodeStart;
            if (!encoded) {
                ok = false;
                break;
            }
            unlink(pnm.c_str()); // the cache keeps only the JPEG, as ours does
            ++pages;
        }
    }
    const double seconds = now() - start;
    std::printf("scanimage + cjpeg: %d pages in %.2f s, of which %.2f s in cjpeg\n", pages, seconds, encodeSeconds);
    if (!ok || pages != kBatches * kPagesPerBatch)
        return -1;
    return pages / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Overwrites any SANE_CONFIG_DIR already set, so only the virtual scanner is seen.
    setenv("SANE_CONFIG_DIR", ORVO_VIRTUAL_SCANNER_DIR, 1);
    const std::string work = argc > 1 ? argv[1] : "/tmp/orvoscan-bench-scan";
    // Keep the library's log and remembered settings inside the work folder.
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);
    // An existing folder is fine: mkdir then just fails.
    mkdir(work.c_str(), 0700);

    const std::string ours = work + "/cache-library", peer = work + "/cache-scanimage";
    // Both caches are emptied first so files from an earlier run do not spoil the file counts.
    removeTree(ours);
    removeTree(peer);
    mkdir(ours.c_str(), 0700);
    mkdir(peer.c_str(), 0700);

    std::printf("%d feeder batches of %d A4 colour pages at 300 dpi, JPEG quality 100\n", kBatches, kPagesPerBatch);
    // The library runs first and the peer afterwards, one after the other.
    const double a = benchLibrary(ours);
    const double b = benchPeer(peer);
    if (a > 0)
        std::printf("library:           %.2f pages/s\n", a);
    if (b > 0)
        std::printf("scanimage + cjpeg: %.2f pages/s\n", b);
    if (a <= 0 || b <= 0) {
        std::printf("a run failed; no ratio\n");
        return 1;
    }
    // Both values are pages per second, so a ratio above 1 means the library was faster.
    std::printf("ratio (library / scanimage + cjpeg): %.2f\n", a / b);
    // The caches are removed only after a successful run; a failed run leaves its files in place.
    removeTree(ours);
    removeTree(peer);
    return 0;
}
