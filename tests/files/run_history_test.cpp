// The run history: its line format read back by an independent CSV reader,
// appends, and the tolerant reader on damaged files.
#include "files/run_history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/run_log.h"
#include "files/text.h"
#include "platform/file_error.h"
#include "tests/support/concurrent_writers.h"
#include "tests/support/scratch_directory_fixture.h"
#include "tests/support/whole_history.h"

namespace dorvane::testing {
namespace {

using std::chrono::microseconds;
using RunHistoryTest = ScratchDirectoryTest;

// RFC 4180 as a spreadsheet reads it, written apart from the program's own
// reader: records end in CR LF, a quoted field may hold commas, quotes (as
// two quotes) and line ends.
std::vector<std::vector<std::string>> ReadCsv(const std::string& bytes) {
  // The record and field being built live outside the loop, since one field may span quotes,
  // commas and line ends. The quoted flag decides whether a comma or CR LF separates or is plain
  // content.
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one, so the second is stepped over. This test
      // has to come before the one for a closing quote: "a""b" in quotes would otherwise end its
      // field after the a.
      if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_FALSE(quoted) << "a quote left open";
  // Each CR LF empties both, so anything left here is a last record without its line end. It is
  // reported and not returned.
  EXPECT_TRUE(field.empty() && record.empty()) << "a record without CR LF";
  return records;
}

// The base entry the tests change field by field. It leaves the method at its default, which the
// expected lines show as "machin". Many replacements in DamagedFiles search for this entry's
// written values, such as "0.001512" or ",8,4,", so a change here must be carried over to them.
HistoryEntry SampleEntry() {
  HistoryEntry e;
  e.start = "2024-05-01T12:34:56+09:00";
  e.digits = 10000;
  e.firstPass = microseconds(812);
  e.total = microseconds(1512);
  e.kernel = "avx3";
  e.threads = 1;
  e.cpu = "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz";
  e.verified = true;
  e.version = "1.0.0";
  // The seven columns behind the method. A resolution of 1e-9 is written as "1e-09", the form the
  // expected lines hold.
  e.machine = {.os = "Linux 6.1.0-18-amd64",
               .logicalProcessors = 8,
               .physicalCores = 4,
               .memoryBytes = 16777216000,
               .peakMemoryBytes = 9437184,
               .timer = "steady_clock (CLOCK_MONOTONIC)",
               .timerResolutionSeconds = 1e-9};
  return e;
}

// The sample as a line written before the machine's columns.
const char kLineWithoutMachine[] =
    "2024-05-01T12:34:56+09:00,10000,0.000812,0.001512,avx3,1,"
    "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz,true,1.0.0\r\n";
// Nine columns, without the method and the seven of the machine. The parser must know this line as
// a header as well and not count it as skipped.
const char kHeaderWithoutMachine[] =
    "start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,"
    "verified,version\r\n";

// The text must be exact to the microsecond at any size. In -500 the whole seconds are 0, so the
// sign cannot come from them and has to be written on its own. The last row is one microsecond
// short of 100 hours, a count beyond 32 bits.
TEST(PreciseSecondsText, SixDecimalsExactly) {
  const struct {
    long long micro;
    const char* text;
  } rows[] = {
      {0, "0.000000"},
      {1, "0.000001"},
      {1512, "0.001512"},
      {999999, "0.999999"},
      {1000000, "1.000000"},
      {123456789, "123.456789"},
      {-500, "-0.000500"},
      {-1234567, "-1.234567"},
      {359999999999, "359999.999999"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PreciseSecondsText(microseconds(row.micro)), row.text)
        << row.micro;
  }
}

// Every CPU name lands in its column as printable ASCII, whatever it holds.
TEST(HistoryLine, ReadBackByACsvReader) {
  const struct {
    const char* cpu;
    const char* read;
  } rows[] = {
      {"Intel(R) Xeon(R) CPU @ 2.90GHz", "Intel(R) Xeon(R) CPU @ 2.90GHz"},
      {"AMD Ryzen 9, 16 cores", "AMD Ryzen 9, 16 cores"},
      {"The \"fast\" one", "The \"fast\" one"},
      {"\"", "\""},
      {"Intel® Core™ i7", "Intel? Core? i7"},
      {"円周率 CPU", "??? CPU"},
      {"tab\there\r\nnext", "tab?here??next"},
      {" padded ", " padded "},
      {"", ""},
  };
  std::string file(kHistoryHeader);
  for (const auto& row : rows) {
    HistoryEntry entry = SampleEntry();
    entry.cpu = row.cpu;
    const std::string line = HistoryLine(entry);
    // The last two bytes are left out because the closing CR LF is itself outside the printable
    // range; it is checked on its own below.
    for (const char c : line.substr(0, line.size() - 2)) {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7e)
          << "byte " << int(c) << " in " << line;
    }
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    file += line;
  }
  const auto records = ReadCsv(file);
  // One record more than there are rows, for the header. Asserted because the loop below indexes
  // by row.
  ASSERT_EQ(records.size(), std::size(rows) + 1);
  EXPECT_EQ(records[0],
            (std::vector<std::string>{
                "start", "digits", "first_pass_seconds", "total_seconds",
                "kernel", "threads", "cpu", "verified", "version", "method",
                "os", "logical_processors", "physical_cores", "memory_bytes",
                "peak_memory_bytes", "timer", "timer_resolution_seconds"}));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(records[i + 1],
              (std::vector<std::string>{
                  "2024-05-01T12:34:56+09:00", "10000", "0.000812", "0.001512",
                  "avx3", "1", rows[i].read, "true", "1.0.0", "machin",
                  "Linux 6.1.0-18-amd64", "8", "4", "16777216000", "9437184",
                  "steady_clock (CLOCK_MONOTONIC)", "1e-09"}))
        << rows[i].cpu;
  }
  // The program's own reader agrees, line for line.
  const RunHistory history = ParseRunHistory(file);
  // The header is neither an entry nor a skipped line, so a clean file counts zero.
  EXPECT_EQ(history.skippedLines, 0u);
  ASSERT_EQ(history.entries.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(history.entries[i].cpu, rows[i].read);
  }
}

