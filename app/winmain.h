// The program's entry point: on Windows the one the run time calls, with the
// types the Windows API gives it; elsewhere main calls the program's body
// with its arguments.
#ifndef DORVANE_APP_WINMAIN_H_
#define DORVANE_APP_WINMAIN_H_

#include <string>
#include <vector>

struct HINSTANCE__;

// Its four arguments are not used: the command line is read as UTF-16
// where the system has one (dorvane::CommandLineArguments). Returns what
// WindowProgramMain returns.
extern "C" int WinMain(HINSTANCE__* hInstance, HINSTANCE__* hPrevInstance,
                       char* lpCmdLine, int nCmdShow);

// The program's usage text, shown for "/?", "-h" and "--help".
extern const char* const kWindowProgramHelp;
// What the program says on standard error, before it exits with 1, when
// there is no screen to open its window on.
extern const char* const kNoDisplayText;

// The program with the arguments after its name (UTF-8). With "/?", "-h"
// or "--help" among them it shows its usage text (a box on Windows,
// standard output elsewhere) and returns 0 (1 when the text could not be
// written); with "--version", "dorvane" and the version in the same way;
// without a display (TApplication::HasDisplay) it writes kNoDisplayText to
// standard error and returns 1. Any other argument is passed over, as the
// window takes none. Otherwise it shows the main window and returns 0 once it
// has been closed (the exit button ends the process from inside its handler
// instead).
int WindowProgramMain(const std::vector<std::string>& arguments);

#endif  // DORVANE_APP_WINMAIN_H_
