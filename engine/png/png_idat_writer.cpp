/*
 * Compresses rows with zlib and cuts the output into IDAT chunks. zlib writes straight into the
 * data area of one reused block, with room around it for the length, type and CRC, so a chunk is
 * completed in place and appended in one piece. Start must succeed first, then Add may be called
 * as often as needed, and Finish comes last.
 */
#include "engine/png/png_idat_writer.h"

#include "engine/png/png_format.h"
#include "engine/png/zlib_heap.h"

// live_ is set only once deflateInit2 has succeeded, so zlib is never asked to end a stream it did
// not set up.
PngIdatWriter::~PngIdatWriter() {
    if (live_)
        deflateEnd(&stream_);
}

HRESULT PngIdatWriter::Start() {
    if (!chunk_.Allocate(png_format::kChunkFrameBytes + kChunkData))
        return E_OUTOFMEMORY;
    UseHeapForZlib(&stream_);
    const int r = deflateInit2(&stream_, level_, Z_DEFLATED, 15, 8, Z_FILTERED);
    if (r != Z_OK)
        return r == Z_MEM_ERROR ? E_OUTOFMEMORY : E_FAIL;
    live_ = true;
    stream_.next_out = chunk_.get() + 8;
    stream_.avail_out = static_cast<uInt>(kChunkData);
    return S_OK;
}

// The length is what deflate has used of the data area: with 65036 bytes still free it is 500, and
// the CRC lands at offset 508. Afterwards the block is offered to zlib again from its start.
HRESULT PngIdatWriter::AppendChunk() {
    BYTE* chunk = chunk_.get();
    const uint32_t length = static_cast<uint32_t>(kChunkData - stream_.avail_out);
    png_format::Store32(chunk, length);
    png_format::Store32(chunk + 4, png_format::Type("IDAT"));
    png_format::Store32(chunk + 8 + length, png_format::ChunkCrc(chunk + 4, 4 + length));
    if (!file_->Append(chunk, png_format::kChunkFrameBytes + length))
        return E_OUTOFMEMORY;
    stream_.next_out = chunk + 8;
    stream_.avail_out = static_cast<uInt>(kChunkData);
    return S_OK;
}

HRESULT PngIdatWriter::Deflate(int flush) {
    for (;;) {
        const int r = deflate(&stream_, flush);
        if (r == Z_STREAM_ERROR)
            return E_FAIL;
        // A full chunk may mean that deflate holds more output, so it is called again with the
        // same flush value.
        if (stream_.avail_out == 0) {
            const HRESULT hr = AppendChunk();
            if (FAILED(hr))
                return hr;
            continue;
        }
        // Room left in the chunk: deflate took all it was given (or, finishing, ended).
        if (flush == Z_FINISH ? r == Z_STREAM_END : stream_.avail_in == 0)
            return S_OK;
        // Tested after the success case: a call repeated after a full chunk may find nothing left
        // to do and report this with no input pending, which is no failure.
        if (r == Z_BUF_ERROR)
            return E_FAIL;
    }
}

HRESULT PngIdatWriter::Add(const BYTE* bytes, size_t count) {
    while (count) {
        const uInt piece = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = piece;
        const HRESULT hr = Deflate(Z_NO_FLUSH);
        if (FAILED(hr))
            return hr;
        bytes += piece;
        count -= piece;
    }
    return S_OK;
}

HRESULT PngIdatWriter::Finish() {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    HRESULT hr = Deflate(Z_FINISH);
    // If the stream ended exactly at a chunk's edge, Deflate has already appended that chunk; the
    // test avoids an empty IDAT after it.
    if (SUCCEEDED(hr) && stream_.avail_out != kChunkData)
        hr = AppendChunk();
    return hr;
}
