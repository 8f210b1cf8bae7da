/*
 * Reads a bitmap's headers from the start of a stream and works out where its info header and
 * pixels lie. ReadSourceView seeks once, and ReadWhole then reads on from wherever the stream
 * stands, so the order of the reads is what places each header. A file's pixel offset is taken as
 * stated, while a DIB's is computed by DibPixelOffset from a header whose size has been checked
 * first.
 */
#include "engine/source_view.h"

#include <cstring>

#include "platform/bitmap_format.h"
#include "platform/stream_size.h"

namespace {

using bitmap_format::kMasksBytes;

// Exactly `count` bytes from where the stream stands, or a header cut short when it ends first.
HRESULT ReadWhole(IStream* source, void* bytes, ULONG count, RefusalNote* refusal) {
    ULONG read = 0;
    const HRESULT hr = source->Read(bytes, count, &read);
    if (FAILED(hr))
        return hr;
    return read < count ? RefuseInvalidData(refusal, refusal_check::kHeaderCutShort) : S_OK;
}

}  // namespace

uint64_t DibPixelOffset(const BITMAPINFOHEADER& header) {
    uint64_t entries = header.biClrUsed;
    if (entries == 0 && header.biBitCount >= 1 && header.biBitCount <= 8)
        entries = uint64_t{1} << header.biBitCount;
    // Longer headers hold the masks within biSize, so counting them again would shift the pixels.
    // A 40-byte header with bit fields at 16 bits and no palette gives 40 + 12 = 52; one at 8 bits
    // with biClrUsed 0 gives 40 + 256 x 4 = 1064.
    const uint64_t masks =
        header.biSize == sizeof(BITMAPINFOHEADER) && header.biCompression == BI_BITFIELDS
            ? kMasksBytes
            : 0;
    return uint64_t{header.biSize} + masks + entries * sizeof(RGBQUAD);
}

HRESULT ReadSourceView(IStream* source, SourceForm form, BITMAPINFOHEADER* header, SourceView* view,
                       RefusalNote* refusal) {
    if (!source || !header || !view)
        return E_INVALIDARG;
    std::memset(header, 0, sizeof(*header));
    HRESULT hr = SeekTo(source, 0);
    if (FAILED(hr))
        return hr;
    view->form = form;
    if (form == SourceForm::kBitmapFile) {
        BITMAPFILEHEADER file;
        std::memset(&file, 0, sizeof(file));
        hr = ReadWhole(source, &file, sizeof(file), refusal);
        if (FAILED(hr))
            return hr;
        view->infoAt = bitmap_format::kFileHeaderBytes;
        view->pixelsAt = file.bfOffBits;
        return ReadWhole(source, header, sizeof(*header), refusal);
    }

    hr = ReadWhole(source, header, sizeof(*header), refusal);
    if (FAILED(hr))
        return hr;
    if (header->biSize < kLeastInfoHeaderBytes || header->biSize > kMostInfoHeaderBytes)
        return RefuseInvalidData(refusal, refusal_check::kNoDibHeader);
    const uint64_t pixelsAt = DibPixelOffset(*header);
    // The file holding the DIB states the offset in 32 bits, after its own header.
    if (pixelsAt + bitmap_format::kFileHeaderBytes > UINT32_MAX)
        return RefuseInvalidData(refusal, refusal_check::kFileTooLarge);
    view->infoAt = 0;
    view->pixelsAt = static_cast<DWORD>(pixelsAt);
    return S_OK;
}
