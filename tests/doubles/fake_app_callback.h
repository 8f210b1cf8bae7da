// FakeAppCallback: the tests' name for the simulated application's IWiaTransferCallback
// (tools/common/simulated_app.h), with its chosen answers and what it recorded; and the
// reference count of any COM object.
#pragma once

#include "platform/com_api.h"
#include "tools/common/simulated_app.h"

using FakeAppCallback = simulated::Application;
using simulated::ReceivedMessage;

// The reference count of a COM object, read through AddRef and Release (which the platform's
// streams and our own objects return).
ULONG ReferencesOf(IUnknown* object);
