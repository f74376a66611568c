// Names each test of a parameterised suite after the `name` of its row: the
// last argument of INSTANTIATE_TEST_SUITE_P.
#pragma once

#include <string>

namespace dorvane::testing {

inline constexpr auto RowName = [](const auto& row) {
  return std::string(row.param.name);
};

}  // namespace dorvane::testing
