// tamoscn-adjust [--brightness N] [--contrast N] [--crop LEFT,TOP,WIDTH,HEIGHT] IN.bmp OUT.bmp
//
// Reads the input straight into a memory stream, runs AdjustBitmapStream into another and
// saves the file it wrote, copying through a small buffer each way. Exit 0 on success, 1 when
// reading, the adjustment or saving fails, 2 for bad usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/adjust_bitmap_stream.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "tools/tamoscn-adjust/adjust_options.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "tamoscn-adjust: %s\n", message.c_str());
    return 1;
}

constexpr size_t kCopyChunk = size_t{1} << 20;

LARGE_INTEGER Offset(LONGLONG value) {
    LARGE_INTEGER offset;
    offset.QuadPart = value;
    return offset;
}

// Reads the file straight into a new memory stream, grown once to the file's size, keeping
// its first 54 bytes in `head` for the length check: one copy of the page, not three.
enum class ReadResult { Ok, CannotRead, TooLarge, StreamFailed };
ReadResult ReadFileIntoStream(const std::string& path, ComPtr<IStream>* stream,
                              std::vector<uint8_t>* head, uint64_t* fileBytes, HRESULT* hr) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return ReadResult::CannotRead;
    if (size > 0xFFFFFFFFull)
        return ReadResult::TooLarge;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return ReadResult::CannotRead;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    *hr = CreateStreamOnHGlobal(nullptr, TRUE, stream->put());
    if (SUCCEEDED(*hr)) {
        ULARGE_INTEGER wanted;
        wanted.QuadPart = size;
        *hr = (*stream)->SetSize(wanted);
    }
    if (FAILED(*hr))
        return ReadResult::StreamFailed;
    std::vector<uint8_t> chunk(kCopyChunk);
    uint64_t total = 0;
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        if (head->size() < 54)
            head->insert(head->end(), chunk.begin(),
                         chunk.begin() +
                             static_cast<std::ptrdiff_t>(std::min<size_t>(got, 54 - head->size())));
        *hr = (*stream)->Write(chunk.data(), static_cast<ULONG>(got), nullptr);
        if (FAILED(*hr))
            return ReadResult::StreamFailed;
        total += got;
    }
    // A file that changed length while it was read is read as it was found.
    if (std::ferror(file) || total != size)
        return ReadResult::CannotRead;
    *fileBytes = total;
    *hr = (*stream)->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    return SUCCEEDED(*hr) ? ReadResult::Ok : ReadResult::StreamFailed;
}

// Copies the first `size` bytes of the stream (the file the engine wrote; the stream may be
// longer) into `file`. HRESULT_FROM_WIN32(ERROR_INVALID_DATA) when the stream holds fewer.
HRESULT CopyStreamToFile(IStream* stream, ULONG64 size, std::FILE* file, bool* written) {
    *written = true;
    HRESULT hr = stream->Seek(Offset(0), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<ULONG64>(size, kCopyChunk)));
    for (ULONG64 done = 0; done < size;) {
        const ULONG want = static_cast<ULONG>(std::min<ULONG64>(size - done, chunk.size()));
        ULONG read = 0;
        hr = stream->Read(chunk.data(), want, &read);
        if (FAILED(hr))
            return hr;
        if (read != want)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        if (std::fwrite(chunk.data(), 1, read, file) != read) {
            *written = false;
            return S_OK;
        }
        done += read;
    }
    return S_OK;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace adjust_tool;
    Options options;
    std::string error;
    switch (ParseArguments(argc, argv, &options, &error)) {
        case Parsed::Help:
            std::fputs(UsageText(), stdout);
            return 0;
        case Parsed::Usage:
            std::fprintf(stderr, "tamoscn-adjust: %s\n%s", error.c_str(), UsageText());
            return 2;
        case Parsed::Run:
            break;
    }

    try {
        ComPtr<IStream> source;
        std::vector<uint8_t> head;
        uint64_t fileBytes = 0;
        HRESULT hr = S_OK;
        switch (ReadFileIntoStream(options.input, &source, &head, &fileBytes, &hr)) {
            case ReadResult::Ok:
                break;
            case ReadResult::CannotRead:
                return Fail("cannot read " + options.input);
            case ReadResult::TooLarge:
                return Fail(options.input + " is too large");
            case ReadResult::StreamFailed:
                return Fail("cannot make a memory stream: " + DescribeFailure(hr));
        }
        hr = CheckInputLength(head.data(), head.size(), fileBytes);
        if (FAILED(hr)) {
            return Fail(options.input +
                        " is shorter than its headers declare: " + DescribeFailure(hr));
        }

        ComPtr<IStream> destination;
        hr = CreateStreamOnHGlobal(nullptr, TRUE, destination.put());
        if (FAILED(hr))
            return Fail("cannot make a memory stream: " + DescribeFailure(hr));

        ULONG64 size = 0;
        hr = AdjustBitmapStream(options.brightness, options.contrast, source.get(),
                                destination.get(), &size, options.cropLeft, options.cropTop,
                                options.cropWidth, options.cropHeight);
        if (FAILED(hr))
            return Fail("cannot adjust " + options.input + ": " + DescribeFailure(hr));
        source.reset();  // the page is no longer needed while the result is saved

        HRESULT copied = S_OK;
        const bool saved = WriteFileWhole(
            options.output,
            [&](std::FILE* file) {
                bool written = true;
                copied = CopyStreamToFile(destination.get(), size, file, &written);
                return SUCCEEDED(copied) && written;
            },
            &error);
        if (FAILED(copied))
            return Fail("cannot read the adjusted image: " + DescribeFailure(copied));
        if (!saved)
            return Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    return 0;
}
