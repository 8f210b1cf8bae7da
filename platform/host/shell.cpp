// Host stand-ins for the shell's common application-data folder, the kernel's INI reading
// and writing, and the run time's wcscat_s.
//
// The folder is a setting of this stand-in (TAMOSCN_HOST_COMMON_APPDATA, else
// /var/lib/tamoscn-common-appdata); paths built from it with backslashes are read with
// every backslash taken as '/'. INI files are read as UTF-8 (ASCII being a subset).
#include <cerrno>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/wide_text.h"
#include "platform/shell_api.h"

namespace {

constexpr const char* kFolderVariable = "TAMOSCN_HOST_COMMON_APPDATA";
constexpr const char* kDefaultFolder = "/var/lib/tamoscn-common-appdata";

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Case is folded one character at a time, and a length mismatch ends the comparison first, so
// "Main" matches "MAIN" but not "Main2". `b` must not be null.
bool SameName(const std::wstring& a, const wchar_t* b) {
    const size_t length = std::wcslen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// One line of an INI file, classified.
struct IniLine {
    enum Kind { Other, Section, Entry } kind = Other;
    std::wstring name;   // section or key name, trimmed
    std::wstring value;  // entry value, trimmed and unquoted
};

// Blank lines and lines starting with ';' stay `Other`, which both the reader and the writer pass
// over. Everything else is a section header or an entry, so the result depends on the first
// non-blank character alone.
IniLine Classify(const std::wstring& raw) {
    IniLine line;
    const std::wstring text = Trim(raw);
    if (text.empty() || text[0] == L';')
        return line;
    if (text[0] == L'[') {
        // For "[ab]" the bracket is at 3, so 2 characters are taken from index 1. Without a
        // closing bracket the rest of the line is the name, and text after the bracket is ignored.
        const size_t close = text.find(L']');
        line.kind = IniLine::Section;
        line.name =
            Trim(text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return line;
    }
    line.kind = IniLine::Entry;
    // A line without '=' is still an entry: `equals` is npos, so the whole text becomes the name
    // and the value stays empty.
    const size_t equals = text.find(L'=');
    line.name = Trim(text.substr(0, equals));
    if (equals != std::wstring::npos) {
        std::wstring value = Trim(text.substr(equals + 1));
        // Trimming comes before unquoting, so blanks inside the quotes survive: `k = " x "` gives
        // " x ". The length test keeps a lone quote character from counting as both ends of a
        // pair.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        line.value = value;
    }
    return line;
}

// Appends the file's lines without their line ends. Returns false and leaves `lines` untouched
// when the file cannot be opened.
bool ReadLines(LPCWSTR fileName, std::vector<std::wstring>& lines) {
    std::ifstream in(host_text::ToHostPath(fileName), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    // A byte-order mark left in place would become the first character of line one, and a
    // "[section]" there would no longer start with '['.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::wstring wide = host_text::FromUtf8(text);
    size_t start = 0;
    while (start <= wide.size()) {
        size_t end = wide.find(L'\n', start);
        if (end == std::wstring::npos)
            end = wide.size();
        std::wstring line = wide.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        // Blank lines inside the file are kept, so a rewrite preserves them, but the empty piece
        // after a final newline is not a line: "a\n" gives one line and "a\n\nb" gives three.
        if (end < wide.size() || !line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// Copies `text` into the caller's buffer, cut to size - 1 characters; returns the count copied.
DWORD CopyTruncated(const std::wstring& text, LPWSTR returned, DWORD size) {
    // `size` must be at least 1, or size - 1 would wrap; the caller rejects 0 beforehand. With
    // "abcdef" and a size of 4, "abc" is stored and 3 is returned.
    const size_t count = text.size() < size - 1 ? text.size() : size - 1;
    std::wmemcpy(returned, text.data(), count);
    returned[count] = L'\0';
    return static_cast<DWORD>(count);
}

// Copies a list of names, each ended by a zero and the list by one more. When it does not
// fit, the list is cut, ends with two zeros and size - 2 is returned, as the platform does.
DWORD CopyNameList(const std::vector<std::wstring>& names, LPWSTR returned, DWORD size) {
    std::wstring list;
    for (const std::wstring& name : names) {
        list += name;
        list.push_back(L'\0');
    }
    // The names "a" and "bc" make 5 characters with their zeros, so a size of 6 holds them and 5
    // is returned. With a size of 5, only "a", its zero and "b" are copied, two zeros follow and 3
    // is returned.
    if (list.size() + 1 <= size) {
        std::wmemcpy(returned, list.data(), list.size());
        returned[list.size()] = L'\0';
        return static_cast<DWORD>(list.empty() ? 0 : list.size());
    }
    // With room for one character there is no space for two zeros, and size - 2 below would wrap.
    if (size < 2) {
        returned[0] = L'\0';
        return 0;
    }
    std::wmemcpy(returned, list.data(), size - 2);
    returned[size - 2] = L'\0';
    returned[size - 1] = L'\0';
    return size - 2;
}

}  // namespace

extern "C" {

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
    (void)owner;
    (void)token;
    (void)flags;
    if (!path)
        return E_INVALIDARG;
    // Cleared before the remaining checks, so that each later failure leaves the caller an empty
    // string.
    path[0] = L'\0';
    // Only the low byte names the folder; flag bits above it, such as the one asking for creation,
    // are ignored and no folder is made here.
    if ((csidl & 0xFF) != CSIDL_COMMON_APPDATA)
        return E_INVALIDARG;
    // The environment is read at each call, so a changed setting applies from the next request.
    const char* setting = std::getenv(kFolderVariable);
    // An empty setting stands for a machine whose folder cannot be found.
    if (setting && !*setting)
        return E_FAIL;
    std::wstring folder = host_text::FromUtf8(setting ? setting : kDefaultFolder);
    // Callers append parts that begin with a separator, so trailing ones are dropped to avoid
    // doubling them. The length test keeps a root folder of "/" intact.
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    // A length equal to MAX_PATH is refused too, since the terminating zero needs a place in the
    // caller's buffer.
    if (folder.size() >= MAX_PATH)
        return E_FAIL;
    std::wmemcpy(path, folder.data(), folder.size());
    path[folder.size()] = L'\0';
    return S_OK;
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned,
                               DWORD size, LPCWSTR fileName) {
    if (!returned || size == 0)
        return 0;
    std::vector<std::wstring> lines;
    // A file that cannot be read does not end the call: `lines` stays empty, so the code below
    // yields an empty list or the default, with the error code set beside it.
    const bool haveFile = fileName && ReadLines(fileName, lines);
    if (!haveFile)
        SetLastError(ERROR_FILE_NOT_FOUND);

    // A null section asks for the names of all sections, whatever `key` holds. Repeated names are
    // listed as often as they occur.
    if (!section) {
        std::vector<std::wstring> names;
        for (const std::wstring& raw : lines) {
            IniLine line = Classify(raw);
            if (line.kind == IniLine::Section)
                names.push_back(line.name);
        }
        return CopyNameList(names, returned, size);
    }

    // Only the first section of that name is searched, and in it the first entry.
    bool inSection = false;
    bool seenSection = false;
    std::vector<std::wstring> keys;
    for (const std::wstring& raw : lines) {
        IniLine line = Classify(raw);
        if (line.kind == IniLine::Section) {
            // The next header of whatever name closes the section, so a later section with the
            // same name is not merged in.
            if (inSection)
                break;
            inSection = !seenSection && SameName(line.name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection || line.kind != IniLine::Entry)
            continue;
        if (!key) {
            keys.push_back(line.name);
        } else if (SameName(line.name, key)) {
            // An entry that exists with an empty value returns an empty string here; the default
            // serves only when no entry is found.
            return CopyTruncated(line.value, returned, size);
        }
    }
    if (!key)
        return CopyNameList(keys, returned, size);

    // The default loses its trailing blanks, as the platform's does.
    std::wstring fallback(defaultValue ? defaultValue : L"");
    while (!fallback.empty() && fallback.back() == L' ')
        fallback.pop_back();
    return CopyTruncated(fallback, returned, size);
}

// Edits the file as a list of lines and writes it back whole, so comments and unrelated entries
// survive. A null `key` removes the section, a null `value` removes the entry, and otherwise the
// entry is replaced or added.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::wstring> lines;
    // The result is not needed: a file that does not exist yet gives no lines, and the write below
    // creates it.
    ReadLines(fileName, lines);

    // Locate the section and, in it, the entry.
    size_t sectionLine = lines.size();
    // In these three positions lines.size() means "not found"; for `sectionEnd` it is also the
    // right end when the section is the last in the file.
    size_t sectionEnd = lines.size();
    size_t entryLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        IniLine line = Classify(lines[i]);
        if (line.kind == IniLine::Section) {
            if (sectionLine != lines.size()) {
                sectionEnd = i;
                break;
            }
            if (SameName(line.name, section))
                sectionLine = i;
        } else if (sectionLine != lines.size() && line.kind == IniLine::Entry && key &&
                   entryLine == lines.size() && SameName(line.name, key)) {
            entryLine = i;
        }
    }

    const std::wstring entry = key && value ? std::wstring(key) + L"=" + value : std::wstring();
    if (!key) {
        // The range runs from the header up to the next header, so comments and blank lines within
        // the section go with it.
        if (sectionLine != lines.size())
            lines.erase(lines.begin() + sectionLine, lines.begin() + sectionEnd);
    } else if (entryLine != lines.size()) {
        if (value)
            lines[entryLine] = entry;
        else
            lines.erase(lines.begin() + entryLine);
    } else if (value) {
        if (sectionLine == lines.size()) {
            lines.push_back(L"[" + std::wstring(section) + L"]");
            lines.push_back(entry);
        } else {
            // The new entry goes above the blank lines that close the section. For "[A]", "x=1",
            // "", "[B]" the end is 3 and `at` steps back to 2, so the blank line still separates
            // the sections. The lower bound keeps the entry below its header.
            size_t at = sectionEnd;
            while (at > sectionLine + 1 && Trim(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + at, entry);
        }
    }

    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    // Opening truncates the file, so this must come after the old lines have been read and edited.
    std::ofstream out(host_text::ToHostPath(fileName), std::ios::binary | std::ios::trunc);
    if (!out) {
        SetLastError(3 /* ERROR_PATH_NOT_FOUND */);
        return FALSE;
    }
    const std::string bytes = host_text::ToUtf8(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? TRUE : FALSE;
}

errno_t wcscat_s(wchar_t* dest, rsize_t size, const wchar_t* source) {
    if (!dest || size == 0)
        return EINVAL;
    if (!source) {
        dest[0] = L'\0';
        return EINVAL;
    }
    size_t length = 0;
    while (length < size && dest[length] != L'\0')
        ++length;
    // The scan stops at `size`, so a missing terminator is found without reading beyond the
    // buffer.
    if (length == size) {  // dest is not terminated within its capacity
        dest[0] = L'\0';
        return EINVAL;
    }
    const size_t extra = std::wcslen(source);
    // The sum counts the terminator: "abc" plus "de" needs 6 characters and fits a size of 6,
    // while "abc" plus "def" needs 7. An overflow empties `dest` rather than leaving a cut string.
    if (length + extra + 1 > size) {
        dest[0] = L'\0';
        return ERANGE;
    }
    std::wmemcpy(dest + length, source, extra + 1);
    return 0;
}

}  // extern "C"
