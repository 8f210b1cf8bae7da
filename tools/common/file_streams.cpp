// The streams over files of tamoscn-adjust (see file_streams.h).
//
// The file system calls live in the small `os` layer (file_system.h), one file per platform;
// the streams above it are the same in both builds.
#include "tools/common/file_streams.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/memory_stream.h"
#include "platform/ref_counted.h"
#include "platform/stream_seek.h"
#include "tools/common/file_system.h"
#include "tools/common/output_target.h"
#include "tools/common/whole_file.h"

namespace tool_files {
namespace {

// Seek moves are signed 64-bit numbers, so positions end at 2^63 - 1; Write and SetSize keep to
// the same limit.
constexpr ULONG64 kMaxPosition = static_cast<ULONG64>(std::numeric_limits<LONGLONG>::max());
constexpr size_t kWriteBuffer = size_t{1} << 20;

// What both streams share: QueryInterface, the seek position, the methods that neither offers.
// Only the read stream, a mapped view of the whole file, answers IStreamBytes.
class FileStreamBase : public RefCounted<IStream, IStreamBytes> {
  public:
    // IStreamBytes is left off the list although the class derives from it, so the write stream
    // does not offer it; FileReadStream adds it in its own override.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return AnswerQueryInterface(static_cast<IStream*>(this), riid, ppv,
                                    {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* newPosition) override {
        // Before the start or past what a LONGLONG holds: refused, the position unchanged.
        const HRESULT hr = SeekTarget(origin, move.QuadPart, position_, Size(), kMaxPosition,
                                      STG_E_INVALIDFUNCTION, &position_);
        if (FAILED(hr))
            return hr;
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flag) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        if (flag != STATFLAG_DEFAULT && flag != STATFLAG_NONAME && flag != STATFLAG_NOOPEN)
            return STG_E_INVALIDFLAG;
        std::memset(stat, 0, sizeof(*stat));  // no name: a file stream is not an element
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = Size();
        stat->grfMode = Mode();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override {
        if (clone)
            *clone = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Bytes(const BYTE**, uint64_t*) override { return E_NOTIMPL; }

  protected:
    ~FileStreamBase() override = default;
    // The logical end of the stream, which Seek and Stat use; for the write stream it includes
    // bytes still in the buffer.
    virtual ULONG64 Size() const = 0;
    virtual DWORD Mode() const = 0;

    // Where the next Read or Write starts. It may lie past the end of the file.
    ULONG64 position_ = 0;
};

// Copies reads out of the mapped view. The stream owns the view and unmaps it when destroyed, so a
// pointer from Bytes must not outlive the caller's reference.
class FileReadStream final : public FileStreamBase {
  public:
    explicit FileReadStream(const os::View& view) : view_(view) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // IStreamBytes is a separate base with a pointer of its own, hence the different cast. A
        // null ppv is left to the base.
        if (ppv && IsEqualIID(riid, IID_IStreamBytes))
            return AnswerQueryInterface(static_cast<IStreamBytes*>(this), riid, ppv,
                                        {&IID_IStreamBytes});
        return FileStreamBase::QueryInterface(riid, ppv);
    }
    // The mapped file, read-only for as long as the stream lives.
    HRESULT STDMETHODCALLTYPE Bytes(const BYTE** bytes, uint64_t* size) override {
        // An empty file still succeeds, with size 0 and a null pointer.
        if (!bytes || !size)
            return E_INVALIDARG;
        *size = view_.size;
        *bytes = view_.size != 0 ? view_.data : nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
        if (read)
            *read = 0;
        if (!into && count > 0)
            return STG_E_INVALIDPOINTER;
        // Past the end the subtraction would wrap, so nothing is left there. At position 90 of 100
        // bytes, a request for 20 copies 10 and moves to 100; the next one copies 0.
        const ULONG64 left = position_ < view_.size ? view_.size - position_ : 0;
        const ULONG n = left < count ? static_cast<ULONG>(left) : count;
        if (n > 0)
            std::memcpy(into, view_.data + position_, n);
        position_ += n;
        if (read)
            *read = n;
        return S_OK;  // a short read at the end is not an error
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written)
            *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }

