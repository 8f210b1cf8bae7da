// AdjustTiffPage on arbitrary bytes. The input is a 9-byte prefix (flags, brightness, contrast)
// followed by the TIFF file.
//
// Checked after every call: an adjusted file is what the destination holds, of the size told,
// within what the source's pages justify (CeilingFor), and itself a TIFF file the engine reads,
// with as many pages;
// a refusal names its check, has one of the two refusal codes and leaves the destination
// empty; a failure tells the bytes the destination holds; every byte of memory taken during
// the call is given back (FuzzRunChecked).
#include <cstdint>
#include <vector>

#include "engine/tiff/tiff_layout.h"
#include "engine/tiff/tiff_page.h"
#include "fuzz/fuzz_support.h"

namespace {

// A ceiling the input justifies, coarser than the engine's own bound and worked out apart from
// it: the source and a quarter more (its offsets widened, its values aligned), 4 KiB, and for
// every page whose strips or tiles are encoded again one and a half times its declared decoded
// bytes (the worst of the codecs: LZW's 12-bit codes, a clear code now and then) and 16 bytes
// a chunk.
uint64_t CeilingFor(const TiffLayout& layout, size_t size) {
    uint64_t ceiling = uint64_t{size} + size / 4 + 4096;
    for (uint32_t p = 0; p < layout.PageCount(); ++p) {
        const TiffPage& page = layout.Page(p);
        if (!page.Decoded())
            continue;
        for (uint32_t i = 0; i < page.chunks; ++i) {
            const uint64_t bytes = page.ChunkRowBytes() * page.ChunkRows(i);
            ceiling += bytes * 3 / 2 + bytes / 2048 + 16;
        }
    }
    return ceiling;
}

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
    const std::vector<uint8_t> adjusted = FuzzStreamBytes(destination.get());
    TiffLayout source, output;
    FUZZ_CHECK(source.Read(file.data(), file.size()).Ok());
    FUZZ_CHECK(held <= CeilingFor(source, file.size()));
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
