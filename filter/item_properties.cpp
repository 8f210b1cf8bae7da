// Item property readers (see item_properties.h).
#include "filter/item_properties.h"

#include <cstring>

namespace {

// One read of one property into `record`, which the caller clears.
HRESULT ReadOne(PROPID id, IWiaPropertyStorage* storage, PROPVARIANT* record) {
    PROPSPEC request;
    std::memset(&request, 0, sizeof(request));
    request.ulKind = PRSPEC_PROPID;
    request.propid = id;
    std::memset(record, 0, sizeof(*record));
    return storage->ReadMultiple(1, &request, record);
}

// A value of another type than asked for must not be taken: its pointer fields would be
// garbage. It is freed and reported as a mismatch.
HRESULT Mismatch(PROPVARIANT* record) {
    PropVariantClear(record);
    return DISP_E_TYPEMISMATCH;
}

}  // namespace

HRESULT ReadPropertyLong(PROPID id, IWiaPropertyStorage* storage, LONG* value) {
    PROPVARIANT record;
    HRESULT hr = ReadOne(id, storage, &record);
    if (SUCCEEDED(hr)) {
        if (record.vt == VT_I4) {
            *value = record.lVal;
        } else if (record.vt == VT_EMPTY) {
            *value = 0;  // a missing property reads as 0
        } else {
            return Mismatch(&record);
        }
    }
    PropVariantClear(&record);
    return hr;
}

HRESULT ReadPropertyGuid(PROPID id, IWiaPropertyStorage* storage, GUID* value) {
    if (!value || !storage)
        return E_INVALIDARG;
    PROPVARIANT record;
    const HRESULT hr = ReadOne(id, storage, &record);
    if (hr != S_OK)
        return hr;  // S_FALSE (missing) and failures leave the value alone
    if (record.vt != VT_CLSID || !record.puuid)
        return Mismatch(&record);
    *value = *record.puuid;
    PropVariantClear(&record);
    return hr;
}

HRESULT ReadPropertyString(PROPID id, IWiaPropertyStorage* storage, BSTR* value) {
    PROPVARIANT record;
    HRESULT hr = ReadOne(id, storage, &record);
    if (FAILED(hr))
        return hr;
    if (record.vt != VT_EMPTY && record.vt != VT_BSTR)
        return Mismatch(&record);
    *value = record.vt == VT_BSTR && record.bstrVal ? SysAllocString(record.bstrVal) : nullptr;
    if (!*value)
        hr = E_OUTOFMEMORY;
    PropVariantClear(&record);
    return hr;
}
