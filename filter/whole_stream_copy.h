// Handing an image on as it was given: the whole of one stream copied into the application's.
#pragma once

#include "platform/com_api.h"

// Copies all of `source`, from its start, into `destination` where that stands (no Seek of the
// destination: a stream that cannot seek takes it too), through the source's CopyTo, in one
// run. `*copied` is the bytes the destination took, never more than the source holds. S_OK once
// all arrived; the first failure (a Seek of the source, the copy); STG_E_MEDIUMFULL for a
// copy that succeeded but stored less.
HRESULT CopyWholeStream(IStream* source, IStream* destination, ULONG64* copied);
