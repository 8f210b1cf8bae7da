/*
 * Loads a file into memory in one read after checking its length against a cap, and fills the
 * caller's vector only on success.
 */
#include "tools/tamoscn-chart/file_io.h"

#include <fstream>

namespace chart {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // The sign is tested first, since a failed tellg gives -1, which would turn into a huge
    // unsigned number.
    if (length < 0 || uint64_t(length) > kMaxInputBytes) {
        *error = path + ": cannot tell its size, or larger than " +
                 std::to_string(kMaxInputBytes >> 20) + " MiB";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(data.data()), length)) {
        *error = "cannot read " + path;
        return false;
    }
    *bytes = std::move(data);
    return true;
}

}  // namespace chart
