// The text form of a stored window description, and its parser.
//
// A description is a tree of objects, each with a name, a class, a list of
// properties and the objects it contains, in creation order:
//
//   object Form1: TForm1
//     Left = 223
//     Caption = 'Dorvane'
//     Font.Style = []
//     OnCreate = FormCreate
//     object Memo1: TMemo
//       Lines.Strings = (
//         'first line'
//         'second line')
//     end
//   end
//
// Values are integers, quoted strings (UTF-8; '' stands for one quote),
// identifiers (True, clBtnFace, handler names), sets of identifiers in [],
// lists of strings in () and binary data as hexadecimal digits in {}. A "//"
// starts a comment that runs to the end of the line.
#ifndef DORVANE_VCL_FORM_DESCRIPTION_H_
#define DORVANE_VCL_FORM_DESCRIPTION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct DescriptionValue {
  enum class Kind {
    kInteger,
    kString,
    kIdentifier,
    kSet,
    kStringList,
    kBinary
  };
  Kind kind = Kind::kInteger;
  long long integer = 0;
  std::string text;                 // kString, kIdentifier
  std::vector<std::string> items;   // kSet, kStringList
  std::vector<std::uint8_t> bytes;  // kBinary
};

struct DescriptionProperty {
  std::string name;  // may be dotted: "Font.Height", "Lines.Strings"
  DescriptionValue value;
  int line = 0;
};

struct DescriptionObject {
  std::string name;
  std::string class_name;
  int line = 0;
  std::vector<DescriptionProperty> properties;
  std::vector<DescriptionObject> children;
};

// Parses one description holding exactly one top-level object. Throws
// Exception naming the line on any syntax error.
DescriptionObject ParseFormDescription(std::string_view text);

// Reads a text resource compiled into the program (a Qt resource path such as
// ":/forms/Unit1.dfm"). Throws Exception when there is none.
std::string ReadResourceText(const char* path);

}  // namespace vcl

#endif  // DORVANE_VCL_FORM_DESCRIPTION_H_
