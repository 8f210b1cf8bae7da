// AdjustPage on arbitrary bytes, in a registered page form (engine/page_forms.h) the flags
// pick: bit 3, 5 and 6 make the form's row (modulo the rows: 0 the bitmap file, 1 the DIB).
// The input is a 25-byte prefix (flags, brightness, contrast, crop left, top, width, height)
// followed by the source page; for the bitmap forms the depth in the header picks the grey or
// the colour-matrix path, the host GDI+ stand-in decodes.
//
// Checked after every call: a success leaves a whole file of the reported size; a failure
// leaves the caller's byte size alone unless a writer ran, and then tells what the destination
// holds; nothing written is larger than 3 x the input + 4 KiB; every GDI+ object and every
// byte of memory taken during the call is given back. Flag bit 4 puts the source in the
// project's memory stream (read in place, as the filter's buffer is) rather than an HGLOBAL
// one. With flag bit 2 the same input also goes through the colour path's decoder route
// (forced), which must give the same answer, size and bytes as the route the page took (a plain
// page read in place is mapped through the level table, whose levels are the host drawing's),
// but for the fourth byte of 32-bit pixels: the table route keeps the source's, the host's
// drawing writes its own. With flag bit 3 the bytes are a DIB (no file header): a success
// leaves a DIB of the reported size, and the file holding that DIB (a file header put in
// front) gives the same bytes after its own file header; the routes are compared on files.
// A page of another form leaves what it reports, within the same bound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/adjust_page.h"
#include "engine/dib/dib_page.h"
#include "engine/page_forms.h"
#include "engine/source_checks.h"
#include "fuzz/fuzz_support.h"
#include "platform/bitmap_format.h"
#include "platform/little_endian.h"
#include "platform/memory_stream.h"

