// Windows has neither SIGPIPE nor SIGXFSZ: failed writes already come back
// as errors.
#include "files/write_signals.h"

namespace dorvane {

void IgnoreWriteSignals() {}

}  // namespace dorvane
