// What the Windows implementations in files/ share: names converted for the
// wide API, and Windows error codes turned into errno values so that
// FileError reads the same on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// The one conversion between the program's UTF-8 and Windows' UTF-16 (the
// platform's files and the Win32 back end of the form library use it).
// utf8 as UTF-16; nothing when it is not valid UTF-8.
std::optional<std::wstring> Utf16FromUtf8(std::string_view utf8);
// utf16 as UTF-8. Invalid UTF-16 (a lone surrogate) gives nothing, or with
// replaceInvalid the replacement character U+FFFD in its place.
std::optional<std::string> Utf8FromUtf16(std::wstring_view utf16,
                                         bool replaceInvalid = false);

// fileName (UTF-8, as everywhere in the program) as UTF-16 for the W
// functions. The A functions would read it in the ANSI code page and fail on
// a Japanese folder name. Returns false when fileName is not valid UTF-8.
bool ToWideName(const std::string& fileName, std::wstring& wide);

// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// Whether name is an existing folder.
bool IsFolder(const std::wstring& name);

// The errno value closest to a GetLastError() code; EIO for codes without
// one.
int ErrnoFromWindowsError(unsigned long error);

}  // namespace dorvane
