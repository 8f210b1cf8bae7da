/*
 * Draws the two test charts pixel by pixel from arithmetic on the position. Each chart cuts the
 * page into horizontal bands at fixed fractions of its height, finds the band for a row, and then
 * picks a formula by band for each column. Ramp and Step supply grey levels, FromHsv supplies
 * hues, and Put stores a colour pixel. Positions are scaled by the width in most bands, while
 * line, square and ring widths are fixed in pixels.
 */
#include "tools/tamoscn-chart/chart_patterns.h"

#include <algorithm>
#include <cmath>

namespace chart {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Level 0..255 for position i of n, both ends included.
uint8_t Ramp(int i, int n) {
    // A single position yields 0, which also avoids dividing by zero. Half the divisor is added to
    // round: position 425 of 850 gives (108375 + 424) / 849 = 128.
    return n <= 1 ? 0 : uint8_t((int64_t(i) * 255 + (n - 1) / 2) / (n - 1));
}

// Level of step s of `steps` evenly spaced levels from 0 to 255.
uint8_t Step(int i, int n, int steps) {
    // Column 100 of 850 in 16 steps falls in step 1600 / 850 = 1, and Ramp(1, 16) makes that level
    // 17. Using Ramp for the levels makes the first step 0 and the last 255.
    int s = int(int64_t(i) * steps / std::max(n, 1));
    return Ramp(std::min(s, steps - 1), steps);
}

// Horizontal bands given as fractions of the page height; the last band runs to the bottom.
int BandTop(int height, double fraction) {
    // Rounds down, so on a very low page neighbouring bands can start on the same row and the
    // upper one vanishes.
    return int(height * fraction);
}

struct Rgb {
    uint8_t r, g, b;
};

Rgb FromHsv(double hue, double saturation, double value) {
    // fmod keeps the sign of its input, so negative angles, which the hue wheel passes in, need a
    // full turn added.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    // c is the strongest channel's share, x the middle one's and m the amount added to all three.
    // Hue 30 at full saturation and value gives c = 1, x = 0.5, m = 0, which is 255, 128, 0.
    double c = value * saturation;
    double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    double m = value - c;
    double r = 0, g = 0, b = 0;
    switch (int(hue / 60.0)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        // Covers the sector from 300 degrees, and also 360 itself, which a tiny negative hue can
        // round to after the turn is added; x is then 0 and the result is red.
        default:
            r = c, b = x;
            break;
    }
    auto level = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {level(r + m), level(g + m), level(b + m)};
}

// Writes three bytes, so the image must have three channels and x and y must lie inside it.
void Put(Raster& image, int x, int y, Rgb colour) {
    uint8_t* p = image.Row(y) + size_t(x) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

}  // namespace

Raster MakeGreyChart(int width, int height) {
    Raster image(width, height, 1);
    // Eight edges bound seven bands. At a height of 1 all but the last edge are 0, so the single
    // row passes over the empty bands and shows the patches.
    const int bands[] = {
        BandTop(height, 0.00), BandTop(height, 0.12), BandTop(height, 0.24), BandTop(height, 0.30),
        BandTop(height, 0.55), BandTop(height, 0.70), BandTop(height, 0.85), height};
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.Row(y);
        int band = 0;
        while (band < 6 && y >= bands[band + 1])
            ++band;
        for (int x = 0; x < width; ++x) {
            uint8_t v = 0;
            switch (band) {
                case 0:
                    v = Ramp(x, width);
                    break;  // continuous ramp
                case 1:
                    v = Step(x, width, 16);
                    break;  // 16-step wedge
                case 2:
                    // Counting the column from the right reverses the wedge: column 0 lands in
                    // step 63, which is 255.
                    v = Step(width - 1 - x, width, 64);
                    break;  // fine wedge, light first
                case 3: {   // vertical gratings
                    // The page width is split into quarters with periods of 2, 4, 6 and 8 pixels,
                    // half black and half white. Column 500 of 850 is in quarter 2, period 6, and
                    // 500 % 6 = 2 is below 3, so it is black.
                    int period = 2 + 2 * std::min(3, x * 4 / std::max(width, 1));
                    v = (x % period) < period / 2 ? 0 : 255;
                    break;
                }
                case 4: {  // horizontal gratings
                    int period = 2 + 2 * std::min(3, x * 4 / std::max(width, 1));
                    // Counted from the top of the band, so all four quarters begin with a black
                    // line whatever the page height.
                    v = ((y - bands[4]) % period) < period / 2 ? 0 : 255;
                    break;
                }
                case 5: {  // checkerboard, rings
                    if (x < width / 2) {
                        // Squares of 8 pixels; the sum of the column and row numbers is odd for
                        // white, so the top left square is black.
                        v = ((x / 8 + (y - bands[5]) / 8) % 2) ? 255 : 0;
                    } else {
                        double cx = width * 0.75, cy = (bands[5] + bands[6]) / 2.0;
                        double r = std::hypot(x - cx, y - cy);
                        // Rings are 3 pixels wide around the middle of the right half, beginning
                        // with a black disc.
                        v = (int(r / 3) % 2) ? 255 : 0;
                    }
                    break;
                }
                default: {  // patches near the ends
                    static const uint8_t kPatches[] = {0,   3,   8,   16,  64, 128,
                                                       192, 240, 248, 252, 255};
                    // Works as an element count only because each entry is one byte.
                    constexpr int n = sizeof(kPatches);
                    v = kPatches[std::min(n - 1, int(int64_t(x) * n / std::max(width, 1)))];
                    break;
                }
            }
            row[x] = v;
        }
    }
    return image;
}

