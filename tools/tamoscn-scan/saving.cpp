#include "tools/tamoscn-scan/saving.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/stream_size.h"
#include "tools/common/file_streams.h"
#include "tools/common/tool_text.h"
#include "tools/common/whole_file.h"
#include "tools/tamoscn-scan/failure.h"

namespace fs = std::filesystem;

namespace {

// Saves what the application's stream holds, as an application saving its scan would: read
// piece by piece into one small buffer and written out, not copied whole beside the stream,
// into a file that appears only whole. `saved` receives the byte count.
std::string SaveStream(const std::string& target, IStream* stream, uint64_t* saved) {
    ULONG64 size = 0;
    HRESULT hr = StatStreamSize(stream, &size);
    if (FAILED(hr))
        return "cannot read what the application received: " + Code(hr);
    hr = SeekTo(stream, 0);
    if (FAILED(hr))
        return "cannot read what the application received: " + Code(hr);
    std::string error;
    const bool whole = tools_common::WriteFileWhole(
        target,
        [&](std::FILE* out, std::string* failure) {
            constexpr ULONG kPiece = 1 << 20;
            std::vector<char> piece(kPiece);
            uint64_t left = size;
            *saved = 0;
            while (left > 0) {
                const ULONG wanted = left < kPiece ? static_cast<ULONG>(left) : kPiece;
                ULONG read = 0;
                const HRESULT got = stream->Read(piece.data(), wanted, &read);
                if (FAILED(got)) {
                    *failure = "cannot read what the application received: " + Code(got);
                    return false;
                }
                if (read == 0)
                    break;  // the stream holds less than it said: what it holds is saved
                if (std::fwrite(piece.data(), 1, read, out) != read)
                    return false;
                *saved += read;
                left -= read;
            }
            return true;
        },
        &error);
    return whole ? std::string() : error;
}

// Closes the application's stream on the output's temporary file and renames it into place:
// what the filter wrote is the file, no copy is made.
std::string CloseStreamFile(IStream* stream, const fs::path& temporary, const std::string& target,
                            const std::string& shown, uint64_t* saved) {
    ULONG64 size = 0;
    HRESULT hr = StatStreamSize(stream, &size);
    if (FAILED(hr))
        return "cannot write " + shown + ": " + Code(hr);
    hr = tool_files::CloseFileWriteStream(stream);
    if (FAILED(hr))
        return "cannot write " + shown + ": " + Code(hr);
    *saved = size;
    std::string error;
    return tools_common::RenameIntoPlace(temporary.string(), target, shown, &error) ? std::string()
                                                                                    : error;
}

}  // namespace

int SaveOutput(const ScanOptions& options, const std::string& target, const fs::path& streamFile,
               const simulated::Application& app) {
    if (!app.LastStream())
        return Fail("the application received no stream");
    uint64_t saved = 0;
    const std::string saveError =
        options.appStreamOnFile
            ? CloseStreamFile(app.LastStream(), streamFile, target, options.output, &saved)
            : SaveStream(options.output, app.LastStream(), &saved);
    if (!saveError.empty())
        return Fail(saveError);
    std::printf("saved   %s (%llu bytes, %zu messages)\n", options.output.c_str(),
                static_cast<unsigned long long>(saved), app.Messages().size());
    return 0;
}
