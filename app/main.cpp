/*
 * Passes the command line to the window program and returns its status.
 */
#include "app/winmain.h"
#include "platform/console_text.h"

int main(int argc, char** argv) {
  return WindowProgramMain(dorvane::CommandLineArguments(argc, argv));
}
