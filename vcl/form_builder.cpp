// Building a form from its stored description: the same for every back end.
// Each class a description may name has one entry in a table, with the
// function that creates its control and the setters of its own properties;
// the properties every control has (place, font, tab order) are read here.
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "vcl/form_description.h"
#include "vcl/forms.h"

namespace vcl {
namespace {

using Kind = DescriptionValue::Kind;

[[noreturn]] void FailAt(int line, const std::string& what) {
  throw Exception("form description, line " + std::to_string(line) + ": " +
                  what);
}

// Reads the properties of one object, checking the kind of each value.
class PropertyReader {
 public:
  // Keeps references only, so a reader must not outlive the object and property it was made from.
  // The loops below make a new one for each property.
  PropertyReader(const DescriptionObject& object,
                 const DescriptionProperty& property)
      : object_(object), property_(property) {}

  [[noreturn]] void Fail(const std::string& what) const {
    FailAt(property_.line, what);
  }
  [[noreturn]] void Unknown() const {
    Fail("unknown property " + property_.name + " of " + object_.name + " (" +
         object_.class_name + ")");
  }

  const std::string& Name() const { return property_.name; }

  // The kind is checked before the caller touches the matching member of the value, so the typed
  // readers below never hand out a member that belongs to another kind.
  const DescriptionValue& Expect(Kind kind, const char* what) const {
    if (property_.value.kind != kind) {
      Fail(property_.name + " of " + object_.name + " expects " + what);
    }
    return property_.value;
  }
  int Integer() const {
    const long long v = Expect(Kind::kInteger, "a number").integer;
    // The range is tested while the value is still a long long, so the cast to int cannot lose
    // anything and callers may negate the result. 1000000 passes, 1000001 fails.
    if (v < -1000000 || v > 1000000) Fail(property_.name + " out of range");
    return static_cast<int>(v);
  }
  const std::string& String() const {
    return Expect(Kind::kString, "a string").text;
  }
  const std::string& Identifier() const {
    return Expect(Kind::kIdentifier, "a name").text;
  }
  bool Boolean() const {
    const std::string& v = Identifier();
    if (v == "True") return true;
    if (v == "False") return false;
    Fail(property_.name + " expects True or False");
  }
  const std::vector<std::string>& StringList() const {
    return Expect(Kind::kStringList, "a list of strings").items;
  }
  const std::vector<std::string>& Set() const {
    return Expect(Kind::kSet, "a set").items;
  }
  const std::vector<std::uint8_t>& Binary() const {
    return Expect(Kind::kBinary, "binary data").bytes;
  }

 private:
  const DescriptionObject& object_;
  const DescriptionProperty& property_;
};

SystemColor NamedColor(const PropertyReader& p) {
  const std::string& name = p.Identifier();
  if (name == "clBtnFace") return SystemColor::kBtnFace;
  if (name == "clBtnText") return SystemColor::kBtnText;
  if (name == "clWindow") return SystemColor::kWindow;
  if (name == "clWindowText") return SystemColor::kWindowText;
  p.Fail("unknown colour " + name);
}

// Font properties of one object, applied on top of the parent's font.
struct FontProperties {
  // Font properties are gathered here and applied by the caller after the whole object has been
  // read, so their order relative to ParentFont makes no difference.
  bool any = false;
  std::optional<bool> parent_font;
  FontSpec wanted;

  // Takes the property if it is one of the font's; false otherwise.
  bool Read(const PropertyReader& p) {
    const std::string& n = p.Name();
    if (n == "ParentFont") {
      parent_font = p.Boolean();
      return true;
    }
    // Tests for the prefix "Font.". From here on the property counts as the font's: an unknown
    // name such as Font.Size fails at once instead of being offered to the other readers. Setting
    // any also means that a lone Font.Charset gives the object its own font.
    if (n.rfind("Font.", 0) != 0) return false;
    any = true;
    if (n == "Font.Name") {
      wanted.name = p.String();
    } else if (n == "Font.Height") {
      // A negative height is the character height in pixels.
      const int h = p.Integer();
      if (h >= 0) p.Fail("Font.Height must be negative (character height)");
      // The sign is dropped: Font.Height = -13 gives a pixel_height of 13. Zero and positive
      // heights have been refused above.
      wanted.pixel_height = -h;
    } else if (n == "Font.Style") {
      wanted = WithStyle(p, wanted);
    } else if (n == "Font.Charset") {
      // Texts are Unicode; the character set only has to be a known one.
      const std::string& c = p.Identifier();
      if (c != "DEFAULT_CHARSET" && c != "ANSI_CHARSET" &&
          c != "SHIFTJIS_CHARSET") {
        p.Fail("unknown character set " + c);
      }
    } else if (n == "Font.Color") {
      wanted.color = NamedColor(p);
    } else {
      p.Unknown();
    }
    return true;
  }