TEST(HistoryLine, UnverifiedAndOtherValues) {
  // Starts from the sample and changes the entry step by step, so each later check also carries
  // the changes before it. Writing and parsing must give back an equal entry every time.
  HistoryEntry entry = SampleEntry();
  entry.verified = false;
  entry.threads = 8;
  entry.digits = 100000;
  entry.firstPass = microseconds(82345678);
  entry.total = microseconds(111400001);
  EXPECT_EQ(HistoryLine(entry),
            "2024-05-01T12:34:56+09:00,100000,82.345678,111.400001,avx3,8,"
            "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz,false,1.0.0,"
            "machin,Linux 6.1.0-18-amd64,8,4,16777216000,9437184,"
            "steady_clock (CLOCK_MONOTONIC),1e-09\r\n");
  // The machine unknown, and a resolution that needs every digit.
  entry.machine = {};
  // The largest 64-bit value, which a signed or floating-point conversion on the way would change.
  entry.machine.peakMemoryBytes = 18446744073709551615u;
  // This quotient has no short decimal form. The comparison is exact, so the written text must
  // hold enough digits to give back the same double.
  entry.machine.timerResolutionSeconds = 1.0 / 3579545;
  EXPECT_EQ(ParseRunHistory(HistoryLine(entry)).entries,
            std::vector<HistoryEntry>{entry});
  // Zero and the empty texts are what an unknown machine holds. They are written as "0" and as
  // empty fields, so the number of columns stays the same.
  entry.machine.timerResolutionSeconds = 0;
  EXPECT_TRUE(HistoryLine(entry).ends_with(
      ",machin,,0,0,0,18446744073709551615,,0\r\n"))
      << HistoryLine(entry);
  EXPECT_EQ(ParseRunHistory(HistoryLine(entry)).entries,
            std::vector<HistoryEntry>{entry});
  // The method stands directly behind the version, with the machine's columns after it.
  entry.method = "chudnovsky";
  EXPECT_NE(HistoryLine(entry).find(",1.0.0,chudnovsky,"), std::string::npos);
  EXPECT_EQ(ParseRunHistory(HistoryLine(entry)).entries,
            std::vector<HistoryEntry>{entry});
}

