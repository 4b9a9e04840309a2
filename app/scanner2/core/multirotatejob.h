// SPDX-License-Identifier: GPL-3.0-or-later
// Multiple rotation without a window: image files of the strip turned on
// disk, one after the other, on a worker thread of the base library, with
// progress, a stop flag and one result. Only files of exactly one page are
// turned; the others are left as they are.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "KxBase.h"
#include "workerjob.h"

class MultiRotateJob : public WorkerJob
{
    Q_OBJECT

public:
    // Rotation ids, as the choice dialog numbers them.
    enum Rotation {
        Rotate90 = 0,     // clockwise quarter turn
        Rotate180 = 1,    // half turn
        RotateMinus90 = 2 // anticlockwise quarter turn
    };

    MultiRotateJob(const QStringList& files, int rotation, QObject* parent = nullptr);
    // Waits for a worker that still runs (without stopping it).
    ~MultiRotateJob() override;

    const QStringList& files() const { return m_files; }
    int rotation() const { return m_rotation; }

    // Turns one file on disk. A JPEG file is turned without loss where its
    // size allows, otherwise re-encoded at its own quality; the other
    // formats are written losslessly in the format the file has, a TIFF
    // with its own compression. A quarter turn swaps the horizontal and
    // vertical resolution. The file is replaced only by a complete new one.
    // A file of more or fewer pages than one is left alone: KX_OK with
    // *skipped set. *lossless tells whether a JPEG file's compressed data
    // was turned as it is.
    static KxResult rotateFile(const QString& fileName, int rotation, bool* skipped = nullptr,
                               bool* lossless = nullptr);

signals:
    // From the worker: the file at this position (from 0) is being turned.
    void updateProgress(int index);
    // From the worker: this file has been rewritten.
    void updateImageFile(QString fileName);

protected:
    // Finishes with 0 (a stop and skipped files included), else with the
    // first failure, which ends the run; 1 when there is nothing to do.
    KxResult run() override;

private:
    QStringList m_files;
    int m_rotation;
};
