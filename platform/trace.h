// Diagnostics for the team that ships the filter: one line for every failure the filter
// returns to its caller, written at the step where the failure arose and naming that step
// and the HRESULT, and at most one line for each image that goes through (for an image handed
// on unadjusted, the line says why).
//
// On Windows the lines go to OutputDebugStringW (a debugger or DebugView shows them; Wine 8
// with WINEDEBUG=warn+seh, older Wine with +debugstr); no file is written inside the
// acquisition service. On the host the stand-in writes them to standard error when
// TAMOSCN_HOST_TRACE is set. A line holds the step, the mode and sizes, never image content or
// a path.
#pragma once

#include "platform/com_api.h"

enum class TraceStep {
    PropertyRead,       // the item, its property storage or a property the step needs
    ApplicationStream,  // the application's GetNextStream
    BufferGrowth,       // the filter stream and the memory that buffers the image
    Adjustment,         // the engine's work on the buffered image or the preview
    CopyToApplication,  // data reaching the application's stream unadjusted
    PreviewSizeRule,    // the preview's size against the item's limits and scan area
    CategoryRule,       // an item category the filter does not work on
    ClassIdLookup,      // the configured class id, at DllGetClassObject
};

// The step's name as the trace line spells it ("property read", ...).
const wchar_t* TraceStepName(TraceStep step);

// Traces a failing `hr` under `step` and returns `hr` unchanged, so that the place that
// returns a failure traces it in the same statement:
//     return TraceFailure(TraceStep::ApplicationStream, hr);
// A success code is returned without a line.
HRESULT TraceFailure(TraceStep step, HRESULT hr);

// One line for an item the filter takes no part in, as asked (`why`, e.g. L"a finished-file
// or folder item"), and the code it answers with: no "failed", as nothing did. Returns `hr`.
HRESULT TraceNotFiltered(const wchar_t* why, HRESULT hr);

// The name of a code a driver team meets often (L"E_INVALIDARG"), or null.
const wchar_t* HresultName(HRESULT hr);

// One line for an image that went through: how (`mode`, e.g. L"adjusted") and the bytes the
// application received.
void TraceImage(const wchar_t* mode, ULONG64 bytes);

// One line for an image handed on as it was given instead of adjusted: why (`reason`, e.g.
// L"the engine refuses the page"), the code that says so (`cause`: the engine's verdict, the
// driver's status) and the bytes the application received.
void TraceUnadjusted(const wchar_t* reason, HRESULT cause, ULONG64 bytes);

// The same line, without a size, for a page whose driver is handed the application's own
// stream because the filter's buffer for it cannot be made: the page is still to be written,
// and the transfer's messages tell its size as in pass-through. `reason` as above (e.g.
// L"the page's buffer could not be made"), `cause` the code that says so.
void TraceUnbuffered(const wchar_t* reason, HRESULT cause);

// The same line for a page a named check of the engine refused: why (`reason`, e.g. L"the
// engine refuses the page"), followed by the check's name (`check`: ASCII, static text; none
// when null), the check's code and the bytes the application received.
void TraceRefused(const wchar_t* reason, const char* check, HRESULT cause, ULONG64 bytes);

// Tests only: every line goes to `sink` instead of the platform's output while one is set;
// null restores the platform's output.
using TraceSink = void (*)(const wchar_t* line);
void SetTraceSinkForTests(TraceSink sink);
