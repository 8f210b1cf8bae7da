/*
 * Turns the command line into a ScanOptions in one pass from left to right. WhatItTakes sorts each
 * argument, TakeText, TakeNumber or TakeList checks and stores the value after it, and arguments
 * that are no option wait for TakeFiles at the end. The first bad argument stops the pass with a
 * message, leaving what was stored before it in the struct. The format names in the help, in the
 * check of --format and in its error message all come from the registered page forms, so a newly
 * registered form needs no change here.
 */
#include "tools/tamoscn-scan/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/page_forms.h"
#include "server/class_id_text.h"

namespace {

const char kUsageBeforeFormat[] =
    "Usage: tamoscn-scan [options] INPUT OUTPUT\n"
    "Plays the acquisition service, the scanner's driver and the application around the\n"
    "filter module: loads it, creates a filter for the configured class id, sends INPUT (a\n"
    "page file: a bitmap file, or one of another form --format names) through it as the\n"
    "driver does, and saves what the application received as OUTPUT.\n"
    "\n"
    "  --module PATH          the module file (default: TAMOSCN_ImageFilter beside the tool)\n"
    "  --clsid ID             the class id to request (default: the configured one)\n"
    "  --write-config ID      write ID into the module's variant configuration file first\n"
    "  --config-folder DIR    the common application-data folder (host build: the module\n"
    "                         reads its configuration there; Windows: where the tool writes\n"
    "                         and reads, the module always using the platform's folder)\n"
    "  --brightness N         item brightness, -1000..1000 (default 0)\n"
    "  --contrast N           item contrast, -1000..1000 (default 0)\n";

const char kUsageAfterFormat[] =
    "  --category image|finished-file|folder   item category (default image)\n"
    "  --chunk-size BYTES     the driver's write size (default 65536)\n"
    "  --app-stream file|memory   the application's stream: one on OUTPUT itself, as an\n"
    "                         application that saves straight to disk (default), or a memory\n"
    "                         stream saved once the transfer ended\n"
    "  --preview              filter INPUT as a preview instead of a transfer\n"
    "  --extents L,T,R,B      the rectangle the preview covers (default: the whole image)\n"
    "  --scan-area X,Y,W,H    the item's selected area (default: the extents)\n"
    "  --resolution DPI       the item's resolution (default 300)\n"
    "  --size-limits MINW,MINH,MAXW,MAXH   item size limits in 1/1000 inch\n"
    "                         (default 0,0,8500,14000)\n"
    "  --version              the tool's version and the module's file version\n"
    "  --help                 this text\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 bad usage.\n";

// Item formats a form serves beside its first, by the name --format gives them; offered while
// a registered row serves the format.
const struct {
    const char* name;
    const GUID* format;
} kFurtherItemFormats[] = {{"exif", &WiaImgFmt_EXIF}};

// Null both for an unknown name and for a known one that no registered row serves, so "exif" is
// accepted, listed and resolved only while some form serves it. The pointer leads to a constant in
// the table and isn't the caller's to free.
const GUID* FurtherItemFormatNamed(const char* name) {
    for (const auto& further : kFurtherItemFormats) {
        const PageForm* form = RegisteredPageForms().ForItemFormat(*further.format);
        if (std::strcmp(name, further.name) == 0 && form && form->Serves(*further.format))
            return further.format;
    }
    return nullptr;
}

// raw|bmp|...: "raw", the registered forms' tool names and the further item formats they serve.
std::string FormatNames() {
    std::string names = "raw";
    const PageFormList& forms = RegisteredPageForms();
    // Forms without a tool name can't be chosen by --format and are left out of the list.
    for (size_t i = 0; i < forms.count; ++i)
        if (forms.rows[i].toolName)
            names += std::string("|") + forms.rows[i].toolName;
    for (const auto& further : kFurtherItemFormats)
        if (FurtherItemFormatNamed(further.name))
            names += std::string("|") + further.name;
    return names;
}

}  // namespace

std::string ScanUsage() {
    std::string line = "  --format " + FormatNames();
    // Pads to column 25, where the other descriptions start: "  --format raw|bmp" is 18 characters
    // and gets 7 blanks. A list that already reaches the column gets a single blank instead.
    line.resize(line.size() < 25 ? 25 : line.size() + 1, ' ');
    return kUsageBeforeFormat + line + "item transfer format (default bmp)\n" + kUsageAfterFormat;
}

