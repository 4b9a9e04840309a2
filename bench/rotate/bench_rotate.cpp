// SPDX-License-Identifier: GPL-3.0-or-later
// Multiple rotation speed: 100 A4 300-dpi JPEG pages (quality 85) turned on
// disk by the rotation job, against jpegtran -copy all over the same files in
// the same run, for the quarter turn to the right (not exact for an A4 page's
// 3508 rows, so the job encodes again) and to the left (exact: the DCT data
// is turned). Then a page turned left and back right is compared pixel by
// pixel with the original. Runs once on a quiet machine and once beside a
// CPU-bound process.
//
//   bench_rotate [work folder]
#include "multirotatejob.h"

#include "KxImgFmt.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// kWidth x kHeight is A4 at kDpi (210 mm / 25.4 x 300 ≈ 2480, 297 mm / 25.4 x 300 ≈ 3508); page i
// of the kPages copies comes from master i % kDistinct.
constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300, kDistinct = 10, kPages = 100;

// Seconds on the steady clock; only differences of two calls are used, so the epoch does not
// matter and changes of the wall clock do not touch the timings.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Builds dir + "/page_NNN.jpg" with the index padded to three digits, e.g. dir "/w" and i 7 give
// "/w/page_007.jpg".
std::string pageName(const std::string& dir, int i)
{
    char name[32];
    snprintf(name, sizeof name, "/page_%03d.jpg", i);
    return dir + name;
}

// True only for a file that stat finds with a non-zero size, so an empty file left by an
// interrupted write is made again.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Returns the shell's exit code, or -1 when the shell did not exit normally (for example when a
// signal ended it), so a caller can test for 0 alone.
int run(const std::string& command)
{
    const int rc = system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A filled-in form: grainy paper, ruled boxes, dark bars for lines of
// handwriting and a grey stamp, written as JPEG quality 85 at 300 dpi.
bool makeMasters(const std::string& dir)
{
    // Masters already on disk are kept, so a second run in the same work folder skips the drawing;
    // the seed depends on p, so the masters differ from each other but each is the same on every
    // run.
    for (int p = 0; p < kDistinct; ++p) {
        const std::string file = pageName(dir, p);
        if (exists(file))
            continue;
        // Format_RGB888 holds three bytes per pixel in R, G, B order, matching the row[x * 3 ...]
        // writes and KX_IMAGE_RGB below.
        QImage page(kWidth, kHeight, QImage::Format_RGB888);
        std::mt19937 rng(unsigned(77 + p));
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = page.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                // grain is 0 to 9, so the largest byte written is 236 + 9 = 245 and no channel
                // wraps.
                const int grain = int(rng() % 10);
                row[x * 3] = uchar(236 + grain), row[x * 3 + 1] = uchar(234 + grain), row[x * 3 + 2] = uchar(226 + grain);
            }
        }
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(30, 30, 60), 4));
        // Twelve boxes 260 px apart, each 220 px high: the last ends at 300 + 11 * 260 + 220 =
        // 3380, inside the 3508 rows.
        for (int box = 0; box < 12; ++box)
            painter.drawRect(200, 300 + box * 260, 2080, 220);
        painter.setPen(Qt::NoPen);
        for (int line = 0; line < 48; ++line) {
            int x = 260;
            while (x < 2150) {
                const int w = 40 + int(rng() % 160);
                painter.setBrush(QColor(20 + int(rng() % 40), 20, 90 + int(rng() % 60)));
                painter.drawRoundedRect(x, 360 + line * 65, w, 26, 8, 8);
                x += w + 25;
            }
        }
        // A half-transparent stamp (alpha 120), moved 20 px right for each master so the pages are
        // not identical.
        painter.setBrush(QColor(200, 40, 40, 120));
        painter.drawEllipse(1700 + p * 20, 2900, 420, 420);
        // Painting must be finished before the pixel buffer is handed on below.
        painter.end();
        KxImage img = nullptr;
        // The stride comes from bytesPerLine because QImage may pad its rows; passing it keeps the
        // library reading the rows where QImage put them.
        KxImageInfo info = {kWidth, kHeight, KX_IMAGE_RGB, int32_t(page.bytesPerLine()), 1};
        if (KxBase_CreateImageWithData(page.bits(), &info, &img) != KX_OK)
            return false;
        KxBase_SetImageDpi(img, kDpi, kDpi);
        KxImgFmtSaveInfo save{85, 5, 85};
        const KxResult rc = KxImgFmt_SaveImage(img, 0, &save, file.c_str());
        KxBase_DestroyImage(img);
        // Returns at the first failed write; masters written before it stay on disk and are reused
        // next time.
        if (rc != KX_OK) {
            fprintf(stderr, "cannot write %s: 0x%x\n", file.c_str(), rc);
            return false;
        }
    }
    return true;
}