// A history written before the method column still reads, its lines
// counting as Machin's runs; lines appended to it later carry their method
// in the last column, which a CSV reader finds there.
TEST(HistoryLine, AHistoryWithoutTheMethodColumnReadsAsMachin) {
  // The nine-column header stays at the top while a line of seventeen columns follows. Each line
  // must therefore be read by its own fields and not by what the header names.
  const std::string oldHeader =
      "start,digits,first_pass_seconds,total_seconds,kernel,threads,cpu,"
      "verified,version\r\n";
  const std::string oldLine =
      "2023-01-02T03:04:05Z,20000,0.100000,0.200000,avx2,2,\"Old, CPU\","
      "false,0.9.0\r\n";
  HistoryEntry later = SampleEntry();
  later.method = "chudnovsky";
  const std::string file = oldHeader + oldLine + HistoryLine(later);

  const auto records = ReadCsv(file);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].size(), 9u);
  ASSERT_EQ(records[2].size(), 17u);
  // The method is the tenth of the seventeen fields; the seven of the machine follow it.
  EXPECT_EQ(records[2][9], "chudnovsky");

  const RunHistory history = ParseRunHistory(file);
  EXPECT_EQ(history.skippedLines, 0u);
  ASSERT_EQ(history.entries.size(), 2u);
  EXPECT_EQ(history.entries[0].method, "machin");
  EXPECT_EQ(history.entries[0].digits, 20000);
  // The comma belongs to the name: the quotes around the field are taken off and its parts are not
  // split into two columns.
  EXPECT_EQ(history.entries[0].cpu, "Old, CPU");
  EXPECT_EQ(history.entries[0].version, "0.9.0");
  EXPECT_FALSE(history.entries[0].verified);
  EXPECT_EQ(history.entries[1], later);
}

TEST_F(RunHistoryTest, TheFirstAppendWritesTheHeaderOnce) {
  const HistoryEntry first = SampleEntry();
  HistoryEntry second = SampleEntry();
  second.digits = 20000;
  AppendHistoryEntry(first);
  EXPECT_EQ(ReadBytes(kHistoryFileName),
            std::string(kHistoryHeader) + HistoryLine(first));
  // The second append finds bytes in the file and so writes its line alone.
  AppendHistoryEntry(second);
  EXPECT_EQ(
      ReadBytes(kHistoryFileName),
      std::string(kHistoryHeader) + HistoryLine(first) + HistoryLine(second));
  EXPECT_EQ(ReadWholeRunHistory().entries,
            (std::vector<HistoryEntry>{first, second}));
}

// A file that holds anything at all keeps it, and gets no header; the new
// line starts a line of its own.
TEST_F(RunHistoryTest, ExistingBytesStayAndGetNoHeader) {
  // Seven bytes without a line end. The append first closes them with CR LF, so they become a line
  // of their own, which the reader skips and counts once.
  WriteBytes(kHistoryFileName, "foreign");
  AppendHistoryEntry(SampleEntry());
  EXPECT_EQ(ReadBytes(kHistoryFileName),
            "foreign\r\n" + HistoryLine(SampleEntry()));
  const RunHistory history = ReadWholeRunHistory();
  EXPECT_EQ(history.entries, std::vector<HistoryEntry>{SampleEntry()});
  EXPECT_EQ(history.skippedLines, 1u);
}