namespace {

struct Outcome {
    HRESULT hr = E_FAIL;
    ULONG64 byteSize = 0;
    std::vector<uint8_t> bytes;
};

// The source in an HGLOBAL stream, or with `inPlace` in the project's memory stream, whose
// bytes a plain colour page is mapped from where they lie (the filter's buffer).
ComPtr<IStream> SourceWith(const std::vector<uint8_t>& file, bool inPlace) {
    if (!inPlace)
        return FuzzStreamWith(file);
    ComPtr<IStream> stream;
    if (FAILED(CreateMemoryStream(stream.put())) || !stream)
        return {};
    ULONG written = 0;
    if (!file.empty() &&
        FAILED(stream->Write(file.data(), static_cast<ULONG>(file.size()), &written)))
        return {};
    return stream;
}

const PageForm& FileForm() {
    return *RegisteredPageForms().ForItemFormat(WiaImgFmt_BMP);
}
const PageForm& DibForm() {
    return *RegisteredPageForms().ForItemFormat(WiaImgFmt_MEMORYBMP);
}

Outcome Adjust(const PageForm& form, const std::vector<uint8_t>& file, const Adjustment& adjustment,
               bool inPlace) {
    Outcome outcome;
    ComPtr<IStream> source = SourceWith(file, inPlace);
    ComPtr<IStream> destination = FuzzStreamWith({});
    if (!source || !destination)
        return outcome;
    const PageAnswer answer = AdjustPage(form, source.get(), destination.get(), adjustment);
    outcome.hr = answer.code;
    outcome.byteSize = answer.sizeTold;
    // Adjusted is S_OK and nothing else; a refusal or a failure carries a failing code.
    FUZZ_CHECK(answer.IsAdjusted() == (outcome.hr == S_OK));
    FUZZ_CHECK(answer.IsAdjusted() || FAILED(outcome.hr));
    const ULONG64 written = FuzzStreamSize(destination.get());
    FUZZ_CHECK(written <= 3 * static_cast<ULONG64>(file.size()) + 4096);
    const bool dib = &form == &DibForm() && !BeginsWithFileHeader(file.data(), file.size());
    if (answer.IsAdjusted() && dib) {
        FuzzCheckWrittenDib(destination.get(), outcome.byteSize);
    } else if (answer.IsAdjusted() && (&form == &FileForm() || &form == &DibForm())) {
        FuzzCheckWrittenBitmap(destination.get(), outcome.byteSize);
    } else if (answer.IsAdjusted()) {
        FUZZ_CHECK(outcome.byteSize == written);
    } else if (answer.IsRefused()) {
        // A check refused before the destination was touched, and names itself.
        FUZZ_CHECK(written == 0 && outcome.byteSize == 0 && answer.check != nullptr);
    } else {
        FUZZ_CHECK(outcome.byteSize == written);  // the bytes that reached the destination
    }
    outcome.bytes = FuzzStreamBytes(destination.get());
    return outcome;
}

// The file holding an adjusted DIB: its output is the DIB's after a file header.
void CheckAsTheFile(const std::vector<uint8_t>& dib, Adjustment adjustment, const Outcome& asDib,
                    bool inPlace) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof(header));  // the DIB's success says it is there
    std::vector<uint8_t> file(sizeof(BITMAPFILEHEADER), 0);
    bitmap_format::StoreFileHeader(
        bitmap_format::FileHeaderFor(static_cast<DWORD>(dib.size() + file.size()),
                                     static_cast<DWORD>(DibPixelOffset(header) + file.size())),
        file.data());
    file.insert(file.end(), dib.begin(), dib.end());
    const Outcome asFile = Adjust(FileForm(), file, adjustment, inPlace);
    FUZZ_CHECK(asFile.hr == S_OK);
    FUZZ_CHECK(asFile.byteSize == asDib.byteSize + sizeof(BITMAPFILEHEADER));
    FUZZ_CHECK(std::vector<uint8_t>(asFile.bytes.begin() + sizeof(BITMAPFILEHEADER),
                                    asFile.bytes.end()) == asDib.bytes);
}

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
    const bool inPlace = (flags & 16) != 0;

    const std::vector<uint8_t> file = input.Rest();
    if (!FuzzImageWithinBound(file))
        return;
    Adjustment adjustment;
    adjustment.brightness = brightness;
    adjustment.contrast = contrast;
    if (crop)
        adjustment.crop = {cropLeft, cropTop, cropWidth, cropHeight};
    const PageFormList& forms = RegisteredPageForms();
    const size_t row = (((flags >> 3) & 1) | ((flags >> 4) & 6)) % forms.count;
    const PageForm& form = forms.rows[row];
    const Outcome taken = Adjust(form, file, adjustment, inPlace);
    if (&form == &DibForm() && !BeginsWithFileHeader(file.data(), file.size())) {
        if (taken.hr == S_OK)
            CheckAsTheFile(file, adjustment, taken, inPlace);
        return;
    }
    if (!(flags & 4) || (&form != &FileForm() && &form != &DibForm()))
        return;
    adjustment.route = ColourRoute::kDecoderWholePage;
    const Outcome decoded = Adjust(form, file, adjustment, inPlace);
    FUZZ_CHECK(taken.hr == decoded.hr);
    FUZZ_CHECK(taken.byteSize == decoded.byteSize);
    FUZZ_CHECK(taken.bytes.size() == decoded.bytes.size());
    const bool fourthBytes = file.size() >= 30 && file[28] == 32 && file[29] == 0;
    const size_t pixelsAt =
        taken.bytes.size() >= 14 ? little_endian::Read32(taken.bytes.data() + 10) : 0;
    for (size_t i = 0; i < taken.bytes.size() && i < decoded.bytes.size(); ++i)
        if (!(fourthBytes && i >= pixelsAt && (i - pixelsAt) % 4 == 3))
            FUZZ_CHECK(taken.bytes[i] == decoded.bytes[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRunChecked(data, size, AdjustOnce);
}
