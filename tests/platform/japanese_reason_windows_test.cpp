// The reasons of the window's Japanese boxes: Windows' own Japanese message
// for the error where it has one (as Wine does), the C library's text
// otherwise, and a reason of the program's own as it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_error.h"
#include "platform/japanese_reason.h"

namespace dorvane {
namespace {

TEST(JapaneseReason, IsTheSystemsJapaneseMessageWhereItHasOne) {
  struct Case {
    FileError error;
    std::string reason;
  };
  const Case cases[] = {
      {FileError("pi.dat", ENOSPC), "ディスクがいっぱいです"},
      {FileError("kiroku.dat", EACCES), "アクセスが拒否されました"},
      {FileError("pi.log", EBUSY), "共有違反です"},
      {FileError(kWorkingFolderName, ENOENT), "ファイルが見つかりません"},
      // Windows has no error for it: the C library's text stays.
      {FileError("pi.dat", EISDIR), "Is a directory"},
      // A reason of the program's own stays as it is.
      {FileError("pi.dat", EINVAL, "not a regular file"), "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.what());
    EXPECT_EQ(JapaneseReason(c.error), c.reason);
  }
}

}  // namespace
}  // namespace dorvane
