#include "tests/support/malformed_outcome.h"

#include <string>

#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"

::testing::AssertionResult AllowedOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                          const std::vector<uint8_t>& received) {
    const std::string code = test_printers::HResultText(answer);
    if (FAILED(answer))
        return ::testing::AssertionSuccess() << row.name << ": refused with " << code;
    if (std::string(row.expectation) == "error")
        return ::testing::AssertionFailure()
               << row.name << ": a file every build must refuse was answered " << code;
    if (answer != S_OK)
        return ::testing::AssertionFailure() << row.name << ": answered " << code;
    test_bitmaps::ParsedBitmap parsed;
    std::string error;
    if (!test_bitmaps::ReadBitmap(received, &parsed, &error))
        return ::testing::AssertionFailure()
               << row.name << ": S_OK with " << received.size() << " bytes that are no whole "
               << "bitmap file (" << error << ")";
    if (parsed.file.bfSize != received.size())
        return ::testing::AssertionFailure()
               << row.name << ": S_OK with a file of " << received.size()
               << " bytes whose header says " << parsed.file.bfSize;
    return ::testing::AssertionSuccess()
           << row.name << ": accepted, " << parsed.width << " x " << parsed.height << " at "
           << parsed.info.biBitCount << " bits";
}

namespace malformed_bitmaps {

void PrintTo(const Named& row, std::ostream* out) {
    *out << row.name << " (" << row.expectation << ", " << row.bytes.size() << " bytes)";
}

std::string RowName(const ::testing::TestParamInfo<Named>& info) {
    return test_printers::TestName(info.param.name, info.index);
}

}  // namespace malformed_bitmaps
