#include "engine/destination_writer.h"

#include <cstring>

#include "platform/bitmap_file.h"
#include "platform/bitmap_format.h"
#include "platform/stream_size.h"

DestinationGrowth::DestinationGrowth(IStream* destination, ULONG64 start, ULONG64 fileBytes)
    : destination_(destination), start_(start) {
    if (!destination_)
        return;
    ULONG64 current = 0;
    if (FAILED(StatStreamSize(destination_, &current)) || fileBytes > ~ULONG64{0} - start)
        return;
    const ULONG64 end = start + fileBytes;
    if (current >= end)
        return;
    ULARGE_INTEGER size;
    size.QuadPart = end;
    if (FAILED(destination_->SetSize(size)))
        return;
    originalSize_ = current;
    grew_ = true;
}

void DestinationGrowth::Undo(ULONG64 written) {
    if (!grew_)
        return;
    grew_ = false;
    // start_ + written stays within the end the growth reached.
    const ULONG64 kept = start_ + written;
    ULARGE_INTEGER size;
    size.QuadPart = kept > originalSize_ ? kept : originalSize_;
    destination_->SetSize(size);  // a refusal leaves the grown size: nothing more can be done
}

namespace {

// One Write of a piece that bypasses the block stays within a ULONG.
constexpr size_t kMostBytesPerWrite = size_t{1} << 30;

}  // namespace

DestinationWriter::DestinationWriter(IStream* destination, SourceForm form)
    : destination_(destination),
      omitted_(form == SourceForm::kDib ? bitmap_format::kFileHeaderBytes : 0),
      toOmit_(omitted_) {}

DestinationWriter::~DestinationWriter() {
    // Begun and neither finished nor failed: the caller gave up, and the file is not whole.
    if (begun_ && !finished_ && growth_)
        growth_->Undo(written_);
}

HRESULT DestinationWriter::Begin(ULONG64 fileBytes) {
    if (begun_ || FAILED(result_))
        return result_ = E_UNEXPECTED;
    if (!destination_)
        return result_ = E_INVALIDARG;
    // A bitmap file's size fields are 32 bits: a file they cannot state is not begun, and the
    // destination is not touched.
    if (fileBytes >= (ULONG64{1} << 32))
        return result_ = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    if (fileBytes < omitted_)
        return result_ = E_INVALIDARG;
    fileBytes -= omitted_;  // what the destination receives
    blockBytes_ = fileBytes < kBlockBytes ? static_cast<size_t>(fileBytes) : kBlockBytes;
    if (blockBytes_ == 0)
        blockBytes_ = 1;
    if (!block_.Allocate(blockBytes_))
        return result_ = E_OUTOFMEMORY;
    begun_ = true;
    // The file goes where the stream stands, after whatever it holds before. A stream that
    // cannot tell its position is written where it stands all the same, without growth.
    ULONG64 start = 0;
    if (SUCCEEDED(StreamPosition(destination_, &start)))
        growth_.emplace(destination_, start, fileBytes);
    return S_OK;
}

HRESULT DestinationWriter::Put(const void* bytes, size_t count) {
    if (!begun_ && SUCCEEDED(result_))
        result_ = E_UNEXPECTED;
    const BYTE* from = static_cast<const BYTE*>(bytes);
    if (SUCCEEDED(result_) && toOmit_ > 0) {
        const size_t left = count < toOmit_ ? count : toOmit_;
        from += left;
        count -= left;
        toOmit_ -= left;
    }
    while (count > 0 && SUCCEEDED(result_)) {
        size_t piece;
        if (filled_ == 0 && count >= blockBytes_) {
            piece = count < kMostBytesPerWrite ? count : kMostBytesPerWrite;
            WriteOut(from, piece);
        } else {
            const size_t room = blockBytes_ - filled_;
            piece = count < room ? count : room;
            std::memcpy(block_.get() + filled_, from, piece);
            filled_ += piece;
            if (filled_ == blockBytes_)
                Flush();
        }
        from += piece;
        count -= piece;
    }
    return result_;
}

BYTE* DestinationWriter::Reserve(size_t count) {
    reserved_ = 0;
    if (!begun_ && SUCCEEDED(result_))
        result_ = E_UNEXPECTED;
    if (FAILED(result_))
        return nullptr;
    // The file header is put, never reserved: a reservation before it is a writer's error.
    if (count == 0 || count > blockBytes_ || toOmit_ > 0) {
        Fail(E_INVALIDARG);
        return nullptr;
    }
    if (blockBytes_ - filled_ < count && FAILED(Flush()))
        return nullptr;
    reserved_ = count;
    return block_.get() + filled_;
}

void DestinationWriter::Commit(size_t count) {
    if (count > reserved_)
        count = reserved_;
    reserved_ = 0;
    if (FAILED(result_))
        return;
    filled_ += count;
    if (filled_ == blockBytes_)
        Flush();
}

HRESULT DestinationWriter::Finish() {
    if (!begun_ && SUCCEEDED(result_))
        result_ = E_UNEXPECTED;
    if (SUCCEEDED(result_) && SUCCEEDED(Flush()))
        finished_ = true;
    return result_;
}

HRESULT DestinationWriter::WriteOut(const BYTE* bytes, size_t count) {
    ULONG done = 0;
    const HRESULT hr = destination_->Write(bytes, static_cast<ULONG>(count), &done);
    // What the stream says it took is the start of the file, whatever the outcome.
    written_ += done < count ? done : count;
    if (FAILED(hr))
        return Fail(hr);
    // A success that stored less is a full medium: the file is not whole.
    if (done < count)
        return Fail(STG_E_MEDIUMFULL);
    return S_OK;
}

HRESULT DestinationWriter::Flush() {
    if (FAILED(result_) || filled_ == 0)
        return result_;
    const size_t count = filled_;
    filled_ = 0;
    return WriteOut(block_.get(), count);
}

HRESULT DestinationWriter::Fail(HRESULT hr) {
    result_ = hr;
    filled_ = 0;
    GiveBackGrowth();
    return hr;
}

void DestinationWriter::GiveBackGrowth() {
    if (growth_)
        growth_->Undo(written_);
}
