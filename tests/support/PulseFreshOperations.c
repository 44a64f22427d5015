/* Preloaded into the sanitizer test run (scripts/sanitize), never into a normal build.
 *
 * libpulse keeps finished pa_operation blocks on a free list and hands them out again, so a
 * leak report names whoever first allocated a block, not whoever took it last and leaked it:
 * operations that GStreamer's PulseAudio device provider drops were reported under our
 * PulseOutput's calls. A refused push is what libpulse does when the list is full: it frees
 * the block at once. So every operation is allocated by the call that makes it and freed when
 * it ends, and a report names the real owner.
 *
 * The operations list is the only free list libpulse.so.0 has; the lists of libpulsecommon
 * (some of which must never refuse) are pushed from libpulsecommon itself, so the caller's
 * library tells them apart. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

typedef int (*PushFn)(void*, void*);
static PushFn nextPush;

__attribute__((constructor)) static void findNextPush(void)
{
    nextPush = (PushFn)dlsym(RTLD_NEXT, "pa_flist_push");
}

int pa_flist_push(void* list, void* item)
{
    Dl_info caller;
    if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname &&
        strstr(caller.dli_fname, "/libpulse.so.0")) {
        return -1;
    }
    return nextPush(list, item);
}
