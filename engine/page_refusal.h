// How a named check refuses a page. A check that runs before the destination is touched (the
// source checks, the decoder's verdict on the file, the writer's size and format checks before
// its first write) notes its name and its code in the page's RefusalNote and returns the code;
// the entry turns the note into PageAnswer::Refused (engine/page_answer.h). An HRESULT that no
// check noted (a stream call, an allocation, a GDI+ call other than the decode) is a failure,
// whatever its value.
#pragma once

#include "platform/com_api.h"

// The engine's code for a file that passed the source check but that the platform's decoder
// will not read, whatever Status it gives (Windows answers OutOfMemory for the info headers it
// refuses, Wine GenericError): HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE) (0x8007065E).
inline HRESULT DecoderRefusal() {
    return HRESULT_FROM_WIN32(ERROR_UNSUPPORTED_TYPE);
}

// The checks' names, for the trace line that says why a page was delivered as written.
namespace refusal_check {
inline constexpr const char kHeaderCutShort[] = "a header cut short";
inline constexpr const char kNoBitmapFile[] = "no bitmap file signature";
inline constexpr const char kNoDibHeader[] = "an info header size no DIB has";
inline constexpr const char kKindNotAdjusted[] = "a bit count or compression not adjusted";
inline constexpr const char kMasksNotAdjusted[] = "bit-field masks not adjusted";
inline constexpr const char kGreyHeader[] = "a malformed 8-bit header";
inline constexpr const char kPageCap[] = "a page over the pixel cap";
inline constexpr const char kPixelsMissing[] = "pixel data that has not arrived";
inline constexpr const char kDecoderRefuses[] = "the platform's decoder refuses the file";
inline constexpr const char kDecodedSize[] = "a decoded size not the header's";
inline constexpr const char kPixelFormat[] = "a pixel format no bitmap file holds";
inline constexpr const char kFileTooLarge[] = "an output its size fields cannot state";
}  // namespace refusal_check

// The refusal of one page, if a check made one. Only the first is kept: a check returns at
// once, so a second would be a fault of the engine's, and the first is what stopped the page.
class RefusalNote {
  public:
    HRESULT Refuse(const char* check, HRESULT code) {
        if (!check_) {
            check_ = check;
            code_ = code;
        }
        return code;
    }
    bool Noted() const { return check_ != nullptr; }
    const char* Check() const { return check_; }
    HRESULT Code() const { return code_; }

  private:
    const char* check_ = nullptr;  // static text
    HRESULT code_ = S_OK;
};

// Notes the refusal in `note` (when given) and returns `code`.
inline HRESULT Refuse(RefusalNote* note, const char* check, HRESULT code) {
    return note ? note->Refuse(check, code) : code;
}

// The code of the checks that find bytes describing no page they take.
inline HRESULT InvalidData() {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}
// Refuses by `check` with InvalidData().
inline HRESULT RefuseInvalidData(RefusalNote* note, const char* check) {
    return Refuse(note, check, InvalidData());
}
