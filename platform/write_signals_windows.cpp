// Windows has neither SIGPIPE nor SIGXFSZ: a write to a pipe nobody reads
// any more fails with ERROR_NO_DATA (EPIPE in the C library), and there is no
// file-size limit that kills a process. Failed writes already come back as
// errors, so there is nothing to change.
#include <cstdlib>

#include "platform/write_signals.h"

namespace dorvane {

void IgnoreWriteSignals() {}

void EndAsReaderGone() { std::exit(1); }

}  // namespace dorvane
