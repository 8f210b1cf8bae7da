/*
 * Builds small JPEG files in memory from a recipe, for use where exact control of headers and
 * pixel levels matters. BuildJpeg appends header segments framed by JpegSegment, then lets Bits
 * write the scan into the same vector, so pending bits must be aligned before a marker is pushed
 * directly. Each 8x8 block carries only a DC value and is therefore one flat level. FindJpegMarker
 * locates a header segment in such a file, and JpegDigest reduces the bytes to one number.
 */
#include "tests/jpeg/jpeg_builder.h"

#include <algorithm>

namespace {

// Packs bits most significant first into a vector it borrows. A byte reaches the vector only once
// all eight bits are in, and 0xFF gets a zero after it so that a decoder doesn't take it for a
// marker.
class Bits {
  public:
    explicit Bits(std::vector<uint8_t>* out) : out_(out) {}
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = static_cast<uint8_t>(acc_ << 1 | ((value >> i) & 1));
            if (++bits_ == 8) {
                out_->push_back(acc_);
                if (acc_ == 0xFF)
                    out_->push_back(0);
                acc_ = 0;
                bits_ = 0;
            }
        }
    }
    // Put clears bits_ on the eighth bit, which ends the loop; when already aligned, nothing is
    // added. Pending 101 becomes 10111111, or 0xBF.
    void Align() {
        while (bits_)
            Put(1, 1);
    }

  private:
    std::vector<uint8_t>* out_;
    uint8_t acc_ = 0;
    int bits_ = 0;
};

// Bit length of the magnitude, 0 for zero: both 5 and -5 give 3.
int Category(int v) {
    int magnitude = v < 0 ? -v : v, bits = 0;
    while (magnitude) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

}  // namespace

std::vector<uint8_t> JpegSegment(uint8_t marker, const std::vector<uint8_t>& payload) {
    // The length counts its own two bytes but not the marker: 14 payload bytes give 00 10. The
    // payload must stay within 65,533 bytes to fit.
    std::vector<uint8_t> s = {0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8),
                              static_cast<uint8_t>((payload.size() + 2) & 0xFF)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

std::vector<uint8_t> BuildColourJpeg420(int width, int height) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.components = 3;
    recipe.sampling[0] = 0x22;
    return BuildJpeg(recipe);
}

size_t FindJpegMarker(const std::vector<uint8_t>& file, uint8_t marker) {
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        if (file[at + 1] == marker)
            return at;
        // Entropy-coded data has no length to step over, so the walk ends here. The match is
        // tested first, so 0xDA itself can be found; file.size() means not found.
        if (file[at + 1] == 0xDA || file[at + 1] == 0xD9)
            break;
        at += 2 + (size_t{file[at + 2]} << 8 | file[at + 3]);
    }
    return file.size();
}

