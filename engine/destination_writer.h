// Writing one file of known size into the application's destination stream, where the stream
// stands (the position Seek(0, STREAM_SEEK_CUR) reports at Begin: the bytes before it stay, and
// so do bytes after the file), in large blocks.
//
// A destination such as the platform's HGLOBAL stream takes a lock (and, on Windows, locks its
// memory handle) on every Write, so a file written row by row pays that for every row, and
// threads writing at once contend on it. The writer gathers the bytes in one block of
// kBlockBytes and writes whole blocks; a writer that produces its bytes itself (mapping pixels
// through a table) can fill the block in place through Reserve and Commit, without a buffer of
// its own.
//
// Sequence:
//
//     DestinationWriter out(destination);
//     HRESULT hr = out.Begin(fileBytes);        // block, position, growth
//     if (FAILED(hr)) return hr;
//     hr = out.Put(&header, sizeof(header));
//     ... BYTE* to = out.Reserve(n); fill n bytes; out.Commit(n); ...   // n <= out.Room()
//                                                        // keeps every Write a whole block
//     hr = out.Finish();                        // the last block
//     TellFileSize(out, hr, fileBytes, byteSize);
//
// Failure: the first failing Write ends the writing (a Write that succeeds but stores
// fewer bytes than asked is STG_E_MEDIUMFULL); every later call returns that
// HRESULT and writes nothing. At that failure, and when a writer begun is destroyed without a
// Finish (its caller gave up for a reason of its own), the writer gives back what the growth
// added beyond the bytes written, so that the destination holds only the start of the file,
// as it would have without the growth. A successful Finish leaves the destination at least the
// file's end (a longer stream is not shrunk) and positioned after the file. Written() counts
// what the destination took; TellFileSize, below, is what the caller is told.
//
// A writer made for the DIB form (SourceForm::kDib) gives the destination the file without its
// file header: the first 14 bytes put are left out, the destination is grown for the rest, and
// Omitted() tells the 14 that TellFileSize leaves out of the size told. The writers put the
// same file either way.
//
// Not thread-safe; one writer per file.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/heap_buffer.h"
#include "engine/source_checks.h"
#include "platform/com_api.h"

// Growing the application's destination stream once, before the destination writer fills it
// from where the file begins in it.
//
// A destination that reallocates and copies its whole block on every growth (the platform's
// HGLOBAL stream does) would cost a copy of everything written so far for every Write.
// Setting its size once, up front, to the size of the file about to be written makes the
// blocks land in place.
class DestinationGrowth {
  public:
    // Grows `destination` to `start` + `fileBytes` (the file written from position `start`)
    // with SetSize when its Stat size is smaller. A destination that refuses Stat or SetSize,
    // or an end past 64 bits, is left as it is and written as before; nothing else about it
    // changes (its position included).
    DestinationGrowth(IStream* destination, ULONG64 start, ULONG64 fileBytes);
    DestinationGrowth(const DestinationGrowth&) = delete;
    DestinationGrowth& operator=(const DestinationGrowth&) = delete;

    // After a failed write, with `written` bytes of the file written from `start`: gives back
    // what the growth added beyond them, so that the destination holds what it would have held
    // had it not been grown (its old size or `start` + `written`, whichever is larger).
    void Undo(ULONG64 written);

    bool Grew() const { return grew_; }

  private:
    IStream* destination_;
    ULONG64 start_ = 0;
    ULONG64 originalSize_ = 0;
    bool grew_ = false;
};

class DestinationWriter {
  public:
    // Bytes gathered before a Write; a smaller file takes a block of its own size.
    static constexpr size_t kBlockBytes = 64 * 1024;

    // Touches nothing until Begin. `destination` is borrowed: it must outlive the writer.
    explicit DestinationWriter(IStream* destination, SourceForm form = SourceForm::kBitmapFile);
    ~DestinationWriter();
    DestinationWriter(const DestinationWriter&) = delete;
    DestinationWriter& operator=(const DestinationWriter&) = delete;

    // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a file of 4 GiB or more, nothing touched.
    // Takes the block (E_OUTOFMEMORY, nothing touched), asks the destination where it stands
    // and grows it once to that position + `fileBytes` (a refusal is not a failure: the file is
    // then written into the stream as it grows itself). A destination that cannot tell its
    // position (a pipe) is neither grown nor moved: the file goes where it stands. Nothing
    // seeks. E_INVALIDARG for a null destination.
    HRESULT Begin(ULONG64 fileBytes);

