// SPDX-License-Identifier: GPL-3.0-or-later
// Multiple rotation without a window: image files of the strip turned on
// disk, one after the other, on a worker thread of the base library, with
// progress, a stop flag and one result. Only files of exactly one page are
// turned; the others are left as they are.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

#include "KxBase.h"

class MultiRotateJob : public QObject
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

    // Starts the worker; false when a worker is running or cannot start.
    bool start();
    // Sets the stop flag and waits until the worker has ended after the
    // file it is turning.
    void stop();
    // Only sets the stop flag (any thread).
    void requestStop() { m_stop = true; }
    // Waits for the worker to end.
    void wait();
    bool isRunning() const { return m_thread != nullptr; }
    bool stopRequested() const { return m_stop.load(); }

signals:
    // From the worker: the file at this position (from 0) is being turned.
    void updateProgress(int index);
    // From the worker: this file has been rewritten.
    void updateImageFile(QString fileName);
    // From the worker, exactly once per run: 0 on success (a stop and
    // skipped files included), else the first failure, which ends the run.
    void finish(int result);

private:
    static void threadFunc(KxThread thread, void* param);
    KxResult run();

    QStringList m_files;
    int m_rotation;
    KxThread m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};
