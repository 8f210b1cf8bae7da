// The class id lookup against the host stand-ins: the folder setting of the host points at
// a temporary directory of the test's own. The test program's path has no marker, so with a
// null module handle the network variant's file is the one read.
#include "server/class_id_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/server/config_folder_host.h"
#include "tests/support/test_printers.h"

namespace {

// The id that the text A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6 in the test files stands for. No two
// bytes are alike, so a group read from the wrong place shows up as a mismatch.
const GUID kLookupExample = {
    0xA1B2C3D4, 0xE5F6, 0xA7B8, {0xC9, 0xD0, 0xE1, 0xF2, 0xA3, 0xB4, 0xC5, 0xD6}};
// Sentinel that differs from the ids configured in these tests. Finding it intact after a failed
// lookup shows that the caller's GUID was not written.
const GUID kUnsetClassId = {
    0x5E5E5E5E, 0x5E5E, 0x5E5E, {0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E, 0x5E}};

// Adds the call under test to the temporary folder of the base fixture. The order matters: SetUp
// points the host setting at the folder, a test then writes or removes its file, and only after
// that does it call Lookup.
class ClassIdLookupHostTest : public ConfigFolderTest {
  protected:
    // Runs the lookup for `kind` into a sentinel; reports the result and the id.
    bool Lookup(LONG kind, GUID& id) {
        // Reset on every call, so an id left by an earlier successful lookup cannot pass for the
        // result of this one.
        id = kUnsetClassId;
        return ReadConfiguredClassId(nullptr, kind, id);
    }
};

TEST_F(ClassIdLookupHostTest, ReadsEveryKindsKeyFromTheNetworkFile) {
    WriteConfig("NET",
                "; the driver package's class ids\r\n"
                "[General]\r\n"
                "CLSIDUSD=11111111-2222-3333-4444-555555555555\r\n"
                "CLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\r\n"
                "CLSIDErrorHandler=01020304-0506-0708-090A-0B0C0D0E0F10\r\n");
    GUID id;
    ASSERT_TRUE(Lookup(3, id));
    EXPECT_EQ(id, kLookupExample);
    ASSERT_TRUE(Lookup(1, id));
    // The three configured ids differ in their first group, so Data1 alone tells which key was
    // read. Kinds 1 and 2 share CLSIDUSD and both give 0x11111111.
    EXPECT_EQ(id.Data1, 0x11111111u);
    ASSERT_TRUE(Lookup(2, id));
    EXPECT_EQ(id.Data1, 0x11111111u);
    ASSERT_TRUE(Lookup(4, id));
    EXPECT_EQ(id.Data1, 0x01020304u);
    // The last two characters, "10", are read as hexadecimal and give 16, not ten.
    EXPECT_EQ(id.Data4[7], 0x10);
}

TEST_F(ClassIdLookupHostTest, UnknownKindsFailWhateverTheFileHolds) {
    WriteConfig("NET", "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n");
    // 0 and 5 lie just outside the known kinds 1 to 4. The file holds a valid id, so a failure
    // here is due to the kind.
    for (LONG kind : {0, 5, -1, 100}) {
        GUID id;
        EXPECT_FALSE(Lookup(kind, id)) << kind;
        EXPECT_EQ(id, kUnsetClassId) << kind;
    }
}

TEST_F(ClassIdLookupHostTest, OnlyTheNetworkFileIsReadForAPathWithoutMarker) {
    // Only the USB file exists, and its id is valid; a success would mean the lookup had turned to
    // the other variant's file.
    WriteConfig("USB", "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n");
    GUID id;
    EXPECT_FALSE(Lookup(3, id));
    EXPECT_EQ(id, kUnsetClassId);
}

struct MissingCase {
    const char* name;
    const char* contents;  // null: no file at all
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.name << ": " << (c.contents ? ::testing::PrintToString(c.contents) : "no file");
}

class ClassIdLookupMissingTest : public ClassIdLookupHostTest,
                                 public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ClassIdLookupMissingTest, FailsAndLeavesTheIdUntouched) {
    // A null leaves the folder without a file, which is a different case from a file that lacks a
    // usable key.
    if (GetParam().contents)
        WriteConfig("NET", GetParam().contents);
    GUID id;
    EXPECT_FALSE(Lookup(3, id)) << GetParam().name;
    EXPECT_EQ(id, kUnsetClassId) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ClassIdLookupMissingTest,
    ::testing::Values(
        MissingCase{"no file", nullptr}, MissingCase{"empty file", ""},
        MissingCase{"other section",
                    "[Other]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n"},
        MissingCase{"other key", "[General]\nCLSIDUSD=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n"},
        MissingCase{"empty value", "[General]\nCLSIDImageFilter=\n"},
        MissingCase{"blank value", "[General]\nCLSIDImageFilter=    \n"},
        MissingCase{"commented out",
                    "[General]\n;CLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n"}),
    test_printers::CaseName());

