// The simulated item's property storage (see simulated_properties.h).
#include "tools/common/simulated_properties.h"

#include <cstring>

namespace simulated {

void PropertyTable::SetLong(PROPID id, LONG value) {
    PropertyValue& v = values_[id];
    // Resets every field first, so that nothing of an earlier kind stays behind: SetString and
    // then SetLong on one id leaves an empty text beside the number.
    v = PropertyValue();
    v.type = VT_I4;
    v.number = value;
}

void PropertyTable::SetGuid(PROPID id, const GUID& value) {
    PropertyValue& v = values_[id];
    v = PropertyValue();
    v.type = VT_CLSID;
    v.guid = value;
}

void PropertyTable::SetString(PROPID id, const std::wstring& value) {
    PropertyValue& v = values_[id];
    v = PropertyValue();
    v.type = VT_BSTR;
    v.text = value;
}

const PropertyValue* PropertyTable::Find(PROPID id) const {
    const auto found = values_.find(id);
    // The pointer leads into the map: it stays valid while other ids are added, and ends when this
    // id is removed.
    return found == values_.end() ? nullptr : &found->second;
}

HRESULT FillPropertyValue(const PropertyValue& value, PROPVARIANT* out) {
    switch (value.type) {
        case VT_I4:
            out->vt = VT_I4;
            out->lVal = value.number;
            return S_OK;
        case VT_CLSID: {
            auto* guid = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
            if (!guid)
                return E_OUTOFMEMORY;
            *guid = value.guid;
            // The type is set only once the allocation has succeeded, so a refused one leaves the
            // record VT_EMPTY with nothing to free.
            out->vt = VT_CLSID;
            out->puuid = guid;
            return S_OK;
        }
        case VT_BSTR: {
            BSTR text = SysAllocString(value.text.c_str());
            if (!text)
                return E_OUTOFMEMORY;
            out->vt = VT_BSTR;
            out->bstrVal = text;
            return S_OK;
        }
        default:
            return E_INVALIDARG;
    }
}

PropertyFill FillFrom(const PropertyTable& table) {
    // Captures the table by reference, so the table must outlive the returned fill.
    return [&table](PROPID id, PROPVARIANT* out) {
        const PropertyValue* value = table.Find(id);
        return value ? FillPropertyValue(*value, out) : S_FALSE;
    };
}

HRESULT AnswerReadMultiple(ULONG count, const PROPSPEC requests[], PROPVARIANT values[],
                           const PropertyFill& fill) {
    if (count == 0 || !requests || !values)
        return E_INVALIDARG;
    bool anyFound = false;
    for (ULONG i = 0; i < count; ++i) {
        HRESULT hr = E_INVALIDARG;  // only requests by id are answered
        if (requests[i].ulKind == PRSPEC_PROPID) {
            // Zeroed without being cleared, since callers may pass uninitialised records; anything
            // a record owned before is not freed.
            std::memset(&values[i], 0, sizeof(values[i]));
            hr = fill(requests[i].propid, &values[i]);
        }
        // S_FALSE is a success code, so a missing property does not end the loop.
        if (FAILED(hr)) {
            // Clears only the records before i. Record i is left as the failing fill left it, so a
            // fill must not fail while holding an allocation.
            for (ULONG j = 0; j < i; ++j)
                PropVariantClear(&values[j]);
            return hr;
        }
        anyFound = anyFound || hr == S_OK;
    }
    return anyFound ? S_OK : S_FALSE;
}

}  // namespace simulated
