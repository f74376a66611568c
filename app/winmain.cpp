#include "app/winmain.h"

#include "app/Unit1.h"
#include "platform/write_signals.h"

int WinMain(HINSTANCE__* /*hInstance*/, HINSTANCE__* /*hPrevInstance*/,
            char* /*lpCmdLine*/, int /*nCmdShow*/) {
  dorvane::IgnoreWriteSignals();
  try {
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