// Whatever the file's last bytes, an appended line starts a line of its own
// and is read back; the earlier bytes stay, and only the missing line end is
// added before it. The run log is appended to the same way.
TEST_F(RunHistoryTest, AnAppendStartsALineOfItsOwn) {
  // What is added depends on the last byte. After LF nothing is needed, after a lone CR only the
  // LF is missing, and after anything else a whole CR LF is. The piece of 20 bytes thus becomes
  // one damaged line, and the new line behind it still reads. In the row of zeros and the one of
  // CRs nothing but the appended entry can be read, hence one entry.
  const std::string good = HistoryLine(SampleEntry());
  const std::string zeros(100000, '\0');  // a file made longer with truncate
  const struct {
    const char* name;
    std::string before;
    std::string added;  // before the new line
    std::size_t entries;
  } rows[] = {
      {"CR LF at the end", std::string(kHistoryHeader) + good, "", 2},
      {"LF at the end", good + "note\n", "", 2},
      {"a note without a line end", good + "note", "\r\n", 2},
      {"a CR alone at the end", good + "note\r", "\n", 2},
      {"only CRs", "a\rb\r", "\n", 1},
      {"zeros", zeros, "\r\n", 1},
      {"a line cut short", good + good.substr(0, 20), "\r\n", 2},
  };
  for (const auto& row : rows) {
    WriteBytes(kHistoryFileName, row.before);
    AppendHistoryEntry(SampleEntry());
    EXPECT_EQ(ReadBytes(kHistoryFileName), row.before + row.added + good)
        << row.name;
    const RunHistory history = ReadWholeRunHistory();
    EXPECT_EQ(history.entries.size(), row.entries) << row.name;
    EXPECT_EQ(history.entries.back(), SampleEntry()) << row.name;

    // The log gets the same bytes, so both files are held to the same rule for the missing line
    // end.
    WriteBytes(kLogFileName, row.before);
    const std::time_t start = 1700000000;
    AppendRunLog(10000, 0, 0, 1, start);
    const std::string log = *ReadBytes(kLogFileName);
    // Asserted because substr throws when it starts beyond the end; a log shorter than expected
    // should fail under its row's name instead.
    ASSERT_GT(log.size(), row.before.size() + row.added.size()) << row.name;
    EXPECT_EQ(log.substr(0, row.before.size() + row.added.size()),
              row.before + row.added)
        << row.name;
    const std::string line = log.substr(row.before.size() + row.added.size());
    // The digits are set right in eight places, so 10000 has three spaces before it.
    EXPECT_TRUE(line.starts_with("   10000")) << row.name << ": " << line;
    EXPECT_TRUE(line.ends_with("\r\n")) << row.name;
    // The only LF is the last byte, so the append wrote exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << row.name;
  }
}

// Two runs start the file at once and go on appending: one header, at the
// top, and every line whole.
TEST_F(RunHistoryTest, ConcurrentRunsWriteOneHeaderAndWholeLines) {
  // Each writer numbers its lines through the total time, 1000000 + n microseconds, and marks them
  // by its digits. Together these tell from the file alone who wrote a line and which one it was.
  constexpr int kLinesEach = 500;
  // Returns the loop to run, with its own copy of the digits, since the outer call is over by the
  // time the writers start.
  const auto run = [](std::int32_t digits) {
    return [digits] {
      HistoryEntry entry = SampleEntry();
      entry.digits = digits;
      for (int n = 0; n < kLinesEach; ++n) {
        entry.total = microseconds(1000000 + n);
        AppendHistoryEntry(entry);
      }
    };
  };
  RunConcurrentWriters({run(10000), run(20000)});
  const std::string bytes = ReadBytes(kHistoryFileName).value_or("");
  EXPECT_TRUE(bytes.starts_with(kHistoryHeader));
  // The search starts at byte 1, past the header at the top, and so finds only a second one.
  EXPECT_EQ(bytes.find(kHistoryHeader, 1), std::string::npos);
  const RunHistory history = ParseRunHistory(bytes);
  EXPECT_EQ(history.skippedLines, 0u);
  ASSERT_EQ(history.entries.size(), 2u * kLinesEach);
  // The next number due from each writer. The two may be mixed in the file in any order, but each
  // one's lines must count up from 0 without a gap.
  int next[2] = {0, 0};
  for (const HistoryEntry& entry : history.entries) {
    // A reference, so that the increment below moves the count of the writer this line belongs to.
    int& n = next[entry.digits == 10000 ? 0 : 1];
    EXPECT_EQ(entry.total, microseconds(1000000 + n));  // in order, none lost
    ++n;
  }
}

