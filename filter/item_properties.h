// Readers of one item property each, through the item's IWiaPropertyStorage.
//
// Each sends one PROPSPEC (by id) and one zeroed PROPVARIANT to ReadMultiple and takes the
// value only when its type tag is the expected one (VT_I4, VT_CLSID, VT_BSTR). A value of any
// other type counts as not read: the out value is left alone, the record is cleared and the
// result is DISP_E_TYPEMISMATCH. No reference on the storage is added or released.
#pragma once

#include "platform/wia_api.h"

// S_OK and the value; S_FALSE and 0 for a missing property; ReadMultiple's failure with the
// out value unchanged. `storage` and `value` must be valid.
HRESULT ReadPropertyLong(PROPID id, IWiaPropertyStorage* storage, LONG* value);

// E_INVALIDARG for a null storage or out pointer (nothing read). Only an S_OK read with a
// GUID stores it; S_FALSE (missing) and failures leave `value` as it was.
HRESULT ReadPropertyGuid(PROPID id, IWiaPropertyStorage* storage, GUID* value);

// S_OK and a new BSTR the caller frees with SysFreeString; ReadMultiple's failure (out value
// untouched); E_OUTOFMEMORY and null when no string could be handed out (a missing property,
// a null string, or memory ran out). `storage` and `value` must be valid.
HRESULT ReadPropertyString(PROPID id, IWiaPropertyStorage* storage, BSTR* value);
