// The tools' streams over files (tamoscn-adjust's input and output, tamoscn-scan's application
// stream on its output file): the input read through a read-only view of the file mapped into
// memory, the output written straight into its file, so that a tool itself copies neither the
// page nor the result through memory of its own.
//
// Both are small COM objects (reference counted, QueryInterface for IUnknown,
// ISequentialStream and IStream, nothing thrown); each has one seek position.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/com_api.h"
#include "platform/com_ptr.h"

#ifndef STG_E_ACCESSDENIED
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#endif

namespace tool_files {

// Opens `path` and maps it read-only. Read, Seek and Stat answer from the view; Write and
// SetSize are refused with STG_E_ACCESSDENIED; Commit and Revert do nothing; the others are
// not implemented. `fileBytes` receives the file's length. A failure to open or map gives
// that HRESULT and no stream.
HRESULT OpenFileReadStream(const std::string& path, IStream** stream, uint64_t* fileBytes);

// Creates (or empties) `path` and gives a stream that writes into it. Writes are gathered in
// a buffer of its own and written out at the position they were made at; Seek anywhere, Read
// is refused (STG_E_ACCESSDENIED), Stat's size is the file's with what the buffer holds,
// SetSize makes the file that long, Commit writes the buffer out. The first failure to write
// is kept and given again by every later Write, SetSize and Commit, so that a short file is
// never taken for a whole one.
HRESULT CreateFileWriteStream(const std::string& path, IStream** stream);

// Writes out what the buffer of a stream made by CreateFileWriteStream holds and closes its
// file: S_OK only when every byte reached the file. The stream then refuses everything with
// STG_E_INVALIDFUNCTION but is still released as usual.
HRESULT CloseFileWriteStream(IStream* stream);

// Fills a temporary file beside the file the output `path` replaces (output_target.h) through
// `fill` and renames it into place once it is closed whole, so that `path` appears only whole.
// A path that is no file is refused before anything is written (ERROR_INVALID_DATA, `error`
// says what it is). When `fill` fails (its HRESULT is given back), or the file cannot be
// created, written, closed or renamed, the temporary file is removed and `error` says which
// step failed, naming `path`; nothing is left behind.
HRESULT WriteStreamFileWhole(const std::string& path, const std::function<HRESULT(IStream*)>& fill,
                             std::string* error);

}  // namespace tool_files
