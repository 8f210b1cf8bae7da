// Which bitmap files the engine takes at all, decided from the file's own bytes before either
// path decodes, allocates or writes anything.
#pragma once

#include "engine/page_kinds.h"
#include "engine/page_refusal.h"
#include "engine/source_view.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// S_OK, with `*kind` (when given) its row, for a source whose signature is "BM" (a DIB has none)
// and whose bit count, compression and masks are a kind of the engine's table (page_kinds.h).
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for bytes that are no bitmap file (another codec's
// file among them: a decoder picks its codec from the signature) or masks cut off by the end
// of the stream; HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT) for every other pair; a failing
// seek or read's own HRESULT. `header` is the info header as ReadSourceView read it for `view`.
// The stream's position is left wherever the last read left it (every later step seeks first).
// Each refusal is noted in `refusal`, when given.
HRESULT CheckSourceKind(IStream* source, const SourceView& view, const BITMAPINFOHEADER& header,
                        RefusalNote* refusal = nullptr, const PageKind** kind = nullptr);
