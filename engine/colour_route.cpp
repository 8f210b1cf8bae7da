/*
 * Works out a band's height by rounding up: 2481 rows in 32 bands give 78.
 */
#include "engine/colour_route.h"

uint32_t BandRowsFor(uint32_t rows, uint32_t bandsPerPage) {
    const uint32_t bands = bandsPerPage != 0 ? bandsPerPage : kBandsPerPage;
    uint32_t band = rows / bands + (rows % bands != 0 ? 1 : 0);
    if (band < kMinBandRows)
        band = kMinBandRows;
    return band < rows ? band : rows;
}
