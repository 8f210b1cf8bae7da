/*
 * Keeps two process-wide settings, the route and the bands per page, and derives the band height
 * from the second. Relaxed order is enough, as neither value guards other memory.
 */
#include "engine/colour_route.h"

#include <atomic>

namespace {

std::atomic<ColourRoute> g_route{ColourRoute::kAutomatic};
std::atomic<uint32_t> g_bandsPerPage{0};

}  // namespace

void SetColourRoute(ColourRoute route) {
    g_route.store(route, std::memory_order_relaxed);
}

ColourRoute CurrentColourRoute() {
    return g_route.load(std::memory_order_relaxed);
}

void SetBandsPerPage(uint32_t bands) {
    g_bandsPerPage.store(bands, std::memory_order_relaxed);
}

uint32_t BandRowsFor(uint32_t rows) {
    const uint32_t chosen = g_bandsPerPage.load(std::memory_order_relaxed);
    const uint32_t bands = chosen != 0 ? chosen : kBandsPerPage;
    // Rounds up without a sum that could wrap: 7016 rows in 32 bands give 220.
    uint32_t band = rows / bands + (rows % bands != 0 ? 1 : 0);
    if (band < kMinBandRows)
        band = kMinBandRows;
    // For 10 rows the minimum gives 16, cut back here to 10.
    return band < rows ? band : rows;
}
