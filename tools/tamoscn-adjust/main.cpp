// tamoscn-adjust [--brightness N] [--contrast N] [--crop LEFT,TOP,WIDTH,HEIGHT] IN.bmp OUT.bmp
//
// Reads the whole input into a memory stream, runs AdjustBitmapStream into another and saves
// the file it wrote. Exit 0 on success, 1 when reading, the adjustment or saving fails, 2 for
// bad usage.
#include <cstdio>
#include <string>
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

HRESULT StreamFromBytes(const std::vector<uint8_t>& bytes, ComPtr<IStream>* stream) {
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream->put());
    if (FAILED(hr))
        return hr;
    if (!bytes.empty()) {
        hr = (*stream)->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        if (FAILED(hr))
            return hr;
    }
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return (*stream)->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// The first `size` bytes of the stream: the file the engine wrote (the stream may be longer).
HRESULT BytesFromStream(IStream* stream, ULONG64 size, std::vector<uint8_t>* bytes) {
    if (size > 0xFFFFFFFFull)
        return E_OUTOFMEMORY;
    bytes->assign(static_cast<size_t>(size), 0);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    ULONG read = 0;
    hr = stream->Read(bytes->data(), static_cast<ULONG>(size), &read);
    if (FAILED(hr))
        return hr;
    return read == size ? S_OK : HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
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

    std::vector<uint8_t> input;
    if (!ReadWholeFile(options.input, &input))
        return Fail("cannot read " + options.input);
    if (input.size() > 0xFFFFFFFFull)
        return Fail(options.input + " is too large");
    HRESULT hr = CheckInputLength(input);
    if (FAILED(hr)) {
        return Fail(options.input + " is shorter than its headers declare: " + DescribeFailure(hr));
    }

    try {
        ComPtr<IStream> source;
        ComPtr<IStream> destination;
        hr = StreamFromBytes(input, &source);
        if (SUCCEEDED(hr))
            hr = CreateStreamOnHGlobal(nullptr, TRUE, destination.put());
        if (FAILED(hr))
            return Fail("cannot make a memory stream: " + DescribeFailure(hr));

        ULONG64 size = 0;
        hr = AdjustBitmapStream(options.brightness, options.contrast, source.get(),
                                destination.get(), &size, options.cropLeft, options.cropTop,
                                options.cropWidth, options.cropHeight);
        if (FAILED(hr))
            return Fail("cannot adjust " + options.input + ": " + DescribeFailure(hr));

        std::vector<uint8_t> output;
        hr = BytesFromStream(destination.get(), size, &output);
        if (FAILED(hr))
            return Fail("cannot read the adjusted image: " + DescribeFailure(hr));
        if (!WriteFileWhole(options.output, output, &error))
            return Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    return 0;
}
