/*
 * Splits a path after its last separator, so both parts joined give it back.
 */
#include "platform/link_target.h"

namespace dorvane {

std::string FolderOf(const std::string& path) {
  const auto separator = path.find_last_of(kFolderSeparators);
  return separator == std::string::npos ? std::string()
                                        : path.substr(0, separator + 1);
}

std::string NameOf(const std::string& path) {
  const auto separator = path.find_last_of(kFolderSeparators);
  // A path ending in a separator, such as "out/", has an empty name.
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace dorvane
