#include "commands/status_text.h"

#include <cstdio>

#include "commands/compute_command.h"
#include "commands/history_digest.h"
#include "commands/time_statistics.h"
#include "platform/file_error.h"

namespace dorvane {

namespace {

std::string DigitsPrefix(std::int32_t digits) {
  return std::to_string(digits) + "桁　";
}

}  // namespace

std::string JapaneseDurationText(std::chrono::microseconds time) {
  const bool negative = time.count() < 0;
  const auto magnitude =
      static_cast<unsigned long long>(std::chrono::abs(time).count());
  // Decimals shown, and the unit in microseconds of the last one.
  const bool seconds = magnitude >= 1000000;
  const int decimals = seconds              ? 3
                       : magnitude < 10000  ? 3
                       : magnitude < 100000 ? 2
                                            : 1;
  unsigned long long last = seconds ? 1000 : 1;
  for (int i = 3; i > decimals; --i) last *= 10;
  unsigned long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const unsigned long long rounded = (magnitude + last / 2) / last;
  char text[64];
  std::snprintf(text, sizeof text, "%s%llu.%0*llu %s", negative ? "-" : "",
                rounded / scale, decimals, rounded % scale,
                seconds ? "秒" : "ミリ秒");
  return text;
}

std::string SelectionStatusText(std::int32_t sizeIndex,
                                const RunHistory& history) {
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {};
  DigitCountDigest digest;
  for (const HistoryEntry& entry : history.entries) {
    if (entry.digits == DigitCountOf(sizeIndex)) digest.Add(entry);
  }
  return SelectionStatusText(sizeIndex, digest);
}

std::string SelectionStatusText(std::int32_t sizeIndex,
                                const DigitCountDigest& summary) {
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {};
  const std::int32_t digits = DigitCountOf(sizeIndex);
  if (!summary.latest)
    return DigitsPrefix(digits) + "計時の記録はまだありません。";
  const HistoryEntry& latest = *summary.latest;
  std::string text = DigitsPrefix(digits) + "前回 " +
                     JapaneseDurationText(latest.total) + "（５の除算まで " +
                     JapaneseDurationText(latest.firstPass) + "）　最速 ";
  const auto best = summary.best;
  text += best ? JapaneseDurationText(*best) : std::string("なし");
  text += "　" + latest.kernel + "　";
  text += latest.verified ? "検証済み" : "結果に誤り";
  return text;
}

std::string SelectionStatusText(std::int32_t sizeIndex) {
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {};
  try {
    return SelectionStatusText(
        sizeIndex, HistoryDigestOf(DigitCountOf(sizeIndex),
                                   MethodName(ComputeMethod::Machin)));
  } catch (const FileError& error) {
    return DigitsPrefix(DigitCountOf(sizeIndex)) + "計時の記録を読めません（" +
           error.what() + "）";
  }
}

}  // namespace dorvane
