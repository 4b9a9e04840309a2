/* SPDX-License-Identifier: GPL-3.0-or-later */
/* libNyBase: images, INI profiles, paths, threads, locks, events, dynamic
 * loading, logging, crash dumps, time and UUIDs. Plain C interface; every
 * call returns a KxResult (0 = success) unless it says otherwise. Narrow
 * strings are UTF-8. */
#ifndef KXBASE_H
#define KXBASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KX_EXPORT __attribute__((visibility("default")))
#define KX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KX_EXPORT
#define KX_PRINTF(fmt, args)
#endif

/* Result codes shared by every library of the program. */
typedef uint32_t KxResult;
#define KX_OK                 0u
#define KX_E_REFUSED          1u
#define KX_E_NOMEMORY         2u
#define KX_E_INVALIDARG       3u
#define KX_E_ACCESS           4u
#define KX_E_NOTEXIST         9u
#define KX_E_DLLLOAD          10u
#define KX_E_FILEDATA         11u
#define KX_E_DISKFULL         12u  /* no space left on the device (or quota) */
#define KX_E_TOOLARGE         13u  /* an image over the decoding budget, or a file that would be */
#define KX_E_IMAGEFORMAT      0x2001u
#define KX_E_IMAGEPROC        0x3001u
#define KX_E_OCRINIT          0x3002u
#define KX_E_OCR              0x3003u
#define KX_E_SCANNER          0x4001u
#define KX_E_OFFLINE          0x4002u

/* Geometry records (right and bottom exclusive). */
typedef struct KxRect { int32_t left, top, right, bottom; } KxRect;
typedef struct KxRectF { float left, top, right, bottom; } KxRectF;
typedef struct KxPoint { int32_t x, y; } KxPoint;

/* ---- Images ---------------------------------------------------------- */

/* Image types. Type 1: one bit per pixel, high bit first, 0 = black, 1 = white. */
#define KX_IMAGE_BW    1
#define KX_IMAGE_GRAY  2
#define KX_IMAGE_BGR   3
#define KX_IMAGE_RGB   4
#define KX_IMAGE_BGRA  5
#define KX_IMAGE_RGBA  6

/* Origin 1: the first row in memory is the top row; 0: bottom-up. */
#define KX_ORIGIN_BOTTOM 0
#define KX_ORIGIN_TOP    1

typedef struct KxImage_* KxImage;

typedef struct KxImageInfo {
    int32_t width;
    int32_t height;
    int32_t type;
    int32_t widthStep; /* bytes per row, a multiple of 4 */
    int32_t origin;
} KxImageInfo;

/* A new image, zero-filled, rows on 4-byte boundaries, resolution 0. */
KX_EXPORT KxResult KxBase_CreateImage(int32_t width, int32_t height, int32_t type, int32_t origin, KxImage* image);
/* A new image holding a copy of data laid out as info describes (info->widthStep
 * bytes per source row; the copy gets its own 4-byte aligned rows). */
KX_EXPORT KxResult KxBase_CreateImageWithData(const void* data, const KxImageInfo* info, KxImage* image);
/* Origin argument of KxBase_CloneImage asking for bottom-up rows (0 there
 * means "keep the source's"). */
#define KX_CLONE_ORIGIN_BOTTOM 2

/* A copy converted to type and origin; 0 keeps the source's. Keeps the resolution.
 * Origin: 0 keep, KX_ORIGIN_TOP, or KX_CLONE_ORIGIN_BOTTOM. Grey from colour is
 * (299 R + 587 G + 114 B) / 1000 rounded; 1-bit is grey >= 128 = white (1);
 * 1-bit gives 0 / 255; an added alpha channel is 255. */
