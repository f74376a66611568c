// A copy of a program that every user can run, for tests that run it as
// another user (POSIX only).
#pragma once

#include <filesystem>

#include "tests/support/scratch_directory.h"

namespace dorvane::testing {

// The program, copied under its own name into a fresh folder in /tmp that
// every user may enter (mode 0755); the folder goes with the value. Where the
// program was built may be out of another user's reach: a checkout in root's
// home folder (mode 0700) lets only root in. /tmp rather than TMPDIR, which
// may lie in such a folder too. The programs run this way link no library of
// the build tree, so the executable is all they need.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::filesystem::path& program)
      : folder_("/tmp"), path_(folder_.path() / program.filename()) {
    namespace fs = std::filesystem;
    const auto everyoneRuns = fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec;
    fs::permissions(folder_.path(), everyoneRuns);
    fs::copy_file(program, path_);
    fs::permissions(path_, everyoneRuns);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  ScratchDirectory folder_;  // removed with the copy, also when it fails
  std::filesystem::path path_;
};

}  // namespace dorvane::testing
