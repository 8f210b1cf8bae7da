// PropVariantHolder: the one holder of a PROPVARIANT record read from a property storage,
// cleared with PropVariantClear on every way out. put() gives the empty (VT_EMPTY) record for
// ReadMultiple to fill; get() reads it (see platform/unique_any.h).
#pragma once

#include "platform/unique_any.h"
#include "platform/wia_api.h"  // PROPVARIANT and PropVariantClear

struct PropVariantKind {
    static bool Holds(const PROPVARIANT& record) { return record.vt != VT_EMPTY; }
    static void Close(PROPVARIANT& record) { PropVariantClear(&record); }
};
using PropVariantHolder = UniqueAny<PROPVARIANT, PropVariantKind>;