KX_EXPORT KxResult KxBase_CloneImage(KxImage source, int32_t type, int32_t origin, KxImage* copy);
/* Null is accepted. */
KX_EXPORT KxResult KxBase_DestroyImage(KxImage image);
KX_EXPORT KxResult KxBase_GetImageInfo(KxImage image, KxImageInfo* info);
/* The first row in memory; rows are widthStep bytes apart. */
KX_EXPORT KxResult KxBase_GetImageData(KxImage image, unsigned char** data);
KX_EXPORT KxResult KxBase_GetImageDpi(KxImage image, int32_t* xDpi, int32_t* yDpi);
KX_EXPORT KxResult KxBase_SetImageDpi(KxImage image, int32_t xDpi, int32_t yDpi);
/* target: an image of the same type with width and height swapped (any
 * origin). Left turns counter-clockwise, right clockwise. Rotations give the
 * target the source's x and y resolution unchanged. */
KX_EXPORT KxResult KxBase_ImageRotateLeft(KxImage source, KxImage target);
KX_EXPORT KxResult KxBase_ImageRotateRight(KxImage source, KxImage target);
/* target may be source itself. */
KX_EXPORT KxResult KxBase_ImageRotate180(KxImage source, KxImage target);

/* ---- INI profiles ------------------------------------------------------ */

/* Copies the value, or def when the key or file is missing, into buffer
 * (always NUL-terminated, cut to size - 1 bytes); 0 in both cases. Section
 * names and keys are case-sensitive; sections may have UTF-8 names. */
