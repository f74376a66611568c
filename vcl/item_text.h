// Which item of a list a typed text stands for. Shared by every back end of
// the form library, so that a drop-down reads typed text the same way on
// each.
#ifndef DORVANE_VCL_ITEM_TEXT_H_
#define DORVANE_VCL_ITEM_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// The index of the item that text names, or -1: an item equal to text, else
// the one item equal to it once spaces (ASCII and ideographic) are ignored
// on both sides ("30000" names "   30000"). Texts are UTF-8. Text that is
// empty once spaces are ignored, or that matches several items that way,
// names none.
int ItemIndexOfText(const std::vector<std::string>& items,
                    std::string_view text);

}  // namespace vcl

#endif  // DORVANE_VCL_ITEM_TEXT_H_
