// The size of a stream as its Stat or its end tells it, and moving to a position, for code
// that holds a stream it did not make.
#pragma once

#include <cstring>

#include "platform/com_api.h"

// Stat's HRESULT, with `*size` the stream's size on success and 0 otherwise. The name is not
// asked for; one handed out anyway is freed here, since it is the caller's to free.
inline HRESULT StatStreamSize(IStream* stream, ULONG64* size) {
    STATSTG stat;
    std::memset(&stat, 0, sizeof(stat));
    const HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (stat.pwcsName)
        CoTaskMemFree(stat.pwcsName);
    *size = SUCCEEDED(hr) ? stat.cbSize.QuadPart : 0;
    return hr;
}

// Seek's HRESULT for a move of 0 from `origin`, with `*at` the position there on success and
// 0 otherwise.
inline HRESULT SeekZeroFrom(IStream* stream, DWORD origin, ULONG64* at) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    const HRESULT hr = stream->Seek(zero, origin, &position);
    *at = SUCCEEDED(hr) ? position.QuadPart : 0;
    return hr;
}

// Seek's HRESULT for a move to the end, with `*size` the position there (the stream's size)
// on success and 0 otherwise.
inline HRESULT SeekToEnd(IStream* stream, ULONG64* size) {
    return SeekZeroFrom(stream, STREAM_SEEK_END, size);
}

// Where the stream stands, as Seek(0, STREAM_SEEK_CUR) reports it: its HRESULT, with
// `*position` set on success and 0 otherwise. Nothing moves.
inline HRESULT StreamPosition(IStream* stream, ULONG64* position) {
    return SeekZeroFrom(stream, STREAM_SEEK_CUR, position);
}

// Seek's HRESULT for a move to `offset` from the start.
inline HRESULT SeekTo(IStream* stream, ULONG64 offset) {
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(offset);
    return stream->Seek(move, STREAM_SEEK_SET, nullptr);
}
