// What the engine, and the filter, may make of a file of the malformed-bitmap table: the engine
// an error HRESULT for every row (the row's own refusal where it names one), or, for the rows
// a decoder may accept ("any") or every build adjusts ("valid"), S_OK with a whole bitmap file;
// never more than 3 x the input + 4 KiB written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/com_api.h"
#include "tests/support/malformed_bitmaps.h"

// `answer` is what the engine returned for the image; `received` is what the destination
// holds afterwards.
::testing::AssertionResult AllowedOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                          const std::vector<uint8_t>& received);

// For a page the engine refuses (RefusedDibs): the row's refusal with nothing received, or
// S_OK with the page exactly as the driver wrote it; never more, never foreign bytes.
::testing::AssertionResult RefusedOrAsWritten(const malformed_bitmaps::Named& row, HRESULT answer,
                                              const std::vector<uint8_t>& received);

// The same through the filter, which hands a page the engine refuses on as the driver wrote
// it: S_OK with the row's own bytes (for every row but the "valid" ones), or, for the rows a
// decoder may accept or every build adjusts, S_OK with a whole bitmap file within the bound.
// A failure is never allowed: the filter fails only for its own memory or the application's
// stream.
::testing::AssertionResult AllowedFilterOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                                const std::vector<uint8_t>& received);

// S_OK with a whole bitmap file of at most 3 x the input + 4 KiB.
::testing::AssertionResult WholeFileOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                            const std::vector<uint8_t>& received);

namespace malformed_bitmaps {
// Test names and messages show the row's name, not its bytes.
void PrintTo(const Named& row, std::ostream* out);
// "empty_file" and the like, usable as a parameterised test's name.
std::string RowName(const ::testing::TestParamInfo<Named>& info);
}  // namespace malformed_bitmaps
