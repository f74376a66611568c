/*
 * Takes the program from its arguments to its exit status. Requests for help or the version are
 * answered first, before a display is looked for; without a display the run then ends with a
 * message; otherwise the main form is created and the event loop runs until it returns. WinMain
 * only fetches the arguments and hands them on.
 */
#include "app/winmain.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/Unit1.h"
#include "commands/messages.h"
#include "commands/program_memory.h"
#include "commands/version.h"
#include "platform/console_text.h"
#include "platform/write_signals.h"

const char* const kWindowProgramHelp =
    "使い方: dorvane [/? | -h | --help]\n"
    "\n"
    "円周率をマチンの公式で計算し、かかった時間でこの計算機の速さを測ります。\n"
    "「求める桁数」で1万桁から10万桁までを選んで「計算」を押すと、\n"
    "計算の経過と時間を窓に示し、結果を pi.dat に、実行記録を pi.log と\n"
    "pi-history.csv に、桁数ごとの最速記録を kiroku.dat に書きます。\n"
    "ファイルはどれも作業フォルダに置かれます。\n"
    "「記録」は桁数ごとの最速記録を示し、「終了」はプログラムを終えます。\n"
    "\n"
    "  /?, -h, --help  この説明を示して終わります。\n"
    "  --version       名前と版を示して終わります。\n"
    "\n"
    "端末からは dorvane-cli を使ってください（dorvane-cli --help）。\n";

const char* const kNoDisplayText =
    "dorvane: 窓を開く画面がありません（DISPLAY も WAYLAND_DISPLAY も"
    "ありません）。\n"
    "端末からは dorvane-cli を使ってください（dorvane-cli --help）。\n"
    "dorvane: no display to open the window on (neither DISPLAY nor "
    "WAYLAND_DISPLAY is set); in a terminal use dorvane-cli "
    "(dorvane-cli --help)\n";

int WindowProgramMain(const std::vector<std::string>& arguments) {
  dorvane::UseProgramMemory("dorvane");
  // Every box of the window is captioned 円周率, the application
  // object's error boxes too.
  Application->SetTitle(std::string(dorvane::messages::kCaption));
  // The whole list is searched, and before the search for the version, so "--version -h" shows the
  // help.
  const bool help = std::ranges::any_of(arguments, [](const std::string& a) {
    return a == "/?" || a == "-h" || a == "--help";
  });
  if (help) return Application->ShowHelpText(kWindowProgramHelp) ? 0 : 1;
  const bool version = std::ranges::any_of(
      arguments, [](const std::string& a) { return a == "--version"; });
  if (version) {
    const std::string text =
        "dorvane " + std::string(dorvane::ProgramVersion()) + "\n";
    return Application->ShowHelpText(text) ? 0 : 1;
  }
  // Asked before Initialize and CreateForm, so neither runs without a display.
  if (!Application->HasDisplay()) {
    std::fputs(kNoDisplayText, stderr);
    return 1;
  }

  dorvane::IgnoreWriteSignals();
  // The form's creation is inside the try too: an Exception thrown while it is built is shown like
  // one from the loop, and both end with status 0.
  try {
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
  }
  return 0;
}

int WinMain(HINSTANCE__* /*hInstance*/, HINSTANCE__* /*hPrevInstance*/,
            char* /*lpCmdLine*/, int /*nCmdShow*/) {
  return WindowProgramMain(dorvane::CommandLineArguments(0, nullptr));
}
