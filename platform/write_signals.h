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

// Ends the process the way a program that writes to a pipe whose reader
// has gone ends by default, once its work is done: by SIGPIPE, which shells
// pass over in silence and report as status 141 (128 + 13). On a platform
// without the signal it exits with status 1.
[[noreturn]] void EndAsReaderGone();

}  // namespace dorvane
