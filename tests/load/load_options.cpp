/*
 * Turns the command line into a LoadOptions: the mode first, then pairs of option name and value,
 * read from left to right. Small helpers convert numbers, comma-separated lists and shape names,
 * and report failure by returning false. The main loop gathers their answers in one flag, so that
 * every bad value ends in the same message. Fields are written as they are read, which means that
 * the result may be used only when parsing returned true.
 */
#include "tests/load/load_options.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace load {

namespace {

// Accepts a whole decimal number from `low` to 1000000 and leaves `*value` alone otherwise. "12x"
// fails because strtol stops at the x. An empty text needs its own test, since there strtol also
// stops at the terminating zero. The upper limit also catches overflow, which strtol reports as
// the largest or smallest long, and keeps the cast to int exact.
bool ParseInt(const std::string& text, int low, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < low || parsed > 1000000)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

// "1,8,32" gives three parts and "1,,8" gives an empty one in the middle, which the callers'
// lookups then refuse. A trailing comma adds no part, and an empty text gives none.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(part);
    return parts;
}

// Compares with ShapeName, so that the spelling is kept in one place. Case matters, and `*shape`
// stays as it was when nothing matches.
bool ParseShape(const std::string& text, Shape* shape) {
    for (Shape candidate :
         {Shape::OwnFilter, Shape::FilterPerJob, Shape::ActivationPerJob, Shape::Mixed}) {
        if (text == ShapeName(candidate)) {
            *shape = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ParseLoadOptions(int argc, char** argv, LoadOptions* options, std::string* error) {
    if (argc < 2) {
        *error = "no mode given";
        return false;
    }
    options->mode = argv[1];
    if (options->mode != "soak" && options->mode != "throughput" && options->mode != "control") {
        *error = "unknown mode '" + options->mode + "'";
        return false;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        // Every option takes a value, so this comes before the name is looked at: an unknown
        // option in last place is reported as lacking its value.
        if (i + 1 >= argc) {
            *error = "option '" + name + "' needs a value";
            return false;
        }
        const std::string value = argv[++i];
        bool good = true;
        if (name == "--threads") {
            // The default or an earlier --threads is replaced, not extended.
            options->threads.clear();
            for (const std::string& part : Split(value)) {
                int count = 0;
                // After the first bad part the rest are no longer parsed and go in as 0. That does
                // no harm, as the whole call then fails.
                good = good && ParseInt(part, 1, &count);
                options->threads.push_back(count);
            }
        } else if (name == "--seconds") {
            char* end = nullptr;
            options->seconds = std::strtod(value.c_str(), &end);
            // An empty value parses as 0 and is refused by the lower limit; "inf" and "nan" fail
            // the comparisons too.
            good = *end == '\0' && options->seconds > 0 && options->seconds < 3600;
        } else if (name == "--repeats") {
            good = ParseInt(value, 1, &options->repeats);
        } else if (name == "--jobs") {
            good = ParseInt(value, 1, &options->jobs);
        } else if (name == "--kinds") {
            options->kinds.clear();
            for (const std::string& part : Split(value)) {
                const JobKind* kind = FindJobKind(part.c_str());
                // An unknown kind puts a null in the list, but also makes the call fail, so that a
                // successful parse leaves no null kinds.
                good = good && kind;
                options->kinds.push_back(kind);
            }
        } else if (name == "--shape") {
            good = ParseShape(value, &options->shape);
        } else if (name == "--page") {
            long width = 0, height = 0;
            char extra = 0;
            // `extra` detects trailing text: "850x1100" converts two fields, "850x1100x" three,
            // and only exactly two are accepted.
            good = std::sscanf(value.c_str(), "%ldx%ld%c", &width, &height, &extra) == 2 &&
                   width >= 8 && height >= 8 && width <= 20000 && height <= 20000;
            options->width = width;
            options->height = height;
        } else if (name == "--variants") {
            good = ParseInt(value, 1, &options->variants) && options->variants <= 16;
        } else if (name == "--pages") {
            good = ParseInt(value, 1, &options->pages);
        } else if (name == "--preview-every") {
            // Zero is allowed here, unlike in the other counts, because it turns previews off.
            good = ParseInt(value, 0, &options->previewEvery);
        } else if (name == "--every") {
            good = ParseInt(value, 1, &options->every);
        } else {
            *error = "unknown option '" + name + "'";
            return false;
        }
        if (!good) {
            *error = "bad value '" + value + "' for " + name;
            return false;
        }
    }
    return true;
}

}  // namespace load
