/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A SANE backend for the scanner library's tests: a feeder of small grey
 * pages whose device hangs where its name says (SANE lists them with the
 * backend's name in front):
 *   stuck:read    two pages, then the read of the third never returns
 *   stuck:cancel  two pages, then the feeder is empty and sane_cancel hangs
 * A hanging call returns once the test calls stuck_release(). SANE's dll
 * backend loads it as libsane-stuck.so.1 from LD_LIBRARY_PATH. */
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* Exported by name so SANE's dll backend can find the sane_stuck_* entry points and the tests can
   find the stuck_* hooks, even when the library hides its other symbols by default. */
#define EXPORT __attribute__((visibility("default")))

/* A page is 64 by 48 grey pixels of one byte each, so 3072 bytes; GOOD_PAGES is how many pages
   either device delivers normally before it hangs or reports an empty feeder. */
enum { PAGE_W = 64, PAGE_H = 48, GOOD_PAGES = 2 };

/* Per-handle state that sane_stuck_open allocates with calloc and sane_stuck_close frees, so a new
   handle starts with no page started and no scan running. */
typedef struct {
    /* Set only for the "read" device; it decides whether the hang happens in sane_stuck_read or in
       sane_stuck_cancel. */
    int hangInRead;
    /* Counts starts that began a page; on the read device the third start makes every read of that
       page hang. */
    int pagesStarted;
    /* Bytes of the current page handed out so far; sane_stuck_start resets it to 0. */
    int bytesRead;
    int scanning;
    /* Stored and reported by the resolution option only; the page parameters do not depend on it. */
    SANE_Int resolution;
} Device;

/* g_mutex guards g_released, g_hanging and g_returned, which are shared by every handle and by the
   test thread that calls the hooks. */
static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_cond = PTHREAD_COND_INITIALIZER;
/* Once stuck_release sets it, nothing clears it, so any later hang() returns at once. */
static int g_released = 0;
static int g_hanging = 0;   /* calls inside the hang now */
static int g_returned = 0;  /* hung calls that came back */

static const SANE_Device g_read = {"read", "Orvo", "Hanging read", "sheetfed scanner"};
static const SANE_Device g_cancel = {"cancel", "Orvo", "Hanging cancel", "sheetfed scanner"};
/* The NULL-terminated list that sane_get_devices requires; every call returns the same static
   array. */
static const SANE_Device* g_list[] = {&g_read, &g_cancel, NULL};

static SANE_String_Const g_sources[] = {"Automatic Document Feeder", NULL};
/* Filled by sane_stuck_init: option count, scan source and resolution, in that order. */
static SANE_Option_Descriptor g_options[3];

/* Blocks the caller until stuck_release. While it waits it is counted in g_hanging, and once it
   returns it is counted in g_returned, so a test can see that a call is stuck and later that it
   came back. */
static void hang(void)
{
    pthread_mutex_lock(&g_mutex);
    ++g_hanging;
    /* A loop rather than a single wait, so a spurious wakeup cannot end the hang before the
       release. */
    while (!g_released)
        pthread_cond_wait(&g_cond, &g_mutex);
    --g_hanging;
    ++g_returned;
    pthread_mutex_unlock(&g_mutex);
}

EXPORT void stuck_release(void)
{
    pthread_mutex_lock(&g_mutex);
    g_released = 1;
    /* Broadcast rather than signal, because several calls on different handles may be waiting at
       the same time. */
    pthread_cond_broadcast(&g_cond);
    pthread_mutex_unlock(&g_mutex);
}

/* Lets a test poll until a call has actually entered the hang before it goes on. */
EXPORT int stuck_hanging(void)
{
    pthread_mutex_lock(&g_mutex);
    int n = g_hanging;
    pthread_mutex_unlock(&g_mutex);
    return n;
}

EXPORT int stuck_returned(void)
{
    pthread_mutex_lock(&g_mutex);
    int n = g_returned;
    pthread_mutex_unlock(&g_mutex);
    return n;
}

EXPORT SANE_Status sane_stuck_init(SANE_Int* version, SANE_Auth_Callback auth)
{
    (void)auth;
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    /* The descriptors are rebuilt on every init; zeroing them first leaves the unit of option 0
       and the constraint of options 0 and 2 at their none values. */
    memset(g_options, 0, sizeof g_options);
    g_options[0].name = "";
    g_options[0].title = SANE_TITLE_NUM_OPTIONS;
    g_options[0].type = SANE_TYPE_INT;
    g_options[0].size = sizeof(SANE_Word);
    g_options[0].cap = SANE_CAP_SOFT_DETECT;
    g_options[1].name = SANE_NAME_SCAN_SOURCE;
    g_options[1].title = SANE_TITLE_SCAN_SOURCE;
    g_options[1].type = SANE_TYPE_STRING;
    /* Option 1's size is 64 bytes, so a caller reading it must supply at least that much room; the
       single source name is shorter. */
    g_options[1].size = 64;
    g_options[1].cap = SANE_CAP_SOFT_DETECT;
    g_options[1].constraint_type = SANE_CONSTRAINT_STRING_LIST;
    g_options[1].constraint.string_list = g_sources;
    g_options[2].name = SANE_NAME_SCAN_RESOLUTION;
    g_options[2].title = SANE_TITLE_SCAN_RESOLUTION;
    g_options[2].type = SANE_TYPE_INT;
    g_options[2].unit = SANE_UNIT_DPI;
    g_options[2].size = sizeof(SANE_Word);
    g_options[2].cap = SANE_CAP_SOFT_DETECT;
    return SANE_STATUS_GOOD;
}

/* Nothing to tear down: handles are freed by close, and the globals are static. */
EXPORT void sane_stuck_exit(void) {}

EXPORT SANE_Status sane_stuck_get_devices(const SANE_Device*** list, SANE_Bool localOnly)
{
    (void)localOnly;
    *list = g_list;
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_stuck_open(SANE_String_Const name, SANE_Handle* handle)
{
    Device* d;
    /* Any name other than the two listed, including an empty one, is refused with INVAL before
       anything is allocated. */
    if (strcmp(name, g_read.name) && strcmp(name, g_cancel.name))
        return SANE_STATUS_INVAL;
    d = calloc(1, sizeof *d);
    if (!d)
        return SANE_STATUS_NO_MEM;
    /* Whether the hang sits in read or in cancel is decided once, here, from the device name. */
    d->hangInRead = !strcmp(name, g_read.name);
    d->resolution = 50;
    *handle = d;
    return SANE_STATUS_GOOD;
}

EXPORT void sane_stuck_close(SANE_Handle handle)
{
    free(handle);
}

EXPORT const SANE_Option_Descriptor* sane_stuck_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    (void)handle;
    /* Valid indexes are 0 to 2; any other index, negative ones included, gets NULL. */
    return option >= 0 && option < 3 ? &g_options[option] : NULL;
}

EXPORT SANE_Status sane_stuck_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                             SANE_Int* info)
{
    Device* d = handle;
    if (info)
        *info = 0;
    /* Every action except reading a value is refused, with one exception: setting option 2 stores
       the given word as the resolution and returns GOOD with no info flags. */
    if (action != SANE_ACTION_GET_VALUE)
        return option == 2 && action == SANE_ACTION_SET_VALUE ? (d->resolution = *(SANE_Word*)value, SANE_STATUS_GOOD)
                                                              : SANE_STATUS_UNSUPPORTED;
    switch (option) {
    /* Option 0 reports the option count, 3, matching the g_options array. */
    case 0: *(SANE_Word*)value = 3; return SANE_STATUS_GOOD;
    /* Copies the one source name into the caller's buffer. */
    case 1: strcpy(value, g_sources[0]); return SANE_STATUS_GOOD;
    case 2: *(SANE_Word*)value = d->resolution; return SANE_STATUS_GOOD;
    default: return SANE_STATUS_INVAL;
    }
}

