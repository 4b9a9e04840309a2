// SPDX-License-Identifier: GPL-3.0-or-later
#include "exportjob.h"


#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "KxImgFmt.h"

namespace {

// Pages are read on the worker while the page before is written on a second
// thread: two stages, one page handed over at a time, so at most two pages
// are held in memory whatever the document's length.
class WriteStage
{
public:
    // One page ready to go. Each item handed over has exactly one of write or drop run on it, and
    // both free the page, so neither path leaks it.
    struct Item {
        std::function<KxResult()> write; // writes the page and frees it
        std::function<void()> drop;      // frees it unwritten
        // Passed to updateProgress once the page has been written successfully.
        int filesDone = 0, pageDone = 0, pageCount = 1;
    };

    explicit WriteStage(ExportJob* job) : m_job(job) {}
    // Draining here means any early return from a run function still writes the page already
    // handed over and ends the thread before the stage goes away.
    ~WriteStage() { drain(); }

    KxResult start()
    {
        return KxBase_OpenThread(&WriteStage::threadFunc, this, &m_thread);
    }
    // Blocks until the page handed over last has been taken by the writer;
    // the first write failure so far, 0 while all is well.
    KxResult waitForRoom()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns at once after a failure, so the reader stops instead of waiting for a slot that
        // may never be freed.
        m_cond.wait(lock, [this] { return !m_full || m_failed; });
        return m_failed;
    }
    // Hands a page over (after waitForRoom). A page that can no longer be
    // written is dropped, and the failure returned.
    KxResult push(Item item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits again, so push holds the one-page limit even when waitForRoom was not called
        // first.
        m_cond.wait(lock, [this] { return !m_full || m_failed; });
        // After a failure nothing more is queued; the page is freed outside the lock and the
        // failure ends the caller's loops.
        if (m_failed) {
            lock.unlock();
            if (item.drop)
                item.drop();
            return m_failed;
        }
        m_item = std::move(item);
        m_full = true;
        m_cond.notify_all();
        return KX_OK;
    }
    // Waits until every page handed over is written and the thread ended.
    KxResult drain()
    {
        // A stage whose thread never started has nothing to end; m_failed is still KX_OK.
        if (!m_thread)
            return m_failed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex so the loop's wait cannot miss it.
            m_closing = true;
            m_cond.notify_all();
        }
        // The loop leaves only once the slot is empty and closing is set, so a page handed over
        // just before closing is still written.
        KxBase_CloseThread(m_thread);
        m_thread = nullptr;
        return m_failed;
    }
    int written() const { return m_written; }

private:
    static void threadFunc(KxThread, void* param) { static_cast<WriteStage*>(param)->loop(); }
    void loop()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cond.wait(lock, [this] { return m_full || m_closing; });
                if (!m_full)
                    return;
                item = std::move(m_item);
                m_item = Item();
                // The slot is freed before the write starts, so the reader prepares the next page
                // while this one is written: one page in each stage, two at most.
                m_full = false;
                m_cond.notify_all(); // the reader may fetch the next page now
            }
            // Written outside the lock, so push and waitForRoom are not held up by slow output.
            const KxResult rc = item.write();
            if (rc != KX_OK) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Only the first failure is kept; later ones do not overwrite it.
                if (!m_failed)
                    m_failed = rc;
                m_cond.notify_all();
                continue;
            }
            ++m_written;
            // Emitted on the writer thread, and only after a successful write.
            emit m_job->updateProgress(item.filesDone, item.pageDone, item.pageCount);
        }
    }

    ExportJob* m_job;
    KxThread m_thread = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    Item m_item;
    bool m_full = false;
    bool m_closing = false;
    KxResult m_failed = KX_OK;
    int m_written = 0;
};

// Closes the reader on every exit from a file's loop, breaks and exceptions included.
struct ReaderCloser {
    KxImgFmtReader reader = nullptr;
    ~ReaderCloser()
    {
        if (reader)
            KxImgFmt_CloseImageReader(reader);
    }
};

// Black-and-white pages use compBW and all other types use compClr. Option 1 gives 5 for both,
// option 2 gives a different code for each, and any other value, 0 included, gives 1.
uint32_t tiffCompression(int imageType, int compBW, int compClr)
{
    if (imageType == KX_IMAGE_BW)
        return compBW == 1 ? 5 : compBW == 2 ? 4 : 1;
    return compClr == 1 ? 5 : compClr == 2 ? 7 : 1;
}

