/*
 * Turns the digest of a digit count's runs into ranked text parts and joins them into candidate
 * status lines, longest first. SelectionStatusText returns the first of these forms, while
 * FitStatusText picks the first one that the caller's measure finds narrow enough. The overloads
 * that take only an index read the digest from the history file, and a FileError there becomes
 * status text instead of reaching the caller. An index outside 0 to kSizeCount - 1 gives no forms
 * and an empty text.
 */
#include "commands/status_text.h"

#include <algorithm>
#include <cstdio>

#include "commands/compute_command.h"
#include "commands/history_digest.h"
#include "commands/time_statistics.h"
#include "platform/file_error.h"

namespace dorvane {

namespace {

std::string DigitsPrefix(std::int32_t digits) {
  return std::to_string(digits) + "桁";
}

// Parts of the status line are set apart by an ideographic space.
constexpr std::string_view kSeparator = "　";

// One part of the status line. Parts of a higher rank are left out first;
// rank 0 is never left out. A part that follows on is written straight
// after the one before it, without the separator.
struct StatusPart {
  std::string text;
  int rank = 0;
  bool followsOn = false;
};

// The forms of a line of these parts: the whole line, then one rank after
// the other left out, from the highest.
std::vector<std::string> FormsOf(const std::vector<StatusPart>& parts) {
  int highest = 0;
  for (const StatusPart& part : parts) highest = std::max(highest, part.rank);
  std::vector<std::string> forms;
  // Ranks 0 to 2 give passes with kept at 2, 1 and 0. A rank that no part has would repeat the
  // previous text, so it is skipped; comparing with the last form is enough, since each pass can
  // only lose parts.
  for (int kept = highest; kept >= 0; --kept) {
    std::string text;
    for (const StatusPart& part : parts) {
      if (part.rank > kept) continue;
      // A part that follows on needs a rank at least as high as that of the part before it, or it
      // would be left attached to some other part.
      if (!text.empty() && !part.followsOn) text += kSeparator;
      text += part.text;
    }
    if (forms.empty() || forms.back() != text) forms.push_back(text);
  }
  return forms;
}

std::vector<StatusPart> StatusParts(std::int32_t sizeIndex,
                                    const DigitCountDigest& summary) {
  const std::int32_t digits = DigitCountOf(sizeIndex);
  if (!summary.latest) {
    return {{DigitsPrefix(digits), 1}, {"計時の記録はまだありません。", 0}};
  }
  const HistoryEntry& latest = *summary.latest;
  const auto best = summary.best;
  // The verdict is that of the latest run, not of the best one. Ranks set the order of removal, so
  // the list itself can stay in reading order.
  return {
      {DigitsPrefix(digits), 2},
      {"前回 " + JapaneseDurationText(latest.total), 1},
      {"（５の除算まで " + JapaneseDurationText(latest.firstPass) + "）", 4,
       true},
      {"最速 " + (best ? JapaneseDurationText(*best) : std::string("なし")), 3},
      {latest.kernel, 5},
      {latest.verified ? "検証済み" : "結果に誤り", 0},
  };
}

std::vector<StatusPart> UnreadableHistoryParts(std::int32_t sizeIndex,
                                               const FileError& error) {
  // The digit count goes first and the error's reason next, which leaves the bare statement that
  // the record cannot be read.
  return {{DigitsPrefix(DigitCountOf(sizeIndex)), 2},
          {"計時の記録を読めません", 0},
          {std::string("（") + error.what() + "）", 1, true}};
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
  // Adding half of the last shown unit rounds to nearest in integers. For 111,449 microseconds,
  // decimals is 1, last 100 and scale 10, so rounded is 1114 and the text "111.4 ミリ秒"; 12,345,678
  // gives 12346 and "12.346 秒".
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
    // Entries of this count are taken whatever their method or thread count, unlike the overload
    // that reads the file.
    if (entry.digits == DigitCountOf(sizeIndex)) digest.Add(entry);
  }
  return SelectionStatusText(sizeIndex, digest);
}

std::string SelectionStatusText(std::int32_t sizeIndex,
                                const DigitCountDigest& summary) {
  const std::vector<std::string> forms =
      SelectionStatusForms(sizeIndex, summary);
  return forms.empty() ? std::string() : forms.front();
}

std::string SelectionStatusText(std::int32_t sizeIndex) {
  const std::vector<std::string> forms = SelectionStatusForms(sizeIndex);
  return forms.empty() ? std::string() : forms.front();
}

std::vector<std::string> SelectionStatusForms(std::int32_t sizeIndex,
                                              const DigitCountDigest& summary) {
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {};
  return FormsOf(StatusParts(sizeIndex, summary));
}

std::vector<std::string> SelectionStatusForms(std::int32_t sizeIndex) {
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) return {};
  try {
    // The window's runs are Machin's, on one thread.
    return SelectionStatusForms(
        sizeIndex, HistoryDigestOf({.digits = DigitCountOf(sizeIndex),
                                    .method = std::string(
                                        MethodName(ComputeMethod::Machin)),
                                    .threads = 1}));
  } catch (const FileError& error) {
    return FormsOf(UnreadableHistoryParts(sizeIndex, error));
  }
}

std::string FitStatusText(std::span<const std::string> forms, int width,
                          const TextWidthFunction& textWidth) {
  for (const std::string& form : forms) {
    // Measuring stops at the first form that fits, which is the longest only because the forms
    // come longest first. The fallback below may be wider than width.
    if (textWidth(form) <= width) return form;
  }
  return forms.empty() ? std::string() : forms.back();
}

}  // namespace dorvane