TEST_F(RunHistoryTest, AFailedAppendNamesTheFile) {
  // A directory under the file's name makes the append fail.
  ASSERT_TRUE(std::filesystem::create_directory(kHistoryFileName));
  try {
    AppendHistoryEntry(SampleEntry());
    // Reached only when nothing was thrown; without it a silent failure to append would pass the
    // test.
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    EXPECT_EQ(error.fileName(), kHistoryFileName);
  }
}

TEST_F(RunHistoryTest, MissingFileIsAnEmptyHistory) {
  const RunHistory history = ReadWholeRunHistory();
  EXPECT_TRUE(history.entries.empty());
  EXPECT_EQ(history.skippedLines, 0u);
  // Reading must not create the file.
  EXPECT_FALSE(ReadBytes(kHistoryFileName).has_value());
}

// A directory in the file's place is an error naming the file (a pipe, on
// POSIX, in failure_test.cpp).
TEST_F(RunHistoryTest, AFolderInTheFilesPlaceIsAnError) {
  // Unlike a missing file, which reads as empty, something that is there but cannot be read must
  // not pass for an empty history.
  ASSERT_TRUE(std::filesystem::create_directory(kHistoryFileName));
  try {
    ReadWholeRunHistory();
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    EXPECT_EQ(error.fileName(), kHistoryFileName);
  }
}

