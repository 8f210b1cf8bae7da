// The bitmap file that holds a DIB, for the platform's decoder, which reads bitmap files only:
// a read-only stream that gives a file header of the engine's own followed by the DIB's bytes,
// read from the DIB's stream where they lie (no copy of the page).
#pragma once

#include "engine/page_refusal.h"
#include "engine/source_checks.h"
#include "platform/com_api.h"

// S_OK with `*file` a new stream holding one reference, over `dib` (a reference of its own):
// 14 bytes of file header ("BM", bfSize the DIB's size + 14, bfOffBits view.pixelsAt + 14),
// then the DIB as its stream holds it when this is called. Reads and seeks move this stream's
// own position (the DIB's stream is sought before every read of it); Stat tells the file's
// size; Write and SetSize answer STG_E_ACCESSDENIED, LockRegion and UnlockRegion
// STG_E_INVALIDFUNCTION, CopyTo E_NOTIMPL; Clone gives a second such stream at the same
// position. E_INVALIDARG for a null argument or a view that is not a DIB's, the DIB stream's
// failing seek, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for a DIB whose file would reach
// 4 GiB, E_OUTOFMEMORY.
// The 4 GiB refusal is noted in `refusal`, when given.
HRESULT CreateDibFileStream(IStream* dib, const SourceView& view, IStream** file,
                            RefusalNote* refusal = nullptr);
