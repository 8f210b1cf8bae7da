// AdjustBitmapStream on arbitrary bytes. The input is a 25-byte prefix (flags, brightness,
// contrast, crop left, top, width, height) followed by the source bitmap file; the depth in
// the file's header picks the grey or the colour-matrix path, the host GDI+ stand-in decodes.
//
// Checked after every call: a success leaves a whole file of the reported size; a failure
// leaves the caller's byte size alone unless a writer ran, and then tells what the destination
// holds; nothing written is larger than 3 x the input + 4 KiB; every GDI+ object and every
// byte of memory taken during the call is given back.
#include <cstdint>
#include <vector>

#include "engine/adjust_bitmap_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr ULONG64 kUntouched = 0xDEADBEEFCAFEF00Dull;

void AdjustOnce(FuzzInput& input) {
    const uint8_t flags = input.Byte();
    LONG brightness = input.Long();
    LONG contrast = input.Long();
    const LONG cropLeft = input.Long();
    const LONG cropTop = input.Long();
    const LONG cropWidth = input.Long();
    const LONG cropHeight = input.Long();
    // Most settings are in the item's own range; bit 0 lets the raw 32-bit values through.
    if (!(flags & 1)) {
        brightness %= 1001;
        contrast %= 1001;
    }
    const bool crop = (flags & 2) != 0;

    const std::vector<uint8_t> file = input.Rest();
    if (!FuzzImageWithinBound(file))
        return;
    ComPtr<IStream> source = FuzzStreamWith(file);
    ComPtr<IStream> destination = FuzzStreamWith({});
    if (!source || !destination)
        return;
    ULONG64 byteSize = kUntouched;
    const HRESULT hr = AdjustBitmapStream(brightness, contrast, source.get(), destination.get(),
                                          &byteSize, crop ? cropLeft : 0, crop ? cropTop : 0,
                                          crop ? cropWidth : 0, crop ? cropHeight : 0);
    FUZZ_CHECK(hr == S_OK || FAILED(hr));  // no other success code is defined
    if (hr == S_OK)
        FUZZ_CHECK(byteSize != kUntouched);
    const ULONG64 written = FuzzStreamSize(destination.get());
    FUZZ_CHECK(written <= 3 * static_cast<ULONG64>(file.size()) + 4096);
    if (hr == S_OK)
        FuzzCheckWrittenBitmap(destination.get(), byteSize);
    else if (byteSize == kUntouched)
        FUZZ_CHECK(written == 0);  // no writer ran: nothing written
    else
        FUZZ_CHECK(byteSize == written);  // a writer ran: the bytes it delivered
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, AdjustOnce);
}
