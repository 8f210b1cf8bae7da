// The TIFF form of a page file: every page of a TIFF file adjusted in its own compression,
// predictor, strips or tiles and tags, the pages the engine does not adjust kept byte for byte
// (tiff_layout.h says which).
#pragma once

#include <cstddef>

#include "engine/adjustment.h"
#include "engine/page_answer.h"
#include "platform/com_api.h"

// Adjusts one whole TIFF file (every page) held in memory and writes the adjusted file into
// `destination` where it stands (DestinationWriter: Begin with the exact size, Put, Finish,
// size told by its rule), or refuses it before touching the destination.
PageAnswer AdjustTiffPage(const BYTE* file, size_t size, IStream* destination,
                          const Adjustment& adjustment);
bool LooksLikeTiff(const BYTE* head, size_t size);  // II*\0 or MM\0*