// Damaged and foreign lines are skipped and counted; the good lines around
// them are kept.
// The least and the most digits a run takes, and the most threads, read
// back as written.
TEST(HistoryLine, CountsAtTheLimitsReadBack) {
  // The last row is the largest 32-bit value in both columns, so the reader's range ends with the
  // type and not with the 1,000,000,000 digits or 1024 threads of the rows before it.
  const struct {
    std::int32_t digits;
    std::int32_t threads;
  } rows[] = {{1'000, 1},
              {1'000'000'000, 1},
              {1'000'000'000, 1024},
              {2'147'483'647, 2'147'483'647}};
  for (const auto& row : rows) {
    HistoryEntry entry = SampleEntry();
    entry.digits = row.digits;
    entry.threads = row.threads;
    entry.method = "chudnovsky";
    const RunHistory history = ParseRunHistory(HistoryLine(entry));
    EXPECT_EQ(history.skippedLines, 0u) << row.digits;
    ASSERT_EQ(history.entries.size(), 1u) << row.digits;
    EXPECT_EQ(history.entries[0].digits, row.digits);
    EXPECT_EQ(history.entries[0].threads, row.threads);
  }
}

TEST(ParseRunHistory, DamagedFiles) {
  const std::string good = HistoryLine(SampleEntry());
  // Every field is there and only the line end is missing. Such a line at the end of a file still
  // counts as cut short and is skipped.
  const std::string body = good.substr(0, good.size() - 2);  // no CR LF
  const std::string header(kHistoryHeader);
  // Changes the first match in a good line. The text must occur in it, as replace throws on a
  // position that was not found. Commas around a short value, as in ",10000,", tie the match to a
  // whole field; a bare 1 or 8 would first be found inside another value.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  // Lines of exactly the longest length read, line end included, and one
  // byte more.
  const auto withLength = [&](std::size_t length) {
    // Measures the line with a name of one character, then widens the name by what is missing. If
    // that line has 200 bytes, a length of 250 takes 51 characters: 199 + 51 = 250. A length well
    // below the shortest would wrap around, as the subtraction is unsigned.
    HistoryEntry entry = SampleEntry();
    entry.cpu = "x";
    const std::size_t shortest = HistoryLine(entry).size();
    entry.cpu = std::string(1 + length - shortest, 'x');
    return HistoryLine(entry);
  };
  const std::string longest = withLength(kMaxHistoryLineBytes);
  const std::string tooLong = withLength(kMaxHistoryLineBytes + 1);
  // Each row gives the entries that must survive and the lines that must be counted as skipped. A
  // header in either form counts as neither, wherever it stands, while an empty line counts as
  // skipped. A byte-order mark is accepted only as the first bytes of the file. The rows that add
  // or drop fields give lines of 15, 16 and 18, all refused. A line over the length limit counts
  // once, however long it is. The NUL row passes a length of 6, since the C string would end after
  // "In".
  const struct {
    const char* name;
    std::string bytes;
    std::size_t entries;
    std::size_t skipped;
  } rows[] = {
      {"empty file", "", 0, 0},
      {"header only", header, 0, 0},
      {"header and a line", header + good, 1, 0},
      {"line without header", good + good, 2, 0},
      {"header again further down", header + good + header + good, 2, 0},
      {"LF line ends", body + "\n" + body + "\n", 2, 0},
      {"last line cut short", header + good + body, 1, 1},
      {"cut inside a field", header + good.substr(0, 30), 0, 1},
      {"empty line", header + "\r\n" + good, 1, 1},
      {"foreign csv", "a,b,c\r\n1,2,3\r\n" + good, 1, 2},
      {"eight fields", replaced(",1.0.0,machin", ""), 0, 1},
      {"eleven fields", replaced(",machin", ",machin,x"), 0, 1},
      {"empty method", replaced(",machin", ","), 0, 1},
      {"open quote", replaced("Intel", "\"Intel"), 0, 1},
      {"quote inside a field", replaced("Intel", "In\"tel"), 0, 1},
      {"text after a closing quote", replaced("Intel(R)", "\"Intel\"(R)"), 0,
       1},
      {"byte beyond ASCII", replaced("Intel", "Int\xc3\xa9l"), 0, 1},
      {"NUL byte", replaced("Intel", std::string("In\0tel", 6)), 0, 1},
      {"digits not a number", replaced(",10000,", ",ten,"), 0, 1},
      {"digits zero", replaced(",10000,", ",0,"), 0, 1},
      {"digits negative", replaced(",10000,", ",-10000,"), 0, 1},
      {"digits too long", replaced(",10000,", ",12345678901,"), 0, 1},
      {"digits beyond 32 bits", replaced(",10000,", ",2147483648,"), 0, 1},
      {"seven decimals", replaced("0.001512", "0.0015120"), 0, 1},
      {"no whole seconds", replaced("0.001512", ".001512"), 0, 1},
      {"negative seconds", replaced("0.001512", "-0.001512"), 0, 1},
      {"seconds in words", replaced("0.001512", "fast"), 0, 1},
      {"first pass after total", replaced("0.000812", "0.002000"), 0, 1},
      {"threads zero", replaced(",1,Intel", ",0,Intel"), 0, 1},
      {"verified yes", replaced(",true,", ",yes,"), 0, 1},
      {"start not a time", replaced("2024-05-01T12:34:56+09:00", "yesterday"),
       0, 1},
      {"start without offset", replaced("+09:00", ""), 0, 1},
      {"empty kernel", replaced(",avx3,", ",,"), 0, 1},
      {"empty version", replaced(",1.0.0", ","), 0, 1},
      {"lines between damage", "x\r\n" + good + "\xff\r\n" + good + "y", 2, 3},
      {"mark before the header", std::string(kByteOrderMark) + header + good, 1,
       0},
      {"mark before a first line", std::string(kByteOrderMark) + good, 1, 0},
      {"mark on a later line", good + std::string(kByteOrderMark) + good, 1, 1},
      {"half a mark", "\xEF\xBB" + header + good, 1, 1},
      {"longest line read", longest, 1, 0},
      {"one byte too long", tooLong, 0, 1},
      {"long damaged line between good ones",
       good + std::string(3 * kMaxHistoryLineBytes, 'x') + "\r\n" + good, 2, 1},
      {"long last line cut short",
       header + good + std::string(2 * kMaxHistoryLineBytes, '\0'), 1, 1},
      {"thirteen digits of seconds", replaced("0.001512", "1234567890123.5"), 0,
       1},
      {"signed decimals", replaced("0.001512", "0.+01512"), 0, 1},
      {"written before the machine's columns",
       kHeaderWithoutMachine + std::string(kLineWithoutMachine) + good, 2, 0},
      {"fifteen fields", replaced(",1e-09", ""), 0, 1},
      {"logical processors negative", replaced(",8,4,", ",-8,4,"), 0, 1},
      {"physical cores in words", replaced(",8,4,", ",8,four,"), 0, 1},
      {"memory with a leading zero",
       replaced(",16777216000,", ",016777216000,"), 0, 1},
      {"memory beyond 64 bits",
       replaced(",16777216000,", ",18446744073709551616,"), 0, 1},
      {"peak empty", replaced(",9437184,", ",,"), 0, 1},
      {"resolution negative", replaced(",1e-09", ",-1e-09"), 0, 1},
      {"resolution infinite", replaced(",1e-09", ",inf"), 0, 1},
      {"resolution in words", replaced(",1e-09", ",1 ns"), 0, 1},
  };
  for (const auto& row : rows) {
    const RunHistory history = ParseRunHistory(row.bytes);
    EXPECT_EQ(history.entries.size(), row.entries) << row.name;
    EXPECT_EQ(history.skippedLines, row.skipped) << row.name;
    // Every good line comes from the sample, so an entry with other digits or another total would
    // be a damaged line taken for a good one.
    for (const HistoryEntry& entry : history.entries) {
      EXPECT_EQ(entry.digits, SampleEntry().digits) << row.name;
      EXPECT_EQ(entry.total, SampleEntry().total) << row.name;
    }
    // The file comes in blocks that may end anywhere in a line.
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}}) {
      std::size_t entries = 0;
      HistoryParser parser([&entries](const HistoryEntry&) { ++entries; });
      for (std::size_t at = 0; at < row.bytes.size(); at += block) {
        parser.Feed(std::string_view(row.bytes).substr(at, block));
      }
      // Only here can the parser know that a last line has no line end coming, so the skipped
      // lines are read after this call.
      parser.Finish();
      EXPECT_EQ(entries, row.entries) << row.name << ", blocks of " << block;
      EXPECT_EQ(parser.skippedLines(), row.skipped)
          << row.name << ", blocks of " << block;
    }
  }
}

