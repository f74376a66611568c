// Text written into a pipe whose reader has gone fails with the reason the
// system gives, as on Linux ("Broken pipe"), not the C library's EINVAL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console_text.h"

namespace dorvane {
namespace {

// The writing end of a new pipe as a C stream, its reader already closed.
std::FILE* PipeWithoutReader() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return nullptr;
  CloseHandle(read);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_BINARY);
  if (fd < 0) {
    CloseHandle(write);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
  return stream;
}

TEST(WriteText, IntoAPipeWithoutReaderFailsWithBrokenPipe) {
  std::FILE* stream = PipeWithoutReader();
  ASSERT_NE(stream, nullptr);
  errno = 0;
  EXPECT_FALSE(WriteText(stream, "3.1415926535\r\n"));
  EXPECT_EQ(errno, EPIPE);
  EXPECT_STREQ(std::strerror(errno), "Broken pipe");
  std::fclose(stream);
}

}  // namespace
}  // namespace dorvane
