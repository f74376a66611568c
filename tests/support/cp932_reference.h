// An independent converter to code page 932 (Shift-JIS as Windows has it),
// to check the program's Shift-JIS bytes: glibc's iconv where the tests are
// built natively (cp932_reference_iconv.cpp), a table written by iconv where
// they are not (cp932_reference_table.cpp).
#pragma once

#include <string>

namespace dorvane::testing {

// The CP932 bytes of utf8. Throws std::invalid_argument when the text is not
// UTF-8 or holds a character that CP932 lacks.
std::string Cp932Reference(const std::string& utf8);

}  // namespace dorvane::testing
