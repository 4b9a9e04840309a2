// SPDX-License-Identifier: GPL-3.0-or-later
#include "KxImgThumbModel.h"

#include <QStringList>

#include "kxlockguard.h"

KxImgThumbModel::KxImgThumbModel()
{
    KxBase_CreateLock(&m_itemsLock);
    KxBase_CreateLock(&m_sizeLock);
}

KxImgThumbModel::~KxImgThumbModel()
{
    // Each item owns its thumbnail image, so both are freed here.
    for (KxImgThumbItem* item : m_items) {
        delete item->image;
        delete item;
    }
    m_items.clear();
    KxBase_DestroyLock(m_sizeLock);
    KxBase_DestroyLock(m_itemsLock);
}

int KxImgThumbModel::findIndex(const QString& fileName) const
{
    // Linear search returning the first match. It takes no lock; moveBlock and storeThumbnail call
    // it while already holding m_itemsLock.
    for (int i = 0; i < count(); ++i) {
        if (m_items[size_t(i)]->fileName == fileName)
            return i;
    }
    return -1;
}

void KxImgThumbModel::insert(int pos, const QString& fileName, bool selected)
{
    // The item is built outside the lock; only the vector change is locked. pos must be within
    // 0..count().
    auto* item = new KxImgThumbItem;
    item->fileName = fileName;
    item->selected = selected;
    KxLockGuard guard(m_itemsLock);
    m_items.insert(m_items.begin() + pos, item);
}

void KxImgThumbModel::erase(int index)
{
    KxLockGuard guard(m_itemsLock);
    KxImgThumbItem* item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    delete item->image;
    delete item;
}

void KxImgThumbModel::rename(int index, const QString& fileName)
{
    KxLockGuard guard(m_itemsLock);
    m_items[size_t(index)]->fileName = fileName;
}

void KxImgThumbModel::moveBlock(const QStringList& fileNames, int pos, bool toIndex)
{
    // Items keep the order of fileNames, and unknown names are skipped. Without toIndex, pos
    // counts among all items. For example, moving [A,B] in A B C D E to pos 4: A shifts pos to 3,
    // B shifts it to 2, and the remaining C D E becomes C D A B E.
    KxLockGuard guard(m_itemsLock);
    std::vector<KxImgThumbItem*> block;
    for (const QString& name : fileNames) {
        const int k = findIndex(name);
        if (k < 0)
            continue;
        if (!toIndex && k < pos)
            --pos; // counted among all items: the gap closes before pos
        block.push_back(m_items[size_t(k)]);
        m_items.erase(m_items.begin() + k);
    }
    // The position is clamped so that a pos past the end, after removals, appends.
    if (pos > count())
        pos = count();
    m_items.insert(m_items.begin() + pos, block.begin(), block.end());
}

int KxImgThumbModel::bookSortedIndex(int oldIndex, int n)
{
    if (oldIndex < 0)
        return -1;
    // This is the new position of an item after bookSort. For n=6, old indexes 0..5 map to
    // 0,5,1,4,2,3.
    return oldIndex % 2 == 0 ? oldIndex / 2 : n - (oldIndex + 1) / 2;
}

void KxImgThumbModel::bookSort()
{
    // Even indexes come first in order, then odd indexes from the end down. For n=6 the order
    // becomes 0,2,4,5,3,1, and for n=5 it becomes 0,2,4,3,1.
    const int n = count();
    std::vector<KxImgThumbItem*> sorted;
    sorted.reserve(m_items.size());
    for (int i = 0; i < n; i += 2)
        sorted.push_back(m_items[size_t(i)]);
    for (int i = (n % 2 == 0 ? n - 1 : n - 2); i >= 1; i -= 2)
        sorted.push_back(m_items[size_t(i)]);
    KxLockGuard guard(m_itemsLock);
    m_items.swap(sorted);
}

std::vector<int> KxImgThumbModel::selectedIndexes() const
{
    std::vector<int> out;
    for (int i = 0; i < count(); ++i) {
        if (m_items[size_t(i)]->selected)
            out.push_back(i);
    }
    return out;
}

bool KxImgThumbModel::setOnlySelected(int index)
{
    return setRangeSelected(index, index);
}

bool KxImgThumbModel::setRangeSelected(int from, int to)
{
    // The bounds may come in either order, so (5,2) selects 2..5. A negative from deselects
    // everything. The result is true if any flag changed.
    if (from > to)
        std::swap(from, to);
    bool changed = false;
    for (int i = 0; i < count(); ++i) {
        const bool want = from >= 0 && i >= from && i <= to;
        if (m_items[size_t(i)]->selected != want) {
            m_items[size_t(i)]->selected = want;
            changed = true;
        }
    }
    return changed;
}

bool KxImgThumbModel::storeThumbnail(const QString& fileName, QImage* thumbnail, int imageWidth, int imageHeight)
{
    {
        KxLockGuard guard(m_itemsLock);
        const int k = findIndex(fileName);
        if (k >= 0) {
            KxImgThumbItem* item = m_items[size_t(k)];
            item->imageWidth = imageWidth;
            item->imageHeight = imageHeight;
            delete item->image;
            item->image = thumbnail;
            return true;
        }
    }
    // When no item matches, the thumbnail is freed here, so the caller keeps no ownership in
    // either case.
    delete thumbnail;
    return false;
}

bool KxImgThumbModel::itemHasThumbnail(int index, int* imageWidth, int* imageHeight) const
{
    // The output pointers are optional, and the sizes are written even when no image is stored
    // yet; the result is true only when one is.
    if (index < 0 || index >= count())
        return false;
    KxLockGuard guard(m_itemsLock);
    const KxImgThumbItem* item = m_items[size_t(index)];
    if (imageWidth)
        *imageWidth = item->imageWidth;
    if (imageHeight)
        *imageHeight = item->imageHeight;
    return item->image != nullptr;
}

int KxImgThumbModel::thumbnailSize() const
{
    // This value has a lock of its own because the worker thread reads it on each pass.
    KxLockGuard guard(m_sizeLock);
    return m_thumbnailSize;
}

void KxImgThumbModel::setThumbnailSize(int size)
{
    KxLockGuard guard(m_sizeLock);
    m_thumbnailSize = size;
}
