/*
 * Moves a whole stream either through the source's own CopyTo or by writing straight from the
 * source's memory, falling back to the first way when MemoryStreamBytes fails. Both zero the count
 * before anything can fail, so an early failure tells 0 and a later one tells how much arrived.
 */
#include "filter/whole_stream_copy.h"

#include "platform/memory_stream.h"
#include "platform/stream_size.h"

HRESULT CopyWholeStream(IStream* source, IStream* destination, ULONG64* copied) {
    *copied = 0;
    ULONG64 sourceBytes = 0;
    HRESULT hr = SeekToEnd(source, &sourceBytes);
    if (FAILED(hr))
        return hr;
    // Measuring left the position at the end, and CopyTo reads from the current position: without
    // this step it would find nothing to copy.
    hr = SeekTo(source, 0);
    if (FAILED(hr))
        return hr;
    ULARGE_INTEGER count = {};
    count.QuadPart = sourceBytes;
    ULARGE_INTEGER read = {};
    ULARGE_INTEGER written = {};
    hr = source->CopyTo(destination, count, &read, &written);
    // The size told follows the writers' rule (TellFileSize, engine/destination_writer.h); a
    // stream that says it took more than it was given is not believed past the source's end.
    *copied = written.QuadPart < sourceBytes ? written.QuadPart : sourceBytes;
    if (FAILED(hr))
        return hr;
    return *copied == sourceBytes ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CopyHeldStream(IStream* source, IStream* destination, ULONG64* copied) {
    *copied = 0;
    const BYTE* bytes = nullptr;
    uint64_t size = 0;
    if (FAILED(MemoryStreamBytes(source, &bytes, &size)))
        return CopyWholeStream(source, destination, copied);
    constexpr uint64_t kPiece = 64 * 1024;
    while (*copied < size) {
        const uint64_t left = size - *copied;
        // The cast cannot truncate, as the smaller value is at most 65536: 150000 bytes go out as
        // 65536, 65536 and 18928.
        const ULONG piece = static_cast<ULONG>(left < kPiece ? left : kPiece);
        ULONG written = 0;
        const HRESULT hr = destination->Write(bytes + *copied, piece, &written);
        *copied += written < piece ? written : piece;
        if (FAILED(hr))
            return hr;
        if (written < piece)
            return STG_E_MEDIUMFULL;
    }
    return S_OK;
}
