#include "files/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "platform/local_time.h"

namespace dorvane {

namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Ordered by code point, so that a lookup can bisect. Checked against the
// C library's CP932 converter by the tests.
constexpr ShiftJisCharacter kShiftJisTable[] = {
    {0x03C0, 0x83, 0xCE},  // π
    {0x3002, 0x81, 0x42},  // 。
    {0x3044, 0x82, 0xA2},  // い
    {0x304C, 0x82, 0xAA},  // が
    {0x304F, 0x82, 0xAD},  // く
    {0x3055, 0x82, 0xB3},  // さ
    {0x3057, 0x82, 0xB5},  // し
    {0x3059, 0x82, 0xB7},  // す
    {0x305F, 0x82, 0xBD},  // た
    {0x3060, 0x82, 0xBE},  // だ
    {0x3066, 0x82, 0xC4},  // て
    {0x3067, 0x82, 0xC5},  // で
    {0x306B, 0x82, 0xC9},  // に
    {0x306E, 0x82, 0xCC},  // の
    {0x306F, 0x82, 0xCD},  // は
    {0x307E, 0x82, 0xDC},  // ま
    {0x3081, 0x82, 0xDF},  // め
    {0x308B, 0x82, 0xE9},  // る
    {0x3092, 0x82, 0xF0},  // を
    {0x30AF, 0x83, 0x4E},  // ク
    {0x30B4, 0x83, 0x53},  // ゴ
    {0x30B7, 0x83, 0x56},  // シ
    {0x30C1, 0x83, 0x60},  // チ
    {0x30C3, 0x83, 0x62},  // ッ
    {0x30DE, 0x83, 0x7D},  // マ
    {0x30F3, 0x83, 0x93},  // ン
    {0x4E07, 0x96, 0x9C},  // 万
    {0x4E86, 0x97, 0xB9},  // 了
    {0x516C, 0x8C, 0xF6},  // 公
    {0x5186, 0x89, 0x7E},  // 円
    {0x51FA, 0x8F, 0x6F},  // 出
    {0x5206, 0x95, 0xAA},  // 分
    {0x5229, 0x97, 0x98},  // 利
    {0x529B, 0x97, 0xCD},  // 力
    {0x5468, 0x8E, 0xFC},  // 周
    {0x59CB, 0x8E, 0x6E},  // 始
    {0x5B9A, 0x92, 0xE8},  // 定
    {0x5F0F, 0x8E, 0xAE},  // 式
    {0x6570, 0x90, 0x94},  // 数
    {0x65E5, 0x93, 0xFA},  // 日
    {0x660E, 0x96, 0xBE},  // 明
    {0x6642, 0x8E, 0x9E},  // 時
    {0x671D, 0x92, 0xA9},  // 朝
    {0x672A, 0x96, 0xA2},  // 未
    {0x679C, 0x89, 0xCA},  // 果
    {0x6841, 0x8C, 0x85},  // 桁
    {0x6C42, 0x8B, 0x81},  // 求
    {0x7387, 0x97, 0xA6},  // 率
    {0x7528, 0x97, 0x70},  // 用
    {0x79D2, 0x95, 0x62},  // 秒
    {0x7B97, 0x8E, 0x5A},  // 算
    {0x7D42, 0x8F, 0x49},  // 終
    {0x7D50, 0x8C, 0x8B},  // 結
    {0x8A08, 0x8C, 0x76},  // 計
    {0x8A18, 0x8B, 0x4C},  // 記
    {0x8A2D, 0x90, 0xDD},  // 設
    {0x9332, 0x98, 0x5E},  // 録
    {0x958B, 0x8A, 0x4A},  // 開
    {0x9593, 0x8A, 0xD4},  // 間
    {0x9664, 0x8F, 0x9C},  // 除
    {0xFF12, 0x82, 0x51},  // ２
    {0xFF13, 0x82, 0x52},  // ３
    {0xFF15, 0x82, 0x54},  // ５
    {0xFF19, 0x82, 0x58},  // ９
    {0xFF1A, 0x81, 0x46},  // ：
    {0xFF2D, 0x82, 0x6C},  // Ｍ
    {0xFF30, 0x82, 0x6F},  // Ｐ
    {0xFF33, 0x82, 0x72},  // Ｓ
};

static_assert(
    std::is_sorted(std::begin(kShiftJisTable), std::end(kShiftJisTable),
                   [](const ShiftJisCharacter& a, const ShiftJisCharacter& b) {
                     return a.codePoint < b.codePoint;
                   }));

[[noreturn]] void ThrowMalformed(std::size_t offset) {
  throw std::invalid_argument("malformed UTF-8 at byte " +
                              std::to_string(offset));
}

// Decodes the character that starts at text[pos] and advances pos past it.
// Rejects truncated sequences, stray continuation bytes, overlong forms,
// surrogates and values beyond U+10FFFF.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    ThrowMalformed(start);
  }
  for (int i = 1; i < length; ++i) {
    if (pos >= text.size()) ThrowMalformed(start);
    const auto next = static_cast<unsigned char>(text[pos++]);
    if ((next & 0xC0) != 0x80) ThrowMalformed(start);
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    ThrowMalformed(start);
  }
  return value;
}

}  // namespace

std::string DateText(std::time_t t) {
  std::tm local{};
  if (!ToLocalTime(t, local)) {
    throw std::out_of_range("no local time for clock reading " +
                            std::to_string(static_cast<long long>(t)));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %4lld\n",
                kWeekdayNames.at(static_cast<std::size_t>(local.tm_wday)),
                kMonthNames.at(static_cast<std::size_t>(local.tm_mon)),
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long long>(local.tm_year) + 1900);
  return text;
}

std::string TwoDigitText(std::int32_t value) {
  // Widened first, so that the magnitude of the smallest value fits.
  const long long wide = value;
  char text[16];
  if (wide < 0) {
    std::snprintf(text, sizeof text, "-%02lld", -wide);
  } else {
    std::snprintf(text, sizeof text, "%02lld", wide);
  }
  return text;
}

std::span<const ShiftJisCharacter> ShiftJisCharacters() {
  return kShiftJisTable;
}

std::string ToShiftJis(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = DecodeUtf8(utf8, pos);
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    const auto* found =
        std::lower_bound(std::begin(kShiftJisTable), std::end(kShiftJisTable),
                         c, [](const ShiftJisCharacter& entry, char32_t code) {
                           return entry.codePoint < code;
                         });
    if (found == std::end(kShiftJisTable) || found->codePoint != c) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      throw std::invalid_argument(std::string("no Shift-JIS form for ") + name);
    }
    bytes.push_back(static_cast<char>(found->lead));
    bytes.push_back(static_cast<char>(found->trail));
  }
  return bytes;
}

}  // namespace dorvane
