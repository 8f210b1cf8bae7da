// The grey tone path: 8-bit images through a 256-entry tone table built from the mean grey
// level, written as a top-down 8-bit file with an identity grey palette.
#pragma once

#include "engine/page_job.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// The whole grey path from `page`'s source to its destination: reads the source, builds the tone
// table from the mean of the whole image, and writes the file from position 0 of `destination`
// while it maps the region, through the destination writer's blocks, without a page-sized
// buffer. The file shows displayed rows top to bottom - 1 of the source, top row first, columns
// left to right - 1; pixels outside the source are 0. The file is the one WriteGreyBitmap writes
// from AdjustGreyPixels' buffer (engine/grey_pixel_buffer.h). Results: E_INVALIDARG for a null
// source, destination or byte size, or a region whose width or height is negative or whose output
// overflows 32 bits; HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a header CheckGreyHeader refuses;
// E_OUTOFMEMORY; or the first failing stream call's HRESULT (a Write that stores less than asked is
// STG_E_MEDIUMFULL). `byteSize` is told as TellFileSize (engine/destination_writer.h) says, a
// failing source read once the writing has begun included; after any failure the destination holds
// only the start of the file. A source in the DIB form gives the file's DIB: the file without
// its file header.
HRESULT AdjustGreyBitmap(const PageJob& page);
