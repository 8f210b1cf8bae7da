// The JPEG page form: one whole JPEG file held in memory, adjusted and written back as JPEG.
#pragma once

#include <cstddef>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "platform/com_api.h"

// Adjusts one whole JPEG file held in memory and writes the adjusted file into `destination`
// where it stands (DestinationWriter: Begin with the exact size, Put, Finish, size told by
// its rule), or refuses it before touching the destination.
//
// Refused by a named check (HRESULT_FROM_WIN32(ERROR_INVALID_DATA), or
// ERROR_INVALID_PIXEL_FORMAT for kinds the engine does not adjust: arithmetic coding, 12-bit,
// lossless, hierarchical, four components): the structure from SOI to EOI, then the
// entropy-coded data as it is decoded, all before the destination is touched; also a crop
// that is not the whole page (E_INVALIDARG: JPEG pages are not previewed). Failed: a buffer
// refused (E_OUTOFMEMORY) or the destination failing, with the bytes that reached it.
PageAnswer AdjustJpegPage(const BYTE* file, size_t size, IStream* destination,
                          const Adjustment& adjustment);

// True when `head` starts as a JPEG file does: SOI and the 0xFF of the next marker.
bool LooksLikeJpeg(const BYTE* head, size_t size);

// For the tests and tools: the 256-entry table AdjustJpegPage maps a decodable `file`
// through (grey: the tone table of its decoded mean level; colour: the colour level table
// for red, green and blue). False, with `*answer` the refusal or failure, when it does not
// decode.
bool JpegPageTable(const BYTE* file, size_t size, const Adjustment& adjustment, BYTE table[256],
                   PageAnswer* answer);
