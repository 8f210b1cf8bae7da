#include "engine/source_kind.h"

#include "platform/bitmap_format.h"
#include "platform/stream_size.h"

namespace {

// Exactly `count` bytes at `offset`: one seek from the start, then one read. A header cut short
// (refused, ERROR_INVALID_DATA) when the stream ends first; a failing seek or read's own HRESULT.
HRESULT ReadSourceAt(IStream* source, ULONG64 offset, void* bytes, ULONG count,
                     RefusalNote* refusal) {
    HRESULT hr = SeekTo(source, offset);
    if (FAILED(hr))
        return hr;
    ULONG read = 0;
    hr = source->Read(bytes, count, &read);
    if (FAILED(hr))
        return hr;
    if (read == count)
        return S_OK;
    return RefuseInvalidData(refusal, refusal_check::kHeaderCutShort);
}

HRESULT NotAdjustable(RefusalNote* refusal, const char* check) {
    return Refuse(refusal, check, HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT));
}

}  // namespace

HRESULT CheckSourceKind(IStream* source, const SourceView& view, const BITMAPINFOHEADER& header,
                        RefusalNote* refusal, const PageKind** kind) {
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
    // The kind's row (page_kinds.cpp says why each kind is taken or not); masks are read only
    // for a bit count that has bit-field kinds.
    const DWORD compression = header.biCompression;
    bitmap_format::Masks masks{};
    if (compression == BI_BITFIELDS) {
        if (!HasBitFieldKind(header.biBitCount))
            return NotAdjustable(refusal, refusal_check::kKindNotAdjusted);
        DWORD fields[3] = {};
        const HRESULT hr = ReadSourceAt(source, view.infoAt + bitmap_format::kMasksAfterInfo,
                                        fields, sizeof(fields), refusal);
        if (FAILED(hr))
            return hr;
        masks = {fields[0], fields[1], fields[2]};
    }
    const PageKind* found = FindPageKind(header.biBitCount, compression, masks);
    if (!found)
        return NotAdjustable(refusal, compression == BI_BITFIELDS
                                          ? refusal_check::kMasksNotAdjusted
                                          : refusal_check::kKindNotAdjusted);
    if (kind)
        *kind = found;
    return S_OK;
}
