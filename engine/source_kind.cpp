#include "engine/source_kind.h"

#include <initializer_list>

#include "engine/source_bytes.h"
#include "platform/bitmap_format.h"

namespace {

HRESULT NotAdjustable(RefusalNote* refusal, const char* check) {
    return Refuse(refusal, check, HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
}

using bitmap_format::Masks;

// S_OK for BI_RGB, and for BI_BITFIELDS whose masks at `masksAt` are one of `accepted`;
// NotAdjustable for any other compression or masks. The masks are read only for bit fields.
HRESULT CheckBitFields(IStream* source, ULONG64 masksAt, DWORD compression,
                       std::initializer_list<Masks> accepted, RefusalNote* refusal) {
    if (compression == BI_RGB)
        return S_OK;
    if (compression != BI_BITFIELDS)
        return NotAdjustable(refusal, refusal_check::kKindNotAdjusted);
    DWORD fields[3] = {};
    const HRESULT hr = ReadSourceAt(source, masksAt, fields, sizeof(fields), refusal);
    if (FAILED(hr))
        return hr;
    const Masks masks{fields[0], fields[1], fields[2]};
    for (const Masks& each : accepted)
        if (masks == each)
            return S_OK;
    return NotAdjustable(refusal, refusal_check::kMasksNotAdjusted);
}

}  // namespace

HRESULT CheckSourceKind(IStream* source, const SourceView& view, const BITMAPINFOHEADER& header,
                        RefusalNote* refusal) {
    if (!source)
        return E_INVALIDARG;
    // The platform's decoder chooses its codec from the bytes' own signature: without this, a
    // TIFF, JPEG or PNG would run another codec inside the service, and the bytes at the
    // place of the info header would set the size of what is drawn. A DIB reaches a decoder
    // only behind a file header of the engine's own (dib_file_stream.h).
    if (view.form == SourceForm::kBitmapFile) {
        WORD signature = 0;
        const HRESULT hr = ReadSourceAt(source, 0, &signature, sizeof(signature), refusal);
        if (FAILED(hr))
            return hr;
        if (signature != kBitmapFileType)
            return RefuseInvalidData(refusal, refusal_check::kNoBitmapFile);
    }
    const ULONG64 masksAt = view.infoAt + bitmap_format::kMasksAfterInfo;

    const DWORD compression = header.biCompression;
    switch (header.biBitCount) {
        case 1:
        case 8:
        case 24:
            // Run-length data never reaches a decoder: decoders leave the pixels that its
            // codes skip as whatever memory held (process memory, or an earlier user's image,
            // in the output), and a few bytes of codes can declare a page of gigabytes.
            // BI_JPEG, BI_PNG and unknown compressions are nothing these paths adjust. 24-bit
            // bit fields are no layout a scanner delivers.
            return compression == BI_RGB ? S_OK
                                         : NotAdjustable(refusal, refusal_check::kKindNotAdjusted);
        case 16:
            // 5-5-5 as BI_RGB; other 16-bit masks: one decoder loads some of them as 32-bit
            // pixels whose colours are not decoded by the masks, another refuses them.
            return CheckBitFields(source, masksAt, compression,
                                  {bitmap_format::kMasks555, bitmap_format::kMasks565}, refusal);
        case 32:
            // Only blue-green-red in whole bytes (what scanners deliver). Some decoders place
            // other orders right, others refuse them, and one reads outside a bottom-up
            // x-b-g-r file and takes the process down: one verdict for every platform, and no
            // decoder is handed a file it faults on. An alpha mask is not examined: decoders
            // ignore it.
            return CheckBitFields(source, masksAt, compression, {bitmap_format::kMasks32}, refusal);
        default:
            // 2 bits: one decoder refuses them (as out of memory), another turns them into
            // 32 bits; the engine refuses them with a code that names the cause.
            // 4 bits, plain or run-length: drawn into the 16-colour halftone palette of a
            // 4-bit destination on one platform (a quantised, wrong picture), black on another,
            // and written at 24 bits it would be an output six times its input.
            // Any other count is no bitmap depth.
            return NotAdjustable(refusal, refusal_check::kKindNotAdjusted);
    }
}
