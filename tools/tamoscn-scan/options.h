// The command line of tamoscn-scan.
#pragma once

#include <string>

#include "platform/com_api.h"

struct ScanOptions {
    std::string input;
    std::string output;
    std::string module;        // empty: TAMOSCN_ImageFilter beside the tool
    std::string clsid;         // empty: read from the configuration file
    std::string writeConfig;   // class id text to write before loading
    std::string configFolder;  // empty: the platform's common application-data folder
    LONG brightness = 0;
    LONG contrast = 0;
    std::string format = "bmp";  // "raw", or a registered page form's tool name
    std::string category = "image";
    size_t chunkSize = 64 * 1024;
    // The application's stream is a stream on OUTPUT (--app-stream file, the default), or a
    // memory stream saved at the end (--app-stream memory).
    bool appStreamOnFile = true;
    bool preview = false;
    RECT extents = {0, 0, 0, 0};
    bool haveExtents = false;
    LONG scanArea[4] = {0, 0, 0, 0};  // x, y, width, height in pixels
    bool haveScanArea = false;
    LONG resolution = 300;
    // thousandths of an inch: minimum width, minimum height, maximum width, maximum height
    LONG sizeLimits[4] = {0, 0, 8500, 14000};
    bool help = false;
    bool version = false;  // print the tool's and the module's versions
};

// Fills `options`; false with a message in `error` for bad usage.
bool ParseScanOptions(int argc, char** argv, ScanOptions* options, std::string* error);

// The help text; --format's names are the registered page forms' (engine/page_forms.h).
std::string ScanUsage();

// The item format --format names: WiaImgFmt_RAW for "raw", else the form's first.
GUID ItemFormatNamed(const std::string& format);

// A class id as the service's request reads it: the canonical 36-character form, with or
// without braces, and nothing else; false for any other text.
bool ParseClassIdStrictly(const std::string& text, GUID* id);