    // Appends `count` bytes to the file. Bytes that fill whole blocks while the block is empty
    // go to the destination directly, without passing through it.
    HRESULT Put(const void* bytes, size_t count);

    // `count` contiguous bytes of the block for the caller to fill, 1 <= count <= BlockBytes();
    // the block is written first when fewer remain. Null after a failure (Result() tells it),
    // or for a count outside those bounds (E_INVALIDARG from then on). Nothing is added to the
    // file until Commit.
    BYTE* Reserve(size_t count);
    // Adds the first `count` bytes of the last Reserve (count <= what it reserved) to the file.
    void Commit(size_t count);

    // Adds `count` bytes that `fill(to, at, n)` makes in place, piece by piece: each call fills
    // bytes [at, at + n) of them at `to`, a piece that fits the room the block has left. The
    // first failure's HRESULT.
    template <class Fill>
    HRESULT PutMade(size_t count, Fill&& fill) {
        for (size_t done = 0; done < count;) {
            const size_t room = Room();
            const size_t n = count - done < room ? count - done : room;
            BYTE* to = Reserve(n);
            if (!to)
                return Result();
            fill(to, done, n);
            Commit(n);
            done += n;
        }
        return Result();
    }

    // Writes what the block still holds and ends the file: S_OK, or the first failure (after
    // giving back the growth, as described above).
    HRESULT Finish();

    // True once Begin has taken the block: from then on the destination may have been touched.
    bool Begun() const { return begun_; }
    // The first failure so far, or S_OK.
    HRESULT Result() const { return result_; }
    // Bytes the destination took: what every Write reported as written (a failed one too),
    // never more than it was asked to write.
    ULONG64 Written() const { return written_; }
    // Bytes at the file's start that the destination does not receive: the file header in the
    // DIB form, else 0.
    size_t Omitted() const { return omitted_; }
    size_t BlockBytes() const { return blockBytes_; }
    // Bytes the block takes before it is written: a Reserve of at most this many fills it
    // without writing a part-filled block first.
    size_t Room() const { return blockBytes_ - filled_; }

  private:
    HRESULT WriteOut(const BYTE* bytes, size_t count);
    HRESULT Flush();
    HRESULT Fail(HRESULT hr);
    void GiveBackGrowth();

    IStream* destination_;
    std::optional<DestinationGrowth> growth_;
    HeapBuffer block_;
    size_t blockBytes_ = 0;
    size_t filled_ = 0;    // bytes of the block committed, not yet written
    size_t reserved_ = 0;  // bytes handed out by the last Reserve
    size_t omitted_ = 0;
    size_t toOmit_ = 0;  // of those, the ones not yet put
    ULONG64 written_ = 0;
    HRESULT result_ = S_OK;
    bool begun_ = false;
    bool finished_ = false;
};

// The pixel rows of a file, put into `out` in the file's order, each `rowBytes` bytes (its pixels
// and padding), through Put, Reserve and Commit, or PutMade. The first failure's HRESULT; S_OK
// once all are put. Every writer of the engine takes its rows from one.
class RowSource {
  public:
    virtual HRESULT PutRows(DestinationWriter& out, size_t rowBytes) = 0;

  protected:
    ~RowSource() = default;
};

// The size told of a file written through `out`, the one rule of every writer (and so of what
// the filter tells the application): the file's size, `fileBytes`, once it is whole; after a
// failure once the writing has begun (a Write that stores less than asked, a later write, a
// source read or a row source failing), the bytes of this file the destination took, never the size
// of the file it did not finish nor what the destination held before; a failure before the
// writing began leaves `*byteSize` as the caller had it (nothing is then written). In the DIB
// form the size is the DIB's, without the file header. `byteSize` may be null.
inline void TellFileSize(const DestinationWriter& out, HRESULT hr, ULONG64 fileBytes,
                         ULONG64* byteSize) {
    if (byteSize && out.Begun())
        *byteSize = SUCCEEDED(hr) ? fileBytes - out.Omitted() : out.Written();
}
