// The command line of tamoscn-chart, apart from main so that tests can run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace chart {

// Exit codes: 0 done, 1 the work failed (message on `err`), 2 bad usage.
int RunChartTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace chart
