// How tall the bands of the colour-matrix path's banded route are.
//
// A plain page (24-bit, or 32-bit blue-green-red, uncompressed, every row in a buffer the
// engine can read in place) is drawn straight from the buffered pixels, band by band; every
// other page is decoded by the platform and drawn whole. Which route a page may take is the
// adjustment's (ColourRoute in adjustment.h).
#pragma once

#include <cstdint>

// Rows per band for a region of `rows` rows: the region in kBandsPerPage bands (or
// `bandsPerPage`, when not 0: the benchmark that measures the band height sets it), each of at
// least kMinBandRows rows (never more than the region). A band scales with the page, so that
// it stays about 1/kBandsPerPage of it at every size: a fixed byte count would be most of a
// small page (4 MiB is 0.6x of an A6/300 colour page) and a sliver of a large one. Measured
// (bench ColourBands, 24 bits): the time falls from one band to 32 and is flat beyond (A4/300:
// 27 ms whole, 18 ms from 32 bands on; A6/300: 8.3 ms whole, 5.0 ms at 32), so 32 is the
// fewest bands at full speed, and a band is about 3% of the page.
constexpr uint32_t kBandsPerPage = 32;
constexpr uint32_t kMinBandRows = 16;
uint32_t BandRowsFor(uint32_t rows, uint32_t bandsPerPage = 0);
