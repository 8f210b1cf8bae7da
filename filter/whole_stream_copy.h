// Handing an image on as it was given: the whole of one stream copied into the application's.
#pragma once

#include "platform/com_api.h"

// Copies all of `source`, from its start, into `destination` where that stands (no Seek of the
// destination: a stream that cannot seek takes it too), through the source's CopyTo, in one
// run. `*copied` is the bytes the destination took, never more than the source holds. S_OK once
// all arrived; the first failure (a Seek of the source, the copy); STG_E_MEDIUMFULL for a
// copy that succeeded but stored less.
HRESULT CopyWholeStream(IStream* source, IStream* destination, ULONG64* copied);

// The same copy from a stream whose content is one block of this process's memory
// (IStreamBytes, platform/memory_stream.h): written from where the bytes lie, 64 KiB a Write,
// so that it takes no memory of its own (the filter's buffer is handed on this way when memory
// has run out). A stream that does not answer IStreamBytes is copied by CopyWholeStream. The
// same rule for `*copied` and the answer; a Write that takes less than it was given ends the copy
// with STG_E_MEDIUMFULL, nothing written where the missing bytes belong.
HRESULT CopyHeldStream(IStream* source, IStream* destination, ULONG64* copied);
