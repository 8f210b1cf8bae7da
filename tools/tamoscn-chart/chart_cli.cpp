/*
 * Turns a command line into one finished file: a generated chart saved as a bitmap, or two bitmaps
 * joined into one PNG. RunChartTool looks for a help request, has ParseOptions fill an Options,
 * then hands it to MakeChart or Compare, whose return value becomes the exit status. Both commands
 * build the whole output in memory before WriteFileWhole is called, so a failure in decoding,
 * composing or encoding leaves the output path alone. Helpers report problems through a bool or
 * status plus a message, and exceptions are turned into a failed status in RunChartTool.
 */
#include "tools/tamoscn-chart/chart_cli.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>

#include "tools/common/whole_file.h"
#include "tools/tamoscn-chart/bmp_codec.h"
#include "tools/tamoscn-chart/chart_patterns.h"
#include "tools/tamoscn-chart/file_io.h"
#include "tools/tamoscn-chart/png_encoder.h"
#include "tools/tamoscn-chart/side_by_side.h"

namespace chart {
namespace {

using tools_common::WriteFileWhole;

// ParseOptions also returns 0 for success, so kUsage and kFailed must stay non-zero for the test
// of its result in RunChartTool to work.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: tamoscn-chart grey OUT.bmp [--size WxH] [--dpi N]\n"
    "       tamoscn-chart colour OUT.bmp [--bits 24|32] [--size WxH] [--dpi N]\n"
    "       tamoscn-chart compare BEFORE.bmp AFTER.bmp OUT.png\n"
    "\n"
    "grey     an 8-bit grey chart (256-entry grey palette): ramps, step wedges, line\n"
    "         gratings, a checkerboard with rings, patches near black and white\n"
    "colour   a 24-bit (or 32-bit) colour chart: colour bars, a hue wheel, channel\n"
    "         ramps, a hue sweep, coloured line pairs, mixed patches\n"
    "compare  two uncompressed bitmap files (1, 4, 8, 16, 24 or 32 bits, either row order)\n"
    "         side by side as one PNG (host build only)\n"
    "\n"
    "Charts are bottom-up uncompressed bitmap files; the default size is 850x1100 (a letter\n"
    "page at 100 dpi), the default resolution 100 dpi. Output files appear only when complete.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage. --version prints the version of this build.\n";

// The Given flags record that an option appeared, which the value cannot show: --bits 24 equals
// the default, yet a grey chart must still refuse it.
struct Options {
    std::vector<std::string> positional;
    int width = 850;
    int height = 1100;
    int dpi = 100;
    int bits = 24;
    bool sizeGiven = false, dpiGiven = false, bitsGiven = false;
};

// A whole decimal number within [low, high], nothing else in the text.
bool ParseInt(const std::string& text, long low, long high, int* value) {
    // Nine digits at most, so the largest value is 999999999, which fits a 32-bit long and int;
    // strtol cannot overflow and the narrowing below loses nothing.
    if (text.empty() || text.size() > 9)
        return false;
    // strtol alone would skip leading spaces, take a sign and stop quietly at trailing text, so
    // "12x" would pass as 12.
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high)
        return false;
    *value = int(v);
    return true;
}

// Splits at the first x, so "8x5x2" fails because "5x2" is not a number. Each side may pass alone
// and the pair still fail: 65536x1024 is exactly kMaxPixels, 65536x1025 is over. The outputs
// change only on success.
bool ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    int w = 0, h = 0;
    if (!ParseInt(text.substr(0, x), 1, kMaxSide, &w) ||
        !ParseInt(text.substr(x + 1), 1, kMaxSide, &h) || !SizeIsAcceptable(w, h)) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

// Returns 0 when the options parse, else kUsage after a message.
int ParseOptions(const std::vector<std::string>& args, Options* options, std::ostream& err) {
    // Starts at 1 because args[0] is the command, which RunChartTool reads itself.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--size" || a == "--dpi" || a == "--bits") {
            if (i + 1 >= args.size()) {
                err << "tamoscn-chart: " << a << " needs a value\n";
                return kUsage;
            }
            // Advancing i here consumes the value, so it is not seen again as a positional
            // argument. A value that looks like an option is still taken as a value: in "--size
            // --dpi" the second word goes to ParseSize and is refused.
            const std::string& v = args[++i];
            bool ok = false;
            if (a == "--size") {
                ok = ParseSize(v, &options->width, &options->height);
                options->sizeGiven = true;
                if (!ok)
                    err << "tamoscn-chart: --size takes WxH, each side 1 to " << kMaxSide
                        << ", at most " << kMaxPixels << " pixels in all\n";
            } else if (a == "--dpi") {
                ok = ParseInt(v, 1, 10000, &options->dpi);
                options->dpiGiven = true;
                if (!ok)
                    err << "tamoscn-chart: --dpi takes a whole number from 1 to 10000\n";
            } else {
                // The text is compared first because the range 24 to 32 alone would let 25 to 31
                // through.
                ok = (v == "24" || v == "32") && ParseInt(v, 24, 32, &options->bits);
                options->bitsGiven = true;
                if (!ok)
                    err << "tamoscn-chart: --bits takes 24 or 32\n";
            }
            if (!ok)
                return kUsage;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "tamoscn-chart: unknown option " << a << "\n";
            return kUsage;
        } else {
            options->positional.push_back(a);
        }
    }
    return 0;
}

