// tamoscn-chart: sample charts for the filter and before-and-after pictures of its results.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tamoscn-chart/chart_cli.h"
#include "tools/tool_version.h"

int main(int argc, char** argv) {
    if (VersionRequested(argc, argv))
        return (std::cout << VersionLine("tamoscn-chart")) ? 0 : 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    return chart::RunChartTool(args, std::cout, std::cerr);
}