// The save record of a page of the given type.
KxImgFmtSaveInfo saveInfoFor(const ExportOptions& o, int imageType)
{
    KxImgFmtSaveInfo s = {};
    // Clamped to 0..100: 120 becomes 100 and -5 becomes 0.
    s.jpegQuality = uint32_t(qBound(0, o.jpegQuality, 100));
    s.tiffCompression = tiffCompression(imageType, o.tiffCompBW, o.tiffCompClr);
    s.tiffJpegQuality = uint32_t(qBound(0, o.tiffQuality, 100));
    return s;
}

KxImgFmtSaveInfo saveInfoForPage(const ExportOptions& o, KxImgFmtReader reader, int page)
{
    KxImgFmtLoadInfo li = {};
    // A page whose information cannot be read is treated as RGB, so the colour compression setting
    // applies to it.
    if (KxImgFmt_LoadImageFromReader(reader, page, &li, 0, 0, nullptr) != KX_OK)
        li.imageType = KX_IMAGE_RGB;
    return saveInfoFor(o, li.imageType);
}

std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

} // namespace

ExportJob::ExportJob(const ExportOptions& options, QObject* parent)
    : WorkerJob("export", parent)
    , m_opt(options)
{
}

ExportJob::~ExportJob()
{
    wait();
}