  static FontSpec WithStyle(const PropertyReader& p, FontSpec font) {
    // The set replaces the style as a whole. An empty set therefore still sets has_style, which
    // tells "no bold, italic or the like" apart from a style that was never stated. Name, height
    // and colour already read are kept, as font is a copy of them.
    font.has_style = true;
    font.bold = font.italic = font.underline = font.strike_out = false;
    for (const std::string& s : p.Set()) {
      if (s == "fsBold") {
        font.bold = true;
      } else if (s == "fsItalic") {
        font.italic = true;
      } else if (s == "fsUnderline") {
        font.underline = true;
      } else if (s == "fsStrikeOut") {
        font.strike_out = true;
      } else {
        p.Fail("unknown font style " + s);
      }
    }
    return font;
  }

  // A stated ParentFont decides alone. With True, any Font properties are read and checked but not
  // applied; with False, the object gets its own font even if no Font property was given. Without
  // ParentFont, one Font property is enough.
  bool OwnFont() const { return parent_font ? !*parent_font : any; }
};

struct Geometry {
  std::optional<int> left, top, width, height;
  bool Read(const PropertyReader& p) {
    const std::string& n = p.Name();
    if (n == "Left") {
      left = p.Integer();
    } else if (n == "Top") {
      top = p.Integer();
    } else if (n == "Width") {
      width = p.Integer();
      if (*width < 0) p.Fail("negative Width");
    } else if (n == "Height") {
      height = p.Integer();
      if (*height < 0) p.Fail("negative Height");
    } else {
      return false;
    }
    return true;
  }
  // Fills each value that was not stated from base. Over {0, 0, 640, 480}, a stated Width of 300
  // and nothing else gives {0, 0, 300, 480}.
  Rect Over(const Rect& base) const {
    return {left.value_or(base.left), top.value_or(base.top),
            width.value_or(base.width), height.value_or(base.height)};
  }
};

// Returns a reference into bindings; callers copy the handler into the event they set. The name
// must match exactly, and the first match wins. An unknown name fails while the form is being
// built, not when the event is raised.
const TNotifyEvent& FindHandler(const FormBindings& bindings,
                                const PropertyReader& p) {
  const std::string& name = p.Identifier();
  for (const HandlerBinding& h : bindings.handlers) {
    if (h.name == name) return h.handler;
  }
  p.Fail("unknown handler " + name + " for " + p.Name());
}

// One property of a control class: sets it on a control of that class.
struct PropertySetter {
  std::string_view name;
  std::function<void(TControl&, const PropertyReader&,
                     const FormBindings& bindings)>
      set;
};

// A class a description may name for a control.
struct ControlClass {
  std::string_view name;
  std::function<TControl*(TForm* owner, NativeWidget* window)> create;
  bool takes_focus;
  std::vector<PropertySetter> properties;
};

// Hides the control's class behind the common PropertySetter type. The static_cast is unchecked,
// so a setter may only stand in the table entry whose factory creates that same Control. The
// function given must be a plain function or a lambda without captures, as it is passed as a
// function pointer.
template <class Control>
PropertySetter Setter(std::string_view name,
                      void (*set)(Control&, const PropertyReader&,
                                  const FormBindings&)) {
  return {name, [set](TControl& control, const PropertyReader& p,
                      const FormBindings& bindings) {
            set(static_cast<Control&>(control), p, bindings);
          }};
}

template <class Control>
std::function<TControl*(TForm*, NativeWidget*)> Factory() {
  // The raw pointer is not the caller's to delete: the new control enters its owner's component
  // list and is destroyed with the form.
  return [](TForm* owner, NativeWidget* window) -> TControl* {
    return new Control(owner, window);
  };
}

// Built on the first call and kept until the program ends, so references into it stay valid. To
// add a control class, give its name, factory, whether it takes the focus, and its own setters.
// The focus flag also decides whether TabOrder is accepted and whether the control is sent behind
// the others.
const std::vector<ControlClass>& ControlClasses() {
  static const std::vector<ControlClass> classes{
      {"TButton",
       Factory<TButton>(),
       true,
       {Setter<TButton>("Caption",
                        [](TButton& c, const PropertyReader& p,
                           const FormBindings&) { c.SetCaption(p.String()); }),
        Setter<TButton>(
            "OnClick",
            [](TButton& c, const PropertyReader& p, const FormBindings& b) {
              c.OnClick = FindHandler(b, p);
            })}},
      {"TMemo",
       Factory<TMemo>(),
       true,
       {Setter<TMemo>(
           "Lines.Strings",
           [](TMemo& c, const PropertyReader& p, const FormBindings&) {
             // Cleared first, so the stated lines replace whatever the memo holds instead of
             // following it.
             c.Lines->Clear();
             for (const std::string& line : p.StringList()) {
               c.Lines->Add(line);
             }
           })}},
      {"TComboBox",
       Factory<TComboBox>(),
       true,
       {Setter<TComboBox>(
            "Items.Strings",
            [](TComboBox& c, const PropertyReader& p, const FormBindings&) {
              c.SetItems(p.StringList());
            }),
        Setter<TComboBox>(
            "OnChange",
            [](TComboBox& c, const PropertyReader& p, const FormBindings& b) {
              c.OnChange = FindHandler(b, p);
            }),
        Setter<TComboBox>(
            "ItemHeight",
            [](TComboBox& c, const PropertyReader& p, const FormBindings&) {
              const int h = p.Integer();
              // Stricter than Width and Height, which allow zero.
              if (h <= 0) p.Fail("ItemHeight must be positive");
              c.SetItemHeight(h);
            })}},
      {"TLabel",
       Factory<TLabel>(),
       false,
       {Setter<TLabel>("Caption",
                       [](TLabel& c, const PropertyReader& p,
                          const FormBindings&) { c.SetCaption(p.String()); })}},
  };
  return classes;
}

const ControlClass& FindControlClass(const DescriptionObject& object) {
  for (const ControlClass& c : ControlClasses()) {
    if (c.name == object.class_name) return c;
  }
  FailAt(object.line,
         "unknown class " + object.class_name + " of " + object.name);
}

// A focusable control with its place in the tab order.
struct TabStop {
  // created is the control's position among the focusable ones only; labels are not counted.
  std::optional<int> order;
  std::size_t created;
  TControl* control;
};

// The stated orders first, ascending, then the controls without one in
// creation order.
std::vector<TControl*> TabOrder(std::vector<TabStop> stops) {
  // Stops created with the orders none, 2, 0, none come out as third, second, first, fourth. Two
  // controls stating the same order compare as equal, and the stable sort then leaves them in
  // creation order.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const TabStop& a, const TabStop& b) {
                     if (a.order.has_value() != b.order.has_value()) {
                       return a.order.has_value();
                     }
                     return a.order.has_value() ? *a.order < *b.order
                                                : a.created < b.created;
                   });
  std::vector<TControl*> order;
  for (const TabStop& stop : stops) order.push_back(stop.control);
  return order;
}

}  // namespace
}  // namespace vcl

