#include "engine/colour_route.h"

#include <atomic>

namespace {

std::atomic<ColourRoute> g_route{ColourRoute::kAutomatic};

}  // namespace

void SetColourRoute(ColourRoute route) {
    g_route.store(route, std::memory_order_relaxed);
}

ColourRoute CurrentColourRoute() {
    return g_route.load(std::memory_order_relaxed);
}

uint32_t BandRowsFor(uint32_t rows) {
    uint32_t band = rows / kBandsPerPage + (rows % kBandsPerPage != 0 ? 1 : 0);
    if (band < kMinBandRows)
        band = kMinBandRows;
    return band < rows ? band : rows;
}
