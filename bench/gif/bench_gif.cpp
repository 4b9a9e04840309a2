// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a 40-page A4 GIF and switching pages in it: each step in a fresh
// child process, timed, with its peak resident memory; ImageMagick's
// convert extracting the same pages for reference.
//
//   bench_gif [work folder]
#include "KxImgFmt.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 2480 x 3508 pixels is A4 at 300 dpi, since 210 mm / 25.4 × 300 ≈ 2480. showPage checks the
// reader's page count against kPages, so a GIF with any other page count makes every step count as
// failed.
constexpr int kWidth = 2480, kHeight = 3508, kPages = 40;

// Seconds on the monotonic steady clock. Its epoch is unspecified, so only the difference between
// two calls means anything.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Grey pages with lines of "text" that move from page to page.
bool makeGif(const std::string& file)
{
    // An existing file of this name is reused without looking at its content. Later runs skip the
    // slow generation, so delete the file to rebuild it after changing the pattern or the sizes.
    struct stat st;
    if (stat(file.c_str(), &st) == 0)
        return true;
    KxImgFmtWriter w = nullptr;
    if (KxImgFmt_OpenImageWriter(file.c_str(), 0, &w) != KX_OK)
        return false;
    KxResult rc = KX_OK;
    // The loop stops at the first failed save, and rc carries that failure to the return value.
    for (int p = 0; p < kPages && rc == KX_OK; ++p) {
        KxImage img = nullptr;
        // Each page is a fresh 8-bit grey image, destroyed after it is saved, so only one page is
        // held in memory at a time.
        if (KxBase_CreateImage(kWidth, kHeight, KX_IMAGE_GRAY, KX_ORIGIN_TOP, &img) != KX_OK)
            return false;
        unsigned char* data = nullptr;
        KxImageInfo info;
        KxBase_GetImageData(img, &data);
        KxBase_GetImageInfo(img, &info);
        for (int y = 0; y < kHeight; ++y) {
            // Rows are addressed through widthStep rather than kWidth, because the image's row
            // stride may be wider than its 2480 pixels.
            unsigned char* row = data + size_t(y) * size_t(info.widthStep);
            // A row belongs to a text line when it lies between rows 300 and 3200, falls in an
            // even 30-row period, and is not among the first 7 rows of that period. Adding p*7
            // shifts the periods from page to page. Example: y = 320 on page 0 gives 320/30 = 10
            // (even) and 320%30 = 20 > 6, so it is a line; on page 2, 334/30 = 11 (odd), so it is
            // not.
            const bool line = y > 300 && y < 3200 && ((y + p * 7) / 30) % 2 == 0 && (y % 30) > 6;
            for (int x = 0; x < kWidth; ++x)
                row[x] = line && x > 250 && x < 2230 && ((x * 7 + y + p) % 23) < 9 ? 20 : 245;
        }
        rc = KxImgFmt_SaveImageToWriter(w, img, nullptr);
        KxBase_DestroyImage(img);
    }
    // The writer is closed even after a failed save. The function succeeds only when both the
    // saves and the close return KX_OK.
    const KxResult closed = KxImgFmt_CloseImageWriter(w);
    return rc == KX_OK && closed == KX_OK;
}

// As the main window does for a page switch: open, count, load one page.
int showPage(const std::string& file, int page)
{
    // Opening the reader and counting its pages fall inside each timed step, as they do for a page
    // switch in the window.
    KxImgFmtReader r = nullptr;
    if (KxImgFmt_OpenImageReader(file.c_str(), 0, &r) != KX_OK)
        return 1;
    int32_t count = 0;
    // The count matters only for the exit status: any value other than kPages makes the child exit
    // with 1, and inChild then records the run as failed.
    KxImgFmt_GetImagePageCount(r, &count);
    KxImage img = nullptr;
    // page is zero-based; main prints it as page + 1.
    const KxResult rc = KxImgFmt_LoadImageFromReader(r, page, nullptr, 0, 1, &img);
    // The loaded page is dropped at once, because only the time to reach it and the memory peak
    // while holding it are measured.
    KxBase_DestroyImage(img);
    KxImgFmt_CloseImageReader(r);
    return rc == KX_OK && count == kPages ? 0 : 1;
}

// seconds stays at -1 when the child fails. The ratio columns test for > 0 and print 0 in that
// case.
struct Run {
    double seconds = -1;
    long peakMb = 0;
};

// Times a fork, the body and the child's exit together. The child leaves through _exit with body's
// result as its exit status, so it runs no atexit handlers and does not flush stdio buffers copied
// from the parent. wait4 returns that child's own resource usage, not the parent's.
template <typename F>
Run inChild(F body)
{
    const double t0 = now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    Run r;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        r.seconds = now() - t0;
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives whole megabytes, rounded down.
    r.peakMb = ru.ru_maxrss / 1024;
    return r;
}