// Parses the text, sets up the window, creates the controls one by one, fills the bound fields,
// then settles stacking and tab order and raises OnCreate. The first error in the description
// throws an Exception out of this method, leaving what was built so far in place and built_ not
// set here.
void TForm::CreateFromDescription(std::string_view description,
                                  const vcl::FormBindings& bindings) {
  using vcl::PropertyReader;
  const vcl::DescriptionObject root = vcl::ParseFormDescription(description);
  // Checked before anything is applied, so a description meant for another form class does not
  // touch this window.
  if (root.class_name != bindings.class_name) {
    vcl::FailAt(root.line, "the form is of class " + root.class_name +
                               ", expected " + bindings.class_name);
  }
  SetName(root.name);

  // The window itself.
  vcl::Geometry frame;
  vcl::FontProperties form_font;
  for (const vcl::DescriptionProperty& property : root.properties) {
    const PropertyReader p(root, property);
    const std::string& n = p.Name();
    // Each Read takes the property and returns true if it is its own, so the chain below sees only
    // what neither has claimed.
    if (frame.Read(p) || form_font.Read(p)) continue;
    if (n == "Caption") {
      SetCaption(p.String());
    } else if (n == "Color") {
      SetColor(vcl::NamedColor(p));
    } else if (n == "Icon.Data") {
      if (!SetIconData(p.Binary())) p.Fail("Icon.Data is not an image");
    } else if (n == "OnCreate") {
      // Only stored here; it is called at the very end, when the controls and fields it may use
      // exist.
      OnCreate = vcl::FindHandler(bindings, p);
    } else if (n == "OnResize") {
      OnResize = vcl::FindHandler(bindings, p);
    } else if (n == "OldCreateOrder") {
      // OnCreate always runs once the whole window is built.
      if (p.Boolean()) p.Fail("OldCreateOrder = True is not supported");
    } else if (n == "PixelsPerInch" || n == "TextHeight") {
      // Design-time metrics; the window is laid out in pixels as stored.
      if (p.Integer() <= 0) p.Fail(n + " must be positive");
    } else {
      p.Unknown();
    }
  }
  // FontProperties accepts ParentFont for any object, so the form has to refuse it itself.
  if (form_font.parent_font) {
    vcl::FailAt(root.line, "a form has no ParentFont");
  }
  if (form_font.OwnFont()) SetFont(form_font.wanted);
  // The parts of the frame that are not stated come from a 640 by 480 window at 0, 0.
  SetFrameBounds(frame.Over({0, 0, 640, 480}));

  // The controls, in creation order.
  std::set<std::string> names{root.name};
  // Names of the bound fields that have found their control, compared with the full list after the
  // loop.
  std::set<std::string> bound;
  std::vector<vcl::TabStop> tab_stops;
  std::vector<TControl*> labels;
  for (const vcl::DescriptionObject& child : root.children) {
    // The set starts with the form's own name, so a control can repeat neither that nor the name
    // of an earlier control.
    if (!names.insert(child.name).second) {
      vcl::FailAt(child.line, "a second object named " + child.name);
    }
    // Forms are one level deep: every control is a direct child of the window. The line reported
    // is that of the first nested object.
    if (!child.children.empty()) {
      vcl::FailAt(child.children.front().line,
                  child.name + " cannot contain other controls");
    }
    const vcl::ControlClass& control_class = vcl::FindControlClass(child);
    TControl* control = control_class.create(this, Widget());
    control->SetName(child.name);

    vcl::Geometry geometry;
    vcl::FontProperties font;
    std::optional<int> tab_order;
    for (const vcl::DescriptionProperty& property : child.properties) {
      const PropertyReader p(child, property);
      const std::string& n = p.Name();
      if (geometry.Read(p) || font.Read(p)) continue;
      // On a class that takes no focus, TabOrder falls through to the setter search and is
      // reported as an unknown property, since no entry in the table has a setter for it.
      if (n == "TabOrder" && control_class.takes_focus) {
        tab_order = p.Integer();
        if (*tab_order < 0) p.Fail("negative TabOrder");
        continue;
      }
      const auto& setters = control_class.properties;
      const auto setter = std::find_if(
          setters.begin(), setters.end(),
          [&n](const vcl::PropertySetter& s) { return s.name == n; });
      if (setter == setters.end()) p.Unknown();
      // Takes effect at once, in the order of the description, whereas font, bounds and tab order
      // wait until all properties are read.
      setter->set(*control, p, bindings);
    }
    if (font.OwnFont()) control->SetFont(font.wanted);
    // Sides that are not stated keep the control's current bounds, read after its font has been
    // set.
    control->SetBounds(geometry.Over(control->BoundsRect()));
    if (control_class.takes_focus) {
      tab_stops.push_back({tab_order, tab_stops.size(), control});
    } else {
      labels.push_back(control);
    }

    // Looks for fields that want this control by name. A control without a field is fine and stays
    // reachable through the form's components; a field without a control is an error, found below.
    for (const vcl::FieldBinding& field : bindings.fields) {
      if (field.name == child.name) {
        field.assign(control);
        bound.insert(field.name);
      }
    }
  }
  for (const vcl::FieldBinding& field : bindings.fields) {
    if (bound.count(field.name) == 0) {
      vcl::FailAt(root.line, "no control named " + field.name);
    }
  }

  // Labels are painted on the window's surface, beneath every other control.
  for (TControl* label : labels) SendToBack(label);
  // Needs the complete list, because a control created last may state the first place. tab_stops
  // is moved from and must not be used afterwards.
  SetTabOrder(vcl::TabOrder(std::move(tab_stops)));

  // Set before the handler runs, so the form already counts as built during OnCreate and stays so
  // if the handler throws. HandleEvent shows such an exception in a box instead of passing it on,
  // unlike the errors in the description above, and does nothing when no OnCreate was stated.
  built_ = true;
  Application->HandleEvent(OnCreate, this);
}
