#include "tests/jpeg/jpeg_builder.h"

#include <algorithm>

namespace {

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
    void Align() {
        while (bits_)
            Put(1, 1);
    }

  private:
    std::vector<uint8_t>* out_;
    uint8_t acc_ = 0;
    int bits_ = 0;
};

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
    std::vector<uint8_t> s = {0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8),
                              static_cast<uint8_t>((payload.size() + 2) & 0xFF)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

std::vector<uint8_t> BuildColourJpeg420(int width, int height) {
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = 3;
    spec.sampling[0] = 0x22;
    return BuildJpeg(spec);
}

size_t FindJpegMarker(const std::vector<uint8_t>& file, uint8_t marker) {
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        if (file[at + 1] == marker)
            return at;
        if (file[at + 1] == 0xDA || file[at + 1] == 0xD9)
            break;
        at += 2 + (size_t{file[at + 2]} << 8 | file[at + 3]);
    }
    return file.size();
}

std::vector<uint8_t> BuildJpeg(const JpegSpec& spec) {
    std::vector<uint8_t> f = {0xFF, 0xD8};
    auto add = [&f](const std::vector<uint8_t>& s) { f.insert(f.end(), s.begin(), s.end()); };
    if (spec.jfif)
        add(JpegSegment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
    for (const auto& s : spec.extraSegments)
        add(s);
    if (spec.quantTables) {
        std::vector<uint8_t> dqt = {0x00};
        dqt.insert(dqt.end(), 64, 8);
        add(JpegSegment(0xDB, dqt));
    }
    const int count = spec.frameComponents >= 0 ? spec.frameComponents : spec.components;
    std::vector<uint8_t> sof = {spec.precision,
                                static_cast<uint8_t>(spec.height >> 8),
                                static_cast<uint8_t>(spec.height),
                                static_cast<uint8_t>(spec.width >> 8),
                                static_cast<uint8_t>(spec.width),
                                static_cast<uint8_t>(count)};
    for (int c = 0; c < count; ++c) {
        sof.push_back(c < 3 ? spec.ids[c] : static_cast<uint8_t>(c + 1));
        sof.push_back(static_cast<uint8_t>(c < 3 ? spec.sampling[c] : 0x11));
        sof.push_back(0);
    }
    add(JpegSegment(spec.sof, sof));
    if (spec.huffmanTables) {
        // DC: sizes 0..11, each a 4-bit code equal to the size. AC: end of block only, "0".
        std::vector<uint8_t> dc = {0x00, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (uint8_t s = 0; s < 12; ++s)
            dc.push_back(s);
        add(JpegSegment(0xC4, dc));
        add(JpegSegment(0xC4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}));
    }
    if (spec.restartInterval)
        add(JpegSegment(0xDD, {static_cast<uint8_t>(spec.restartInterval >> 8),
                               static_cast<uint8_t>(spec.restartInterval)}));
    const bool progressive = spec.sof == 0xC2;
    std::vector<uint8_t> sos = {static_cast<uint8_t>(spec.components)};
    for (int c = 0; c < spec.components; ++c) {
        sos.push_back(spec.ids[c]);
        sos.push_back(0x00);
    }
    sos.push_back(0);
    sos.push_back(progressive ? 0 : 63);
    sos.push_back(0);
    add(JpegSegment(0xDA, sos));

    int hmax = 1, vmax = 1;
    for (int c = 0; c < spec.components; ++c) {
        hmax = std::max(hmax, spec.sampling[c] >> 4);
        vmax = std::max(vmax, spec.sampling[c] & 15);
    }
    const bool single = spec.components == 1;
    const int mcusWide = single ? (spec.width + 7) / 8 : (spec.width + 8 * hmax - 1) / (8 * hmax);
    const int mcusHigh = single ? (spec.height + 7) / 8 : (spec.height + 8 * vmax - 1) / (8 * vmax);
    Bits bits(&f);
    int predictor[3] = {};
    int restarts = 0;
    for (int m = 0; m < mcusWide * mcusHigh; ++m) {
        if (spec.restartInterval && m && m % spec.restartInterval == 0) {
            bits.Align();
            f.push_back(0xFF);
            f.push_back(static_cast<uint8_t>(0xD0 + ((restarts++ + spec.restartSkew) & 7)));
            predictor[0] = predictor[1] = predictor[2] = 0;
        }
        const int mx = m % mcusWide, my = m / mcusWide;
        for (int c = 0; c < spec.components; ++c) {
            const int h = single ? 1 : spec.sampling[c] >> 4;
            const int v = single ? 1 : spec.sampling[c] & 15;
            for (int y = 0; y < v; ++y)
                for (int x = 0; x < h; ++x) {
                    // Level L decodes from DC value L - 128 at quantisation 8.
                    const int dc = spec.level(c, mx * h + x, my * v + y) - 128;
                    const int diff = dc - predictor[c];
                    predictor[c] = dc;
                    const int size = Category(diff);
                    bits.Put(static_cast<uint32_t>(size), 4);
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