QString ExportJob::pageName(const ExportOptions& o, int number, bool numbered)
{
    if (!numbered)
        return o.name;
    // Zero-padded to at least three digits: "scan" with 7 gives "scan007", and with 1234 gives
    // "scan1234".
    return o.name + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString ExportJob::pageFileName(const ExportOptions& o, int number, bool numbered)
{
    return o.folder + pageName(o, number, numbered) + o.ext;
}

// A multi-page document is never numbered, so its name alone must fit. Otherwise three bytes are
// kept for the shortest number; runPages checks each name again, because numbers past 999 are
// longer.
bool ExportJob::nameFits(const ExportOptions& o)
{
    // The number has at least three digits.
    return o.name.toUtf8().size() + (o.multiPage ? 0 : 3) <= kMaxNameBytes;
}

QStringList ExportJob::plannedTargets(const ExportOptions& o)
{
    if (o.multiPage)
        return {o.folder + o.name + o.ext};
    int total = 0;
    int firstCount = 1;
    for (const QString& file : o.files) {
        KxImgFmtReader reader = nullptr;
        // A file that cannot be opened counts as one page; one whose count cannot be read counts
        // as none.
        int32_t count = 1;
        if (KxImgFmt_OpenImageReader(utf8(file).c_str(), 0, &reader) == KX_OK && reader) {
            if (KxImgFmt_GetImagePageCount(reader, &count) != KX_OK || count < 0)
                count = 0;
            KxImgFmt_CloseImageReader(reader);
        }
        // Range-for binds references into the list, so the address comparison picks out the first
        // file.
        if (&file == &o.files.first())
            firstCount = count;
        total += count;
    }
    // The same rule runPages uses: only a single one-page file gets the bare, unnumbered name.
    const bool numbered = o.files.size() > 1 || firstCount > 1;
    QStringList targets;
    for (int i = 1; i <= total; ++i)
        targets << pageFileName(o, i, numbered);
    return targets;
}

KxResult ExportJob::run()
{
    // An allocation failure anywhere in the export becomes KX_E_NOMEMORY; unwinding runs the
    // stage's destructor, which drains the writer first.
    try {
        return m_opt.multiPage ? runDocument() : runPages();
    } catch (const std::bad_alloc&) {
        return KX_E_NOMEMORY;
    }
}

// One file per page, numbered across all files when there is more than one.
KxResult ExportJob::runPages()
{
    // An empty file list, or a stop requested before the start, is refused before the writer
    // thread exists.
    if (m_opt.files.isEmpty() || m_stop)
        return KX_E_REFUSED;
    WriteStage stage(this);
    KxResult rc = stage.start();
    if (rc != KX_OK)
        return rc;
    const bool gif = m_opt.ext.compare(QLatin1String(".gif"), Qt::CaseInsensitive) == 0;
    int number = 1;
    for (int f = 0; f < m_opt.files.size() && !m_stop && rc == KX_OK; ++f) {
        emit updateProgress(f, 0, 1);
        ReaderCloser in;
        rc = KxImgFmt_OpenImageReader(utf8(m_opt.files[f]).c_str(), 0, &in.reader);
        if (rc != KX_OK)
            break;
        int32_t count = 0;
        // If the count cannot be read it stays 0, and the file adds no pages.
        KxImgFmt_GetImagePageCount(in.reader, &count);
        // Whether names are numbered is decided per file, but number runs on across files, so
        // pages are numbered once through the whole export.
        const bool numbered = m_opt.files.size() > 1 || count > 1;
        for (int p = 0; p < count && !m_stop; ++p) {
            // Waiting before reading keeps at most two pages in memory.
            if ((rc = stage.waitForRoom()) != KX_OK)
                break;
            const QString name = pageName(m_opt, number, numbered);
            // Checked per page because the number grows: a name that fits with "999" can be one
            // byte too long at "1000".
            if (name.toUtf8().size() > kMaxNameBytes) {
                rc = KX_E_INVALIDARG;
                break;
            }
            const std::string targetName = utf8(m_opt.folder + name + m_opt.ext);
            // Worked out per page, so black-and-white and colour pages in one file get their own
            // compression.
            const KxImgFmtSaveInfo save = saveInfoForPage(m_opt, in.reader, p);
            WriteStage::Item item;
            item.filesDone = f;
            item.pageDone = p + 1;
            item.pageCount = count;
            if (gif) {
                // A single GIF page is a still picture, not an animation.
                KxImage img = nullptr;
                if ((rc = KxImgFmt_LoadImageFromReader(in.reader, p, nullptr, 0, 1, &img)) != KX_OK)
                    break;
                // The lambda owns the image: whichever of write or drop runs frees it.
                item.write = [img, save, targetName]() {
                    const KxResult r = KxImgFmt_SaveImage(img, 0, &save, targetName.c_str());
                    KxBase_DestroyImage(img);
                    return r;
                };
                item.drop = [img]() { KxBase_DestroyImage(img); };
            } else {
                KxImgFmtWriter writer = nullptr;
                // The output file is opened on the reading thread and the page is read for that
                // writer; only the save and close happen on the writer thread.
                if ((rc = KxImgFmt_OpenImageWriter(targetName.c_str(), 0, &writer)) != KX_OK)
                    break;
                KxImgFmtPage page = nullptr;
                if ((rc = KxImgFmt_ReadPageForWriter(in.reader, p, writer, &save, &page)) != KX_OK) {
                    // No item exists yet, so the writer is aborted here, leaving no partial target
                    // behind.
                    KxImgFmt_AbortImageWriter(writer);
                    break;
                }
                item.write = [writer, page, save]() {
                    KxResult r = KxImgFmt_SavePageToWriter(writer, page, &save);
                    KxImgFmt_ClosePage(page);
                    // Closed only after a successful save; any failure aborts the writer instead.
                    if (r == KX_OK)
                        return KxImgFmt_CloseImageWriter(writer);
                    KxImgFmt_AbortImageWriter(writer);
                    return r;
                };
                item.drop = [writer, page]() {
                    KxImgFmt_ClosePage(page);
                    KxImgFmt_AbortImageWriter(writer);
                };
            }
            ++number;
            if ((rc = stage.push(std::move(item))) != KX_OK)
                break;
        }
    }
    // Pages read before a failure are still written, as they would have
    // been one at a time; the first failure is the result.
    const KxResult written = stage.drain();
    // A failure while reading takes precedence over a failure while writing.
    return rc != KX_OK ? rc : written;
}

// One document: every page of every file appended in order.
KxResult ExportJob::runDocument()
{
    const QString target = m_opt.folder + m_opt.name + m_opt.ext;
    // GIF output has its own path, which first sizes one canvas for all pages.
    if (m_opt.ext == QLatin1String(".gif"))
        return processGif(target);
    if (utf8(m_opt.name).size() > size_t(kMaxNameBytes))
        return KX_E_INVALIDARG;
    KxImgFmtWriter writer = nullptr;
    // One writer takes every page; the reader prepares each page for it while the writer thread
    // saves the page before.
    KxResult rc = KxImgFmt_OpenImageWriter(utf8(target).c_str(), 0, &writer);
    if (rc != KX_OK)
        return rc;
    WriteStage stage(this);
    if ((rc = stage.start()) != KX_OK) {
        KxImgFmt_AbortImageWriter(writer);
        return rc;
    }
    for (int f = 0; f < m_opt.files.size() && !m_stop && rc == KX_OK; ++f) {
        emit updateProgress(f, 0, 1);
        ReaderCloser in;
        rc = KxImgFmt_OpenImageReader(utf8(m_opt.files[f]).c_str(), 0, &in.reader);
        if (rc != KX_OK)
            break;
        int32_t count = 0;
        KxImgFmt_GetImagePageCount(in.reader, &count);
        for (int p = 0; p < count && !m_stop; ++p) {
            if ((rc = stage.waitForRoom()) != KX_OK)
                break;
            const KxImgFmtSaveInfo save = saveInfoForPage(m_opt, in.reader, p);
            KxImgFmtPage page = nullptr;
            // No item exists yet, so nothing needs dropping; the writer is aborted further down.
            if ((rc = KxImgFmt_ReadPageForWriter(in.reader, p, writer, &save, &page)) != KX_OK)
                break;
            WriteStage::Item item;
            item.filesDone = f;
            item.pageDone = p + 1;
            item.pageCount = count;
            item.write = [writer, page, save]() {
                const KxResult r = KxImgFmt_SavePageToWriter(writer, page, &save);
                KxImgFmt_ClosePage(page);
                // Unlike runPages, the writer is not closed per page but once, after the last
                // page.
                return r;
            };
            item.drop = [page]() { KxImgFmt_ClosePage(page); };
            if ((rc = stage.push(std::move(item))) != KX_OK)
                break;
        }
    }
    // Draining before closing or aborting means no page write is still in progress on the writer.
    const KxResult written = stage.drain();
    if (rc == KX_OK)
        rc = written;
    if (rc != KX_OK) {
        // A failed export leaves nothing half-made under the target's name
        // (and a file that was there stays as it was).
        KxImgFmt_AbortImageWriter(writer);
        return rc;
    }
    // A stopped export keeps the pages done so far: the writer is finished.
    rc = KxImgFmt_CloseImageWriter(writer);
    // KX_E_REFUSED from closing counts as success only when the user stopped the export before any
    // page was written.
    if (rc == KX_E_REFUSED && stage.written() == 0 && m_stop)
        rc = KX_OK; // stopped before the first page: nothing to write
    return rc;
}

KxResult ExportJob::processGif(const QString& target)
{
    // First pass: the canvas is as large as the largest page.
    KxImgFmtGifSaveInfo canvas = {0, 0};
    for (const QString& file : m_opt.files) {
        ReaderCloser in;
        // Files that cannot be opened are skipped here; the second pass fails on them.
        if (KxImgFmt_OpenImageReader(utf8(file).c_str(), 0, &in.reader) != KX_OK)
            continue;
        int32_t count = 0;
        KxImgFmt_GetImagePageCount(in.reader, &count);
        for (int p = 0; p < count; ++p) {
            KxImgFmtLoadInfo li = {};
            if (KxImgFmt_LoadImageFromReader(in.reader, p, &li, 0, 0, nullptr) != KX_OK)
                continue;
            // Negative sizes count as 0.
            canvas.width = std::max<uint32_t>(canvas.width, uint32_t(std::max(0, li.width)));
            canvas.height = std::max<uint32_t>(canvas.height, uint32_t(std::max(0, li.height)));
        }
    }
    KxImgFmtGifWriter writer = nullptr;
    KxResult rc = KxImgFmt_OpenGifWriter(utf8(target).c_str(), &canvas, &writer);
    if (rc != KX_OK)
        return rc;
    // With no files, or when stopped, the GIF is closed without frames.
    if (m_opt.files.isEmpty() || m_stop)
        return KxImgFmt_CloseGifWriter(writer);
    WriteStage stage(this);
    if ((rc = stage.start()) != KX_OK) {
        KxImgFmt_AbortGifWriter(writer);
        return rc;
    }
    for (int f = 0; f < m_opt.files.size() && !m_stop && rc == KX_OK; ++f) {
        emit updateProgress(f, 0, 1);
        ReaderCloser in;
        rc = KxImgFmt_OpenImageReader(utf8(m_opt.files[f]).c_str(), 0, &in.reader);
        if (rc != KX_OK)
            break;
        int32_t count = 0;
        KxImgFmt_GetImagePageCount(in.reader, &count);
        for (int p = 0; p < count && !m_stop; ++p) {
            if ((rc = stage.waitForRoom()) != KX_OK)
                break;
            KxImage img = nullptr;
            if ((rc = KxImgFmt_LoadImageFromReader(in.reader, p, nullptr, 0, 1, &img)) != KX_OK)
                break;
            WriteStage::Item item;
            item.filesDone = f;
            item.pageDone = p + 1;
            item.pageCount = count;
            item.write = [writer, img]() {
                // Each frame is saved with the same fixed arguments and freed immediately
                // afterwards.
                const KxResult r = KxImgFmt_SaveImageToGifWriter(writer, 200, 0xFFFFFFFFu, img);
                KxBase_DestroyImage(img);
                return r;
            };
            item.drop = [img]() { KxBase_DestroyImage(img); };
            if ((rc = stage.push(std::move(item))) != KX_OK)
                break;
        }
    }
    const KxResult written = stage.drain();
    if (rc == KX_OK)
        rc = written;
    if (rc != KX_OK) {
        // Aborted after the drain, so no frame is still being written into it.
        KxImgFmt_AbortGifWriter(writer);
        return rc;
    }
    return KxImgFmt_CloseGifWriter(writer);
}
