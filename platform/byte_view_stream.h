// A read-only stream over bytes its creator holds, after a few bytes of its own: the engine hands
// the platform's decoder, which reads streams, a page it holds as bytes (a DIB behind a file
// header the engine made).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com_api.h"

// The most bytes of its own a view holds before the bytes it views.
constexpr size_t kMostViewHeadBytes = 16;

// S_OK with `*stream` a new stream holding one reference over a copy of the `headBytes` bytes at
// `head` followed by [bytes, bytes + size), which must stay valid and unchanged while the stream
// or a clone of it lives. Read and Seek move the stream's own position; Stat tells the size of
// both; Write, SetSize and CopyTo answer STG_E_ACCESSDENIED, the region locks
// STG_E_INVALIDFUNCTION; Clone gives a second view at the same position. E_INVALIDARG for a null
// out-pointer, null bytes with a size, or a head longer than kMostViewHeadBytes; E_OUTOFMEMORY.
HRESULT CreateByteViewStream(const BYTE* bytes, uint64_t size, IStream** stream,
                             const BYTE* head = nullptr, size_t headBytes = 0);
