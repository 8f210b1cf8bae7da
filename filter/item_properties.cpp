// Item property readers (see item_properties.h).
#include "filter/item_properties.h"

#include <cstring>

#include "platform/prop_variant.h"

namespace {

// One read of one property into `record`, which is cleared when its holder goes.
HRESULT ReadOne(PROPID id, IWiaPropertyStorage* storage, PropVariantHolder* record) {
    PROPSPEC request;
    std::memset(&request, 0, sizeof(request));
    request.ulKind = PRSPEC_PROPID;
    request.propid = id;
    PROPVARIANT* out = record->put();
    std::memset(out, 0, sizeof(*out));
    return storage->ReadMultiple(1, &request, out);
}

}  // namespace

// A value of another type than asked for must not be taken (its pointer fields would be
// garbage): the holder frees it and the read answers DISP_E_TYPEMISMATCH.

HRESULT ReadPropertyLong(PROPID id, IWiaPropertyStorage* storage, LONG* value) {
    PropVariantHolder record;
    const HRESULT hr = ReadOne(id, storage, &record);
    if (FAILED(hr))
        return hr;
    if (record.get().vt == VT_I4) {
        *value = record.get().lVal;
    } else if (record.get().vt == VT_EMPTY) {
        *value = 0;  // a missing property reads as 0
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return hr;
}

HRESULT ReadPropertyGuid(PROPID id, IWiaPropertyStorage* storage, GUID* value) {
    if (!value || !storage)
        return E_INVALIDARG;
    PropVariantHolder record;
    const HRESULT hr = ReadOne(id, storage, &record);
    if (hr != S_OK)
        return hr;  // S_FALSE (missing) and failures leave the value alone
    if (record.get().vt != VT_CLSID || !record.get().puuid)
        return DISP_E_TYPEMISMATCH;
    *value = *record.get().puuid;
    return hr;
}

HRESULT ReadPropertyString(PROPID id, IWiaPropertyStorage* storage, BSTR* value) {
    PropVariantHolder record;
    const HRESULT hr = ReadOne(id, storage, &record);
    if (FAILED(hr))
        return hr;
    const PROPVARIANT& read = record.get();
    if (read.vt != VT_EMPTY && read.vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    *value = read.vt == VT_BSTR && read.bstrVal ? SysAllocString(read.bstrVal) : nullptr;
    if (!*value)
        return E_OUTOFMEMORY;
    return hr;
}