// Further names are tried first, then the forms' tool names. Whatever matches neither becomes
// WiaImgFmt_RAW, without an error, so a name must have passed the check in TakeText before it
// comes here.
GUID ItemFormatNamed(const std::string& format) {
    if (const GUID* further = FurtherItemFormatNamed(format.c_str()))
        return *further;
    const PageForm* form = RegisteredPageForms().ForToolName(format.c_str());
    return form ? *form->itemFormats[0] : WiaImgFmt_RAW;
}

// `id` is written only once the whole text has passed.
bool ParseClassIdStrictly(const std::string& text, GUID* id) {
    std::string bare = text;
    // Braces come off only as a pair: with just one the text has 37 characters and fails the
    // length check below.
    if (bare.size() == 38 && bare.front() == '{' && bare.back() == '}')
        bare = bare.substr(1, 36);
    if (bare.size() != 36)
        return false;
    for (size_t i = 0; i < 36; ++i) {
        // The hyphens of the 8-4-4-4-12 grouping stand at these indexes; the other 32 places must
        // be hex digits.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = bare[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphen ? c != '-' : !hex)
            return false;
    }
    std::wstring wide(bare.begin(), bare.end());  // checked ASCII above
    *id = ParseClassIdText(wide.c_str());
    return true;
}

namespace {

// The whole text must be one decimal number: `end == text` refuses an empty text and `*end`
// refuses "12x". strtoll sets errno on overflow but doesn't clear it, hence the reset. The bounds
// are those of a 32-bit LONG, so 3000000000 parses as a long long and is still refused.
bool ParseLong(const char* text, LONG* value) {
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || parsed < -2147483647LL - 1 || parsed > 2147483647LL)
        return false;
    *value = static_cast<LONG>(parsed);
    return true;
}

