// tamoscn-adjust's command line and its whole-or-nothing output (how much of its declared data
// an input must hold is the engine's rule: the malformed table runs through the tool).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_printers.h"
#include "tools/common/output_target.h"
#include "tools/common/tool_text.h"
#include "tools/common/whole_file.h"
#include "tools/tamoscn-adjust/adjust_options.h"

using namespace adjust_tool;

namespace {

// Checks the command line parser, the failure texts and the shared output helpers of tools/common
// by calling them directly, without running the tool. ParseLine puts a program name in front
// because ParseArguments starts at argv[1]; it takes its list by value, so the caller's table
// stays as it was. The tests that write use fixed names relative to the current directory and
// remove what they made at their end.
Parsed ParseLine(std::vector<const char*> args, Options* options, std::string* error) {
    args.insert(args.begin(), "tamoscn-adjust");
    return ParseArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(AdjustTool, ParsesOptionsInAnyOrderAndBothForms) {
    Options o;
    std::string error;
    // Two of the values, "-250" and "-3,4,50,60", start with a dash, so this also shows that a
    // value after its option's name is not taken for an option.
    ASSERT_EQ(ParseLine({"in.bmp", "--brightness", "-250", "--contrast=1000", "--crop",
                         "-3,4,50,60", "out.bmp"},
                        &o, &error),
              Parsed::Run)
        << error;
    EXPECT_EQ(o.adjustment.brightness, -250);
    EXPECT_EQ(o.adjustment.contrast, 1000);
    EXPECT_EQ(o.adjustment.crop.left, -3);
    EXPECT_EQ(o.adjustment.crop.top, 4);
    EXPECT_EQ(o.adjustment.crop.width, 50);
    EXPECT_EQ(o.adjustment.crop.height, 60);
    EXPECT_EQ(o.input, "in.bmp");
    EXPECT_EQ(o.output, "out.bmp");

    // A new Options is needed here: the parser writes only the fields that are named on the line,
    // so `o` would still hold the values from above.
    Options defaults;
    ASSERT_EQ(ParseLine({"a.bmp", "b.bmp"}, &defaults, &error), Parsed::Run);
    EXPECT_EQ(defaults.adjustment.brightness, 0);
    EXPECT_EQ(defaults.adjustment.crop.width, 0);
    // One file name alone would be bad usage; --help returns before the names are counted.
    EXPECT_EQ(ParseLine({"a.bmp", "--help"}, &defaults, &error), Parsed::Help);
}

TEST(AdjustTool, BadUsageIsRefusedWithAReason) {
    // The rows fail at different steps. 2147483648 does not fit a LONG and is refused by
    // ParseLong, while 2147483647 parses and is stopped by the range check. The crops fail for a
    // missing comma, for one too many and for an empty piece.
    const std::vector<std::vector<const char*>> lines = {
        {},
        {"only.bmp"},
        {"a.bmp", "b.bmp", "c.bmp"},
        {"--bright", "5", "a.bmp", "b.bmp"},
        {"--brightness", "a.bmp", "b.bmp"},  // "a.bmp" is not a number
        {"a.bmp", "b.bmp", "--contrast"},
        {"--brightness", "12x", "a.bmp", "b.bmp"},
        {"--brightness", "2147483648", "a.bmp", "b.bmp"},
        {"--crop", "1,2,3", "a.bmp", "b.bmp"},
        {"--crop", "1,2,3,4,5", "a.bmp", "b.bmp"},
        {"--crop", "1,,3,4", "a.bmp", "b.bmp"},
        // Outside the range the help gives, which the engine's arithmetic does not guard.
        {"--brightness", "1001", "a.bmp", "b.bmp"},
        {"--brightness=-1001", "a.bmp", "b.bmp"},
        {"--contrast", "5000", "a.bmp", "b.bmp"},
        {"--contrast", "2147483647", "a.bmp", "b.bmp"},
        // Short options: the tool has none but -h.
        {"-b", "100", "a.bmp", "b.bmp"},
        {"a.bmp", "b.bmp", "-x"},
    };
    // Options and error are new for each row, so that a message left by one row cannot satisfy the
    // check of the next. The row's argument count is printed to help find the one that failed.
    for (const auto& line : lines) {
        Options o;
        std::string error;
        EXPECT_EQ(ParseLine(line, &o, &error), Parsed::Usage) << line.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(AdjustTool, SettingsAtTheEndsOfTheRangeAreTakenAndShortOptionsNamed) {
    Options o;
    std::string error;
    ASSERT_EQ(
        ParseLine({"--brightness", "-1000", "--contrast", "+1000", "a.bmp", "b.bmp"}, &o, &error),
        Parsed::Run)
        << error;
    EXPECT_EQ(o.adjustment.brightness, -1000);
    EXPECT_EQ(o.adjustment.contrast, 1000);
    EXPECT_EQ(ParseLine({"--brightness", "1001", "a.bmp", "b.bmp"}, &o, &error), Parsed::Usage);
    // The whole message is compared, with the value quoted as it was typed.
    EXPECT_EQ(error, "--brightness runs from -1000 to 1000, not 1001");
    EXPECT_EQ(ParseLine({"-b", "100", "a.bmp", "b.bmp"}, &o, &error), Parsed::Usage);
    // rfind with position 0 matches only at the start, so this tests a prefix and leaves the list
    // of options that follows free to change.
    EXPECT_EQ(error.rfind("unknown option -b", 0), 0u) << error;
    // A file name that starts with '-' goes after "--".
    ASSERT_EQ(ParseLine({"--", "-in.bmp", "b.bmp"}, &o, &error), Parsed::Run) << error;
    EXPECT_EQ(o.input, "-in.bmp");
}

// The negative side reaches one further than the positive one: a magnitude of 2147483648 is good
// only with a minus sign, and 2147483649 with neither. A sign alone, an empty text and a leading
// space are no numbers.
TEST(AdjustTool, NumbersCoverTheLongRangeExactly) {
    LONG v = 0;
    EXPECT_TRUE(ParseLong("-2147483648", &v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(ParseLong("+2147483647", &v));
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_FALSE(ParseLong("-2147483649", &v));
    EXPECT_FALSE(ParseLong("-", &v));
    EXPECT_FALSE(ParseLong("", &v));
    EXPECT_FALSE(ParseLong(" 1", &v));
}

TEST(AdjustTool, FailuresAreNamedWithTheirHresult) {
    // This code has no text of its own in DescribeFailure, so only its number is looked for; the
    // same goes for the last one below. The one between has a text, and is checked together with
    // its number.
    EXPECT_NE(DescribeFailure(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)).find("0x8007000D"),
              std::string::npos);
    EXPECT_NE(DescribeFailure(E_NOTIMPL).find("not supported (0x80004001)"), std::string::npos);
    EXPECT_NE(DescribeFailure(static_cast<HRESULT>(0x8003001D)).find("0x8003001D"),
              std::string::npos);
}

// Tries to open the file for reading, so one that exists but cannot be opened counts as missing.
bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

TEST(AdjustTool, OutputAppearsWholeAndReplacesAnOldFile) {
    const std::string path = "adjust_tool_test_output.bmp";
    // Clears what a broken-off run may have left, so that the first write creates the file and the
    // second replaces it.
    std::remove(path.c_str());
    std::string error;
    ASSERT_TRUE(tools_common::WriteFileWhole(path, std::vector<uint8_t>(10, 1), &error)) << error;
    // Shorter than the first content on purpose: had the 3 bytes been written over the old 10 in
    // place, 7 old ones would follow them and the comparison below would fail.
    ASSERT_TRUE(tools_common::WriteFileWhole(path, std::vector<uint8_t>(3, 2), &error)) << error;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_BYTES_EQ(back, std::vector<uint8_t>(3, 2));
    std::remove(path.c_str());
}

TEST(AdjustTool, OutputInAMissingFolderFailsAndLeavesNothing) {
    const std::string path = "no_such_folder_for_adjust_tool/out.bmp";
    std::string error;
    EXPECT_FALSE(tools_common::WriteFileWhole(path, std::vector<uint8_t>(10, 1), &error));
    // The message must name the missing folder, not just the path.
    EXPECT_EQ(error, "cannot write " + path +
                         ": the folder no_such_folder_for_adjust_tool does not exist");
    EXPECT_FALSE(FileExists(path));
}

// What an output path leads to, in both builds (links, devices and FIFOs, which need the
// host's file system, are in tools/tests/tool_outputs_test.py, run on the host and under Wine).
TEST(AdjustTool, OutputTargetsAreJudgedBeforeWriting) {
    const std::string folder = "adjust_tool_test_folder";
    // Does not fail when the folder is already there from an earlier run.
    std::filesystem::create_directory(folder);
    std::string target;
    std::string error;
    EXPECT_TRUE(tools_common::ResolveOutputTarget("adjust_tool_test_new.bmp", &target, &error))
        << error;
    // A plain name that leads to nothing yet is its own target.
    EXPECT_EQ(target, "adjust_tool_test_new.bmp");
    EXPECT_FALSE(tools_common::ResolveOutputTarget(folder, &target, &error));
    EXPECT_EQ(error, folder + " is a folder, not a file: nothing was written");
    // The writer has to refuse a folder by itself too, without ResolveOutputTarget being called
    // first by the test, and must leave the folder standing.
    EXPECT_FALSE(tools_common::WriteFileWhole(folder, std::vector<uint8_t>(4, 1), &error));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(tools_common::ResolveOutputTarget("", &target, &error));
    // This removes only an empty folder and throws otherwise, so a file left inside by the refused
    // write would fail the test.
    std::filesystem::remove(folder);
}

TEST(AdjustTool, PendingFileGoesUnlessPlaced) {
    const std::string name = "adjust_tool_test_pending.tmp1";
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Closed before PendingFile takes the name, since Windows does not normally remove a file
        // that is still open.
        std::fclose(f);
        tools_common::PendingFile pending(name);
    }
    // The inner block ended without Placed(), so the destructor has removed the file.
    EXPECT_FALSE(FileExists(name));
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        tools_common::PendingFile pending(name);
        // After this call the destructor leaves the file alone, as it would once a finished output
        // has been renamed into place; the test then has to remove it itself.
        pending.Placed();
    }
    EXPECT_TRUE(FileExists(name));
    std::remove(name.c_str());
}

TEST(AdjustTool, InputsThatAreNoBitmapAreNamed) {
    // The first row is accepted though its 4 bytes are far short of a header: only the opening
    // mark is judged here. A lone 'B' counts as a wrong start, while no bytes at all has a reason
    // of its own; data() of that empty vector may be null.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"bitmap", {'B', 'M', 0, 0}, ""},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "it does not start with 'BM'"},
        {"one byte", {'B'}, "it does not start with 'BM'"},
        {"empty", {}, "it is empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools_common::NotABitmapReason(c.bytes.data(), c.bytes.size()), c.reason)
            << c.what;
}

}  // namespace
