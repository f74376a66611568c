// The program's seams: none.
#include "cli/test_seams.h"

namespace dorvane::cli {

const TestSeams& ActiveTestSeams() {
  static const TestSeams none;
  return none;
}

}  // namespace dorvane::cli
