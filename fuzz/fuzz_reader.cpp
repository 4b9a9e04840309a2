// SPDX-License-Identifier: GPL-3.0-or-later
// One libFuzzer target per file reader. Each input is written to a file of
// the format's suffix and read as the program reads a file it opens: the
// reader is opened, its pages counted and each page loaded (up to a cap), so
// that the whole path from the bytes to the pixels is reached. Built once per
// format with FUZZ_FORMAT and FUZZ_SUFFIX set.
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "KxImgFmt.h"

#if FUZZ_OFD_PARTS
#include <zip.h>
#endif

#ifndef FUZZ_FORMAT
#error "FUZZ_FORMAT names the KX_FMT_ type the target reads"
#endif

namespace {

// A damaged header may claim thousands of pages; a few show every code path.
const int32_t kPageCap = 8;

std::string g_dir;
std::string g_path;
// ORVO_FUZZ_VERBOSE=1 prints what each input gave, to check that seeds are read.
bool g_verbose = false;

void removeInput()
{
    if (!g_path.empty())
        unlink(g_path.c_str());
    if (!g_dir.empty())
        rmdir(g_dir.c_str());
}

bool writeInput(const uint8_t* data, size_t size)
{
    const int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += size_t(n);
    }
    return close(fd) == 0;
}

#if FUZZ_OFD_PARTS
// An OFD package is an archive whose members carry checksums, so nearly every
// mutation of a packed file is refused before any XML is read. Inputs that
// begin with "OFDPARTS" are therefore the package's members written out:
//   OFDPARTS\n== OFD.xml\n<bytes>\n== Doc_0/Document.xml\n<bytes>...
// and are packed here; other inputs are taken as the archive itself.
bool writeParts(const uint8_t* data, size_t size)
{
    static const char kMagic[] = "OFDPARTS\n";
    const size_t magic = sizeof(kMagic) - 1;
    if (size < magic || memcmp(data, kMagic, magic) != 0)
        return false;
    const std::string in(reinterpret_cast<const char*>(data) + magic, size - magic);
    int err = 0;
    zip_t* z = zip_open(g_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        std::abort();
    std::deque<std::string> contents; // libzip reads them at zip_close
    size_t pos = 0;
    while (pos < in.size() && contents.size() < 64 && in.compare(pos, 3, "== ") == 0) {
        const size_t nl = in.find('\n', pos);
        if (nl == std::string::npos)
            break;
        const std::string name = in.substr(pos + 3, nl - pos - 3);
        const size_t next = in.find("\n== ", nl + 1);
        size_t end = next == std::string::npos ? in.size() : next;
        if (next == std::string::npos && end > nl + 1 && in[end - 1] == '\n')
            --end;
        contents.push_back(in.substr(nl + 1, end - nl - 1));
        pos = next == std::string::npos ? in.size() : next + 1;
        zip_source_t* src = zip_source_buffer(z, contents.back().data(), contents.back().size(), 0);
        if (!src)
            continue;
        const zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0)
            zip_source_free(src);
        else
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        unlink(g_path.c_str());
    }
    return true;
}
#endif

void loadPages(KxImgFmtReader reader)
{
    int32_t count = 0;
    if (KxImgFmt_GetImagePageCount(reader, &count) != KX_OK)
        return;
    if (g_verbose)
        fprintf(stderr, "pages: %d\n", int(count));
    for (int32_t i = 0; i < count && i < kPageCap; ++i) {
        KxImgFmtLoadInfo info{};
        // What the page list shows first: the size alone.
        KxImgFmt_LoadImageFromReader(reader, i, &info, 0, 1, nullptr);
        KxImage image = nullptr;
        const KxResult rc = KxImgFmt_LoadImageFromReader(reader, i, &info, 0, 1, &image);
        if (g_verbose)
            fprintf(stderr, "page %d: result %u, %d x %d, type %d\n", int(i), unsigned(rc), int(info.width),
                    int(info.height), int(info.imageType));
        if (rc == KX_OK && image)
            KxBase_DestroyImage(image);
    }
    // Out of range must be refused, not read.
    KxImage image = nullptr;
    if (KxImgFmt_LoadImageFromReader(reader, count, nullptr, 0, 1, &image) == KX_OK && image)
        KxBase_DestroyImage(image);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // OFD text is drawn with Qt's fonts, which need a graphical application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication app(qtArgc, qtArgv);

    // The readers log what they refuse; millions of inputs would fill the
    // user's log folder. The messages are still formatted.
    KxBase_DisableInfo();

    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvo-fuzz-XXXXXX";
    if (!mkdtemp(&templ[0])) {
        perror("mkdtemp");
        std::exit(1);
    }
    g_dir = templ;
    g_path = g_dir + "/input." FUZZ_SUFFIX;
    g_verbose = qEnvironmentVariableIntValue("ORVO_FUZZ_VERBOSE") != 0;
    std::atexit(removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#if FUZZ_OFD_PARTS
    const bool packed = writeParts(data, size);
#else
    const bool packed = false;
#endif
    if (!packed && !writeInput(data, size))
        std::abort(); // the temporary folder is gone or full: nothing below would mean anything
    KxImgFmtReader reader = nullptr;
    const KxResult opened = KxImgFmt_OpenImageReader(g_path.c_str(), FUZZ_FORMAT, &reader);
    if (g_verbose)
        fprintf(stderr, "open: result %u\n", unsigned(opened));
    if (opened == KX_OK && reader) {
        loadPages(reader);
        KxImgFmt_CloseImageReader(reader);
    }
    // The quick way a single picture or a preview is read.
    KxImgFmtLoadInfo info{};
    KxImage image = nullptr;
    if (KxImgFmt_LoadImageReduced(g_path.c_str(), FUZZ_FORMAT, 256, &info, 0, 1, &image) == KX_OK && image)
        KxBase_DestroyImage(image);
#if FUZZ_JPEG_TOOLS
    // The quality estimate, and the turn in place (last: it rewrites the file).
    int32_t quality = 0;
    KxImgFmt_GetJpegQuality(g_path.c_str(), &quality);
    int32_t lossless = 0;
    KxImgFmt_RotateJpegFile(g_path.c_str(), int32_t(90 * (1 + size % 3)), &lossless);
#endif
#if FUZZ_TIFF_READER
    KxImgFmtTiffReader tiff = nullptr;
    if (KxImgFmt_OpenTiffReader(g_path.c_str(), &tiff) == KX_OK && tiff) {
        KxImgFmtTiffLoadInfo tinfo{};
        image = nullptr;
        if (KxImgFmt_LoadImageFromTiffReader(tiff, 0, &tinfo, 0, 1, &image) == KX_OK && image)
            KxBase_DestroyImage(image);
        KxImgFmt_CloseTiffReader(tiff);
    }
#endif
    return 0;
}
