// The command line, run in-process: exit codes, messages and what lands on disk. Runs in both
// builds; the PNG comparison itself is tested in chart_png_host_test.cpp.
#include "tools/tamoscn-chart/chart_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/little_endian.h"
#include "tools/tamoscn-chart/bmp_codec.h"
#include "tools/tamoscn-chart/file_io.h"
#include "tools/tamoscn-chart/png_encoder.h"

namespace {

namespace fs = std::filesystem;

// What one call of the tool leaves behind, apart from files: its exit code and the text of both
// streams.
struct ToolRun {
    int code;
    std::string out, err;
};

// Calls the same entry point as main, with arguments that start after the program name, and
// captures the output in strings instead of the process's own streams.
ToolRun Chart(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = chart::RunChartTool(args, out, err);
    return {code, out.str(), err.str()};
}

// A folder of this test's own, so that tests running in parallel never share files. It lies
// in the working folder (CTest's: the build tree), not in the machine's temporary folder,
// which other build trees and other clones share.
class ChartCli : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together make the folder unique within this program, so a test may
        // use plain file names such as chart.bmp.
        dir_ = fs::current_path() /
               (std::string("tamoscn-chart-") + info->test_suite_name() + "-" + info->name());
        // An interrupted run may have left files behind, and several tests check the exact
        // contents of the folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a file that cannot be deleted does
        // not fail a test that has otherwise passed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Directory order is unspecified; callers compare against no file or a single one, and a
    // longer list would have to be sorted first.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
};

// Covers missing or surplus arguments, unknown names and option values that are malformed or out
// of range. Exit code 2 is kept for such mistakes, while failures on the files themselves give 1.
TEST_F(ChartCli, UsageErrorsExitTwoAndWriteNothing) {
    const std::string out = Path("out.bmp");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"paint", out},
        {"grey"},
        {"grey", out, out},
        {"grey", out, "--size"},
        {"grey", out, "--size", "0x10"},
        {"grey", out, "--size", "10"},
        {"grey", out, "--size", "10x-4"},
        {"grey", out, "--size", "70000x10"},
        {"grey", out, "--size", "60000x60000"},  // each side fine, too many pixels
        {"grey", out, "--dpi", "0"},
        {"grey", out, "--dpi", "12abc"},
        {"grey", out, "--bits", "24"},  // grey charts are 8-bit only
        {"colour", out, "--bits", "16"},
        {"colour", out, "--bits", "+24"},
        {"colour", out, "--frobnicate"},
        {"compare", out},
        {"compare", out, out, out, "--dpi", "100"},
    };
    for (const auto& args : cases) {
        // The arguments are joined only to label a failure, since the cases have no names.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolRun r = Chart(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_FALSE(r.err.empty());
    }
    // Checked once after the loop: a file left by any of the cases would still be here.
    EXPECT_TRUE(Files().empty());
}

TEST_F(ChartCli, HelpExitsZeroAndShowsEveryCommand) {
    for (const char* flag : {"--help", "-h"}) {
        // The output path is missing, which is a usage error in the test above, so this also shows
        // that a help flag takes precedence.
        const ToolRun r = Chart({"grey", flag});
        EXPECT_EQ(r.code, 0);
        for (const char* word : {"grey", "colour", "compare", "--size", "--dpi", "--bits"}) {
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
        }
    }
}

// Options for one run and the header values the written file must then declare; cases without
// options pin down the tool's defaults.
struct ChartCase {
    std::vector<std::string> options;
    const char* command;
    int width, height, bits;
    uint32_t pelsPerMeter;
};

TEST_F(ChartCli, WritesChartsThatDecodeAsDeclared) {
    const std::vector<ChartCase> cases = {
        {{}, "grey", 850, 1100, 8, 3937},
        {{"--size", "33x21", "--dpi", "300"}, "grey", 33, 21, 8, 11811},
        {{}, "colour", 850, 1100, 24, 3937},
        {{"--bits", "32", "--size", "5x3"}, "colour", 5, 3, 32, 3937},
        {{"--size", "7X2", "--bits", "24", "--dpi", "72"}, "colour", 7, 2, 24, 2835},
    };
    // The cases share one output name, so from the second one on each run also replaces the file
    // of the run before.
    for (const ChartCase& c : cases) {
        const std::string out = Path("chart.bmp");
        std::vector<std::string> args = {c.command, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun r = Chart(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("chart.bmp"), std::string::npos);

        std::vector<uint8_t> bytes;
        std::string error;
        // The file is read back from disk and decoded, so the checks cover what was really written
        // and not just what the tool reported.
        ASSERT_TRUE(chart::ReadWholeFile(out, &bytes, &error)) << error;
        chart::Raster image;
        chart::BmpInfo info;
        ASSERT_TRUE(chart::DecodeBmp(bytes.data(), bytes.size(), &image, &info, &error)) << error;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_FALSE(info.topDown);
        // Bytes 38 to 41 hold the horizontal resolution, which is read directly from the header
        // here; 100 dpi becomes 3937 pixels per metre.
        const uint32_t ppm = little_endian::Read32(bytes.data() + 38);
        EXPECT_EQ(ppm, c.pelsPerMeter);
        EXPECT_EQ(Files(), std::vector<std::string>{"chart.bmp"});  // no temporary left
    }
}

TEST_F(ChartCli, ReplacesAnExistingOutputWhole) {
    const std::string out = Path("chart.bmp");
    // The larger chart comes first, because leftover bytes could only show when a shorter file
    // follows a longer one.
    ASSERT_EQ(Chart({"grey", out, "--size", "40x40"}).code, 0);
    const auto big = fs::file_size(out);
    ASSERT_EQ(Chart({"grey", out, "--size", "4x4"}).code, 0);
    EXPECT_LT(fs::file_size(out), big);
    // Headers and palette take 1078 bytes, and rows of 4 pixels need no padding, which makes 1094.
    EXPECT_EQ(fs::file_size(out), 1078u + 4 * 4);
}

TEST_F(ChartCli, UnwritableOutputFailsWithOneAndLeavesNothing) {
    // The arguments are valid, so the failure comes from the missing folder; the empty listing
    // shows that the tool does not create it.
    const ToolRun r = Chart({"colour", Path("no-such-folder/chart.bmp"), "--size", "4x4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot"), std::string::npos) << r.err;
    EXPECT_TRUE(Files().empty());
}

TEST_F(ChartCli, CompareRefusesMissingAndMalformedInputsWithoutOutput) {
    const std::string good = Path("good.bmp"), bad = Path("bad.bmp"), png = Path("both.png");
    ASSERT_EQ(Chart({"grey", good, "--size", "8x8"}).code, 0);
    // The text starts with the BM mark, so that check alone cannot reject it. The stream is a
    // temporary that closes at the end of the statement, which puts the text on disk before the
    // tool reads it.
    std::ofstream(bad, std::ios::binary) << "BM this is not a bitmap at all, only text......"
                                            "...............................";
    const std::vector<std::vector<std::string>> cases = {
        {"compare", Path("missing.bmp"), good, png},
        {"compare", good, bad, png},
        {"compare", bad, good, png},
    };
    // The bad file is tried in both positions, so each of the two inputs is shown to be checked.
    for (const auto& args : cases) {
        const ToolRun r = Chart(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(png));
    }
    if (!chart::PngAvailable()) {
        // A build without PNG support says so rather than failing on the files.
        const ToolRun r = Chart({"compare", good, good, png});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("not available"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(png));
    }
}

}  // namespace
