/*
 * Ends the process after a failed allocation, working only from stack buffers and atomics. The
 * name and clean-up are stored beforehand; the end then builds the message, writes it, runs the
 * clean-up and exits, in that order.
 */
#include "platform/out_of_memory.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/out_of_memory_end.h"

namespace dorvane {

namespace {

std::atomic<const char*> program{"dorvane"};
std::atomic<LastCleanUp> lastCleanUp{nullptr};
std::atomic<bool> ending{false};

// The longest program name the message takes whole: the rest of the message
// takes at most 67 bytes.
constexpr std::size_t kLongestName = 64;
// 67 is 17 and 30 bytes of fixed text plus the 20 digits of the largest 64-bit number.
static_assert(kLongestName + 67 < kOutOfMemoryMessageSize);

// Appends at most `longest` bytes of text to out at length.
void Append(char* out, std::size_t& length, const char* text,
            std::size_t longest = kOutOfMemoryMessageSize) {
  const std::size_t size = std::min(std::strlen(text), longest);
  std::memcpy(out + length, text, size);
  length += size;
}

}  // namespace

void PrepareOutOfMemoryEnd(const char* programName, LastCleanUp cleanUp) {
  // Only the pointer is kept, so the name must outlive every later use.
  program.store(programName);
  lastCleanUp.store(cleanUp);
}

std::size_t OutOfMemoryMessage(const char* programName, std::size_t bytes,
                               char* out) {
  char digits[24];
  std::size_t count = 0;
  // Digits come out last first, 120 as "021"; 0 still gives one digit.
  do {
    digits[count++] = static_cast<char>('0' + bytes % 10);
    bytes /= 10;
  } while (bytes != 0);
  char number[24];
  for (std::size_t i = 0; i < count; ++i) number[i] = digits[count - 1 - i];
  number[count] = '\0';
  std::size_t length = 0;
  Append(out, length, programName, kLongestName);
  Append(out, length, ": out of memory: ");
  Append(out, length, number);
  Append(out, length, " bytes could not be allocated\n");
  out[length] = '\0';
  return length;
}

void EndOutOfMemory(std::size_t bytes) {
  // Only the first caller sees false; a clean-up that itself ended up here would wait forever.
  if (ending.exchange(true)) WaitForTheEnd();
  char message[kOutOfMemoryMessageSize];
  const std::size_t length = OutOfMemoryMessage(program.load(), bytes, message);
  WriteToStandardErrorNow(message, length);
  if (const LastCleanUp cleanUp = lastCleanUp.load()) cleanUp();
  EndProcessNow(1);
}

}  // namespace dorvane