KX_EXPORT KxResult KxBase_GetProfileString(const char* file, const char* section, const char* key,
                                           const char* def, char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetProfileInt(const char* file, const char* section, const char* key,
                                        int32_t def, int32_t* value);
/* Writes are atomic (temporary file, fsync, rename) and leave the file mode 0600;
 * other sections, keys, comments and their order are kept. A failed write
 * leaves the old file as it was. Values and names cannot hold line breaks (3).
 * Each write reads, edits and replaces the file under a lock shared with
 * other processes (the file ".<name>.lock" beside it), so writers in two
 * processes keep each other's keys. */
KX_EXPORT KxResult KxBase_SetProfileString(const char* file, const char* section, const char* key, const char* value);
KX_EXPORT KxResult KxBase_SetProfileInt(const char* file, const char* section, const char* key, int32_t value);
/* KX_E_NOTEXIST when there is no such section. */
KX_EXPORT KxResult KxBase_RemoveProfileSection(const char* file, const char* section);
/* KX_E_NOTEXIST without the section, KX_E_REFUSED when newSection exists already. */
KX_EXPORT KxResult KxBase_RenameProfileSection(const char* file, const char* section, const char* newSection);

/* ---- Paths ------------------------------------------------------------- */

/* Folders, created on demand for config and log, always ending with "/". */
KX_EXPORT KxResult KxBase_GetConfigPath(char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetLogFilePath(char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetDocumentsPath(char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetTmpPath(char* buffer, uint32_t size);
/* The running program's name, without folder. */
KX_EXPORT KxResult KxBase_GetProcessName(char* buffer, uint32_t size);
/* The running program's file, absolute. */
KX_EXPORT KxResult KxBase_GetModuleName(char* buffer, uint32_t size);
/* "/a/b/c.tif": path "/a/b/", name "c.tif", prefix "c", suffix "tif". */
KX_EXPORT KxResult KxBase_GetFilePath(const char* fileName, char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetFileName(const char* fileName, char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetFilePrefix(const char* fileName, char* buffer, uint32_t size);
KX_EXPORT KxResult KxBase_GetFileSuffix(const char* fileName, char* buffer, uint32_t size);
/* Absolute, "/" only, no "." or ".." segments, no doubled separators; a
 * trailing "/" is kept. A result that does not fit is not cut: 3 and an
 * empty buffer. */
KX_EXPORT KxResult KxBase_StandardiseFileName(const char* fileName, char* buffer, uint32_t size);
/* Creates the whole chain; an existing folder is success. */
KX_EXPORT KxResult KxBase_CreateDir(const char* path);
/* Removes the folder with everything in it; symbolic links inside are
 * removed, never followed. A path that is itself a link (with or without a
 * trailing "/") is refused (3): the folder it points to is left alone. */
KX_EXPORT KxResult KxBase_DeleteDir(const char* path);
KX_EXPORT KxResult KxBase_DeleteFile(const char* fileName);

/* ---- Threads, locks, events -------------------------------------------- */

typedef struct KxThread_* KxThread;
typedef struct KxLock_* KxLock;
typedef struct KxEvent_* KxEvent;
typedef void (*KxThreadFunc)(KxThread thread, void* param);

/* Starts func(thread, param) on a new thread. */
KX_EXPORT KxResult KxBase_OpenThread(KxThreadFunc func, void* param, KxThread* thread);
/* Waits for the thread function to return, then frees the handle. Null is accepted. */
KX_EXPORT KxResult KxBase_CloseThread(KxThread thread);

KX_EXPORT KxResult KxBase_CreateLock(KxLock* lock);
KX_EXPORT KxResult KxBase_EnterLock(KxLock lock);
KX_EXPORT KxResult KxBase_LeaveLock(KxLock lock);
KX_EXPORT KxResult KxBase_DestroyLock(KxLock lock);

/* manualReset 0: a wait consumes the set state. initialState 0: not set.
 * A set that comes before the wait is not lost. */
KX_EXPORT KxResult KxBase_CreateEvent(int32_t manualReset, int32_t initialState, KxEvent* event);
KX_EXPORT KxResult KxBase_SetEvent(KxEvent event);
KX_EXPORT KxResult KxBase_WaitEvent(KxEvent event);
/* As WaitEvent, giving up after timeoutMs: returns KX_E_REFUSED on time-out. */
KX_EXPORT KxResult KxBase_WaitEventTimeout(KxEvent event, uint32_t timeoutMs);
KX_EXPORT KxResult KxBase_DestroyEvent(KxEvent event);

/* ---- Dynamic loading --------------------------------------------------- */

typedef struct KxDll_* KxDll;
/* *dll is null on failure (result KX_E_DLLLOAD). */
KX_EXPORT KxResult KxBase_CreateDll(const char* path, KxDll* dll);
/* *proc is null when the symbol is absent. */
KX_EXPORT KxResult KxBase_GetDllProcAddress(KxDll dll, const char* name, void** proc);
KX_EXPORT KxResult KxBase_DestroyDll(KxDll dll);

/* ---- Logging and crash dumps ------------------------------------------- */

/* Appends one line (time, level, thread id, text) to today's log file
 * "<program>_YYYY-MM-DD.log" in the log folder. Thread-safe. Never prints to
 * the terminal. KX_E_REFUSED while logging is disabled. */
KX_EXPORT KxResult KxBase_WriteInfo(int32_t level, const char* format, ...) KX_PRINTF(2, 3);
KX_EXPORT KxResult KxBase_DisableInfo(void);
KX_EXPORT KxResult KxBase_EnableInfo(void);

typedef void (*KxCrashFunc)(void* address, void* param);
/* Installs the fatal-signal handler (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
 * SIGABRT, on an alternate stack); func runs with the fault address when the
 * program crashes, then the process dies of the signal as it would have.
 * A null func restores the default handling. */
KX_EXPORT KxResult KxBase_RegisterCrashFunc(KxCrashFunc func, void* param);
/* The program version written into crash dumps. */
KX_EXPORT KxResult KxBase_SetProgramVersion(const char* version);
/* Writes a readable dump (signal, address, backtrace, version, time); 0 =
 * written. Safe to call from the crash callback. */
KX_EXPORT KxResult KxBase_MakeCrashFile(const char* path);

/* ---- Time and identifiers ---------------------------------------------- */

/* Monotonic milliseconds. */
KX_EXPORT uint64_t KxBase_GetTickCount(void);
KX_EXPORT KxResult KxBase_GetIntervalSeconds(uint64_t start, uint64_t end, double* seconds);
/* A random (version 4) UUID as 36 characters of text. */
KX_EXPORT KxResult KxBase_GetUuid(char* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* KXBASE_H */
