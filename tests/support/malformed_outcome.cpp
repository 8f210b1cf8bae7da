#include "tests/support/malformed_outcome.h"

#include <string>

#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"

::testing::AssertionResult AllowedOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                          const std::vector<uint8_t>& received) {
    const std::string code = test_printers::HResultText(answer);
    // Nothing written may be larger than its input justifies: a 16-bit page widened to 32
    // bits doubles, and headers and a palette add a fixed amount.
    const size_t bound = 3 * row.bytes.size() + 4096;
    if (received.size() > bound)
        return ::testing::AssertionFailure()
               << row.name << ": answered " << code << " with " << received.size()
               << " bytes written for " << row.bytes.size() << " received (at most " << bound
               << ")";
    if (FAILED(answer)) {
        const HRESULT expected = static_cast<HRESULT>(row.refusal);
        if (row.refusal != 0 && answer != expected)
            return ::testing::AssertionFailure()
                   << row.name << ": refused with " << code << " instead of "
                   << test_printers::HResultText(expected);
        return ::testing::AssertionSuccess() << row.name << ": refused with " << code;
    }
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

::testing::AssertionResult RefusedOrAsWritten(const malformed_bitmaps::Named& row, HRESULT answer,
                                              const std::vector<uint8_t>& received) {
    const std::string code = test_printers::HResultText(answer);
    if (answer == static_cast<HRESULT>(row.refusal) && received.empty())
        return ::testing::AssertionSuccess() << row.name << ": refused with " << code;
    if (answer == S_OK && received == row.bytes)
        return ::testing::AssertionSuccess() << row.name << ": delivered as written";
    return ::testing::AssertionFailure()
           << row.name << ": answered " << code << " with " << received.size()
           << " bytes received for " << row.bytes.size() << " written (refusal "
           << test_printers::HResultText(static_cast<HRESULT>(row.refusal)) << ")";
}

namespace malformed_bitmaps {

void PrintTo(const Named& row, std::ostream* out) {
    *out << row.name << " (" << row.expectation << ", " << row.bytes.size() << " bytes)";
}

std::string RowName(const ::testing::TestParamInfo<Named>& info) {
    return test_printers::TestName(info.param.name, info.index);
}

}  // namespace malformed_bitmaps