// Values before a bad piece are already written when this returns false, so callers parse into an
// array of their own first.
bool ParseList(const char* text, LONG* values, int count) {
    std::string rest(text);
    for (int i = 0; i < count; ++i) {
        const size_t comma = rest.find(',');
        // A comma must follow every piece but the last. With count 4, "1,2,3" fails at i = 2 for
        // want of a comma and "1,2,3,4,5" fails at i = 3 for having one.
        if ((comma == std::string::npos) != (i == count - 1))
            return false;
        if (!ParseLong(rest.substr(0, comma).c_str(), &values[i]))
            return false;
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return true;
}

// The options that take a text: the module, class ids, folders and the named choices.
bool TakeText(const std::string& arg, const char* v, ScanOptions* o, std::string* error) {
    if (arg == "--module") {
        o->module = v;
    } else if (arg == "--clsid" || arg == "--write-config") {
        GUID ignored;
        // Only the check matters here; the option keeps the text as typed, braces included.
        if (!ParseClassIdStrictly(v, &ignored)) {
            *error = arg + " needs a class id like A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6, not '" +
                     v + "'";
            return false;
        }
        (arg == "--clsid" ? o->clsid : o->writeConfig) = v;
    } else if (arg == "--config-folder") {
        o->configFolder = v;
    } else if (arg == "--format") {
        // strcmp is nonzero when the texts differ, so the value is refused only if it is not
        // "raw", no form's tool name and no further format.
        if (std::strcmp(v, "raw") && !RegisteredPageForms().ForToolName(v) &&
            !FurtherItemFormatNamed(v)) {
            std::string names = FormatNames();
            // The last bar first: replacing the others moves it.
            names.replace(names.rfind('|'), 1, " or ");
            // "raw|bmp|exif" has become "raw|bmp or exif" by now and ends as "raw, bmp or exif".
            for (size_t bar; (bar = names.find('|')) != std::string::npos;)
                names.replace(bar, 1, ", ");
            *error = "--format takes " + names;
            return false;
        }
        o->format = v;
    } else if (arg == "--app-stream") {
        if (std::strcmp(v, "memory") && std::strcmp(v, "file")) {
            *error = "--app-stream takes memory or file";
            return false;
        }
        o->appStreamOnFile = std::strcmp(v, "file") == 0;
    } else if (arg == "--category") {
        o->category = v;
        if (o->category != "image" && o->category != "finished-file" && o->category != "folder") {
            *error = "--category takes image, finished-file or folder";
            return false;
        }
    }
    return true;
}

// The options that take one number.
bool TakeNumber(const std::string& arg, const char* v, ScanOptions* o, std::string* error) {
    LONG number = 0;
    if (!ParseLong(v, &number)) {
        *error = arg + " takes a number";
        return false;
    }
    if ((arg == "--brightness" || arg == "--contrast") && (number < -1000 || number > 1000)) {
        *error = arg + " runs from -1000 to 1000, not " + v;
        return false;
    }
    if (arg == "--brightness") {
        o->brightness = number;
    } else if (arg == "--contrast") {
        o->contrast = number;
    } else if (arg == "--resolution") {
        o->resolution = number;
    } else if (arg == "--chunk-size") {
        // Checked before the cast, since a negative number would turn into a huge size_t.
        if (number <= 0) {
            *error = "--chunk-size must be positive";
            return false;
        }
        o->chunkSize = static_cast<size_t>(number);
    }
    return true;
}

// The options that take four comma-separated numbers.
bool TakeList(const std::string& arg, const char* v, ScanOptions* o, std::string* error) {
    LONG values[4];
    if (!ParseList(v, values, 4)) {
        *error = arg + " takes four comma-separated numbers";
        return false;
    }
    if (arg == "--extents") {
        o->extents = {values[0], values[1], values[2], values[3]};
        o->haveExtents = true;
        return true;
    }
    // --extents has returned above, so whatever is not --scan-area counts as --size-limits. A
    // further list option needs its own branch before this line.
    LONG* target = arg == "--scan-area" ? o->scanArea : o->sizeLimits;
    for (int k = 0; k < 4; ++k)
        target[k] = values[k];
    // Keeps the flag set when --size-limits follows --scan-area.
    o->haveScanArea = o->haveScanArea || arg == "--scan-area";
    return true;
}

// NoOption covers file names and unknown options alike; ParseScanOptions tells them apart by the
// leading hyphen.
enum class Takes { Flag, Text, Number, List, NoOption };

// What an argument is and what value it takes.
Takes WhatItTakes(const std::string& arg) {
    // A new option needs its name in one of these lists and a branch in the matching Take
    // function. With the name alone, its value would be consumed and dropped without an error.
    for (const char* name : {"--module", "--clsid", "--write-config", "--config-folder", "--format",
                             "--category", "--app-stream"})
        if (arg == name)
            return Takes::Text;
    for (const char* name : {"--brightness", "--contrast", "--resolution", "--chunk-size"})
        if (arg == name)
            return Takes::Number;
    for (const char* name : {"--extents", "--scan-area", "--size-limits"})
        if (arg == name)
            return Takes::List;
    if (arg == "--version" || arg == "--preview")
        return Takes::Flag;
    return Takes::NoOption;
}

// INPUT and OUTPUT, unless only the versions were asked for.
bool TakeFiles(const std::vector<std::string>& positional, ScanOptions* o, std::string* error) {
    // Any files given along with --version are not stored.
    if (o->version)
        return true;  // no files needed
    if (positional.size() != 2) {
        *error = "INPUT and OUTPUT are needed";
        return false;
    }
    o->input = positional[0];
    o->output = positional[1];
    return true;
}

}  // namespace

bool ParseScanOptions(int argc, char** argv, ScanOptions* o, std::string* error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Ends the parse at once with success, so neither later arguments nor missing files
        // matter, but a bad argument before it still fails.
        if (arg == "--help" || arg == "-h") {
            o->help = true;
            return true;
        }
        const Takes takes = WhatItTakes(arg);
        if (takes == Takes::Flag) {
            (arg == "--version" ? o->version : o->preview) = true;
            continue;
        }
        if (takes == Takes::NoOption) {
            // A lone "-" and an empty argument count as file names.
            if (!arg.empty() && arg[0] == '-' && arg != "-") {
                *error = "unknown option " + arg;
                return false;
            }
            if (positional.size() == 2) {
                *error = "too many arguments";
                return false;
            }
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like, which lets "--brightness -200" work.
        // When an option is repeated, its last value stands.
        const char* v = argv[++i];
        const bool taken = takes == Takes::Text     ? TakeText(arg, v, o, error)
                           : takes == Takes::Number ? TakeNumber(arg, v, o, error)
                                                    : TakeList(arg, v, o, error);
        if (!taken)
            return false;
    }
    return TakeFiles(positional, o, error);
}
