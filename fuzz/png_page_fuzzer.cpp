// AdjustPngPage on arbitrary bytes. The input is a 9-byte prefix (flags, brightness, contrast)
// followed by the PNG file. Flag bit 1 puts right every chunk's CRC that a whole chunk frame
// holds before the call, so that mutations get past the CRC check to the header, the inflating,
// the filters and the writing; bit 0 lets the raw 32-bit settings through.
//
// Checked after every call: a success leaves exactly the size told in the destination, a PNG
// file the form itself reads again with the source's header; a refusal or failure before the
// writing leaves the destination empty; a failure tells the bytes the destination holds; the
// output is no larger than the declared image data deflated at worst plus the source's own
// chunks; every byte of memory taken is given back.
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "engine/png/png_format.h"
#include "engine/png/png_page.h"
#include "engine/png/png_read.h"
#include "fuzz/fuzz_support.h"

namespace {

// The inputs tried: files whose header declares more inflated data than this are skipped
// (the hostile-file table and the unit tests cover large declarations).
constexpr uint64_t kFuzzImageBytes = uint64_t{1} << 20;

void FixCrcs(std::vector<uint8_t>& file) {
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = png_format::Read32(&file[at]);
        if (length > file.size() - at - 12)
            return;
        png_format::Store32(&file[at + 8 + length],
                            png_format::ChunkCrc(&file[at + 4], 4 + length));
        at += 12 + length;
    }
}

bool WithinBound(const std::vector<uint8_t>& file) {
    if (file.size() < 33)
        return true;
    PngHeader header;
    if (ReadPngHeader(&file[16], &header))
        return true;  // refused at once
    return header.imageBytes <= kFuzzImageBytes;
}

void AdjustOnce(FuzzInput& input) {
    const uint8_t flags = input.Byte();
    LONG brightness = input.Long();
    LONG contrast = input.Long();
    if (!(flags & 1)) {
        brightness %= 1001;
        contrast %= 1001;
    }
    std::vector<uint8_t> file = input.Rest();
    if (flags & 2)
        FixCrcs(file);
    if (!WithinBound(file))
        return;
    ComPtr<IStream> destination = FuzzStreamWith({});
    if (!destination)
        return;
    const uint8_t empty = 0;
    const BYTE* bytes = file.empty() ? &empty : file.data();
    const PageAnswer answer =
        AdjustPngPage(bytes, file.size(), destination.get(), Adjustment(brightness, contrast));
    const ULONG64 written = FuzzStreamSize(destination.get());
    if (answer.IsRefused()) {
        FUZZ_CHECK(answer.check != nullptr);
        FUZZ_CHECK(written == 0);
        return;
    }
    if (answer.IsFailed()) {
        FUZZ_CHECK(FAILED(answer.code));
        FUZZ_CHECK(answer.sizeTold == written);
        return;
    }
    FUZZ_CHECK(answer.code == S_OK);
    FUZZ_CHECK(answer.sizeTold == written);
    const std::vector<uint8_t> made = FuzzStreamBytes(destination.get());
    PngPage source;
    FUZZ_CHECK(ReadPngPage(bytes, file.size(), &source).Goes());
    const uint64_t image = source.layout.header.imageBytes;
    FUZZ_CHECK(made.size() <=
               file.size() + compressBound(static_cast<uLong>(image)) + image / 4096 + 4096);
    PngPage again;
    FUZZ_CHECK(ReadPngPage(made.data(), made.size(), &again).Goes());
    FUZZ_CHECK(std::memcmp(&made[16], &file[16], 13) == 0);  // IHDR's values
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, AdjustOnce);
}