TEST_F(ClassIdLookupHostTest, IniConventionsApply) {
    // Section and key in other letter case, blanks around the value.
    WriteConfig("NET",
                "[general]\n  clsidimagefilter =   a1b2c3d4-e5f6-a7b8-c9d0-e1f2a3b4c5d6  \n");
    GUID id;
    ASSERT_TRUE(Lookup(3, id));
    // Equality also shows that the blanks before the value were dropped: the parse works by
    // position, and three leading blanks would shift the groups.
    EXPECT_EQ(id, kLookupExample);
}

TEST_F(ClassIdLookupHostTest, AValueInAnotherFormStillYieldsSomeId) {
    WriteConfig("NET", "[General]\nCLSIDImageFilter={A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}\n");
    GUID id;
    // Success means that a value was found, not that its form was checked. The brace moves the
    // text one place along, so Data1 becomes 0x00002C3D instead of 0xA1B2C3D4.
    ASSERT_TRUE(Lookup(3, id));
    EXPECT_NE(id, kLookupExample);
    EXPECT_NE(id, kUnsetClassId);
}

TEST_F(ClassIdLookupHostTest, TheFileIsReadAfreshOnEveryCall) {
    WriteConfig("NET", "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n");
    GUID id;
    ASSERT_TRUE(Lookup(3, id));
    EXPECT_EQ(id, kLookupExample);
    WriteConfig("NET", "[General]\nCLSIDImageFilter=00000001-0000-0000-0000-000000000000\n");
    ASSERT_TRUE(Lookup(3, id));
    EXPECT_EQ(id.Data1, 1u);
    RemoveConfig("NET");
    // With the file gone the id read a moment ago is not handed out again, so no earlier result is
    // kept as a fallback.
    EXPECT_FALSE(Lookup(3, id));
}

TEST_F(ClassIdLookupHostTest, AFolderThatCannotBeFetchedFails) {
    // A valid file is in place, so the failure must come from the folder setting. TearDown puts
    // the variable back afterwards.
    WriteConfig("NET", "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n");
    setenv("TAMOSCN_HOST_COMMON_APPDATA", "", 1);  // the host stand-in then fails
    GUID id;
    EXPECT_FALSE(Lookup(3, id));
    EXPECT_EQ(id, kUnsetClassId);
}

TEST_F(ClassIdLookupHostTest, TheFolderMayHoldAtMost219Characters) {
    // Folders of 219 and 220 characters: the first leaves room for the 40-character file
    // name in MAX_PATH, the second does not and fails instead of overrunning the buffer.
    for (size_t length : {size_t{219}, size_t{220}}) {
        std::string deep = folder_;
        // Lengthens the path by a slash and up to 50 letters a turn, keeping each added folder
        // name short, until it has exactly the wanted length. At 218 of 219 characters there is
        // room for the slash alone; it is turned into an 'e', which extends the last name instead
        // of leaving a trailing slash.
        while (deep.size() < length) {
            const size_t room = length - deep.size() - 1;
            deep += "/" + std::string(room < 50 ? room : 50, 'd');
            if (deep.back() == '/')
                deep.back() = 'e';
        }
        // A temporary folder already longer than the target would skip the loop; the test stops
        // here instead of checking the wrong length.
        ASSERT_EQ(deep.size(), length);
        // Built by hand because WriteConfig writes below folder_ itself. The deep path still lies
        // inside folder_, so TearDown removes it too.
        const std::filesystem::path dir = std::filesystem::path(deep) / "Tamo" / "TamoScn_NET";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "TAMOSCN_ConfigMain.ini")
            << "[General]\nCLSIDImageFilter=A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6\n";
        setenv("TAMOSCN_HOST_COMMON_APPDATA", deep.c_str(), 1);
        GUID id;
        // 219 + 40 characters and the terminating null make 260, exactly MAX_PATH; with 220 the
        // sum is 261.
        EXPECT_EQ(Lookup(3, id), length == 219) << length;
        EXPECT_EQ(id == kLookupExample, length == 219) << length;
    }
}

}  // namespace
