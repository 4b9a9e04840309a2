// SPDX-License-Identifier: GPL-3.0-or-later
#include "KxImgThumbLoader.h"

#include <string>

#include "KxImgFmt.h"
#include "KxImgThumb.h"
#include "KxImgThumbModel.h"
#include "configstore.h"
#include "kxlockguard.h"

KxImgThumbLoader::KxImgThumbLoader(KxImgThumbModel& model, std::function<void()> loaded)
    : m_model(model)
    , m_loaded(std::move(loaded))
{
    // The lock and event are created before the thread starts, because threadLoop uses both at
    // once.
    KxBase_CreateLock(&m_loadListLock);
    KxBase_CreateEvent(0, 0, &m_loadEvent);
    // On failure m_thread stays null, stop() returns early, and names can still be queued but are
    // never loaded.
    if (KxBase_OpenThread(&KxImgThumbLoader::ThreadFunc, this, &m_thread) != KX_OK) {
        m_thread = nullptr;
        KxBase_WriteInfo(2, "KxImgThumb: the thumbnail thread did not start");
    }
}

KxImgThumbLoader::~KxImgThumbLoader()
{
    stop();
    KxBase_DestroyEvent(m_loadEvent);
    KxBase_DestroyLock(m_loadListLock);
}

void KxImgThumbLoader::stop()
{
    if (!m_thread)
        return;
    // The flag is set before the event, so a sleeping worker wakes, finishes at most its current
    // file, and the do-while exits.
    m_stopThread = true;
    KxBase_SetEvent(m_loadEvent);
    KxBase_CloseThread(m_thread);
    m_thread = nullptr;
}

void KxImgThumbLoader::wake()
{
    KxBase_SetEvent(m_loadEvent);
}

void KxImgThumbLoader::append(const QString& fileName)
{
    {
        KxLockGuard guard(m_loadListLock);
        m_loadList.append(fileName);
    }
    wake();
}

void KxImgThumbLoader::toFront(const QString& fileName)
{
    {
        KxLockGuard guard(m_loadListLock);
        // removeAll before prepend keeps a single copy of the name, now at the front.
        m_loadList.removeAll(fileName);
        m_loadList.prepend(fileName);
    }
    wake();
}

void KxImgThumbLoader::remove(const QString& fileName)
{
    // remove and clear do not wake the worker, since they give it nothing to load.
    KxLockGuard guard(m_loadListLock);
    m_loadList.removeAll(fileName);
}

void KxImgThumbLoader::rename(const QString& oldName, const QString& newName, bool reload)
{
    if (reload) {
        {
            KxLockGuard guard(m_loadListLock);
            m_loadList.removeAll(oldName);
            m_loadList.prepend(newName);
        }
        wake();
        return;
    }
    KxLockGuard guard(m_loadListLock);
    // Without reload, only the first queued copy is renamed; a name that is not queued is not
    // added.
    const int at = m_loadList.indexOf(oldName);
    if (at >= 0)
        m_loadList[at] = newName;
}

void KxImgThumbLoader::replaceAll(const QStringList& fileNames)
{
    {
        KxLockGuard guard(m_loadListLock);
        m_loadList = fileNames;
    }
    wake();
}

void KxImgThumbLoader::clear()
{
    KxLockGuard guard(m_loadListLock);
    m_loadList.clear();
}

QStringList KxImgThumbLoader::pending() const
{
    KxLockGuard guard(m_loadListLock);
    return m_loadList;
}

void KxImgThumbLoader::ThreadFunc(KxThread thread, void* param)
{
    static_cast<KxImgThumbLoader*>(param)->threadLoop();
}

void KxImgThumbLoader::threadLoop()
{
    do {
        QString name;
        bool taken = false;
        int remaining = 0;
        {
            // One name is taken per pass, and the remaining count is read under the same lock.
            // Decoding runs outside the lock, so callers can queue names meanwhile.
            KxLockGuard guard(m_loadListLock);
            if (!m_loadList.isEmpty()) {
                name = m_loadList.takeFirst();
                taken = true;
            }
            remaining = m_loadList.size();
        }
        if (taken) {
            KxImage loaded = nullptr;
            const std::string path = getStdString(name);
            // The size is read on each pass, so a size change applies from the next decode on.
            const int size = m_model.thumbnailSize();
            // A JPEG page comes back reduced, decoded from its DCT blocks:
            // a scanned A4 page costs a fraction of a full decode. The load
            // information keeps the page's real size.
            KxImgFmtLoadInfo info{};
            if (KxImgFmt_LoadImageReduced(path.c_str(), 0, size, &info, KX_IMAGE_RGB, KX_ORIGIN_TOP, &loaded) ==
                    KX_OK &&
                loaded) {
                QImage* thumb = KxImgThumb::createItemImage(loaded, size);
                // storeThumbnail takes the thumbnail either way and returns false when no item has
                // the name any more, for example after a remove or rename since queuing. The
                // callback runs only after a stored thumbnail.
                if (thumb && m_model.storeThumbnail(name, thumb, info.width, info.height) && m_loaded)
                    m_loaded();
            } else {
                KxBase_WriteInfo(2, "KxImgThumb: no thumbnail for %s", path.c_str());
            }
            KxBase_DestroyImage(loaded);
        }
        // The worker sleeps only when the queue was empty after this take; otherwise it goes
        // straight to the next name.
        if (remaining == 0 && !m_stopThread)
            KxBase_WaitEvent(m_loadEvent);
    } while (!m_stopThread);
}
