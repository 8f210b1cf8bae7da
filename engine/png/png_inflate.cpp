/*
 * Inflates the IDAT chunks as one continuous zlib stream, straight into the caller's block.
 * CheckCompressedExtent is a cheap bound to apply before that block is allocated; InflateImageData
 * then accepts only a stream that yields exactly the declared size and ends with its last input
 * byte. Broken data is answered with Refuse, while trouble with memory or zlib's set-up is
 * answered with Fail.
 */
#include "engine/png/png_inflate.h"

#include <zlib.h>

#include "engine/png/png_format.h"
#include "engine/png/zlib_heap.h"

namespace {

// Deflate's largest ratio is a little over 1032:1 (258-byte matches at about two bits each);
// with room for the stream's own header and the smallest blocks.
constexpr uint64_t kMaxInflateRatio = 1040;
constexpr uint64_t kInflateSlack = 1024;
// zlib counts in uInt: output offered in pieces of at most this.
constexpr size_t kOutputPiece = size_t{1} << 30;

// Ends the stream on every return path of InflateImageData; live stays false until inflateInit has
// succeeded.
struct InflateHolder {
    z_stream stream;
    bool live = false;
    ~InflateHolder() {
        if (live)
            inflateEnd(&stream);
    }
};

}  // namespace

// With 100 compressed bytes, up to 100 x 1040 + 1024 = 105024 declared bytes pass; one more is
// refused.
PngStep CheckCompressedExtent(const PngLayout& layout) {
    if (layout.header.imageBytes > layout.idatBytes * kMaxInflateRatio + kInflateSlack)
        return PngStep::Refuse("image data too short for the rows IHDR declares");
    return PngStep::Go();
}

PngStep InflateImageData(const BYTE* file, size_t size, const PngLayout& layout, BYTE* out) {
    const size_t expected = layout.header.imageBytes;
    InflateHolder holder;
    z_stream& z = holder.stream;
    UseHeapForZlib(&z);
    const int init = inflateInit(&z);
    if (init == Z_MEM_ERROR)
        return PngStep::Fail(E_OUTOFMEMORY);
    if (init != Z_OK)
        return PngStep::Fail(E_FAIL);
    holder.live = true;

    size_t produced = 0;
    BYTE spare = 0;
    bool ended = false;
    size_t at = 0;
    PngChunk chunk;
    while (NextPngChunk(file, size, &at, &chunk)) {
        if (chunk.type != png_format::Type("IDAT"))
            continue;
        // Empty IDAT chunks may follow the end of the stream; one with any data may not.
        if (ended) {
            if (chunk.length)
                return PngStep::Refuse("data after the compressed stream's end");
            continue;
        }
        z.next_in = const_cast<Bytef*>(chunk.data);
        z.avail_in = chunk.length;
        // The stream may be split between chunks at any byte. zlib keeps its state in z, so each
        // chunk only supplies new input and the output position carries on from produced.
        while (z.avail_in > 0) {
            // Past the declared size, one spare byte: any output there is data beyond it.
            const bool full = produced == expected;
            const size_t offer =
                full ? 1
                     : (expected - produced < kOutputPiece ? expected - produced : kOutputPiece);
            // When the rows are complete, inflate must still run, because the stream's end marker
            // and checksum may be unread. The spare byte gives it somewhere to write without
            // touching memory past the block.
            z.next_out = full ? &spare : out + produced;
            z.avail_out = static_cast<uInt>(offer);
            const uInt inBefore = z.avail_in;
            const int r = inflate(&z, Z_NO_FLUSH);
            const size_t made = offer - z.avail_out;
            if (full && made)
                return PngStep::Refuse("image data beyond what IHDR declares");
            produced += full ? 0 : made;
            // zlib reports the end only after its checksum has matched. What remains to be tested
            // is that the rows are complete and that this chunk holds no further bytes.
            if (r == Z_STREAM_END) {
                ended = true;
                if (produced != expected)
                    return PngStep::Refuse("image data shorter than IHDR declares");
                if (z.avail_in)
                    return PngStep::Refuse("data after the compressed stream's end");
                break;
            }
            if (r == Z_MEM_ERROR)
                return PngStep::Fail(E_OUTOFMEMORY);
            if (r == Z_NEED_DICT)
                return PngStep::Refuse("compressed stream asks for a preset dictionary");
            if (r == Z_DATA_ERROR || r == Z_STREAM_ERROR)
                return PngStep::Refuse("compressed stream corrupt");
            // Neither input taken nor output made: another call would do the same, so without this
            // the loop would not end.
            if (r == Z_BUF_ERROR && made == 0 && z.avail_in == inBefore)
                return PngStep::Refuse("compressed stream corrupt");
        }
    }
    if (!ended)
        return PngStep::Refuse("compressed stream does not end");
    return PngStep::Go();
}
