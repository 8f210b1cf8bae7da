// tamoscn-adjust [--brightness N] [--contrast N] [--crop LEFT,TOP,WIDTH,HEIGHT] IN.bmp OUT.bmp
//
// Gives the engine the input through a read-only stream over the file mapped into memory and
// lets it write straight into a temporary file beside the output, renamed into place once it
// is whole: the tool copies neither the page nor the result itself. Exit 0 on success, 1 when
// reading, the adjustment or saving fails, 2 for bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/adjust_bitmap_stream.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/stream_size.h"
#include "tools/common/file_streams.h"
#include "tools/tamoscn-adjust/adjust_options.h"
#include "tools/tool_version.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "tamoscn-adjust: %s\n", message.c_str());
    return 1;
}

// The file's first 54 bytes (fewer when it is shorter), the stream left at its start.
HRESULT ReadHead(IStream* stream, std::vector<uint8_t>* head) {
    head->assign(54, 0);
    ULONG read = 0;
    HRESULT hr = stream->Read(head->data(), 54, &read);
    if (FAILED(hr))
        return hr;
    head->resize(read);
    return SeekTo(stream, 0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace adjust_tool;
    using namespace tool_files;
    if (VersionRequested(argc, argv))
        return std::fputs(VersionLine("tamoscn-adjust").c_str(), stdout) < 0;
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
        uint64_t fileBytes = 0;
        HRESULT hr = OpenFileReadStream(options.input, source.put(), &fileBytes);
        if (FAILED(hr))
            return Fail("cannot read " + options.input + ": " + DescribeFailure(hr));
        if (fileBytes > 0xFFFFFFFFull)
            return Fail(options.input + " is too large");
        std::vector<uint8_t> head;
        hr = ReadHead(source.get(), &head);
        if (FAILED(hr))
            return Fail("cannot read " + options.input + ": " + DescribeFailure(hr));
        hr = CheckInputLength(head.data(), head.size(), fileBytes);
        if (FAILED(hr)) {
            return Fail(options.input +
                        " is shorter than its headers declare: " + DescribeFailure(hr));
        }

        bool adjusted = false;
        hr = WriteStreamFileWhole(
            options.output,
            [&](IStream* destination) {
                ULONG64 size = 0;
                HRESULT result =
                    AdjustBitmapStream(source.get(), destination, options.adjustment, &size);
                if (FAILED(result))
                    return result;
                adjusted = true;
                source.reset();  // the page is no longer needed while the result is saved
                // The file is what the engine wrote, however far the stream was grown.
                ULARGE_INTEGER end;
                end.QuadPart = size;
                return destination->SetSize(end);
            },
            &error);
        if (FAILED(hr) && !adjusted && error.empty())
            return Fail("cannot adjust " + options.input + ": " + DescribeFailure(hr));
        if (FAILED(hr))
            return Fail((error.empty() ? "cannot write " + options.output : error) + ": " +
                        DescribeFailure(hr));
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    return 0;
}
