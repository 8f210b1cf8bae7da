// How large a page the engine takes from a source, and how much of its declared pixel data
// must have arrived, checked before either path decodes, allocates or writes anything.
#pragma once

#include "engine/page_refusal.h"
#include "engine/source_view.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// The most pixel bytes a source may lack (its declared pixel bytes are
// bitmap_format::DeclaredPixelBytes), from what arrived after its first pixel's offset: the
// grey path counts missing pixels as 0, so a grey page may lack up to half of what arrived again
// plus 1 KiB; a page that goes to the platform's decoder may lack none.
ULONG64 AllowedShortfall(const BITMAPINFOHEADER& header, ULONG64 arrived);

// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a page of more than kMaxPagePixels pixels, for
// pixel data said to start at or past the stream's end (when there is any to read), and for
// declared pixel bytes beyond what arrived plus AllowedShortfall; a failing seek or read's
// own HRESULT; S_OK otherwise. `header` is the info header as ReadSourceView read it for
// `view`, whose pixelsAt is the pixels' offset. The stream's position is left wherever the
// last call left it.
// Each refusal is noted in `refusal`, when given.
HRESULT CheckSourceExtent(IStream* source, const SourceView& view, const BITMAPINFOHEADER& header,
                          RefusalNote* refusal = nullptr);
