// The stored form: the digit count and the last index, then for each pass
// its trace (half-steps, last denominator, final first index), its term and
// its sum, all as native 32-bit integers. A file is written beside its final
// name and renamed over it, so a reader sees either none or all of it; an
// advisory lock per digit count lets one process compute while the others
// wait.
#include "tests/engine/straight_reference.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/file_lock.h"

namespace dorvane::testing {

PassResult Snapshot(const SeriesArrays& arrays, const PassTrace& trace) {
  return {std::vector<Word>(arrays.term, arrays.term + arrays.last + 1),
          std::vector<Word>(arrays.sum, arrays.sum + arrays.last + 1), trace};
}

void SpoilTermAndQuotient(SeriesArrays& arrays) {
  for (std::int32_t k = 0; k <= arrays.last; ++k) {
    arrays.term[k] = 7777;
    arrays.quotient[k] = 4444;
  }
}

Passes ComputeStraightPasses(std::int32_t digitCount) {
  SeriesArrays arrays = AllocateSeriesArrays(digitCount);
  Passes passes;
  PassTrace trace;
  SpoilTermAndQuotient(arrays);
  ArctanPassStraight(arrays, kFirstPass, &trace);
  passes.first = Snapshot(arrays, trace);
  SpoilTermAndQuotient(arrays);
  ArctanPassStraight(arrays, kSecondPass, &trace);
  passes.second = Snapshot(arrays, trace);
  return passes;
}

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

std::vector<std::int32_t> Encode(std::int32_t digitCount,
                                 const Passes& passes) {
  const auto last = static_cast<std::int32_t>(passes.first.sum.size()) - 1;
  std::vector<std::int32_t> data = {digitCount, last};
  for (const PassResult* pass : {&passes.first, &passes.second}) {
    data.push_back(pass->trace.halfSteps);
    data.push_back(pass->trace.lastDenominator);
    data.push_back(pass->trace.finalFirst);
    data.insert(data.end(), pass->term.begin(), pass->term.end());
    data.insert(data.end(), pass->sum.begin(), pass->sum.end());
  }
  return data;
}

// Nothing when the data is not what Encode gives for this digit count.
bool Decode(std::int32_t digitCount, const std::vector<std::int32_t>& data,
            Passes& passes) {
  if (data.size() < 2 || data[0] != digitCount ||
      data[1] != SeriesLastIndex(digitCount)) {
    return false;
  }
  const std::size_t words = static_cast<std::size_t>(data[1]) + 1;
  if (data.size() != 2 + 2 * (3 + 2 * words)) return false;
  auto at = data.begin() + 2;
  for (PassResult* pass : {&passes.first, &passes.second}) {
    pass->trace = {at[0], at[1], at[2], {}};
    at += 3;
    pass->term.assign(at, at + static_cast<std::ptrdiff_t>(words));
    at += static_cast<std::ptrdiff_t>(words);
    pass->sum.assign(at, at + static_cast<std::ptrdiff_t>(words));
    at += static_cast<std::ptrdiff_t>(words);
  }
  return true;
}

bool ReadStored(const std::string& path, std::int32_t digitCount,
                Passes& passes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<std::int32_t> data;
  std::int32_t buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, sizeof buffer[0], 4096, file)) > 0) {
    data.insert(data.end(), buffer, buffer + got);
  }
  std::fclose(file);
  return Decode(digitCount, data, passes);
}

void Store(const std::string& path, const std::vector<std::int32_t>& data) {
  // Only the holder of the lock stores, so the temporary name is free.
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) Fail("cannot create", temporary);
  const bool written = std::fwrite(data.data(), sizeof data[0], data.size(),
                                   file) == data.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(temporary.c_str());
    Fail("cannot write", temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    Fail("cannot rename", temporary);
  }
}

}  // namespace

Passes StraightReference(std::int32_t digitCount) {
  const char* folder = std::getenv("DORVANE_STRAIGHT_CACHE");
  if (folder == nullptr || *folder == '\0') {
    return ComputeStraightPasses(digitCount);
  }
  std::filesystem::create_directories(folder);
  const std::string base =
      std::string(folder) + "/straight-" + std::to_string(digitCount);
  const FileLock lock(base + ".lock");
  Passes passes;
  const std::string path = base + ".words";
  if (!ReadStored(path, digitCount, passes)) {
    passes = ComputeStraightPasses(digitCount);
    Store(path, Encode(digitCount, passes));
  }
  return passes;  // the lock is released here
}

}  // namespace dorvane::testing
