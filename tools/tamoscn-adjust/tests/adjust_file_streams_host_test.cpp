// tamoscn-adjust's output stream on a device that refuses every byte (host only: /dev/full):
// the failure is reported by the write or at the latest by the close, and kept for every
// later call.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com_ptr.h"
#include "tests/support/test_printers.h"
#include "tools/common/file_streams.h"

using namespace tool_files;

namespace {

TEST(AdjustFileStreamsHost, AFullDeviceFailsTheWriteOrTheClose) {
    const std::vector<uint8_t> bytes(2 * 1024 * 1024, 1);
    // Buffered: the small write is taken, the close finds the device full.
    ComPtr<IStream> stream;
    ASSERT_HR_EQ(CreateFileWriteStream("/dev/full", stream.put()), S_OK);
    EXPECT_HR_EQ(stream->Write(bytes.data(), 100, nullptr), S_OK);
    EXPECT_HR_EQ(stream->Commit(0), STG_E_MEDIUMFULL);
    EXPECT_HR_EQ(stream->Write(bytes.data(), 100, nullptr), STG_E_MEDIUMFULL);
    EXPECT_HR_EQ(CloseFileWriteStream(stream.get()), STG_E_MEDIUMFULL);
    stream.reset();

    // Larger than the buffer: refused at once, nothing counted as written.
    ASSERT_HR_EQ(CreateFileWriteStream("/dev/full", stream.put()), S_OK);
    ULONG written = 9;
    EXPECT_HR_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written),
                 STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_HR_EQ(CloseFileWriteStream(stream.get()), STG_E_MEDIUMFULL);
}

}  // namespace