Run convertPage(const std::string& file, int page)
{
    // The "[n]" suffix makes ImageMagick read only zero-based frame n. Output goes as PPM to
    // /dev/null, so only reading and converting are measured. The single quotes let the shell
    // accept a path with spaces.
    const std::string cmd = "convert '" + file + "[" + std::to_string(page) + "]' ppm:/dev/null 2>/dev/null";
    // system() waits for the shell and the shell waits for convert, so the usage wait4 reports for
    // this child includes convert's.
    return inChild([&] { return system(cmd.c_str()) == 0 ? 0 : 1; });
}

} // namespace

int main(int argc, char** argv)
{
    // The GIF and the policy file stay in this folder between runs.
    const std::string dir = argc > 1 ? argv[1] : "/tmp/orvoscan-bench";
    // mkdir's result is ignored because the folder may already exist. A real failure shows up
    // later, when makeGif cannot write.
    mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/a4x40.gif";
    printf("making %d A4 pages (%d x %d) as one GIF ...\n", kPages, kWidth, kHeight);
    if (!makeGif(file)) {
        fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    // Debian's ImageMagick policy would refuse 40 A4 frames; lifted for these runs.
    if (FILE* f = fopen((dir + "/policy.xml").c_str(), "w")) {
        // Raises ImageMagick's memory, pixel-area and disk limits. The file is written only if it
        // can be opened.
        fputs("<policymap>\n  <policy domain=\"resource\" name=\"memory\" value=\"16GiB\"/>\n"
              "  <policy domain=\"resource\" name=\"area\" value=\"16GP\"/>\n"
              "  <policy domain=\"resource\" name=\"disk\" value=\"64GiB\"/>\n</policymap>\n",
              f);
        fclose(f);
    }
    // Set in the parent before any fork, so every convert child inherits it and reads the policy
    // from this folder.
    setenv("MAGICK_CONFIGURE_PATH", dir.c_str(), 1);
    printf("%-28s %10s %10s %12s %10s %10s\n", "step", "ours s", "ours MB", "convert s", "MB", "ratio");
    double ours = 0, theirs = 0;
    // Each step runs in a fresh child, so no earlier step's data is left in the process. The pages
    // are first, second, middle, last, and then an earlier one.
    for (int page : {0, 1, 20, 39, 5}) {
        const Run a = inChild([&] { return showPage(file, page); });
        const Run b = convertPage(file, page);
        char step[64];
        snprintf(step, sizeof step, "open and show page %d", page + 1);
        // The ratio is convert's time over ours. For example, 0.2 s for ours and 1.0 s for convert
        // prints 5.0x. It prints 0 when either run failed.
        printf("%-28s %10.3f %10ld %12.3f %10ld %9.1fx\n", step, a.seconds, a.peakMb, b.seconds, b.peakMb,
               a.seconds > 0 && b.seconds > 0 ? b.seconds / a.seconds : 0.0);
        ours += a.seconds;
        theirs += b.seconds;
    }
    // Every page in order through one reader, as an export does.
    const Run all = inChild([&] {
        // All 40 pages go through one reader inside one child, so the peak memory shows what stays
        // resident across the loads while the reader is open.
        KxImgFmtReader r = nullptr;
        if (KxImgFmt_OpenImageReader(file.c_str(), 0, &r) != KX_OK)
            return 1;
        KxResult rc = KX_OK;
        for (int p = 0; p < kPages && rc == KX_OK; ++p) {
            KxImage img = nullptr;
            rc = KxImgFmt_LoadImageFromReader(r, p, nullptr, 0, 1, &img);
            KxBase_DestroyImage(img);
        }
        KxImgFmt_CloseImageReader(r);
        return rc == KX_OK ? 0 : 1;
    });
    // -coalesce makes convert build every frame as a full canvas, the counterpart to loading every
    // page.
    const std::string cmd = "convert '" + file + "' -coalesce ppm:/dev/null 2>/dev/null";
    const Run allRef = inChild([&] { return system(cmd.c_str()) == 0 ? 0 : 1; });
    printf("%-28s %10.3f %10ld %12.3f %10ld %9.1fx\n", "all pages in order", all.seconds, all.peakMb, allRef.seconds,
           allRef.peakMb, all.seconds > 0 && allRef.seconds > 0 ? allRef.seconds / all.seconds : 0.0);
    // The totals sum the five page switches above; the ratio is convert's total over ours.
    printf("page switches: ours %.3f s, convert %.3f s, ratio %.1fx\n", ours, theirs, ours > 0 ? theirs / ours : 0.0);
    printf("goals: a page switch under 0.5 s and under 100 MB (one A4 canvas and page)\n");
    return 0;
}
