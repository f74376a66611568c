// The program's entry point, called by main.
#ifndef DORVANE_APP_WINMAIN_H_
#define DORVANE_APP_WINMAIN_H_

// Its four arguments are not used. Returns 0 once the main window has been
// closed (the exit button ends the process from inside its handler instead).
int WinMain(void* hInstance, void* hPrevInstance, char* lpCmdLine,
            int nCmdShow);

#endif  // DORVANE_APP_WINMAIN_H_
