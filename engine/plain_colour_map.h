// The colour-matrix path's route for a plain page: every colour level of the buffered rows
// mapped through the matrix's level table, straight into the destination writer's blocks. No
// platform call touches a level, so the bytes are the same on every platform.
#pragma once

#include "engine/page_job.h"
#include "engine/plain_colour_page.h"
#include "platform/bitmap_file.h"
#include "platform/com_api.h"

// Writes the job's region of `page` with WriteBitmapRows: the file that drawing the decoded page
// whole through the matrix and writing it with WriteLockedBitmap gives, with each blue, green and
// red level v of the page written as table[v] (BuildColourLevelTable). The fourth byte of a 32-bit
// pixel is the page's own, unchanged; pixels of the region outside the page, and the padding of
// each row, are 0. `page`'s buffer must stay unchanged until it returns. E_INVALIDARG for a
// region without rows or columns; the job's size result as WriteBitmapRows tells it.
HRESULT MapPlainColourPage(const PlainColourPage& page, const BYTE table[256], const PageJob& job);
