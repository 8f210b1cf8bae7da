/*
 * Turns the HRESULT and the bytes a run left behind into a gtest AssertionResult whose message
 * names the table row. AllowedOutcome and AllowedFilterOutcome settle refusals and pages passed on
 * untouched, then hand the remaining claimed successes to WholeFileOutcome, which parses the
 * bytes. RefusedOrAsWritten stands apart: it parses nothing and compares only with the row's
 * refusal and its own bytes. No state is kept between calls.
 */
#include "tests/support/malformed_outcome.h"

#include <string>

#include "tests/support/bitmap_builder.h"
#include "tests/support/test_printers.h"

namespace {

// Nothing written may be larger than its input justifies: a 16-bit page widened to 32 bits
// doubles, and headers and a palette add a fixed amount.
size_t Bound(const malformed_bitmaps::Named& row) {
    // The constant matters for the smallest rows, where headers and a palette outweigh the pixels:
    // a 54-byte input may give up to 3 * 54 + 4096 = 4258 bytes.
    return 3 * row.bytes.size() + 4096;
}

::testing::AssertionResult BeyondBound(const malformed_bitmaps::Named& row, const std::string& code,
                                       const std::vector<uint8_t>& received) {
    return ::testing::AssertionFailure()
           << row.name << ": answered " << code << " with " << received.size()
           << " bytes written for " << row.bytes.size() << " received (at most " << Bound(row)
           << ")";
}

}  // namespace

::testing::AssertionResult AllowedOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                          const std::vector<uint8_t>& received) {
    const std::string code = test_printers::HResultText(answer);
    // The size comes before the answer, so that a refusal that still wrote too much fails as well.
    if (received.size() > Bound(row))
        return BeyondBound(row, code, received);
    // The expectation is a const char*; the std::string makes this compare the text and not two
    // pointers.
    if (FAILED(answer) && std::string(row.expectation) == "valid")
        return ::testing::AssertionFailure()
               << row.name << ": a file every build adjusts was refused with " << code;
    if (FAILED(answer)) {
        // The row keeps its refusal as unsigned bits while HRESULT is signed; after the cast
        // 0x8007000D equals the negative value the engine returns.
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
    // Only "valid" and "any" rows with a success code get here. FAILED lets S_FALSE through as
    // well, but WholeFileOutcome takes S_OK alone.
    return WholeFileOutcome(row, answer, received);
}

::testing::AssertionResult AllowedFilterOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                                const std::vector<uint8_t>& received) {
    const std::string code = test_printers::HResultText(answer);
    if (FAILED(answer))
        return ::testing::AssertionFailure()
               << row.name << ": the filter failed a page it must deliver: " << code;
    // This stands before the "error" test because untouched bytes are the right outcome for a file
    // the engine refuses. A "valid" row goes on to WholeFileOutcome even when its bytes came back
    // the same.
    if (received == row.bytes && std::string(row.expectation) != "valid")
        return ::testing::AssertionSuccess()
               << row.name << ": delivered as written, " << received.size() << " bytes";
    if (std::string(row.expectation) == "error")
        return ::testing::AssertionFailure()
               << row.name << ": a file the engine refuses arrived as " << received.size()
               << " bytes that are not the driver's " << row.bytes.size();
    return WholeFileOutcome(row, answer, received);
}

::testing::AssertionResult WholeFileOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                            const std::vector<uint8_t>& received) {
    const std::string code = test_printers::HResultText(answer);
    if (received.size() > Bound(row))
        return BeyondBound(row, code, received);
    // Repeated for direct callers and for other success codes, which the FAILED tests of the two
    // callers above do not stop.
    if (answer != S_OK)
        return ::testing::AssertionFailure() << row.name << ": answered " << code;
    test_bitmaps::ParsedBitmap parsed;
    std::string error;
    if (!test_bitmaps::ReadBitmap(received, &parsed, &error))
        return ::testing::AssertionFailure()
               << row.name << ": S_OK with " << received.size() << " bytes that are no whole "
               << "bitmap file (" << error << ")";
    // The header's own size must match what arrived, so bytes left over at the end, or a size kept
    // from before a conversion, fail here even when the pixels parse.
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
    // Needs a row that names its refusal: the 0 that means "any error" in AllowedOutcome would
    // equal S_OK here.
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Named.
void PrintTo(const Named& row, std::ostream* out) {
    *out << row.name << " (" << row.expectation << ", " << row.bytes.size() << " bytes)";
}

std::string RowName(const ::testing::TestParamInfo<Named>& info) {
    return test_printers::TestName(info.param.name, info.index);
}

}  // namespace malformed_bitmaps
