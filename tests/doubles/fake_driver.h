// The scanner driver's side of one image transfer, for tests: the simulated driver's transfer
// (tools/common/simulated_driver.h) with the item names and the breaks a test chooses. After a
// failing Write it still sends the end-of-stream message, with that failure as its status.
#pragma once

#include "tools/common/simulated_driver.h"

using simulated::DriverOptions;
using simulated::RunDriverTransfer;
// What every call answered (see tools/common/simulated_driver.h).
using DriverResult = simulated::TransferRecord;