int MakeChart(const std::string& kind, const Options& o, std::ostream& out, std::ostream& err) {
    const bool grey = kind == "grey";
    if (o.positional.size() != 1 || (grey && o.bitsGiven)) {
        err << "tamoscn-chart: " << kind << " takes one output file"
            << (grey ? " and no --bits (grey charts are 8-bit)" : "") << "\n"
            << kUsageText;
        return kUsage;
    }
    // The size is either the default or has passed ParseSize, which keeps the raster within the
    // pixel cap its constructor relies on.
    const Raster image =
        grey ? MakeGreyChart(o.width, o.height) : MakeColourChart(o.width, o.height);
    const int bits = grey ? 8 : o.bits;
    std::vector<uint8_t> file;
    std::string error;
    // The order matters: a failed encode short-circuits before the write, and `error` then holds
    // the message of whichever step failed.
    if (!EncodeBmp(image, bits, o.dpi, &file, &error) ||
        !WriteFileWhole(o.positional[0], file, &error)) {
        err << "tamoscn-chart: " << error << "\n";
        return kFailed;
    }
    out << "wrote " << o.positional[0] << ": " << (grey ? "grey" : "colour") << " chart, "
        << o.width << " x " << o.height << ", " << bits << "-bit, " << o.dpi << " dpi, "
        << file.size() << " bytes\n";
    return kDone;
}

bool LoadBitmap(const std::string& path, Raster* image, std::ostream& err) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, &bytes, &error)) {
        err << "tamoscn-chart: " << error << "\n";
        return false;
    }
    // Decoding yields a 3-channel image whatever the file's depth, which ComposeSideBySide and
    // EncodePng both require.
    if (!DecodeBmp(bytes.data(), bytes.size(), image, nullptr, &error)) {
        err << "tamoscn-chart: " << path << ": " << error << "\n";
        return false;
    }
    return true;
}

int Compare(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.positional.size() != 3 || o.sizeGiven || o.dpiGiven || o.bitsGiven) {
        err << "tamoscn-chart: compare takes BEFORE.bmp AFTER.bmp OUT.png and no options\n"
            << kUsageText;
        return kUsage;
    }
    // Checked before any input is read, so a build without PNG support fails at once instead of
    // after decoding two files.
    if (!PngAvailable()) {
        err << "tamoscn-chart: compare is not available in this build: it writes PNG through "
               "libpng, which only the host build links\n";
        return kFailed;
    }
    Raster before, after, both;
    // The second file is not read when the first fails, so one run reports one loading error.
    if (!LoadBitmap(o.positional[0], &before, err) || !LoadBitmap(o.positional[1], &after, err)) {
        return kFailed;
    }
    if (!ComposeSideBySide(before, after, &both)) {
        err << "tamoscn-chart: the two pictures side by side exceed " << kMaxPixels << " pixels\n";
        return kFailed;
    }
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodePng(both, &png, &error) || !WriteFileWhole(o.positional[2], png, &error)) {
        err << "tamoscn-chart: " << error << "\n";
        return kFailed;
    }
    out << "wrote " << o.positional[2] << ": " << before.width << " x " << before.height
        << " beside " << after.width << " x " << after.height << ", " << png.size() << " bytes\n";
    return kDone;
}

}  // namespace

int RunChartTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) {
            err << kUsageText;
            return kUsage;
        }
        // Scanned before parsing, so --help wins anywhere on the line, even after a bad option or
        // in the place of a value.
        for (const std::string& a : args) {
            if (a == "--help" || a == "-h") {
                out << kUsageText;
                return kDone;
            }
        }
        Options options;
        // Options are parsed before the command name is checked, so an unknown command with a bad
        // option reports the option.
        if (int rc = ParseOptions(args, &options, err))
            return rc;
        const std::string& command = args[0];
        if (command == "grey" || command == "colour")
            return MakeChart(command, options, out, err);
        if (command == "compare")
            return Compare(options, out, err);
        err << "tamoscn-chart: unknown command " << command << "\n" << kUsageText;
        return kUsage;
    } catch (const std::bad_alloc&) {
        err << "tamoscn-chart: out of memory\n";
    } catch (const std::exception& e) {
        err << "tamoscn-chart: " << e.what() << "\n";
    }
    return kFailed;
}

}  // namespace chart
