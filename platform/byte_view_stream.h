// A read-only stream over bytes its creator holds: the engine reads a page it was handed as
// bytes through it where a reader takes a stream (the bitmap checks, the platform's decoder).
#pragma once

#include <cstdint>

#include "platform/com_api.h"

// S_OK with `*stream` a new stream holding one reference over [bytes, bytes + size), which must
// stay valid and unchanged while the stream or a clone of it lives. Read and Seek move the
// stream's own position; Stat tells `size`; it answers IStreamBytes (memory_stream.h) with the
// same bytes; Write, SetSize and CopyTo answer STG_E_ACCESSDENIED, the region locks
// STG_E_INVALIDFUNCTION; Clone gives a second view at the same position. E_INVALIDARG for a
// null out-pointer or null bytes with a size, E_OUTOFMEMORY.
HRESULT CreateByteViewStream(const BYTE* bytes, uint64_t size, IStream** stream);
