// Host only: the COM run time stand-ins (interface ids, last error, the HGLOBAL stream's
// argument checks). The stream's behaviour itself is in stream_contract_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com_api.h"
#include "tests/support/test_printers.h"
#include "tools/common/tool_text.h"

namespace {

// Holds the COM names to fixed answers: interface ids compared as text, a last error kept per
// thread, and two argument mistakes that CreateStreamOnHGlobal must refuse, one of them with the
// out pointer cleared.
TEST(HostComRuntime, InterfaceIdsHaveTheirPublishedValues) {
    EXPECT_EQ(tools_common::GuidText(IID_IUnknown), "00000000-0000-0000-C000-000000000046");
    EXPECT_EQ(tools_common::GuidText(IID_IClassFactory), "00000001-0000-0000-C000-000000000046");
    EXPECT_EQ(tools_common::GuidText(IID_IStream), "0000000C-0000-0000-C000-000000000046");
    EXPECT_EQ(tools_common::GuidText(IID_ISequentialStream),
              "0C733A30-2A1C-11CE-ADE5-00AA0044773D");
}

TEST(HostComRuntime, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Neither 0 nor the denied code, so the 0 expected below has to come from GetLastError.
    DWORD seenByOther = 1234;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_INVALID_DATA);
    });
    // The join puts the other thread's SetLastError before the checks and makes seenByOther
    // readable here.
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(ERROR_SUCCESS);
}

TEST(HostComRuntime, StreamOnHGlobalRefusesWhatItCannotDo) {
    EXPECT_HR_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
    int memory = 0;
    // Starts non-null, so the null below shows that the refused call cleared it.
    IStream* stream = reinterpret_cast<IStream*>(&stream);
    EXPECT_HR_EQ(CreateStreamOnHGlobal(&memory, TRUE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
}

}  // namespace
