// The simulated scanner item's property storage (simulated_item.h): a table of property values,
// each answered the platform's way, and the ReadMultiple answer around it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/wia_api.h"

namespace simulated {

// A property's value as the item holds it.
struct PropertyValue {
    VARTYPE type = VT_EMPTY;  // VT_I4, VT_CLSID or VT_BSTR
    LONG number = 0;
    GUID guid = {};
    std::wstring text;
};

class PropertyTable {
  public:
    void SetLong(PROPID id, LONG value);
    void SetGuid(PROPID id, const GUID& value);
    void SetString(PROPID id, const std::wstring& value);
    void Remove(PROPID id) { values_.erase(id); }
    // Null for a property the item does not have.
    const PropertyValue* Find(PROPID id) const;
    size_t Count() const { return values_.size(); }

  private:
    std::map<PROPID, PropertyValue> values_;
};

// Fills the zeroed record `out` with `value`, allocated the platform's way (CoTaskMemAlloc for
// a GUID, SysAllocString for a string) so that PropVariantClear frees it. E_OUTOFMEMORY when
// the allocation is refused (the record is left empty).
HRESULT FillPropertyValue(const PropertyValue& value, PROPVARIANT* out);

// Fills the zeroed record of one property: S_OK, S_FALSE when the item does not have it (the
// record stays VT_EMPTY), or a failure.
using PropertyFill = std::function<HRESULT(PROPID id, PROPVARIANT* out)>;

// The table's own fill: its values, S_FALSE for the others.
PropertyFill FillFrom(const PropertyTable& table);

// IWiaPropertyStorage::ReadMultiple as the platform's storages answer it: every request by id
// (E_INVALIDARG for a name), each record zeroed and then filled; S_OK when any property
// exists, S_FALSE when none does. On a failure the records filled so far are cleared and the
// failure is given back.
HRESULT AnswerReadMultiple(ULONG count, const PROPSPEC requests[], PROPVARIANT values[],
                           const PropertyFill& fill);

}  // namespace simulated
