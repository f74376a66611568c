// A second, deliberately plain reading of the record file, built on the C
// library's own formatted input: ten fscanf reads and the stream's
// end-of-file indicator. The loader must come to the same table and the same
// decision on rewriting the file.
//
// "%lld" consumes exactly what "%d" consumes and sets the end-of-file
// indicator alike; it is used so that a number beyond 32 bits saturates
// (and so falls outside the range of an entry) instead of wrapping around.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/record_file.h"

namespace dorvane::testing {

struct ScanfRecordLoad {
  RecordTable table;
  // The end of the file was met by one of the first nine reads.
  bool tooShort = false;
};

// Reads the file at path, which must exist and be readable.
inline ScanfRecordLoad ScanfLoadRecordFile(const char* path) {
  ScanfRecordLoad load;
  load.table.fill(NoRecord);
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return load;
  int stopIndex = kSizeCount;
  for (int i = 0; i < kSizeCount; ++i) {
    long long value = 0;
    if (std::fscanf(file, "%lld", &value) == 1 && value >= NoRecord &&
        value <= MaxRecordSeconds) {
      load.table[static_cast<std::size_t>(i)] =
          static_cast<std::int32_t>(value);
    }
    if (std::feof(file)) {
      stopIndex = i;
      break;
    }
  }
  std::fclose(file);
  load.tooShort = stopIndex < kSizeCount - 1;
  return load;
}

}  // namespace dorvane::testing
