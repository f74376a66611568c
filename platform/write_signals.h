// Write failures as errors, not as signals. By default a process that writes
// beyond its file-size limit is killed by SIGXFSZ, and one that writes to a
// pipe nobody reads any more by SIGPIPE: it dies in the middle of a save,
// and nobody learns which file failed. With both ignored the writes fail
// with EFBIG and EPIPE, and the program reports them like any other failure.
#pragma once

namespace dorvane {

// Called once by each front end at start-up, before any file is written.
// Does nothing on a platform without these signals.
void IgnoreWriteSignals();

}  // namespace dorvane
