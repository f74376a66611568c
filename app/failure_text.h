// The texts of the window's error boxes, in Japanese like the rest of the
// window: what failed, the file's name and the system's reason (in Japanese
// where the system has it in Japanese: platform/japanese_reason.h).
#ifndef DORVANE_APP_FAILURE_TEXT_H_
#define DORVANE_APP_FAILURE_TEXT_H_

#include <exception>
#include <optional>
#include <string>

// What the window was doing when a file failed.
enum class WindowCommand { Compute, Records };

// The box text for a failure that ended a command: a file that could not
// be written or read (dorvane::FileError), the files a finished computation
// could not save (dorvane::RunFailure), or memory that ran out. None for any
// other exception, which the application object's error box shows as it is.
std::optional<std::string> FailureBoxText(const std::exception& error,
                                          WindowCommand command);

#endif  // DORVANE_APP_FAILURE_TEXT_H_
