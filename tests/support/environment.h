// Setting and removing environment variables in tests, on every platform
// (environment_posix.cpp, environment_windows.cpp). The C library's own
// copy is changed, the one that getenv and tzset read.
#pragma once

#include <optional>
#include <string>

namespace dorvane::testing {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// Sets the time zone (TZ, in the POSIX form both platforms read, such as
// "JST-9") until destroyed, then restores the old setting.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace dorvane::testing
