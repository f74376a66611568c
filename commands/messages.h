// The program's fixed texts, in UTF-8.
#pragma once

#include <string_view>

namespace dorvane::messages {

inline constexpr std::string_view kCaption = "円周率";
inline constexpr std::string_view kSelectDigits = "桁数を設定してください。";
inline constexpr std::string_view kFinished = "計算が終了しました。";
inline constexpr std::string_view kWrongResult = "計算結果が正しくありません。";
inline constexpr std::string_view kStartPrefix = "計算開始日時：";
inline constexpr std::string_view kFirstPassDone = "      ５の除算を終了。";
inline constexpr std::string_view kSecondPassDone = "  ２３９の除算を終了。";
// The time lines of a Chudnovsky run: its series summed, then the whole
// number computed and turned into decimals.
inline constexpr std::string_view kSeriesDone = "    級数の計算を終了。";
inline constexpr std::string_view kConversionDone = "      十進変換を終了。";
inline constexpr std::string_view kResultWritten =
    "計算結果をpi.datに出力しました。";
inline constexpr std::string_view kNotComputed = "  -- まだ未計算です。";
// Shown while a computation waits for another one in the same folder.
inline constexpr std::string_view kWaitingForOtherRun =
    "同じフォルダの別の計算の終了を待っています。";

// Added to the reason why an existing record file could not be read, which
// leaves it untouched.
inline constexpr std::string_view kTimeNotRecorded =
    " (the time of this run was not recorded)";

}  // namespace dorvane::messages
