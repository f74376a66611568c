// What the system's own tools and files say, read independently of the
// program, for the tests that check its facts about the machine (POSIX).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace dorvane::testing {

// What a shell command prints, without its last line end.
inline std::string CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[256];
  while (const std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) {
    output.append(buffer, n);
  }
  pclose(pipe);
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// The number after key in a "key: number unit" file such as /proc/meminfo.
inline unsigned long long FileField(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string name;
  std::string rest;
  while (in >> name && std::getline(in, rest)) {
    if (name == key + ":") return std::stoull(rest);
  }
  ADD_FAILURE() << "no " << key << " in " << file;
  return 0;
}

}  // namespace dorvane::testing
