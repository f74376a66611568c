// Windows: a save replaces the name as given. Symbolic links need a
// privilege to create there and are rare in a working folder; a name that
// is one is replaced by the new file (MoveFileExW moves over the link
// itself), and the file it named keeps its content.
#include "files/link_target.h"

namespace dorvane {

const char* const kFolderSeparators = "/\\";

std::string LinkTarget(const std::string& fileName) { return fileName; }

}  // namespace dorvane