// Fresh copies of the hundred pages (the ten masters, each ten times): the
// rotation rewrites them.
bool copyPages(const std::string& masters, const std::string& dir)
{
    // The folder is emptied first so each case starts from unturned copies; page 37, for example,
    // is a copy of master 7.
    run("rm -rf '" + dir + "'");
    if (run("mkdir -p '" + dir + "'") != 0)
        return false;
    for (int i = 0; i < kPages; ++i)
        if (run("cp '" + pageName(masters, i % kDistinct) + "' '" + pageName(dir, i) + "'") != 0)
            return false;
    // Flushes the copies to disk before timing, so neither side pays for the write-back of the
    // copying.
    run("sync");
    return true;
}

// Runs the job over all kPages files and returns its wall time; *result is the code passed to the
// finish signal, or -1 if it was never emitted.
double timeJob(const std::string& dir, int rotation, int* result)
{
    QStringList files;
    for (int i = 0; i < kPages; ++i)
        files << QString::fromStdString(pageName(dir, i));
    MultiRotateJob job(files, rotation);
    int finished = -1;
    // The three-argument connect calls the lambda directly in whichever thread emits, so finished
    // is set without an event loop, which main never runs.
    QObject::connect(&job, &MultiRotateJob::finish, [&](int rc) { finished = rc; });
    const double t0 = now();
    job.start();
    job.wait();
    const double t = now() - t0;
    *result = finished;
    return t;
}

// Each page is written to "<page>.out", leaving the input in place; the time includes starting a
// shell and jpegtran for every page. Returns -1 at the first failure.
double timeJpegtran(const std::string& dir, int angle)
{
    const double t0 = now();
    for (int i = 0; i < kPages; ++i) {
        const std::string in = pageName(dir, i);
        const std::string cmd = "jpegtran -rotate " + std::to_string(angle) + " -copy all -outfile '" + in + ".out' '" + in + "'";
        if (run(cmd) != 0) {
            fprintf(stderr, "jpegtran failed on %s\n", in.c_str());
            return -1;
        }
    }
    return now() - t0;
}

// Packed RGB rows of width * 3 bytes; stays 0 x 0 and empty when loading fails.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Pixels decode(const std::string& file)
{
    Pixels p;
    KxImage img = nullptr;
    if (KxImgFmt_LoadImage(file.c_str(), 0, nullptr, KX_IMAGE_RGB, 1, &img) != KX_OK)
        return p;
    KxImageInfo info = {};
    KxBase_GetImageInfo(img, &info);
    unsigned char* data = nullptr;
    KxBase_GetImageData(img, &data);
    p.width = info.width, p.height = info.height;
    // Only width * 3 bytes of each row are kept, dropping any stride padding, so two decodes
    // compare byte by byte.
    for (int y = 0; y < info.height; ++y)
        p.rgb.insert(p.rgb.end(), data + size_t(y) * info.widthStep, data + size_t(y) * info.widthStep + info.width * 3);
    KxBase_DestroyImage(img);
    return p;
}

