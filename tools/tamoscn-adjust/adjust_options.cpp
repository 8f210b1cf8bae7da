// The testable part of tamoscn-adjust (see adjust_options.h).
#include "tools/tamoscn-adjust/adjust_options.h"

#include <cstdio>

#include "tools/common/tool_text.h"

namespace adjust_tool {

// Turns the command line into an Options, and supplies the help text, the failure names and the
// file reading around it. ParseArguments walks argv once, sets file names aside and passes each
// option's value to ParseLong, directly or through ParseCrop. Both write straight into the
// caller's adjustment, so after Usage some fields may already have changed; input and output are
// set only just before Run is returned. DescribeFailure and ReadWholeFile share no state with the
// parsing.
const char* UsageText() {
    return "usage: tamoscn-adjust [--brightness N] [--contrast N] "
           "[--crop LEFT,TOP,WIDTH,HEIGHT] INPUT OUTPUT\n"
           "  Adjusts brightness and contrast (-1000..1000, 0 = unchanged) of a page file (a\n"
           "  bitmap file, a JPEG file, a PNG file or a TIFF file, known by its content) and\n"
           "  writes the result, in the same form, to OUTPUT. A crop of width or height 0 is\n"
           "  no crop (JPEG, PNG, TIFF: none).\n"
           "  Exit status: 0 success, 1 the adjustment failed, 2 bad usage.\n"
           "  --version prints the version of this build.\n";
}

// Gathers the digits in 64 bits and applies the sign last. *value is written only on success, and
// nothing is trimmed, so " 1" fails.
bool ParseLong(const std::string& text, LONG* value) {
    if (text.empty())
        return false;
    size_t at = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (at == text.size())
        return false;
    int64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        // The bound is one above INT32_MAX so that the digits of -2147483648 pass. Testing after
        // each digit also keeps a very long number from overflowing the 64 bits.
        if (magnitude > int64_t{INT32_MAX} + 1)
            return false;
    }
    const int64_t signedValue = text[0] == '-' ? -magnitude : magnitude;
    // Stops 2147483648 without a minus sign, which the loop's bound lets through.
    if (signedValue > INT32_MAX)
        return false;
    *value = static_cast<LONG>(signedValue);
    return true;
}

// The numbers go into the crop one by one: "1,2,x,4" fails with left and top already set to 1 and
// 2.
bool ParseCrop(const std::string& text, Options* options) {
    Crop& crop = options->adjustment.crop;
    LONG* fields[4] = {&crop.left, &crop.top, &crop.width, &crop.height};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == 3;
        // A comma must follow each piece but the fourth: "1,2,3" fails at its third piece, which
        // has none, and "1,2,3,4,5" at its fourth, which has one.
        if (last != (comma == std::string::npos))
            return false;
        const std::string piece = text.substr(start, last ? std::string::npos : comma - start);
        if (!ParseLong(piece, fields[i]))
            return false;
        // After the last piece comma is npos and this wraps to 0, but the loop ends before start
        // is used again.
        start = comma + 1;
    }
    return true;
}

Parsed ParseArguments(int argc, const char* const* argv, Options* options, std::string* error) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help ends the parsing at once, whatever follows and however many file names there are; a
        // bad argument before it is reported first.
        if (arg == "--help" || arg == "-h")
            return Parsed::Help;
        if (arg == "--") {
            for (++i; i < argc; ++i)
                files.push_back(argv[i]);
            break;
        }
        // An empty argument and a lone "-" count as file names.
        if (arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg[1] != '-') {  // the tool has no short options but -h
            *error =
                "unknown option " + arg + " (the options are --brightness, --contrast, --crop)";
            return Parsed::Usage;
        }
        std::string name = arg;
        std::string value;
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // Checked before a value is fetched, so that an unknown option is reported as unknown and
        // not as lacking a value.
        if (name != "--brightness" && name != "--contrast" && name != "--crop") {
            *error = "unknown option " + name;
            return Parsed::Usage;
        }
        if (equals == std::string::npos) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return Parsed::Usage;
            }
            // The next argument is the value whatever it looks like, which lets "--brightness
            // -250" work.
            value = argv[++i];
        }
        const bool ok = name == "--crop"         ? ParseCrop(value, options)
                        : name == "--brightness" ? ParseLong(value, &options->adjustment.brightness)
                                                 : ParseLong(value, &options->adjustment.contrast);
        if (!ok) {
            *error = "bad value for " + name + ": '" + value + "'";
            return Parsed::Usage;
        }
        // For --crop this picks the contrast, but the test below skips that option.
        const LONG set =
            name == "--brightness" ? options->adjustment.brightness : options->adjustment.contrast;
        if (name != "--crop" && (set < kSettingMin || set > kSettingMax)) {
            *error = name + " runs from -1000 to 1000, not " + value;
            return Parsed::Usage;
        }
    }
    if (files.size() != 2) {
        *error = files.size() < 2 ? "INPUT and OUTPUT are needed" : "too many file names";
        return Parsed::Usage;
    }
    options->input = files[0];
    options->output = files[1];
    return Parsed::Run;
}

std::string DescribeFailure(HRESULT hr) {
    const char* what = "failed";
    // HRESULT is signed and failure codes have the top bit set, so the cast lets them match the
    // unsigned labels. The code is appended to every text, so one without a name here still shows
    // its number.
    switch (static_cast<uint32_t>(hr)) {
        case 0x80070002u:
            what = "file not found";
            break;
        case 0x80070003u:
            what = "folder not found";
            break;
        case 0x80070005u:
        case 0x80030005u:
            what = "access denied";
            break;
        case 0x80030070u:
        case 0x80070070u:
            what = "the disk is full";
            break;
        case 0x8007000Eu:
            what = "out of memory";
            break;
        case 0x80070057u:
            what = "invalid argument: the crop or a header value is out of range";
            break;
        case 0x80004001u:
            what = "this bitmap depth is not supported";
            break;
        case 0x80004005u:
            what = "unspecified failure";
            break;
        default:
            break;
    }
    return std::string(what) + " (" + tools_common::Hex(hr) + ")";
}

// When the file cannot be opened, `bytes` keeps its old content; after a read error it holds what
// was read until then. An empty file succeeds with no bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace adjust_tool
