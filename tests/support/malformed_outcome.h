// What a filter may make of a file of the malformed-bitmap table: an error HRESULT for every
// row (the row's own refusal where it names one), or, for the rows a decoder may accept
// ("any"), S_OK with a whole bitmap file; never more than 3 x the input + 4 KiB written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/com_api.h"
#include "tests/support/malformed_bitmaps.h"

// `answer` is what the filter returned for the image; `received` is what the application's
// stream holds afterwards.
::testing::AssertionResult AllowedOutcome(const malformed_bitmaps::Named& row, HRESULT answer,
                                          const std::vector<uint8_t>& received);

// For a page the engine refuses (RefusedDibs): the row's refusal with nothing received, or
// S_OK with the page exactly as the driver wrote it; never more, never foreign bytes.
::testing::AssertionResult RefusedOrAsWritten(const malformed_bitmaps::Named& row, HRESULT answer,
                                              const std::vector<uint8_t>& received);

namespace malformed_bitmaps {
// Test names and messages show the row's name, not its bytes.
void PrintTo(const Named& row, std::ostream* out);
// "empty_file" and the like, usable as a parameterised test's name.
std::string RowName(const ::testing::TestParamInfo<Named>& info);
}  // namespace malformed_bitmaps
