// The form of a MEMORYBMP item's page: a DIB, unless it begins with a file header.
#pragma once

#include "engine/adjustment.h"
#include "platform/com_api.h"

// SourceForm::kBitmapFile when the first bytes of `page` begin with a bitmap file header
// (BeginsWithFileHeader, filter/page_buffer_rule.h): some drivers write one on a MEMORYBMP
// page, and it is then the file it is. SourceForm::kDib otherwise, also when they cannot be
// read (the engine then reads the page and answers for it). Moves the stream's position.
SourceForm MemoryBitmapForm(IStream* page);
