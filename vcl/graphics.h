// Plain values that describe how a control looks: its place, its font and
// the system colours a description may name. Every back end draws them its
// own way.
#ifndef DORVANE_VCL_GRAPHICS_H_
#define DORVANE_VCL_GRAPHICS_H_

#include <optional>
#include <string>

namespace vcl {

// A rectangle in pixels: for a control relative to its window's client area,
// for a window its outer frame relative to the screen.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class SystemColor { kBtnFace, kBtnText, kWindow, kWindowText };

// A font given on top of the one a control has already; what is not set
// stays as it was.
struct FontSpec {
  std::optional<std::string> name;  // UTF-8, as the description spells it
  std::optional<int> pixel_height;  // character height
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  bool has_style = false;
  std::optional<SystemColor> color;
};

}  // namespace vcl

#endif  // DORVANE_VCL_GRAPHICS_H_
