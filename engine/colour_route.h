// Which way the colour-matrix path takes a page, and how tall its bands are.
//
// A plain page (24-bit, or 32-bit blue-green-red, uncompressed, every row in a buffer the
// engine can read in place) is drawn straight from the buffered pixels, band by band; every
// other page is decoded by the platform and drawn whole. Forcing the decoder route for every
// page is for the comparisons that prove both routes write the same bytes, and for the
// benchmarks that set them side by side.
#pragma once

#include <cstdint>

enum class ColourRoute {
    kAutomatic,        // plain pages from the buffer, in bands; the rest through the decoder
    kDecoderWholePage  // every page through the decoder, drawn whole
};

// Process-wide; safe to call from any thread, read once per page.
void SetColourRoute(ColourRoute route);
ColourRoute CurrentColourRoute();

// Rows per band for a region of `rows` rows: the region in kBandsPerPage bands, each of at
// least kMinBandRows rows (never more than the region). A band scales with the page, so that
// it stays about 1/kBandsPerPage of it at every size: a fixed byte count would be most of a
// small page (4 MiB is 0.6x of an A6/300 colour page) and a sliver of a large one. Measured
// (bench ColourBands, 24 bits): the time falls from one band to 32 and is flat beyond (A4/300:
// 27 ms whole, 18 ms from 32 bands on; A6/300: 8.3 ms whole, 5.0 ms at 32), so 32 is the
// fewest bands at full speed, and a band is about 3% of the page.
constexpr uint32_t kBandsPerPage = 32;
constexpr uint32_t kMinBandRows = 16;
uint32_t BandRowsFor(uint32_t rows);

// For the benchmark that measures the band height: bands per page in place of kBandsPerPage
// (0 gives it back). Process-wide, as SetColourRoute.
void SetBandsPerPage(uint32_t bands);
