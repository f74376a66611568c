// A copy of a program that every user can run, for tests that run it as
// another user (POSIX only).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dorvane::testing {

// The program, copied under its own name into a fresh folder in /tmp that
// every user may enter (mode 0755); the folder goes with the value. Where the
// program was built may be out of another user's reach: a checkout in root's
// home folder (mode 0700) lets only root in. /tmp rather than TMPDIR, which
// may lie in such a folder too. The programs run this way link no library of
// the build tree, so the executable is all they need.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::filesystem::path& program) {
    namespace fs = std::filesystem;
    std::string pattern = "/tmp/dorvane-program-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no new folder for a copy of " +
                               program.string());
    }
    folder_ = pattern;
    path_ = folder_ / program.filename();
    const auto everyoneRuns = fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec;
    try {
      fs::permissions(folder_, everyoneRuns);
      fs::copy_file(program, path_);
      fs::permissions(path_, everyoneRuns);
    } catch (...) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
      throw;
    }
  }
  ~ProgramCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace dorvane::testing
