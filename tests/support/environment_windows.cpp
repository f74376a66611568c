// Windows' C library has no setenv: _putenv_s changes its copy, and an empty
// value removes the variable.
#include <cstdlib>
#include <ctime>

#include "tests/support/environment.h"

namespace dorvane::testing {

void SetEnvironment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }

void ReadTimeZoneAgain() { _tzset(); }

}  // namespace dorvane::testing
