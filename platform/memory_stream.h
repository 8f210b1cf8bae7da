// The project's own growable memory stream, in both builds: the host's answer to
// CreateStreamOnHGlobal and, on Windows as well, the filter stream's memory buffer (the
// platform's HGLOBAL stream reallocates and copies its whole block on every growth).
//
// Empty at creation; grows geometrically on write, while SetSize gives it exactly the memory
// asked for (growing or trimming); reads back after a seek; Stat and a seek
// from the end count the bytes written, not the capacity; Clone shares the memory and has its
// own position; Commit and Revert do nothing; LockRegion answers STG_E_INVALIDFUNCTION; the
// memory goes with the last reference of the stream and of its clones.
//
// A write whose growth cannot be had writes nothing and answers STG_E_MEDIUMFULL (SetSize:
// E_OUTOFMEMORY); a size or position beyond what one allocation can hold is refused with
// STG_E_MEDIUMFULL; a seek to a negative position or with an unknown origin answers
// STG_E_INVALIDFUNCTION. Not safe for calls from two threads at once, but for the counts.
#pragma once

#include "platform/com_api.h"

// Returns S_OK with a new stream holding one reference, E_INVALIDARG for a null out-pointer,
// or E_OUTOFMEMORY.
HRESULT CreateMemoryStream(IStream** stream);
