// The PNG page fuzzer's seed files: a small page of every kind the form reads (interlaced too,
// its image data split, with the chunks it keeps, maps and drops) and a few it refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngSeed {
    std::string name;
    std::vector<uint8_t> file;
};
std::vector<PngSeed> PngSeedFiles();
