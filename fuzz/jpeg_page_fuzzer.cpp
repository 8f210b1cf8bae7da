// AdjustJpegPage on arbitrary bytes. The input is a 9-byte prefix (flags, brightness,
// contrast) followed by the JPEG file.
//
// Checked after every call: an adjusted page leaves exactly the size told in the destination,
// a file the engine's own check and decoder take, with the source's width, height and
// components, written as baseline, and no larger than its input justifies (the check admits
// at most 8 blocks per byte of coded data; a block costs at most 208 bytes); a refusal leaves
// the destination untouched; a failure tells what the destination holds. With flag bit 1 the
// same input runs twice and must give the same bytes.
#include <cstdint>
#include <vector>

#include "engine/jpeg/jpeg_decoder.h"
#include "engine/jpeg/jpeg_page.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Outcome {
    PageAnswer answer;
    std::vector<uint8_t> bytes;
};

Outcome Adjust(const std::vector<uint8_t>& file, const Adjustment& adjustment) {
    Outcome outcome;
    ComPtr<IStream> destination = FuzzStreamWith({});
    if (!destination)
        return outcome;
    outcome.answer = AdjustJpegPage(file.data(), file.size(), destination.get(), adjustment);
    outcome.bytes = FuzzStreamBytes(destination.get());
    const PageAnswer& a = outcome.answer;
    FUZZ_CHECK(a.IsAdjusted() || a.IsRefused() || a.IsFailed());
    if (a.IsRefused()) {
        FUZZ_CHECK(a.check != nullptr);
        FUZZ_CHECK(FAILED(a.code));
        FUZZ_CHECK(outcome.bytes.empty());
    } else if (a.IsFailed()) {
        FUZZ_CHECK(FAILED(a.code));
        FUZZ_CHECK(a.sizeTold == outcome.bytes.size());
    } else {
        FUZZ_CHECK(a.code == S_OK);
        FUZZ_CHECK(a.sizeTold == outcome.bytes.size());
        FUZZ_CHECK(outcome.bytes.size() <= 4096 + file.size() + 8 * 208 * uint64_t{file.size()});
        // The engine's own output is a JPEG it takes, of the same frame.
        jpeg::Frame source, written;
        FUZZ_CHECK(!jpeg::CheckJpegFile(file.data(), file.size(), &source).Refused());
        const jpeg::Refusal r =
            jpeg::CheckJpegFile(outcome.bytes.data(), outcome.bytes.size(), &written);
        FUZZ_CHECK(!r.Refused());
        FUZZ_CHECK(!written.progressive);
        FUZZ_CHECK(written.width == source.width && written.height == source.height);
        FUZZ_CHECK(written.count == source.count);
        jpeg::Planes planes;
        jpeg::Refusal decodeRefusal;
        const HRESULT hr = jpeg::DecodeJpeg(outcome.bytes.data(), outcome.bytes.size(), written,
                                            &planes, &decodeRefusal);
        FUZZ_CHECK(hr == S_OK || hr == E_OUTOFMEMORY);
    }
    return outcome;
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
    if (!FuzzImageWithinBound(file))  // pages declaring more pixels than kFuzzJpegPixels
        return;
    const Adjustment adjustment(brightness, contrast);
    const Outcome first = Adjust(file, adjustment);
    if (!(flags & 2))
        return;
    const Outcome again = Adjust(file, adjustment);
    FUZZ_CHECK(again.answer.outcome == first.answer.outcome);
    FUZZ_CHECK(again.bytes == first.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, AdjustOnce);
}