// Turns a copy of one page by `first` then `second` and compares its pixels
// with the original's: the number of bytes that differ and the largest
// difference.
void roundTrip(const std::string& masters, const std::string& dir, int first, int second, const char* what)
{
    // Master 0 is copied and then turned twice in place, each rotateFile overwriting the same
    // file; the lossless flags say whether each turn was exact.
    run("mkdir -p '" + dir + "'");
    const std::string file = dir + "/roundtrip.jpg";
    run("cp '" + pageName(masters, 0) + "' '" + file + "'");
    bool lossless1 = false, lossless2 = false;
    const QString name = QString::fromStdString(file);
    if (MultiRotateJob::rotateFile(name, first, nullptr, &lossless1) != KX_OK
        || MultiRotateJob::rotateFile(name, second, nullptr, &lossless2) != KX_OK) {
        printf("  %s: rotation failed\n", what);
        return;
    }
    const Pixels a = decode(pageName(masters, 0)), b = decode(file);
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
        printf("  %s: size differs (%dx%d against %dx%d)\n", what, b.width, b.height, a.width, a.height);
        return;
    }
    size_t differ = 0;
    int largest = 0;
    double sum = 0;
    // Counts bytes, not pixels, and the mean is over all bytes: one byte off by 2 in 2480 x 3508 x
    // 3 = 26,100,480 bytes gives a mean of about 0.0000001.
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const int d = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        differ += d != 0;
        largest = std::max(largest, d);
        sum += d;
    }
    printf("  %s (%s, then %s): %s — %zu of %zu bytes differ, largest difference %d, mean %.3f\n", what,
           lossless1 ? "exact" : "encoded again", lossless2 ? "exact" : "encoded again",
           differ == 0 ? "pixels equal" : "pixels differ", differ, a.rgb.size(), largest, sum / double(a.rgb.size()));
}

void measure(const std::string& work, const char* label)
{
    // jpegtran turns clockwise, so its 270 matches the job's quarter turn to the left.
    const std::string masters = work + "/masters", ours = work + "/job", theirs = work + "/jpegtran";
    printf("\n%s\n", label);
    struct Case {
        const char* name;
        int rotation;
        int angle;
    } cases[] = {{"90 right (A4: encoded again)", MultiRotateJob::Rotate90, 90},
                 {"90 left (A4: exact)", MultiRotateJob::RotateMinus90, 270},
                 {"180 (A4: encoded again)", MultiRotateJob::Rotate180, 180}};
    for (const Case& c : cases) {
        // Both folders are copied again for every case, so the job and jpegtran each start from
        // unturned pages; the job always runs first.
        if (!copyPages(masters, ours) || !copyPages(masters, theirs)) {
            fprintf(stderr, "cannot copy the pages\n");
            return;
        }
        int result = -1;
        const double tJob = timeJob(ours, c.rotation, &result);
        const double tRef = timeJpegtran(theirs, c.angle);
        // When jpegtran failed its time is -1, and the ratio is printed as 0.00.
        printf("  %-30s job %6.2f s (%5.1f pages/s, result %d)   jpegtran %6.2f s   ratio %.2f\n", c.name, tJob,
               kPages / tJob, result, tRef, tRef > 0 ? tJob / tRef : 0.0);
    }
    roundTrip(masters, work + "/roundtrip", MultiRotateJob::RotateMinus90, MultiRotateJob::Rotate90, "left and back");
    roundTrip(masters, work + "/roundtrip", MultiRotateJob::Rotate90, MultiRotateJob::RotateMinus90, "right and back");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each result line appear at once even when stdout goes to a pipe or
    // file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string work = argc > 1 ? argv[1] : "/tmp/orvoscan-bench-rotate";
    run("mkdir -p '" + work + "/masters'");
    if (!makeMasters(work + "/masters"))
        return 1;
    printf("100 A4 pages (%d x %d, %d dpi, JPEG quality 85; ten distinct) in %s\n", kWidth, kHeight, kDpi,
           work.c_str());
    printf("ratio = job time / jpegtran time (goal: at most 1.5)\n");
    measure(work, "Quiet machine:");

    // The same beside a process that keeps one core busy.
    const pid_t busy = fork();
    // The child turns into a shell spinning forever; _exit(127) is reached only if exec fails, and
    // keeps the child from running the parent's measurements.
    if (busy == 0) {
        execlp("sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Runs in the parent; if fork failed (busy < 0) the measurement still runs, only without the
    // busy process.
    measure(work, "Beside a CPU-bound process:");
    if (busy > 0) {
        // SIGTERM ends the spinning shell and waitpid reaps it.
        kill(busy, SIGTERM);
        waitpid(busy, nullptr, 0);
    }
    return 0;
}
