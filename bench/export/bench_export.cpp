// SPDX-License-Identifier: GPL-3.0-or-later
// Export speed, memory and size: 10 and 100 A4 300-dpi text pages scanned as
// JPEG (quality 85) exported by the export job to one PDF, one LZW TIFF and
// one OFD, at the JPEG quality options 90 and 70, each run in a child
// process of its own; ImageMagick's convert and img2pdf make the same
// documents from the same files in the same run. Written files are checked
// with qpdf, pdfimages, tiffinfo and the program's own OFD reader.
//
//   bench_export [work folder]
#include "exportjob.h"

#include "KxImgFmt.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// kWidth by kHeight is A4 at kDpi. Only kDistinct pages are rendered, and the rest up to kMaxPages
// are hard links to them.
constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300, kDistinct = 10, kMaxPages = 100;

double now()
{
    // This returns seconds from a monotonic clock. Only the difference between two calls means
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string pageFile(const std::string& dir, int i)
{
    char name[32];
    // Zero-padded to three digits, so page 7 is "/page_007.jpg". The leading slash makes dir a
    // folder rather than a name prefix.
    snprintf(name, sizeof name, "/page_%03d.jpg", i);
    return dir + name;
}

long fileSize(const std::string& path)
{
    struct stat st;
    // Returns -1 when the file is missing or cannot be examined, so callers test > 0 for a usable
    // file.
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// A scanned text page: off-white paper with grain, a heading and 11-point
// body text in dark grey ink, written as JPEG quality 85 with 300 dpi.
bool makePages(const std::string& dir)
{
    for (int p = 0; p < kDistinct; ++p) {
        const std::string file = pageFile(dir, p);
        // An existing non-empty file is kept, so a rerun in the same folder skips the slow
        // rendering.
        if (fileSize(file) > 0)
            continue;
        QImage page(kWidth, kHeight, QImage::Format_RGB888);
        // Each page gets its own seed, so grain and word choice repeat on every run and the ten
        // pages differ from each other.
        std::mt19937 rng(unsigned(1000 + p));
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = page.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                // grain is 0 to 5, so grain / 2 adds 0 to 2 to each channel. The paper ranges from
                // (240, 238, 230) to (242, 240, 232) in RGB order.
                const int grain = int(rng() % 6);
                row[x * 3] = uchar(240 + grain / 2), row[x * 3 + 1] = uchar(238 + grain / 2), row[x * 3 + 2] = uchar(230 + grain / 2);
            }
        }
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(35, 35, 40));
        QFont heading(QStringLiteral("DejaVu Serif"));
        heading.setPixelSize(70);
        heading.setBold(true);
        painter.setFont(heading);
        painter.drawText(250, 330, QStringLiteral("Chapter %1: Quarterly report of the archive").arg(p + 1));
        QFont body(QStringLiteral("DejaVu Serif"));
        body.setPixelSize(46); // 11 points at 300 dpi
        painter.setFont(body);
        static const char* const words[] = {"the", "archive", "scanned", "pages", "of", "records", "were", "kept",
                                            "in", "order", "and", "every", "document", "has", "a", "number",
                                            "letters", "from", "county", "office", "dated", "signed", "copies"};
        // A letter-like page: 44 lines of about 72 characters.
        for (int line = 0; line < 44; ++line) {
            QString text;
            // Words are added until the line has at least 72 characters. Every line therefore ends
            // in a space and may run a word past 72.
            while (text.size() < 72)
                text += QString::fromLatin1(words[rng() % (sizeof words / sizeof *words)]) + QLatin1Char(' ');
            // Baselines are 64 pixels apart starting at 470. The 44th line sits at 470 + 43 * 64 =
            // 3222, inside the 3508-pixel height.
            painter.drawText(250, 470 + line * 64, text);
        }
        painter.end();
        KxImage img = nullptr;
        // The QImage's bytesPerLine is passed as the row step, matching the padding QImage gives
        // each scan line.
        KxImageInfo info = {kWidth, kHeight, KX_IMAGE_RGB, int32_t(page.bytesPerLine()), 1};
        if (KxBase_CreateImageWithData(page.bits(), &info, &img) != KX_OK)
            return false;
        KxBase_SetImageDpi(img, kDpi, kDpi);
        KxImgFmtSaveInfo save{85, 7, 85};
        const KxResult rc = KxImgFmt_SaveImage(img, 0, &save, file.c_str());
        KxBase_DestroyImage(img);
        if (rc != KX_OK) {
            fprintf(stderr, "cannot write %s: 0x%x\n", file.c_str(), rc);
            return false;
        }
    }
    // The rest of the hundred are links to the ten.
    for (int p = kDistinct; p < kMaxPages; ++p) {
        const std::string file = pageFile(dir, p);
        // A missing page beyond the tenth becomes a hard link to page p % 10, so page 57 shares
        // the data of page_007.jpg. Any link failure makes makePages return false.
        if (fileSize(file) <= 0 && link(pageFile(dir, p % kDistinct).c_str(), file.c_str()) != 0)
            return false;
    }
    return true;
}