// Shorter and longer fractions and a UTC start are read as they stand.
TEST(ParseRunHistory, AcceptsOtherWritersPrecision) {
  // Fewer than six decimals, or none, are filled up to microseconds: "1" is 1000000 and "1.5" is
  // 1500000. The seven decimals in DamagedFiles are refused.
  const RunHistory history = ParseRunHistory(
      "2024-05-01T03:34:56Z,20000,1,1.5,scalar,2,\"A, B\",false,2.0\r\n");
  ASSERT_EQ(history.entries.size(), 1u);
  const HistoryEntry& e = history.entries[0];
  EXPECT_EQ(e.firstPass, microseconds(1000000));
  EXPECT_EQ(e.total, microseconds(1500000));
  EXPECT_EQ(e.cpu, "A, B");
  EXPECT_EQ(e.threads, 2);
  EXPECT_FALSE(e.verified);
}

// A line written before the machine's columns reads as it did, the machine
// unknown, beside one with them.
TEST(ParseRunHistory, ReadsLinesWithoutTheMachine) {
  // Old, new and old again under the short header: a long line must not change how the lines after
  // it are read.
  const RunHistory history =
      ParseRunHistory(kHeaderWithoutMachine + std::string(kLineWithoutMachine) +
                      HistoryLine(SampleEntry()) + kLineWithoutMachine);
  EXPECT_EQ(history.skippedLines, 0u);
  // Apart from the machine, the old line holds the sample's values, and its absent method reads as
  // the default the sample also has.
  HistoryEntry old = SampleEntry();
  old.machine = {};
  EXPECT_EQ(history.entries,
            (std::vector<HistoryEntry>{old, SampleEntry(), old}));
}

}  // namespace
}  // namespace dorvane::testing
