// tamoscn-adjust's command line, its input length check and its whole-or-nothing output.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"
#include "tools/common/whole_file.h"
#include "tools/tamoscn-adjust/adjust_options.h"

using namespace adjust_tool;

namespace {

Parsed ParseLine(std::vector<const char*> args, Options* options, std::string* error) {
    args.insert(args.begin(), "tamoscn-adjust");
    return ParseArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(AdjustTool, ParsesOptionsInAnyOrderAndBothForms) {
    Options o;
    std::string error;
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

    Options defaults;
    ASSERT_EQ(ParseLine({"a.bmp", "b.bmp"}, &defaults, &error), Parsed::Run);
    EXPECT_EQ(defaults.adjustment.brightness, 0);
    EXPECT_EQ(defaults.adjustment.crop.width, 0);
    EXPECT_EQ(ParseLine({"a.bmp", "--help"}, &defaults, &error), Parsed::Help);
}

TEST(AdjustTool, BadUsageIsRefusedWithAReason) {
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
    };
    for (const auto& line : lines) {
        Options o;
        std::string error;
        EXPECT_EQ(ParseLine(line, &o, &error), Parsed::Usage) << line.size();
        EXPECT_FALSE(error.empty());
    }
}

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

TEST(AdjustTool, InputMustHoldWhatItsHeadersDeclare) {
    const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    const std::vector<uint8_t> whole = test_bitmaps::GreyBitmap(5, 3, [](LONG, LONG) { return 1; });
    EXPECT_HR_EQ(CheckInputLength(whole), S_OK);
    std::vector<uint8_t> shortByOne(whole.begin(), whole.end() - 1);
    EXPECT_HR_EQ(CheckInputLength(shortByOne), invalid);
    EXPECT_HR_EQ(CheckInputLength(std::vector<uint8_t>(whole.begin(), whole.begin() + 53)),
                 invalid);

    // biSizeImage 0: the standard row size (8 bytes for width 5) times the rows.
    std::vector<uint8_t> zeroSize = whole;
    test_bitmaps::WriteLe32(zeroSize, 34, 0);
    EXPECT_HR_EQ(CheckInputLength(zeroSize), S_OK);
    zeroSize.pop_back();
    EXPECT_HR_EQ(CheckInputLength(zeroSize), invalid);

    // A top-down 24-bit file with biSizeImage 0 counts its rows by magnitude.
    std::vector<uint8_t> colour = test_bitmaps::BitmapBuilder(3, 2, 24).TopDown().Build();
    test_bitmaps::WriteLe32(colour, 34, 0);
    EXPECT_HR_EQ(CheckInputLength(colour), S_OK);
    colour.pop_back();
    EXPECT_HR_EQ(CheckInputLength(colour), invalid);

    // A hostile bfOffBits far past the end.
    std::vector<uint8_t> offset = whole;
    test_bitmaps::WriteLe32(offset, 10, 0xFFFFFFF0u);
    EXPECT_HR_EQ(CheckInputLength(offset), invalid);
}

TEST(AdjustTool, FailuresAreNamedWithTheirHresult) {
    EXPECT_NE(DescribeFailure(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)).find("0x8007000D"),
              std::string::npos);
    EXPECT_NE(DescribeFailure(E_NOTIMPL).find("not supported (0x80004001)"), std::string::npos);
    EXPECT_NE(DescribeFailure(static_cast<HRESULT>(0x8003001D)).find("0x8003001D"),
              std::string::npos);
}

bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

TEST(AdjustTool, OutputAppearsWholeAndReplacesAnOldFile) {
    const std::string path = "adjust_tool_test_output.bmp";
    std::remove(path.c_str());
    std::string error;
    ASSERT_TRUE(tools_common::WriteFileWhole(path, std::vector<uint8_t>(10, 1), &error)) << error;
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
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(FileExists(path));
}

}  // namespace