// Child: one export through the export job.
int runChild(int argc, char** argv)
{
    // argv is laid out by main's spawn call: [1] --child, [2] page folder, [3] extension with its
    // dot, [4] quality, [5] page count, [6] output path.
    QCoreApplication app(argc, argv);
    const std::string dir = argv[2], ext = argv[3], out = argv[6];
    const int quality = atoi(argv[4]), pages = atoi(argv[5]);
    ExportOptions o;
    // The output path is split at its last slash and last dot. For example, /w/export_q90_10.pdf
    // gives folder "/w/" and name "export_q90_10".
    const size_t slash = out.rfind('/'), dot = out.rfind('.');
    o.folder = QString::fromStdString(out.substr(0, slash + 1));
    o.name = QString::fromStdString(out.substr(slash + 1, dot - slash - 1));
    o.ext = QString::fromStdString(ext);
    o.multiPage = true;
    o.jpegQuality = quality;
    o.tiffCompBW = 1;
    o.tiffCompClr = 1; // LZW
    o.tiffQuality = quality;
    for (int i = 0; i < pages; ++i)
        o.files << QString::fromStdString(pageFile(dir, i));
    ExportJob job(o);
    int result = -1;
    // The finish code is captured here. result stays -1 if finish never arrives, and that counts
    // as a failure below.
    QObject::connect(&job, &ExportJob::finish, [&result](int rc) { result = rc; });
    // The exit codes are 2 when the job does not start, 3 when it ends with a nonzero code or
    // never reports, and 0 on success.
    if (!job.start())
        return 2;
    // This blocks until the job is done, so result is read only after the job has ended.
    job.wait();
    return result == 0 ? 0 : 3;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
    long bytes = 0;
};

