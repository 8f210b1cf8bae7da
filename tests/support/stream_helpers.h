// Small helpers for tests that put bytes into a stream and take them out again. Both builds:
// the streams come from CreateStreamOnHGlobal, so under Wine they are the platform's own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/stream_size.h"  // SeekTo

// A new stream holding `bytes`, positioned at 0. Fails the current test (and returns an empty
// holder) if the stream cannot be made or written.
ComPtr<IStream> StreamWithBytes(const std::vector<uint8_t>& bytes);

// A stream holding `bytes` as the filter's buffer holds a page: the project's memory stream,
// which the engine reads in place (a plain colour page then takes the table route, as in an
// acquisition). Positioned at 0; a test failure and an empty holder if it cannot be made.
ComPtr<IStream> BufferStreamWithBytes(const std::vector<uint8_t>& bytes);

// An empty stream from CreateStreamOnHGlobal (null holder and a test failure if it fails).
ComPtr<IStream> EmptyStream();

// The whole content, whatever the position; the position is restored afterwards. Fails the
// current test (and returns what it got) if a stream call fails.
std::vector<uint8_t> StreamBytes(IStream* stream);

// The byte count that Stat reports (0 and a test failure if Stat fails).
ULONG64 StreamSize(IStream* stream);

// The current seek position (0 and a test failure if Seek fails).
ULONG64 StreamPosition(IStream* stream);

// The records IStream's Seek, SetSize and CopyTo take, from plain numbers.
inline LARGE_INTEGER Offset(LONGLONG value) {
    LARGE_INTEGER offset;
    offset.QuadPart = value;
    return offset;
}
inline ULARGE_INTEGER Size(ULONGLONG value) {
    ULARGE_INTEGER size;
    size.QuadPart = value;
    return size;
}
