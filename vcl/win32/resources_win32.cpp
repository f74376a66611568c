#include <cctype>

#include "vcl/classes.h"
#include "vcl/form_description.h"
#include "vcl/win32/win32_support.h"

namespace vcl {

// A resource path ":/forms/Unit1.dfm" is the RCDATA resource named
// FORMS_UNIT1_DFM: resource names are upper case, with no "/" or ".".
std::string ReadResourceText(const char* path) {
  std::string_view name(path);
  if (name.starts_with(":/")) name.remove_prefix(2);
  std::string resource;
  for (const char c : name) {
    resource +=
        (c == '/' || c == '.')
            ? '_'
            : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const std::wstring wide = Widen(resource);
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, wide.c_str(), MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    throw Exception(std::string("resource not found: ") + path);
  }
  return std::string(static_cast<const char*>(data),
                     SizeofResource(module, found));
}

}  // namespace vcl
