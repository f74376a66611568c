/*
 * Turns the text of a form description into a tree of objects by recursive descent, in one pass
 * and without a separate token stage. One position and one line count move through the text;
 * names, punctuation and values skip the space before them. ParseObject calls itself for a nested
 * object, and ParseValue picks the kind of a value from its first character. The first syntax
 * error throws, so the caller gets a whole tree or none.
 */
#include "vcl/form_description.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "vcl/classes.h"

namespace vcl {
namespace {

bool IsIdentStart(char c) {
  // The cast is needed because bytes of UTF-8 text can be negative as plain char, which isalpha
  // does not accept.
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  DescriptionObject ParseRoot() {
    SkipSpace();
    DescriptionObject root = ParseObject();
    SkipSpace();
    if (pos_ != text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Exception("form description, line " + std::to_string(line_) + ": " +
                    what);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  // At the end of the text this gives '\0', which is no letter, digit or closing bracket, so the
  // loops that read by Peek stop or fail there.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Each forward step goes through here, which keeps line_ right for error messages. The caller
  // must not be at the end of the text.
  void Advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void SkipSpace() {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        Advance();
      } else if (c == '/' && pos_ + 1 < text_.size() &&
                 text_[pos_ + 1] == '/') {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else {
        break;
      }
    }
  }

  void Expect(char c) {
    SkipSpace();
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    Advance();
  }

  std::string Identifier() {
    SkipSpace();
    if (!IsIdentStart(Peek())) Fail("expected a name");
    const std::size_t start = pos_;
    while (!AtEnd() && IsIdentChar(Peek())) Advance();
    return std::string(text_.substr(start, pos_ - start));
  }

  // A property name: identifiers joined by dots.
  std::string DottedName() {
    std::string name = Identifier();
    while (Peek() == '.') {
      Advance();
      name += '.';
      name += Identifier();
    }
    return name;
  }

  DescriptionObject ParseObject() {
    DescriptionObject object;
    object.line = line_;
    if (Identifier() != "object") Fail("expected 'object'");
    object.name = Identifier();
    Expect(':');
    object.class_name = Identifier();
    for (;;) {
      SkipSpace();
      if (AtEnd()) Fail("missing 'end' of " + object.name);
      const int line = line_;
      const std::size_t mark = pos_;
      const std::string word = DottedName();
      if (word == "end") return object;
      if (word == "object") {
        // The nested call reads the word 'object' itself, so position and line go back to where
        // the word began. The whole dotted name is compared, so end.x is an ordinary property.
        pos_ = mark;
        line_ = line;
        object.children.push_back(ParseObject());
        continue;
      }
      Expect('=');
      DescriptionProperty property;
      property.name = word;
      property.line = line;
      property.value = ParseValue();
      object.properties.push_back(std::move(property));
    }
  }

  std::string QuotedString() {
    // At the opening quote.
    Advance();
    std::string out;
    for (;;) {
      if (AtEnd() || Peek() == '\n') Fail("unterminated string");
      const char c = Peek();
      Advance();
      if (c == '\'') {
        // A second quote right after this one is a quote inside the string: 'It''s' gives It's,
        // while a lone '' gives an empty string.
        if (Peek() != '\'') return out;
        Advance();
      }
      out += c;
    }
  }

  DescriptionValue ParseValue() {
    SkipSpace();
    DescriptionValue value;
    const char c = Peek();
    if (c == '\'') {
      value.kind = DescriptionValue::Kind::kString;
      value.text = QuotedString();
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
      value.kind = DescriptionValue::Kind::kInteger;
      const std::size_t start = pos_;
      if (c == '-') Advance();
      while (std::isdigit(static_cast<unsigned char>(Peek())) != 0) Advance();
      const char* first = text_.data() + start;
      const char* last = text_.data() + pos_;
      // from_chars takes the minus sign itself. A lone '-' or a number that does not fit long long
      // sets error.
      const auto [end, error] = std::from_chars(first, last, value.integer);
      if (error != std::errc() || end != last) Fail("bad number");
    } else if (IsIdentStart(c)) {
      value.kind = DescriptionValue::Kind::kIdentifier;
      value.text = Identifier();
    } else if (c == '[') {
      value.kind = DescriptionValue::Kind::kSet;
      Advance();
      SkipSpace();
      if (Peek() != ']') {
        for (;;) {
          value.items.push_back(Identifier());
          SkipSpace();
          // A comma must be followed by another name: [a, b] is read, [a,] fails.
          if (Peek() != ',') break;
          Advance();
        }
      }
      Expect(']');
    } else if (c == '(') {
      value.kind = DescriptionValue::Kind::kStringList;
      Advance();
      ItemsUntil(')', [&] {
        // List items have no separator but space. An unclosed list fails here, since Peek at the
        // end gives no quote.
        if (Peek() != '\'') Fail("expected a string in the list");
        value.items.push_back(QuotedString());
      });
    } else if (c == '{') {
      value.kind = DescriptionValue::Kind::kBinary;
      Advance();
      ItemsUntil('}', [&] {
        const int high = HexDigit(Peek());
        if (high < 0) Fail("bad hexadecimal data");
        Advance();
        const int low = HexDigit(Peek());
        if (low < 0) Fail("odd number of hexadecimal digits");
        Advance();
        // The two digits of a byte must stand together; space may come only between bytes. 1F
        // gives 1 * 16 + 15 = 31.
        value.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
      });
    } else {
      Fail("expected a value");
    }
    return value;
  }

  // Reads items with readItem, space allowed between them, up to close,
  // and steps past it.
  template <typename ReadItem>
  void ItemsUntil(char close, const ReadItem& readItem) {
    for (;;) {
      SkipSpace();
      if (Peek() == close) break;
      readItem();
    }
    Advance();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

DescriptionObject ParseFormDescription(std::string_view text) {
  return Parser(text).ParseRoot();
}

}  // namespace vcl
