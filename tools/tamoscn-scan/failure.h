// How tamoscn-scan reports a failure: one line on standard error, after what it has said so far,
// saying in words what the tool was doing, with the code beside it.
#pragma once

#include <string>

#include "platform/com_api.h"

// Prints "tamoscn-scan: <message>" and gives the exit status of a failure (1).
int Fail(const std::string& message);

// "0x80070057 (E_INVALIDARG)": the code in hex with its name, when it has a known one.
std::string Code(HRESULT hr);
