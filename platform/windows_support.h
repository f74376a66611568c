// What the Windows implementations in files/ share: names converted for the
// wide API, and Windows error codes turned into errno values so that
// FileError reads the same on every platform.
#pragma once

#include <string>
#include <string_view>

namespace dorvane {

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