  private:
    ~FileReadStream() override { os::Unmap(view_); }
    ULONG64 Size() const override { return view_.size; }
    DWORD Mode() const override { return 0; }  // STGM_READ

    os::View view_;
};

// Gathers adjoining small writes in one buffer and writes them by file offset. The first failed
// write or truncation stays in failure_ and stops later writes, because bytes already reported as
// written may be lost. Close must be called to finish the file: the destructor does not flush.
class FileWriteStream final : public FileStreamBase {
  public:
    explicit FileWriteStream(os::Handle file) : file_(file) {}

    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
        if (read)
            *read = 0;
        return STG_E_ACCESSDENIED;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* bytes, ULONG count, ULONG* written) override {
        if (written)
            *written = 0;
        if (file_ == os::kNoFile)
            return STG_E_INVALIDFUNCTION;
        if (FAILED(failure_))
            return failure_;
        if (!bytes && count > 0)
            return STG_E_INVALIDPOINTER;
        // position_ stays within kMaxPosition, so the subtraction cannot wrap, and this check
        // keeps it so after the addition below.
        if (count > kMaxPosition - position_)
            return STG_E_MEDIUMFULL;
        // A write that does not continue the buffered run starts a new one.
        if (!buffer_.empty() && position_ != bufferAt_ + buffer_.size()) {
            // With 10 bytes buffered from offset 0, position 10 continues the run. After a Seek to
            // 4 those 10 go out first, so that overlapping writes land in the order of the calls.
            if (HRESULT hr = Flush(); FAILED(hr))
                return hr;
        }
        const uint8_t* from = static_cast<const uint8_t*>(bytes);
        if (buffer_.empty())
            bufferAt_ = position_;
        // With 1,000,000 bytes buffered, 48,576 more fill the buffer exactly and stay in it;
        // 48,577 flush it first. Flushing here also keeps a large block, written directly below,
        // from overtaking older bytes.
        if (buffer_.size() + count > kWriteBuffer) {
            if (HRESULT hr = Flush(); FAILED(hr))
                return hr;
            bufferAt_ = position_;
        }
        // A block this large gains nothing from the buffer. Flush will not see it, so its end is
        // noted here.
        if (count >= kWriteBuffer) {
            if (HRESULT hr = Remember(os::WriteAt(file_, position_, from, count)); FAILED(hr))
                return hr;
            NoteWritten(position_ + count);
        } else {
            try {
                // Reserved once at full size; clear() keeps the capacity for later runs.
                if (buffer_.capacity() < kWriteBuffer)
                    buffer_.reserve(kWriteBuffer);
                buffer_.insert(buffer_.end(), from, from + count);
            } catch (const std::bad_alloc&) {
                // Not kept in failure_: the buffered bytes and position_ are unchanged, so the
                // stream remains usable.
                return E_OUTOFMEMORY;
            }
        }
        position_ += count;
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
        if (file_ == os::kNoFile)
            return STG_E_INVALIDFUNCTION;
        if (size.QuadPart > kMaxPosition)
            return STG_E_INVALIDFUNCTION;
        // Buffered bytes go out before the cut; written after it, they could lengthen the file
        // again.
        if (HRESULT hr = Flush(); FAILED(hr))
            return hr;
        if (HRESULT hr = Remember(os::Truncate(file_, size.QuadPart)); FAILED(hr))
            return hr;
        // Assigned directly, since NoteWritten can only raise the size and this call may lower it.
        fileSize_ = size.QuadPart;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
        if (file_ == os::kNoFile)
            return STG_E_INVALIDFUNCTION;
        return Flush();
    }

    HRESULT Close() {
        if (file_ == os::kNoFile)
            return STG_E_INVALIDFUNCTION;
        // The handle is closed even if the flush fails, and the flush's error takes precedence.
        // Clearing file_ makes a second Close fail and keeps the destructor from closing the
        // handle again.
        const HRESULT flushed = Flush();
        const HRESULT closed = os::Close(file_);
        file_ = os::kNoFile;
        return FAILED(flushed) ? flushed : closed;
    }

