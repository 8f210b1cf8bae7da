/*
 * Converts between UTF-8 bytes and wide strings that hold one code point per element, and builds
 * host paths on top of that. Decoding reads the sequence length from the lead byte and then
 * gathers six bits from each following byte; encoding picks the length from the code point's size.
 * Malformed input does not fail a call: U+FFFD takes its place. The functions share no state.
 */
#include "platform/host/wide_text.h"

namespace host_text {

std::wstring FromUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            out.push_back(L'\xFFFD');  // stray continuation or invalid lead byte
            ++i;
            continue;
        }
        // A lead byte that needs 2 more at index 5 of 7 gives 5 + 2 >= 7, so one U+FFFD ends the
        // text and the loop below cannot read past the end.
        if (i + extra >= text.size()) {
            out.push_back(L'\xFFFD');  // truncated sequence at the end
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // For E2 82 AC, `cp` goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(L'\xFFFD');
            // Only the lead byte is skipped, so the byte that broke the sequence is read afresh:
            // E2 41 42 gives U+FFFD, 'A', 'B'.
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return out;
}

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const char32_t cp = static_cast<char32_t>(wc);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Values beyond the Unicode range become the three bytes of U+FFFD.
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

std::string ToHostPath(const wchar_t* path) {
    // A null path is treated as an empty one.
    std::wstring wide(path ? path : L"");
    for (wchar_t& c : wide) {
        if (c == L'\\')
            c = L'/';
    }
    return ToUtf8(wide);
}

}  // namespace host_text