Raster MakeColourChart(int width, int height) {
    Raster image(width, height, 3);
    // Six edges bound five bands; the search below stops at band 4, whose lower edge is the page
    // height.
    const int bands[] = {BandTop(height, 0.00), BandTop(height, 0.18), BandTop(height, 0.55),
                         BandTop(height, 0.70), BandTop(height, 0.85), height};
    static const Rgb kBars[] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    static const Rgb kPatches[] = {{190, 140, 120}, {120, 80, 60},   {90, 120, 160},
                                   {80, 110, 60},   {130, 125, 180}, {100, 190, 170},
                                   {220, 120, 40},  {70, 90, 170},   {200, 80, 100},
                                   {90, 60, 110},   {160, 190, 60},  {230, 160, 40}};
    static const Rgb kLinePairs[][2] = {{{255, 0, 0}, {0, 255, 255}},
                                        {{0, 255, 0}, {255, 0, 255}},
                                        {{0, 0, 255}, {255, 255, 0}},
                                        {{0, 0, 0}, {255, 255, 255}}};
    const int w = std::max(width, 1);
    for (int y = 0; y < height; ++y) {
        int band = 0;
        while (band < 4 && y >= bands[band + 1])
            ++band;
        const int top = bands[band], bottom = bands[band + 1],
                  bandHeight = std::max(bottom - top, 1);
        for (int x = 0; x < width; ++x) {
            // This mid grey stays visible only around the hue wheel; every other branch replaces
            // it.
            Rgb c{128, 128, 128};
            switch (band) {
                case 0:
                    c = kBars[std::min(7, int(int64_t(x) * 8 / w))];
                    break;
                case 1: {
                    if (x < width / 2) {  // hue wheel: hue by angle, saturation by radius
                        double cx = width / 4.0, cy = (top + bottom) / 2.0;
                        double radius = std::min(width / 4.0, bandHeight / 2.0) - 1;
                        double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
                        // On tiny pages the radius drops to 0 or below, and the test then skips
                        // the wheel and the division by it.
                        if (radius > 0 && r <= radius) {
                            // Rows count downwards, so dy is negated to make hue run anticlockwise
                            // from red at the right. Saturation falls to 0 at the centre, which is
                            // white.
                            c = FromHsv(std::atan2(-dy, dx) * 180.0 / kPi, r / radius, 1.0);
                        }
                    } else {  // red, green, blue and grey ramps stacked
                        // With an odd width the right half is one column wider, and using its true
                        // width lets the ramp reach 255 in the last column.
                        int half = width - width / 2;
                        uint8_t v = Ramp(x - width / 2, half);
                        switch (std::min(3, (y - top) * 4 / bandHeight)) {
                            case 0:
                                c = {v, 0, 0};
                                break;
                            case 1:
                                c = {0, v, 0};
                                break;
                            case 2:
                                c = {0, 0, v};
                                break;
                            default:
                                c = {v, v, v};
                                break;
                        }
                    }
                    break;
                }
                case 2: {  // hue across, darkening downwards
                    double hue = 360.0 * x / w;
                    // Starts at full value in the top row and ends at 1 / bandHeight in the
                    // lowest, so no row is fully black.
                    double value = 1.0 - double(y - top) / bandHeight;
                    c = FromHsv(hue, 1.0, value);
                    break;
                }
                case 3: {  // line pairs 1, 2, 3 and 1 pixels wide
                    int group = std::min(3, int(int64_t(x) * 4 / w));
                    int lineWidth = group == 3 ? 1 : group + 1;
                    c = kLinePairs[group][(x / lineWidth) % 2];
                    break;
                }
                default:
                    c = kPatches[std::min(11, int(int64_t(x) * 12 / w))];
                    break;
            }
            Put(image, x, y, c);
        }
    }
    return image;
}

}  // namespace chart