/* The parameters are fixed whatever the state or resolution: one 8-bit grey frame of 64 by 48
   pixels, so bytes_per_line equals pixels_per_line. */
EXPORT SANE_Status sane_stuck_get_parameters(SANE_Handle handle, SANE_Parameters* p)
{
    (void)handle;
    p->format = SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = PAGE_W;
    p->pixels_per_line = PAGE_W;
    p->lines = PAGE_H;
    p->depth = 8;
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_stuck_start(SANE_Handle handle)
{
    Device* d = handle;
    /* The cancel device reports an empty feeder (NO_DOCS) once two pages have started. The read
       device never refuses, so its third start succeeds and sets pagesStarted to 3, which is above
       GOOD_PAGES, and that makes its reads hang. */
    if (!d->hangInRead && d->pagesStarted >= GOOD_PAGES)
        return SANE_STATUS_NO_DOCS;
    ++d->pagesStarted;
    d->bytesRead = 0;
    d->scanning = 1;
    return SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_stuck_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max, SANE_Int* length)
{
    Device* d = handle;
    int left;
    *length = 0;
    /* A read with no scan running, whether no start came or EOF or a cancel has ended it, returns
       INVAL with a length of 0. */
    if (!d->scanning)
        return SANE_STATUS_INVAL;
    if (d->hangInRead && d->pagesStarted > GOOD_PAGES) {
        hang();
        /* Once released, the hung read reports an I/O error instead of data. */
        return SANE_STATUS_IO_ERROR;
    }
    /* left is what remains of the page's 3072 bytes. For example, with max at 1000 the reads
       return 1000, 1000, 1000 and 72 bytes, then EOF. */
    left = PAGE_W * PAGE_H - d->bytesRead;
    if (left == 0) {
        /* EOF also ends the scan, so another read before the next start gets INVAL. */
        d->scanning = 0;
        return SANE_STATUS_EOF;
    }
    if (max > left)
        max = left;
    /* Each page is one grey level taken from its number: page 1 gives 60 and page 2 gives 120. The
       mask keeps the value a byte, so page 5 would give 300 & 255 = 44. */
    memset(data, (d->pagesStarted * 60) & 0xff, (size_t)max);
    d->bytesRead += max;
    *length = max;
    return SANE_STATUS_GOOD;
}

EXPORT void sane_stuck_cancel(SANE_Handle handle)
{
    Device* d = handle;
    /* The scan is marked stopped before any hang, so once the call returns, a read gets INVAL. */
    d->scanning = 0;
    /* On the cancel device every cancel hangs, not only the one after the feeder runs empty; the
       read device's cancel returns at once. */
    if (!d->hangInRead)
        hang();
}

EXPORT SANE_Status sane_stuck_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking)
{
    (void)handle;
    /* Only blocking I/O is available: asking for blocking mode succeeds, asking for non-blocking
       mode is refused. */
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

EXPORT SANE_Status sane_stuck_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    (void)handle;
    (void)fd;
    /* No select descriptor, so a frontend has to use blocking reads. */
    return SANE_STATUS_UNSUPPORTED;
}
