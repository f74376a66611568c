/*
 * Matches a text against the list in two passes, so that an exact hit wins before spaces are
 * dropped on both sides.
 */
#include "vcl/item_text.h"

namespace vcl {

namespace {

std::string WithoutSpaces(std::string_view text) {
  constexpr std::string_view kIdeographicSpace = "\u3000";
  std::string kept;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
      // Its UTF-8 bytes are skipped together, so no part of the character is left in kept.
      i += kIdeographicSpace.size();
    } else {
      kept += text[i++];
    }
  }
  return kept;
}

}  // namespace

int ItemIndexOfText(const std::vector<std::string>& items,
                    std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  const std::string wanted = WithoutSpaces(text);
  if (wanted.empty()) return -1;
  int found = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (WithoutSpaces(items[i]) != wanted) continue;
    // With items "1 0" and "10", the text "1  0" ends here.
    if (found >= 0) return -1;  // ambiguous
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace vcl
