#include "app/failure_text.h"

#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "commands/compute_command.h"
#include "commands/messages.h"
#include "files/file_names.h"
#include "files/run_history.h"
#include "platform/file_error.h"

namespace {

// One failed file: its name as the program spells it and the system's
// reason.
struct Failure {
  std::string name;
  std::string reason;
};

// What the program could not do with the file, as the end of a sentence
// that begins with its name.
std::string WhatFailed(const std::string& name, WindowCommand command) {
  const std::string_view n = name;
  if (n == dorvane::kRecordFileName) {
    return command == WindowCommand::Records
               ? "の最速記録を読めませんでした"
               : "に最速記録を保存できませんでした";
  }
  if (n == dorvane::kResultFileName || n == dorvane::kTextFileName) {
    return "に計算結果を保存できませんでした";
  }
  if (n == dorvane::kLogFileName) return "に実行記録を書き込めませんでした";
  if (n == dorvane::kHistoryFileName || n == dorvane::kHistoryDigestFileName) {
    return "に計時の履歴を書き込めませんでした";
  }
  return "を使えませんでした";
}

std::string Line(const Failure& failure, WindowCommand command) {
  if (failure.name == dorvane::kWorkingFolderName) {
    return "作業フォルダを使えませんでした。（" + failure.reason + "）";
  }
  return "「" + failure.name + "」" + WhatFailed(failure.name, command) +
         "。（" + failure.reason + "）";
}

// A file error's what() is its file's name, ": " and the reason.
Failure FailureOf(const dorvane::FileError& error) {
  const std::string text = error.what();
  const std::size_t prefix = error.fileName().size() + 2;
  return {error.fileName(), prefix <= text.size() ? text.substr(prefix) : text};
}

// A line of a RunFailure: a file error's what(), after an unreadable
// record file with messages::kTimeNotRecorded added. The names are the
// program's own files (or the working folder).
std::string RunFailureLine(std::string line) {
  const bool notRecorded = line.ends_with(dorvane::messages::kTimeNotRecorded);
  if (notRecorded) {
    line.resize(line.size() - dorvane::messages::kTimeNotRecorded.size());
  }
  static constexpr std::array<const char*, 7> kNames = {
      dorvane::kWorkingFolderName,    dorvane::kRecordFileName,
      dorvane::kResultFileName,       dorvane::kTextFileName,
      dorvane::kLogFileName,          dorvane::kHistoryFileName,
      dorvane::kHistoryDigestFileName};
  for (const std::string_view name : kNames) {
    if (!line.starts_with(std::string(name) + ": ")) continue;
    const Failure failure{std::string(name), line.substr(name.size() + 2)};
    if (notRecorded) {
      return "「" + failure.name +
             "」を読めないため、今回の時間は記録していません。（" +
             failure.reason + "）";
    }
    return Line(failure, WindowCommand::Compute);
  }
  return line;
}

}  // namespace

std::optional<std::string> FailureBoxText(const std::exception& error,
                                          WindowCommand command) {
  if (const auto* run = dynamic_cast<const dorvane::RunFailure*>(&error)) {
    std::string text =
        "計算結果はpi.datに出力しましたが、次の保存に失敗しました。";
    const std::string_view lines = run->what();
    std::size_t start = 0;
    while (start <= lines.size()) {
      std::size_t end = lines.find('\n', start);
      if (end == std::string_view::npos) end = lines.size();
      text += '\n';
      text += RunFailureLine(std::string(lines.substr(start, end - start)));
      start = end + 1;
    }
    return text;
  }
  if (const auto* file = dynamic_cast<const dorvane::FileError*>(&error)) {
    return Line(FailureOf(*file), command);
  }
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return std::string("メモリが足りません。");
  }
  return std::nullopt;
}
