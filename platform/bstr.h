// Bstr: the one holder of an owned BSTR, freed with SysFreeString.
//
// Bstr(text) allocates a copy (empty when memory runs out); release() hands the string to the
// caller without freeing it (see platform/unique_any.h).
#pragma once

#include "platform/unique_any.h"
#include "platform/wia_api.h"  // the BSTR functions (the host declares them beside WIA's types)

struct BstrKind {
    static BSTR Make(const OLECHAR* text) { return SysAllocString(text); }
    static void Close(BSTR text) { SysFreeString(text); }
};
using Bstr = UniqueAny<BSTR, BstrKind>;
