// TIFF files of every kind the TIFF form meets, small, for the fuzzers' seeds: pages kept and
// adjusted, uncompressed, LZW (literal codes only, which every decoder reads) with and without
// the predictor, PackBits, both byte orders, several pages, an EXIF sub-directory, and a few
// that lie. Standard library only, like the seed generator.
#pragma once

#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::string, std::vector<unsigned char>>> TiffSeedFiles();