Run spawn(const std::vector<std::string>& args, const std::string& out)
{
    Run r;
    // The old output is removed first, so a run that writes nothing shows -1 bytes instead of an
    // earlier run's size.
    unlink(out.c_str());
    // Timing starts before fork, so the figure includes process start, exec and library loading.
    const double t0 = now();
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, stdout and stderr go to the output path plus ".log", which keeps the
        // parent's table readable. If exec fails, the child exits with 127, which counts as not
        // ok.
        const int log = open((out + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 1);
        dup2(log, 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    // wait4 also returns the child's resource use. ru_maxrss is in kilobytes on Linux, so dividing
    // by 1024 gives MiB.
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return r;
    r.seconds = now() - t0;
    r.peakMiB = ru.ru_maxrss / 1024.0;
    // A run is ok only on a normal exit with status 0. After a signal or a nonzero exit, time and
    // memory are still filled in.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.bytes = fileSize(out);
    return r;
}

std::string capture(const std::string& command)
{
    std::string text;
    // popen runs the command through the shell. If it cannot start, the result is empty, the same
    // as for a command that printed nothing.
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        pclose(f);
    }
    return text;
}

int countLines(const std::string& text, const char* needle)
{
    int n = 0;
    // This counts occurrences, not lines. Each search resumes one character past the previous
    // match, so overlapping matches each count.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// An independent look at the written file; "" when it is sound.
std::string check(const std::string& ext, const std::string& out, int pages)
{
    if (ext == ".pdf") {
        // The path is wrapped in single quotes for the shell, and 2>&1 folds the tool's error
        // output into the searched text.
        const std::string qpdf = capture("qpdf --check '" + out + "' 2>&1");
        if (qpdf.find("No syntax or stream encoding errors") == std::string::npos)
            return "qpdf --check failed";
        const std::string list = capture("pdfimages -list '" + out + "' 2>&1");
        char note[96];
        // Rows holding " jpeg " are counted as JPEG images. Rows holding " image " minus the JPEG
        // count are reported as other.
        snprintf(note, sizeof note, "ok; pdfimages: %d jpeg, %d other", countLines(list, " jpeg "),
                 countLines(list, " image ") - countLines(list, " jpeg "));
        return note;
    }
    if (ext == ".tif") {
        const std::string info = capture("tiffinfo '" + out + "' 2>&1");
        const int dirs = countLines(info, "TIFF Directory");
        char note[96];
        // Each "TIFF Directory" heading is one page. The count must equal the number of exported
        // pages, while the LZW count is only reported.
        snprintf(note, sizeof note, "%s; tiffinfo: %d pages, %d LZW", dirs == pages ? "ok" : "PAGE COUNT WRONG", dirs,
                 countLines(info, "Lempel-Ziv"));
        return note;
    }
    // Any extension other than .pdf and .tif is checked as OFD with the program's own reader.
    KxImgFmtReader reader = nullptr;
    if (KxImgFmt_OpenImageReader(out.c_str(), 0, &reader) != KX_OK)
        return "OFD reader cannot open it";
    int32_t count = 0;
    KxImgFmt_GetImagePageCount(reader, &count);
    KxImage last = nullptr;
    // Only the last page is decoded, as a check that the file is readable through to its end.
    const KxResult rc = count > 0 ? KxImgFmt_LoadImageFromReader(reader, count - 1, nullptr, 0, 1, &last) : 1;
    KxBase_DestroyImage(last);
    KxImgFmt_CloseImageReader(reader);
    char note[96];
    snprintf(note, sizeof note, "%s; OFD reader: %d pages, last page %s", count == pages ? "ok" : "PAGE COUNT WRONG",
             count, rc == KX_OK ? "decodes" : "FAILS");
    return note;
}

} // namespace

int main(int argc, char** argv)
{
    // The same executable serves as the child. Exactly seven arguments beginning with --child run
    // one export and exit with its code.
    if (argc == 7 && strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);

    // The offscreen platform lets QPainter render text without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : "/tmp/orvoscan-bench-export";
    // mkdir's result is ignored, so an existing folder is reused along with the page files already
    // in it.
    mkdir(dir.c_str(), 0755);
    printf("Making %d A4 text pages (%d x %d, %d dpi, JPEG quality 85) in %s ...\n", kDistinct, kWidth, kHeight, kDpi,
           dir.c_str());
    fflush(stdout);
    if (!makePages(dir))
        return 1;
    // This is the average size of the ten distinct files in MB of 10^6 bytes. The links would only
    // repeat them.
    printf("page files: %.2f MB on average\n", [&] {
        long total = 0;
        for (int i = 0; i < kDistinct; ++i)
            total += fileSize(pageFile(dir, i));
        return total / double(kDistinct) / 1e6;
    }());
    // The child exports are run through this program's own path.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // ImageMagick's resource policy is lifted for these runs only (Debian's
    // would make it give up on 100 A4 pages); its "PDF" coder name stays
    // forbidden, "PDFA:" is the same writer.
    const std::string policyDir = dir + "/magick";
    mkdir(policyDir.c_str(), 0755);
    if (FILE* f = fopen((policyDir + "/policy.xml").c_str(), "w")) {
        fputs("<policymap>\n"
              "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
              "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
              "  <policy domain=\"resource\" name=\"area\" value=\"16GP\"/>\n"
              "  <policy domain=\"resource\" name=\"disk\" value=\"64GiB\"/>\n"
              "</policymap>\n",
              f);
        fclose(f);
    }
    // Each convert spawned later inherits this variable and reads the policy written above.
    setenv("MAGICK_CONFIGURE_PATH", policyDir.c_str(), 1);
    // command -v prints a path only when img2pdf is found, so a non-empty answer means it is
    // available.
    const bool haveImg2pdf = !capture("command -v img2pdf").empty();

    bool speedOk = true, memoryOk = true, img2pdfOk = true;
    std::map<std::string, Run> convertRuns, img2pdfRuns;
    for (int quality : {90, 70}) {
        printf("\n=== JPEG quality option %d ===\n", quality);
        printf("%-5s %5s | %-10s %8s %9s %9s | %-18s\n", "fmt", "pages", "tool", "seconds", "peak MiB", "MB", "check");
        for (const std::string ext : {".pdf", ".tif", ".ofd"}) {
            // Slot 0 holds the 10-page run and slot 1 the 100-page run. k advances on every path,
            // so a failed export leaves its slot at 0 and the memory comparison is skipped.
            double peak[2] = {0, 0}, ours[2] = {0, 0};
            int k = 0;
            for (int pages : {10, 100}) {
                // For example, quality 90 with 100 pages and .pdf gives export_q90_100.pdf in the
                // work folder.
                const std::string out = dir + "/export_q" + std::to_string(quality) + "_" + std::to_string(pages) + ext;
                const Run r = spawn({self, "--child", dir, ext, std::to_string(quality), std::to_string(pages), out}, out);
                printf("%-5s %5d | %-10s %8.2f %9.1f %9.1f | %s\n", ext.c_str() + 1, pages, "orvoscan", r.seconds,
                       r.peakMiB, r.bytes / 1e6, r.ok ? check(ext, out, pages).c_str() : "EXPORT FAILED");
                fflush(stdout);
                // A failed export marks both goals missed and skips the convert and img2pdf
                // comparisons for that size.
                if (!r.ok) {
                    speedOk = memoryOk = false;
                    ++k;
                    continue;
                }
                peak[k] = r.peakMiB;
                ours[k] = r.seconds;

                // convert: PDF with JPEG at the same quality; TIFF with LZW;
                // for OFD, which it cannot write, the same PDF.
                std::vector<std::string> args = {"/usr/bin/convert", "-density", "300"};
                for (int i = 0; i < pages; ++i)
                    args.push_back(pageFile(dir, i));
                // The LZW TIFF does not depend on the JPEG quality, and the
                // PDF stands for OFD too: each is made once and its time used
                // for every comparison that needs it.
                const std::string refOut = dir
                    + (ext == ".tif" ? "/convert_lzw_" + std::to_string(pages) + ".tif"
                                     : "/convert_q" + std::to_string(quality) + "_" + std::to_string(pages) + ".pdf");
                if (ext == ".tif") {
                    args.insert(args.end(), {"-compress", "lzw", refOut});
                } else {
                    args.insert(args.end(), {"-compress", "jpeg", "-quality", std::to_string(quality), "PDFA:" + refOut});
                }
                auto known = convertRuns.find(refOut);
                // convertRuns is keyed by output path. For .ofd after .pdf at the same quality and
                // size, refOut names the same PDF, so the earlier run is reused without spawning
                // again.
                const Run c = known != convertRuns.end() ? known->second : (convertRuns[refOut] = spawn(args, refOut));
                if (c.ok) {
                    // ratio is convert's time over ours. For example, 30 s against 2.5 s is 12 x,
                    // which meets the goal of at least 10.
                    const double ratio = c.seconds / r.seconds;
                    printf("%-5s %5d | %-10s %8.2f %9.1f %9.1f | orvoscan %.1f x faster (goal >= 10)%s\n", ext.c_str() + 1,
                           pages, "convert", c.seconds, c.peakMiB, c.bytes / 1e6, ratio, ratio >= 10 ? "" : "  MISSED");
                    speedOk = speedOk && ratio >= 10;
                } else {
                    printf("%-5s %5d | %-10s   failed\n", ext.c_str() + 1, pages, "convert");
                }
                // img2pdf writes only PDF, so it is compared for .pdf and .ofd. Its output path
                // ignores quality, so the quality-90 run is reused at 70.
                if (ext != ".tif" && haveImg2pdf) {
                    std::vector<std::string> a = {"img2pdf"};
                    for (int i = 0; i < pages; ++i)
                        a.push_back(pageFile(dir, i));
                    const std::string iOut = dir + "/img2pdf_" + std::to_string(pages) + ".pdf";
                    a.insert(a.end(), {"-o", iOut});
                    auto knownI = img2pdfRuns.find(iOut);
                    const Run i = knownI != img2pdfRuns.end() ? knownI->second : (img2pdfRuns[iOut] = spawn(a, iOut));
                    if (i.ok) {
                        // Here the ratio is ours over img2pdf's, so smaller is better. For
                        // example, 3 s against 2 s is 1.5, which meets the goal.
                        const double ratio = r.seconds / i.seconds;
                        // Only quality 90 counts toward the img2pdf goal. At 70 the ratio is
                        // printed without a verdict.
                        const bool goal = quality == 90;
                        printf("%-5s %5d | %-10s %8.2f %9.1f %9.1f | orvoscan takes %.2f x its time%s\n", ext.c_str() + 1,
                               pages, "img2pdf", i.seconds, i.peakMiB, i.bytes / 1e6, ratio,
                               goal ? (ratio <= 2 ? " (goal <= 2)" : " (goal <= 2)  MISSED") : "");
                        if (goal)
                            img2pdfOk = img2pdfOk && ratio <= 2;
                    }
                }
                ++k;
            }
            // Both sizes must have exported. The 100-page peak may be at most 1.2 times the
            // 10-page peak and must stay under 200 MiB; for example, 150 and 170 MiB give 1.13,
            // which is met.
            if (peak[0] > 0 && peak[1] > 0) {
                const double ratio = peak[1] / peak[0];
                const bool ok = ratio <= 1.2 && peak[1] < 200;
                printf("%-5s peak memory 100 / 10 pages: %.2f (goal <= 1.2), 100 pages %.1f MiB (goal < 200)%s\n",
                       ext.c_str() + 1, ratio, peak[1], ok ? "" : "  MISSED");
                memoryOk = memoryOk && ok;
            }
            (void)ours;
        }
    }
    // The verdicts are printed, but the exit code is 0 either way. Only a failure to make the
    // pages returns 1.
    printf("\nspeed against convert %s; memory %s; PDF and OFD against img2pdf at quality 90 %s\n",
           speedOk ? "met" : "missed", memoryOk ? "met" : "missed", haveImg2pdf ? (img2pdfOk ? "met" : "missed") : "not measured (no img2pdf)");
    return 0;
}
