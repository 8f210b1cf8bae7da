// How tamoscn-scan reports a failure: one line on standard error, after what it has said so far.
#pragma once

#include <string>

// Prints "tamoscn-scan: <message>" and gives the exit status of a failure (1).
int Fail(const std::string& message);
