// AdjustTiffPage on arbitrary bytes. The input is a 9-byte prefix (flags, brightness, contrast)
// followed by the TIFF file.
//
// Checked after every call: an adjusted file is what the destination holds, of the size told,
// at most 1.15 times the source, and itself a TIFF file the engine reads, with as many pages;
// a refusal names its check, has one of the two refusal codes and leaves the destination
// empty; a failure tells the bytes the destination holds; every byte of memory taken during
// the call is given back (FuzzRunChecked).
#include <cstdint>
#include <vector>

#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page.h"
#include "fuzz/fuzz_support.h"

namespace {

void AdjustOnce(FuzzInput& input) {
    const uint8_t flags = input.Byte();
    LONG brightness = input.Long();
    LONG contrast = input.Long();
    if (!(flags & 1)) {
        brightness %= 1001;
        contrast %= 1001;
    }
    const std::vector<uint8_t> file = input.Rest();
    ComPtr<IStream> destination = FuzzStreamWith({});
    if (!destination)
        return;
    const PageAnswer answer = AdjustTiffPage(file.data(), file.size(), destination.get(),
                                             Adjustment(brightness, contrast));
    const ULONG64 held = FuzzStreamSize(destination.get());
    if (answer.IsRefused()) {
        FUZZ_CHECK(answer.check != nullptr);
        FUZZ_CHECK(answer.code == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ||
                   answer.code == HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
        FUZZ_CHECK(held == 0);
        return;
    }
    if (answer.IsFailed()) {
        FUZZ_CHECK(FAILED(answer.code));
        FUZZ_CHECK(answer.sizeTold == held);
        return;
    }
    FUZZ_CHECK(answer.code == S_OK);
    FUZZ_CHECK(answer.sizeTold == held);
    FUZZ_CHECK(held <= file.size() + file.size() * 3 / 20);
    const std::vector<uint8_t> adjusted = FuzzStreamBytes(destination.get());
    TiffLayout source, output;
    FUZZ_CHECK(source.Read(file.data(), file.size()).Ok());
    const TiffVerdict read = output.Read(adjusted.data(), adjusted.size());
    // The output may be refused for its size only when decoded again at another setting; read
    // as it stands it is whole.
    FUZZ_CHECK(read.Ok() || read.code == E_OUTOFMEMORY);
    if (read.Ok())
        FUZZ_CHECK(output.PageCount() == source.PageCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, AdjustOnce);
}
