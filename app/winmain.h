// The program's entry point: on Windows the one the run time calls, with the
// types the Windows API gives it; elsewhere called by main.
#ifndef DORVANE_APP_WINMAIN_H_
#define DORVANE_APP_WINMAIN_H_

struct HINSTANCE__;

// Its four arguments are not used. Returns 0 once the main window has been
// closed (the exit button ends the process from inside its handler instead).
extern "C" int WinMain(HINSTANCE__* hInstance, HINSTANCE__* hPrevInstance,
                       char* lpCmdLine, int nCmdShow);

#endif  // DORVANE_APP_WINMAIN_H_