  private:
    ~FileWriteStream() override {
        if (file_ != os::kNoFile)
            os::Close(file_);
    }
    ULONG64 Size() const override {
        // With 300 bytes in the file, 50 buffered at 100 leave the size at 300, while 50 buffered
        // at 280 make it 330.
        const ULONG64 buffered = buffer_.empty() ? 0 : bufferAt_ + buffer_.size();
        return buffered > fileSize_ ? buffered : fileSize_;
    }
    DWORD Mode() const override { return 1; }  // STGM_WRITE

    // Keeps the first failure and passes each result through, so a later error does not hide the
    // cause.
    HRESULT Remember(HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(failure_))
            failure_ = hr;
        return hr;
    }
    void NoteWritten(ULONG64 end) {
        if (end > fileSize_)
            fileSize_ = end;
    }
    HRESULT Flush() {
        if (FAILED(failure_))
            return failure_;
        if (buffer_.empty())
            return S_OK;
        const HRESULT hr = Remember(os::WriteAt(file_, bufferAt_, buffer_.data(), buffer_.size()));
        if (SUCCEEDED(hr))
            NoteWritten(bufferAt_ + buffer_.size());
        // Emptied after a failure too; the lost bytes are still reported, because failure_ makes
        // each later flush fail, including the one in Close.
        buffer_.clear();
        return hr;
    }

    os::Handle file_;
    std::vector<uint8_t> buffer_;
    ULONG64 bufferAt_ = 0;  // the file offset of buffer_[0]
    ULONG64 fileSize_ = 0;
    HRESULT failure_ = S_OK;
};

}  // namespace

HRESULT OpenFileReadStream(const std::string& path, IStream** stream, uint64_t* fileBytes) {
    if (!stream || !fileBytes)
        return E_POINTER;
    *stream = nullptr;
    os::View view;
    const HRESULT hr = os::MapFile(path, &view);
    if (FAILED(hr))
        return hr;
    FileReadStream* made = new (std::nothrow) FileReadStream(view);
    // No stream has taken over the view yet, so it is unmapped here.
    if (!made) {
        os::Unmap(view);
        return E_OUTOFMEMORY;
    }
    *fileBytes = view.size;
    *stream = made;
    return S_OK;
}

HRESULT CreateFileWriteStream(const std::string& path, IStream** stream) {
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    os::Handle file = os::kNoFile;
    const HRESULT hr = os::Create(path, &file);
    if (FAILED(hr))
        return hr;
    FileWriteStream* made = new (std::nothrow) FileWriteStream(file);
    if (!made) {
        os::Close(file);
        return E_OUTOFMEMORY;
    }
    *stream = made;
    return S_OK;
}

// The cast is unchecked: the stream must come from CreateFileWriteStream. The caller's reference
// is not released.
HRESULT CloseFileWriteStream(IStream* stream) {
    if (!stream)
        return E_POINTER;
    return static_cast<FileWriteStream*>(stream)->Close();
}

// Fills a temporary file and renames it over the target only once it is filled and closed, so an
// earlier failure leaves the target as it was. If `fill` fails, its code is returned and *error is
// not set here.
HRESULT WriteStreamFileWhole(const std::string& path, const std::function<HRESULT(IStream*)>& fill,
                             std::string* error) {
    std::string target;
    if (!tools_common::ResolveOutputTarget(path, &target, error))
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    const std::string temporary = tools_common::TemporaryNameBeside(target);
    tools_common::PendingFile pending(temporary);  // held from before the file exists
    ComPtr<IStream> stream;
    HRESULT hr = CreateFileWriteStream(temporary, stream.put());
    if (FAILED(hr)) {
        *error = "cannot create " + path;
        return hr;
    }
    hr = fill(stream.get());
    const bool filled = SUCCEEDED(hr);
    // Closed whether or not the fill succeeded, and before the rename. The close result counts
    // only after a good fill, so the first failure is the one returned.
    const HRESULT closed = CloseFileWriteStream(stream.get());
    stream.reset();
    if (filled && FAILED(closed)) {
        hr = closed;
        *error = "cannot write " + path;
    }
    if (FAILED(hr))
        return hr;  // the pending file goes with it
    const bool placed = tools_common::RenameIntoPlace(temporary, target, path, error);
    pending.Placed();
    return placed ? S_OK : HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
}

}  // namespace tool_files
