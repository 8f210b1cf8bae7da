// tamoscn-adjust [--brightness N] [--contrast N] [--crop LEFT,TOP,WIDTH,HEIGHT] IN.bmp OUT.bmp
//
// Gives the engine the input through a read-only stream over the file mapped into memory, in
// the registered page form its content begins as (engine/page_forms.h; an extension that names
// another form disagrees), and lets it write straight into a temporary file beside the output,
// renamed into place once it is whole: the tool copies neither the page nor the result itself. Exit
// 0 on success, 1 when reading, the adjustment or saving fails, 2 for bad usage.
#include <cstdio>
#include <string>

#include "engine/adjust_page.h"
#include "engine/page_forms.h"
#include "platform/com_api.h"
#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tools/common/file_streams.h"
#include "tools/common/output_target.h"
#include "tools/common/tool_text.h"
#include "tools/tamoscn-adjust/adjust_options.h"
#include "tools/tool_version.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "tamoscn-adjust: %s\n", message.c_str());
    return 1;
}

// The registered form the mapped input begins as; null when none does.
const PageForm* FormOfContent(IStream* source) {
    const BYTE* bytes = nullptr;
    uint64_t size = 0;
    if (FAILED(MemoryStreamBytes(source, &bytes, &size)))
        return nullptr;
    return RegisteredPageForms().ForContent(bytes, static_cast<size_t>(size));
}

// Why the mapped input is no page of a registered form: other image forms are named, as the
// engine would only call them malformed.
std::string NoFormReason(IStream* source) {
    const BYTE* bytes = nullptr;
    uint64_t size = 0;
    if (FAILED(MemoryStreamBytes(source, &bytes, &size)))
        return "it cannot be read in place";
    const std::string why = tools_common::NotABitmapReason(bytes, static_cast<size_t>(size));
    return why.empty() ? "it is no page the engine reads" : why;
}

// The registered form the file name's extension names, when it names one.
const PageForm* FormOfExtension(const std::string& path) {
    const size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.')
        return nullptr;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return RegisteredPageForms().ForToolName(extension.c_str());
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

    // What the output and the input are, before anything is read or written: a path that is
    // no file is refused, and nothing is removed to make room.
    std::string outputTarget;
    if (!tools_common::ResolveOutputTarget(options.output, &outputTarget, &error))
        return Fail(error);
    if (const std::string problem = tools_common::InputKindProblem(options.input); !problem.empty())
        return Fail(problem);

    try {
        ComPtr<IStream> source;
        uint64_t fileBytes = 0;
        HRESULT hr = OpenFileReadStream(options.input, source.put(), &fileBytes);
        if (FAILED(hr))
            return Fail("cannot read " + options.input + ": " + DescribeFailure(hr));
        if (fileBytes > 0xFFFFFFFFull)
            return Fail(options.input + " is too large");
        const PageForm* form = FormOfContent(source.get());
        if (!form)
            return Fail(options.input + " is not a bitmap file: " + NoFormReason(source.get()) +
                        " (" + tools_common::Hex(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) + ")");
        const PageForm* named = FormOfExtension(options.input);
        if (named && named != form)
            return Fail(options.input + " is named a " + named->name + " but holds a " +
                        form->name + " (" +
                        tools_common::Hex(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) + ")");
        // How much of its declared data a file must hold is the engine's rule alone.

        bool ran = false;  // the engine answered
        PageAnswer answer;
        hr = WriteStreamFileWhole(
            options.output,
            [&](IStream* destination) {
                answer = AdjustPage(*form, source.get(), destination, options.adjustment);
                ran = true;
                if (!answer.IsAdjusted())
                    return FAILED(answer.code) ? answer.code : E_FAIL;
                source.reset();  // the page is no longer needed while the result is saved
                // The file is what the engine wrote, however far the stream was grown.
                ULARGE_INTEGER end;
                end.QuadPart = answer.sizeTold;
                return destination->SetSize(end);
            },
            &error);
        // The engine's answer says which it was: a check that refused the input, or a
        // failure of the work, the output's stream among it.
        if (FAILED(hr) && ran && answer.IsRefused())
            return Fail(std::string("refused: ") + answer.check + " (" +
                        tools_common::Hex(answer.code) + ")");
        if (FAILED(hr) && ran && answer.IsFailed() && error.empty())
            return Fail("failed writing " + options.output + ": " + DescribeFailure(hr));
        if (FAILED(hr))
            return Fail((error.empty() ? "cannot write " + options.output : error) + ": " +
                        DescribeFailure(hr));
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
    return 0;
}
