#include "tools/tamoscn-scan/scan_input.h"

#include <string>

#include "engine/page_forms.h"
#include "platform/little_endian.h"
#include "platform/memory_stream.h"
#include "tools/common/file_streams.h"
#include "tools/common/output_target.h"
#include "tools/common/tool_text.h"
#include "tools/tamoscn-scan/failure.h"

namespace {

using little_endian::Read32;

// A file the driver can send: a page file of a registered form other than the bitmap file (a
// JPEG file: the engine alone judges it, under whatever item format --format gives), or a
// bitmap file with its file header's signature and size and an info header.
std::string CheckPageFile(const uint8_t* file, size_t size) {
    const PageForm* form = RegisteredPageForms().ForContent(file, size);
    if (form && !IsBitmapFile(file, size))
        return std::string();
    if (const std::string why = tools_common::NotABitmapReason(file, size); !why.empty())
        return why;
    if (size < 54)
        return "shorter than a bitmap file's headers (54 bytes)";
    const uint32_t infoSize = Read32(file + 14);
    if (infoSize < 40)
        return "info header shorter than 40 bytes";
    const uint32_t offBits = Read32(file + 10);
    if (offBits > size)
        return "pixel offset lies past the end of the file";
    return std::string();
}

}  // namespace

bool IsBitmapFile(const uint8_t* file, size_t size) {
    return tools_common::NotABitmapReason(file, size).empty();
}

int OpenInput(const ScanOptions& options, ScanInput* input) {
    if (const std::string problem = tools_common::InputKindProblem(options.input); !problem.empty())
        return Fail("cannot read the input: " + problem);
    uint64_t fileBytes = 0;
    HRESULT opened = tool_files::OpenFileReadStream(options.input, input->file.put(), &fileBytes);
    const BYTE* bytes = nullptr;
    uint64_t size = 0;
    if (SUCCEEDED(opened))
        opened = MemoryStreamBytes(input->file.get(), &bytes, &size);
    if (FAILED(opened))
        return Fail("cannot read input file " + options.input + ": " + Code(opened));
    input->data = bytes;
    input->size = static_cast<size_t>(size);
    const std::string malformed = CheckPageFile(input->data, input->size);
    if (!malformed.empty())
        return Fail(options.input + " is not a bitmap file: " + malformed);
    input->bitmapFile = IsBitmapFile(input->data, input->size);
    return 0;
}
