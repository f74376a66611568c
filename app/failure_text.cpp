/*
 * Turns an exception that ended a window command into the Japanese text of its error box, choosing
 * by the exception's dynamic type. A finished run whose saves failed gives a heading and one line
 * for each failure; a single file error gives one sentence; exhausted memory gives a fixed text.
 * Anything else gives no text, and the form then rethrows it.
 */
#include "app/failure_text.h"

#include <new>
#include <string_view>

#include "commands/compute_command.h"
#include "files/file_names.h"
#include "files/run_history.h"
#include "platform/file_error.h"
#include "platform/japanese_reason.h"

namespace {

// What the program could not do with the file, as the end of a sentence
// that begins with its name.
std::string WhatFailed(const std::string& name, WindowCommand command) {
  const std::string_view n = name;
  if (n == dorvane::kRecordFileName) {
    // Both commands can fail on this file, so the command picks the wording: a failed read for the
    // records view, a failed save for a computation.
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

std::string Line(const dorvane::FileError& error, WindowCommand command) {
  if (error.fileName() == dorvane::kWorkingFolderName) {
    return "作業フォルダを使えませんでした。（" +
           dorvane::JapaneseReason(error) + "）";
  }
  // Each ending brings its own particle, so it follows the quoted name directly: an unlisted file
  // x gives 「x」を使えませんでした。（reason）.
  return "「" + error.fileName() + "」" +
         WhatFailed(error.fileName(), command) + "。（" +
         dorvane::JapaneseReason(error) + "）";
}

}  // namespace

std::optional<std::string> FailureBoxText(const std::exception& error,
                                          WindowCommand command) {
  if (const auto* run = dynamic_cast<const dorvane::RunFailure*>(&error)) {
    std::string text =
        "計算結果はpi.datに出力しましたが、次の保存に失敗しました。";
    for (const dorvane::SaveFailure& failure : run->failures()) {
      text += '\n';
      text += failure.timeNotRecorded
                  ? "「" + failure.error.fileName() +
                        "」を読めないため、今回の時間は記録していません。（" +
                        dorvane::JapaneseReason(failure.error) + "）"
                  : Line(failure.error, WindowCommand::Compute);
    }
    return text;
  }
  if (const auto* file = dynamic_cast<const dorvane::FileError*>(&error)) {
    return Line(*file, command);
  }
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return std::string("メモリが足りません。");
  }
  return std::nullopt;
}
