// zlib's own allocations from the process heap, as the engine's are (HeapAlloc), so that a
// refused allocation reaches zlib as null and the fault sweeps can refuse every one of them.
#pragma once

#include <zlib.h>

// Sets `stream`'s zalloc, zfree and opaque to the heap's; the rest zeroed.
void UseHeapForZlib(z_stream* stream);
