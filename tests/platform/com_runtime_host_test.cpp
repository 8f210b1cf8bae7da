// Host only: the COM run time stand-ins (interface ids, last error, the HGLOBAL stream's
// argument checks). The stream's behaviour itself is in stream_contract_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/com_api.h"
#include "tests/support/test_printers.h"

namespace {

// The first two bytes of Data4 form the fourth group and the other six the last. The text takes 36
// characters and a terminator, which fits the 40.
std::string Text(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

TEST(HostComRuntime, InterfaceIdsHaveTheirPublishedValues) {
    EXPECT_EQ(Text(IID_IUnknown), "00000000-0000-0000-C000-000000000046");
    EXPECT_EQ(Text(IID_IClassFactory), "00000001-0000-0000-C000-000000000046");
    EXPECT_EQ(Text(IID_IStream), "0000000C-0000-0000-C000-000000000046");
    EXPECT_EQ(Text(IID_ISequentialStream), "0C733A30-2A1C-11CE-ADE5-00AA0044773D");
}

// 1234 is a marker: reading 0 shows that the new thread starts with a clear error of its own, not
// this thread's ERROR_ACCESS_DENIED. The join must come before the checks, so that the other
// thread's SetLastError has happened and can be seen not to reach this one.
TEST(HostComRuntime, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenByOther = 1234;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_INVALID_DATA);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(ERROR_SUCCESS);
}

TEST(HostComRuntime, StreamOnHGlobalRefusesWhatItCannotDo) {
    EXPECT_HR_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
    int memory = 0;
    // The pointer starts out non-null, aimed at itself, so the null check below proves that the
    // refused call cleared it.
    IStream* stream = reinterpret_cast<IStream*>(&stream);
    EXPECT_HR_EQ(CreateStreamOnHGlobal(&memory, TRUE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
}

}  // namespace
