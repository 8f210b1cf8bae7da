#include "filter/whole_stream_copy.h"

#include "platform/stream_size.h"

HRESULT CopyWholeStream(IStream* source, IStream* destination, ULONG64* copied) {
    *copied = 0;
    ULONG64 sourceBytes = 0;
    HRESULT hr = SeekToEnd(source, &sourceBytes);
    if (FAILED(hr))
        return hr;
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
