// Which of the engine's answers refuse a page, rather than fail to adjust it: the filter hands a
// refused page on as the driver wrote it, and reports a failure as a failure.
#pragma once

#include "platform/com_api.h"

// The engine's answer for a file that passed the source check but that the platform's decoder
// will not read, whatever Status it gives (Windows answers OutOfMemory for the info headers it
// refuses, Wine GenericError): HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE) (0x8007065E).
HRESULT DecoderRefusal();

// True for the verdicts that say this page is not one the engine adjusts. Each is given before
// anything is written into the destination:
//
//   HRESULT_FROM_WIN32(ERROR_INVALID_DATA)          bytes that are no bitmap file, a header cut
//                                                   short, a page over the cap or lacking its
//                                                   pixels, a decoded size not the header's
//   HRESULT_FROM_WIN32(ERROR_INVALID_PIXEL_FORMAT)  a bit count or compression not adjusted
//   HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)        an output the file's size fields cannot state
//   DecoderRefusal()                                the platform's decoder refuses the file
//
// False for successes and for every failure of the work itself: memory the engine takes
// (E_OUTOFMEMORY from its buffers, GDI+ bitmaps and wrappers), a failing stream, a GDI+ call
// other than the decoding.
bool IsPageRefusal(HRESULT verdict);
