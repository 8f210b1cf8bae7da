#include "tools/tamoscn-chart/file_io.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace chart {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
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

bool WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    const std::string temporary = path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            *error = "cannot create " + temporary;
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            *error = "cannot write " + temporary;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        *error = "cannot rename " + temporary + " to " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace chart
