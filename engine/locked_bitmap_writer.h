// The locked-pixel writer: the last step of the colour-matrix path, which writes a GDI+
// bitmap into a stream as a complete bottom-up bitmap file.
#pragma once

#include <cstddef>

#include "engine/bitmap_file_plan.h"
#include "engine/destination_writer.h"
#include "engine/page_job.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"
#include "platform/gdiplus_api.h"

// Writes `bitmap`, locked in the output's format, as a bottom-up file with a 40-byte info header
// (bit fields where the format needs masks or the source declared them at that depth; an indexed
// format's own palette, black to white where the platform holds none) through the destination
// writer, in the output's form. A 1-bit bitmap is cropped to the region bit for bit; a larger
// depth must be the region's size (E_INVALIDARG). Before the first write: a failing palette
// query or lock, a format no file holds (ERROR_INVALID_PIXEL_FORMAT), a file of 4 GiB or more
// (ERROR_FILE_TOO_LARGE). Then the first failing Write's; the size told by TellFileSize's rule.
HRESULT WriteLockedBitmap(Gdiplus::Bitmap* bitmap, const OutputPage& output);
