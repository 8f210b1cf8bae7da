// What one call of the engine is asked to do with one page: the settings, the crop, and the
// route options that tests and benchmarks may set.
#pragma once

#include <cstdint>

#include "platform/com_api.h"

// Whether a value computed in 64 bits fits a LONG (a crop's edges, a region's).
inline bool FitsLong(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// A crop in pixels of the source image. A width or height of 0 is the whole page (the
// default); a negative one is refused (E_INVALIDARG).
struct Crop {
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;

    static Crop WholePage() { return {}; }
    bool IsWholePage() const { return width == 0 || height == 0; }
};

// Which way a colour page goes. Forcing the platform's decoder for every page is for the
// comparisons that set the routes side by side and for the benchmarks.
enum class ColourRoute {
    kAutomatic,        // plain pages mapped from the buffer; the rest through the decoder
    kDecoderWholePage  // every page through the decoder, drawn whole
};

struct Adjustment {
    Adjustment() = default;
    Adjustment(LONG brightnessSetting, LONG contrastSetting, Crop cropTaken = Crop::WholePage())
        : brightness(brightnessSetting), contrast(contrastSetting), crop(cropTaken) {}

    LONG brightness = 0;  // 0 unchanged; 1000 full scale
    LONG contrast = 0;
    Crop crop;
    ColourRoute route = ColourRoute::kAutomatic;
};
