// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's ordered list of open files: names, thumbnails and selection.
//
// Only the interface thread changes the order, the names and the selection,
// so it reads them without a lock. The thumbnail worker looks items up by
// name and stores thumbnails; for that every change of the order, of a name
// or of a thumbnail is made under itemsLock(), and the interface thread
// takes the same lock to read a thumbnail the worker may be replacing.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "KxBase.h"

struct KxImgThumbItem {
    QString fileName;    // standard form, unique within the strip
    int imageWidth = 0;  // source size, 0 until the thumbnail exists
    int imageHeight = 0;
    QImage* image = nullptr; // the thumbnail, owned
    bool selected = false;
};

class KxImgThumbModel
{
public:
    KxImgThumbModel();
    ~KxImgThumbModel();
    KxImgThumbModel(const KxImgThumbModel&) = delete;
    KxImgThumbModel& operator=(const KxImgThumbModel&) = delete;

    int count() const { return int(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    KxImgThumbItem* at(int index) const { return m_items[size_t(index)]; }
    const std::vector<KxImgThumbItem*>& items() const { return m_items; }
    // -1 when no item has that (standard) name.
    int findIndex(const QString& fileName) const;
    QString nameAt(int index) const { return index >= 0 && index < count() ? at(index)->fileName : QString(); }

    // ---- changes (interface thread) ----
    // A new item for name at pos, selected as asked.
    void insert(int pos, const QString& fileName, bool selected);
    // Forgets the item at index with its thumbnail.
    void erase(int index);
    void rename(int index, const QString& fileName);
    // Moves the named items (each present once) so that they stand together
    // in the given order: before the item that was at pos among all items
    // (pos may be count()), or, with toIndex, starting at index pos of the
    // list without them.
    void moveBlock(const QStringList& fileNames, int pos, bool toIndex);
    // Items 1, 3, 5, ... first, then the others backwards: the fronts of a
    // stack scanned first, then its backs in reverse order, become pages in
    // reading order. bookSortedIndex gives where an item of the old order
    // went (-1 stays -1).
    void bookSort();
    static int bookSortedIndex(int oldIndex, int count);

    // ---- selection (interface thread) ----
    std::vector<int> selectedIndexes() const;
    // Each returns whether a flag changed.
    bool setOnlySelected(int index); // -1: none
    bool setRangeSelected(int from, int to);
    bool clearAllSelected() { return setOnlySelected(-1); }

    // ---- thumbnails ----
    // Worker thread: hands the thumbnail of the named item (with its page
    // size) to the list; false and the thumbnail deleted when the item went
    // away or was renamed meanwhile.
    bool storeThumbnail(const QString& fileName, QImage* thumbnail, int imageWidth, int imageHeight);
    bool itemHasThumbnail(int index, int* imageWidth, int* imageHeight) const;
    KxLock itemsLock() const { return m_itemsLock; }

    // The size the worker makes thumbnails at; set by the interface thread.
    int thumbnailSize() const;
    void setThumbnailSize(int size);

private:
    KxLock m_itemsLock = nullptr;
    KxLock m_sizeLock = nullptr;
    int m_thumbnailSize = 120;
    std::vector<KxImgThumbItem*> m_items;
};