std::vector<uint8_t> BuildJpeg(const JpegRecipe& recipe) {
    std::vector<uint8_t> f = {0xFF, 0xD8};
    auto add = [&f](const std::vector<uint8_t>& s) { f.insert(f.end(), s.begin(), s.end()); };
    if (recipe.jfif)
        add(JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
    for (const auto& s : recipe.extraSegments)
        add(s);
    if (recipe.quantTables) {
        std::vector<uint8_t> dqt = {0x00};
        dqt.insert(dqt.end(), 64, 8);
        add(JpegSegment(0xDB, dqt));
    }
    // A frameComponents of zero or more lets the frame header declare a different count from the
    // scan, which still uses components.
    const int count = recipe.frameComponents >= 0 ? recipe.frameComponents : recipe.components;
    std::vector<uint8_t> sof = {recipe.precision,
                                static_cast<uint8_t>(recipe.height >> 8),
                                static_cast<uint8_t>(recipe.height),
                                static_cast<uint8_t>(recipe.width >> 8),
                                static_cast<uint8_t>(recipe.width),
                                static_cast<uint8_t>(count)};
    for (int c = 0; c < count; ++c) {
        sof.push_back(c < 3 ? recipe.ids[c] : static_cast<uint8_t>(c + 1));
        sof.push_back(static_cast<uint8_t>(c < 3 ? recipe.sampling[c] : 0x11));
        sof.push_back(0);
    }
    add(JpegSegment(recipe.sof, sof));
    if (recipe.huffmanTables) {
        // DC: sizes 0..11, each a 4-bit code equal to the size. AC: end of block only, "0".
        std::vector<uint8_t> dc = {0x00, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (uint8_t s = 0; s < 12; ++s)
            dc.push_back(s);
        add(JpegSegment(0xC4, dc));
        add(JpegSegment(0xC4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}));
    }
    if (recipe.restartInterval)
        add(JpegSegment(0xDD, {static_cast<uint8_t>(recipe.restartInterval >> 8),
                               static_cast<uint8_t>(recipe.restartInterval)}));
    const bool progressive = recipe.sof == 0xC2;
    std::vector<uint8_t> sos = {static_cast<uint8_t>(recipe.components)};
    for (int c = 0; c < recipe.components; ++c) {
        sos.push_back(recipe.ids[c]);
        sos.push_back(0x00);
    }
    sos.push_back(0);
    sos.push_back(progressive ? 0 : 63);
    sos.push_back(0);
    add(JpegSegment(0xDA, sos));

    int hmax = 1, vmax = 1;
    for (int c = 0; c < recipe.components; ++c) {
        hmax = std::max(hmax, recipe.sampling[c] >> 4);
        vmax = std::max(vmax, recipe.sampling[c] & 15);
    }
    const bool single = recipe.components == 1;
    // A one-component scan has one block per MCU whatever its sampling. At width 17 that is 3
    // blocks across, while hmax 2 gives 2 MCUs of 16 pixels.
    const int mcusWide =
        single ? (recipe.width + 7) / 8 : (recipe.width + 8 * hmax - 1) / (8 * hmax);
    const int mcusHigh =
        single ? (recipe.height + 7) / 8 : (recipe.height + 8 * vmax - 1) / (8 * vmax);
    Bits bits(&f);
    int predictor[3] = {};
    int restarts = 0;
    for (int m = 0; m < mcusWide * mcusHigh; ++m) {
        // Testing m keeps a restart marker from preceding the first MCU. Decoders reset DC
        // prediction at each marker, so the predictors must return to zero here too.
        if (recipe.restartInterval && m && m % recipe.restartInterval == 0) {
            bits.Align();
            f.push_back(0xFF);
            f.push_back(static_cast<uint8_t>(0xD0 + ((restarts++ + recipe.restartSkew) & 7)));
            predictor[0] = predictor[1] = predictor[2] = 0;
        }
        const int mx = m % mcusWide, my = m / mcusWide;
        for (int c = 0; c < recipe.components; ++c) {
            const int h = single ? 1 : recipe.sampling[c] >> 4;
            const int v = single ? 1 : recipe.sampling[c] & 15;
            for (int y = 0; y < v; ++y)
                for (int x = 0; x < h; ++x) {
                    // Level L decodes from DC value L - 128 at quantisation 8.
                    const int dc = recipe.level(c, mx * h + x, my * v + y) - 128;
                    const int diff = dc - predictor[c];
                    predictor[c] = dc;
                    const int size = Category(diff);
                    bits.Put(static_cast<uint32_t>(size), 4);
                    // A negative difference is sent as the low bits of diff - 1. A first level of
                    // 100 gives dc -28, size 5, then -29, whose low five bits are 00011. Size 0
                    // writes no extra bits.
                    bits.Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), size);
                    if (!progressive)
                        bits.Put(0, 1);  // end of block
                }
        }
    }
    bits.Align();
    f.push_back(0xFF);
    f.push_back(0xD9);
    return f;
}

// 64-bit FNV-1a: xor before multiply, wrapping modulo 2^64, so byte order matters. Empty input
// returns the starting value.
uint64_t JpegDigest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}
