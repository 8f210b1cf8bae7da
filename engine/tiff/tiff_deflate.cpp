/*
 * Unpacks and packs one chunk at a time as a zlib stream, feeding zlib pieces its 32-bit counters
 * can hold. InflateChunk writes straight into the caller's buffer and insists on exactly outBytes,
 * while DeflateChunk collects output in a stack block and appends it to the builder. The two small
 * classes own the zlib state, so that each return path releases it.
 */
#include "engine/tiff/tiff_deflate.h"

#include <zlib.h>

#include "engine/png/zlib_heap.h"

namespace {

// zlib counts in 32-bit pieces: larger chunks go in several calls.
constexpr size_t kPiece = 1u << 30;

uInt Piece(size_t left) {
    return static_cast<uInt>(left < kPiece ? left : kPiece);
}

class Inflater {
  public:
    // This comes before Begin because inflateInit reads the stream's allocator fields.
    Inflater() { UseHeapForZlib(&z_); }
    ~Inflater() {
        if (begun_)
            inflateEnd(&z_);
    }
    int Begin() {
        const int status = inflateInit(&z_);
        begun_ = status == Z_OK;
        return status;
    }
    z_stream z_;

  private:
    bool begun_ = false;
};

class Deflater {
  public:
    Deflater() { UseHeapForZlib(&z_); }
    ~Deflater() {
        if (begun_)
            deflateEnd(&z_);
    }
    int Begin() {
        const int status = deflateInit(&z_, Z_DEFAULT_COMPRESSION);
        begun_ = status == Z_OK;
        return status;
    }
    z_stream z_;

  private:
    bool begun_ = false;
};

}  // namespace

TiffVerdict InflateChunk(const BYTE* in, size_t inBytes, BYTE* out, size_t outBytes) {
    Inflater inflater;
    const int begun = inflater.Begin();
    if (begun != Z_OK)
        return begun == Z_MEM_ERROR ? TiffVerdict::OutOfMemory()
                                    : TiffVerdict::Corrupt("Deflate data not read");
    z_stream& z = inflater.z_;
    z.next_in = const_cast<Bytef*>(in);
    size_t inLeft = inBytes;
    size_t produced = 0;
    BYTE spare = 0;
    for (;;) {
        // zlib advances next_in itself, so only the count is refilled; the pieces lie one after
        // another in `in`.
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = Piece(inLeft);
            inLeft -= z.avail_in;
        }
        // Once the chunk is full, one byte more is asked for: a stream that gives it is too long.
        const bool full = produced == outBytes;
        // The extra pass also lets zlib read the stream's closing check value once the output is
        // full. At outBytes = 100, the first 100 bytes go to `out`, and a 101st would land in
        // spare and be refused.
        z.next_out = full ? &spare : out + produced;
        z.avail_out = full ? 1 : Piece(outBytes - produced);
        const uInt room = z.avail_out;
        const int status = inflate(&z, Z_NO_FLUSH);
        const size_t written = room - z.avail_out;
        if (full && written > 0)
            return TiffVerdict::Corrupt("strip or tile inflates past its size");
        produced += written;
        if (status == Z_STREAM_END)
            break;
        if (status == Z_MEM_ERROR)
            return TiffVerdict::OutOfMemory();
        if (status == Z_BUF_ERROR)
            break;  // nothing more comes: the data ends without the stream's end
        if (status != Z_OK)
            return TiffVerdict::Corrupt("Deflate data corrupt");
    }
    if (produced != outBytes)
        return TiffVerdict::Corrupt("strip or tile inflates short of its size");
    return TiffVerdict::Go();
}

bool DeflateChunk(const BYTE* in, size_t bytes, ByteBuilder& out) {
    Deflater deflater;
    if (deflater.Begin() != Z_OK)
        return false;
    z_stream& z = deflater.z_;
    z.next_in = const_cast<Bytef*>(in);
    size_t inLeft = bytes;
    BYTE block[65536];
    for (;;) {
        if (z.avail_in == 0 && inLeft > 0) {
            z.avail_in = Piece(inLeft);
            inLeft -= z.avail_in;
        }
        z.next_out = block;
        z.avail_out = sizeof(block);
        // Z_FINISH begins once the last piece is handed over and is repeated until Z_STREAM_END,
        // since the remaining output may take more than one block. Empty input starts with it and
        // still yields a whole stream.
        const int status = deflate(&z, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_MEM_ERROR || status == Z_STREAM_ERROR)
            return false;
        if (!out.Append(block, sizeof(block) - z.avail_out))
            return false;
        if (status == Z_STREAM_END)
            return true;
    }
}
