// Host-only fixture: a common application-data folder of the test's own (a fresh temporary
// directory, set through the host stand-in's TAMOSCN_HOST_COMMON_APPDATA) and the writing
// of the package's configuration files in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class ConfigFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes <folder>/Tamo/TamoScn_<variant>/TAMOSCN_ConfigMain.ini with `contents` verbatim
    // (variant "USB" or "NET"). Header-only: each test program of the area globs only tests.
    void WriteConfig(const std::string& variant, const std::string& contents);
    void RemoveConfig(const std::string& variant);

    std::string folder_;

  private:
    std::string previous_;
    bool hadPrevious_ = false;
};

namespace config_folder_detail {
constexpr const char* kFolderVariable = "TAMOSCN_HOST_COMMON_APPDATA";
}

inline void ConfigFolderTest::SetUp() {
    if (const char* value = getenv(config_folder_detail::kFolderVariable)) {
        previous_ = value;
        hadPrevious_ = true;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tamoscn-server-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    setenv(config_folder_detail::kFolderVariable, folder_.c_str(), 1);
}

inline void ConfigFolderTest::TearDown() {
    std::error_code ignored;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ignored);
    if (hadPrevious_)
        setenv(config_folder_detail::kFolderVariable, previous_.c_str(), 1);
    else
        unsetenv(config_folder_detail::kFolderVariable);
}

inline void ConfigFolderTest::WriteConfig(const std::string& variant, const std::string& contents) {
    const std::filesystem::path dir =
        std::filesystem::path(folder_) / "Tamo" / ("TamoScn_" + variant);
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / "TAMOSCN_ConfigMain.ini", std::ios::binary | std::ios::trunc);
    out << contents;
    ASSERT_TRUE(out.good());
}

inline void ConfigFolderTest::RemoveConfig(const std::string& variant) {
    std::error_code ignored;
    std::filesystem::remove(
        std::filesystem::path(folder_) / "Tamo" / ("TamoScn_" + variant) / "TAMOSCN_ConfigMain.ini",
        ignored);
}
