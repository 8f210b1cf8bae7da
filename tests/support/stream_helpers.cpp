/*
 * Builds in-memory streams for tests and reads them back, reporting failed stream calls as
 * non-fatal test failures. The builders return an empty pointer on failure, so callers must check
 * it, and a filled stream comes back standing at 0. The readers leave the position as they found
 * it, so a test can look at a stream in the middle of a transfer.
 */
#include "tests/support/stream_helpers.h"

#include "platform/memory_stream.h"
#include "tests/support/test_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

ComPtr<IStream> EmptyStream() {
    ComPtr<IStream> stream;
    // TRUE gives the memory block to the stream, which frees it on its last release.
    const HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    EXPECT_HR_EQ(hr, S_OK) << "CreateStreamOnHGlobal";
    if (FAILED(hr))
        stream.reset();
    return stream;
}

ComPtr<IStream> BufferStreamWithBytes(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream;
    HRESULT hr = CreateMemoryStream(stream.put());
    EXPECT_HR_EQ(hr, S_OK) << "CreateMemoryStream";
    if (FAILED(hr))
        return {};
    ULONG written = 0;
    // A single Write, so the size must fit the 32-bit count; StreamWithBytes splits larger input.
    hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    EXPECT_HR_EQ(hr, S_OK) << "Write";
    if (FAILED(hr) || written != bytes.size() || FAILED(SeekTo(stream.get(), 0)))
        return {};
    return stream;
}

ComPtr<IStream> StreamWithBytes(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream = EmptyStream();
    if (!stream)
        return stream;
    size_t done = 0;
    while (done < bytes.size()) {
        // Write takes a 32-bit count, so large input goes in pieces of at most 1 GiB: 2.5 GiB take
        // three.
        const size_t piece = std::min<size_t>(bytes.size() - done, 1u << 30);
        ULONG written = 0;
        const HRESULT hr = stream->Write(bytes.data() + done, static_cast<ULONG>(piece), &written);
        EXPECT_HR_EQ(hr, S_OK) << "Write";
        if (FAILED(hr) || written != piece)
            return ComPtr<IStream>();
        done += piece;
    }
    if (FAILED(SeekTo(stream.get(), 0)))
        return ComPtr<IStream>();
    return stream;
}

ULONG64 StreamPosition(IStream* stream) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    // Moving by 0 from the current position only asks where the stream stands.
    const HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &position);
    EXPECT_HR_EQ(hr, S_OK) << "Seek(0, CUR)";
    return SUCCEEDED(hr) ? position.QuadPart : 0;
}

ULONG64 StreamSize(IStream* stream) {
    STATSTG stat;
    // Zeroed so that pwcsName is null unless Stat sets it; a name given in spite of
    // STATFLAG_NONAME is freed below.
    std::memset(&stat, 0, sizeof(stat));
    const HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_HR_EQ(hr, S_OK) << "Stat";
    if (stat.pwcsName)
        CoTaskMemFree(stat.pwcsName);
    return SUCCEEDED(hr) ? stat.cbSize.QuadPart : 0;
}

std::vector<uint8_t> StreamBytes(IStream* stream) {
    std::vector<uint8_t> bytes;
    const ULONG64 size = StreamSize(stream);
    // Taken before the Seek to 0, which would lose it.
    const ULONG64 position = StreamPosition(stream);
    if (size > std::numeric_limits<size_t>::max()) {
        ADD_FAILURE() << "stream too large for memory";
        return bytes;
    }
    bytes.resize(static_cast<size_t>(size));
    if (FAILED(SeekTo(stream, 0))) {
        ADD_FAILURE() << "Seek(0, SET)";
        bytes.clear();
        return bytes;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t piece = std::min<size_t>(bytes.size() - done, 1u << 30);
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes.data() + done, static_cast<ULONG>(piece), &read);
        EXPECT_HR_EQ(hr, S_OK) << "Read";
        // A read of 0 bytes ends the loop even on success, or a stream shorter than its Stat size
        // would loop for ever.
        if (FAILED(hr) || read == 0)
            break;
        done += read;
    }
    // Cut to what was read, so that missing bytes do not show up as zeros.
    bytes.resize(done);
    EXPECT_HR_EQ(SeekTo(stream, position), S_OK) << "restoring the position";
    return bytes;
}
