// The result files: the layout of "pi.dat" from the text in "pai.dat".
#include "files/result_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"
#include "tests/support/expected_files.h"
#include "tests/support/file_error_expectation.h"
#include "tests/support/scratch_directory_fixture.h"
#ifdef DORVANE_HAVE_PI_REFERENCE
#include "tests/support/pi_reference.h"
#include "tests/support/row_name.h"
#endif

namespace dorvane::testing {
namespace {

// Twenty digits are exactly two groups of ten, so a case built on them ends on a group boundary,
// where the space behind the second group is already written.
const std::string kTwentyDigits = "01234567890123456789";
// The first hundred decimals of pi fill exactly one output line of ten groups.
const std::string kHundredDigits =
    "1415926535897932384626433832795028841971693993751058209749445923078164"
    "062862089986280348253421170679";

// One text and the exact bytes its layout must give. Both are compared byte for byte, so line ends
// are spelled out as CR LF.
struct LayoutCase {
  const char* name;
  std::string text;      // the bytes of "pai.dat"
  std::string expected;  // the bytes of "pi.dat"
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LayoutCase& c) {
  return out << c.name;
}

// Digits are set in groups of ten with a space after each, except that the tenth group ends the
// line instead. A character such as a, x, E or 0xFF is copied and followed by two line ends, and
// grouping starts afresh; the point in "3." behaves the same, hence the empty line under it. The
// first small e stops the copying and adds one line end. Without an e nothing closes the text, and
// its own CR and LF are each copied like a letter, two line ends behind each.
const LayoutCase kLayoutCases[] = {
    {"ShortLastGroup", "3.12345e0\r\n", "3.\r\n\r\n12345\r\n"},
    {"TrailingSpaceAfterAnUnfinishedLine", "3." + kTwentyDigits + "e0\r\n",
     "3.\r\n\r\n0123456789 0123456789 \r\n"},
    {"FullLine", "3." + kHundredDigits + "e0\r\n",
     "3.\r\n\r\n1415926535 8979323846 2643383279 5028841971 6939937510 "
     "5820974944 5923078164 0628620899 8628034825 3421170679\r\n\r\n"},
    {"LetterAmongDigits", "3.12a34e0\r\n", "3.\r\n\r\n12a\r\n\r\n34\r\n"},
    {"GroupingRestartsBehindALetter", "3.012345678901234x012345678901e0\r\n",
     "3.\r\n\r\n0123456789 01234x\r\n\r\n0123456789 01\r\n"},
    {"CapitalEIsNoEndMarker", "3.1E5e0\r\n", "3.\r\n\r\n1E\r\n\r\n5\r\n"},
    {"ByteAboveAscii",
     "3.1\xff"
     "2e0\r\n",
     "3.\r\n\r\n1\xff\r\n\r\n2\r\n"},
    {"BeginsWithE", "e0\r\n", "\r\n"},
    {"ExponentAndRestNeverCopied", "3.14e123\r\n99999e", "3.\r\n\r\n14\r\n"},
    {"NoEndMarker", "3.12345", "3.\r\n\r\n12345"},
    {"NoEndMarkerLineEndCopied", "3.12\r\n",
     "3.\r\n\r\n12\r\r\n\r\n\n\r\n\r\n"},
    {"EmptyText", "", ""},
};

class LayoutTest : public ScratchDirectoryTest,
                   public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, PiDatBytes) {
  const LayoutCase& c = GetParam();
  WriteBytes("pai.dat", c.text);
  FormatResultFile();
  EXPECT_EQ(ReadBytes("pi.dat"), c.expected);
  // The layout uses up its input: "pai.dat" must be gone afterwards, and no temporary file may
  // stay beside "pi.dat".
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
}

// Inside this namespace a plain "testing" means dorvane::testing, so GoogleTest's own names need
// the leading colons.
INSTANTIATE_TEST_SUITE_P(Texts, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         testing::RowName);

// Cuts at each CR LF and keeps empty lines: "3.\r\n\r\n12\r\n" gives "3.", "" and "12". The search
// resumes behind the last line end found, so start reaches the size exactly when the bytes close
// with a line end. Anything left over is reported and not returned as a line.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return lines;
}

// The length of a text in decimals and what its layout must measure, as fixed numbers that do not
// depend on PlainResultLayout.
struct FullSize {
  int digitCount;
  std::size_t lineCount;
  std::size_t byteCount;
};

std::ostream& operator<<(std::ostream& out, const FullSize& size) {
  return out << size.digitCount << " digits";
}

class FullLayoutTest : public ScratchDirectoryTest,
                       public ::testing::WithParamInterface<FullSize> {
 protected:
  // Runs both steps on "3.", decimals and "e0"; returns the lines of pi.dat.
  std::vector<std::string> LayOut(const std::string& decimals) {
    const std::string text = "3." + decimals + "e0";
    WriteResultText(text.c_str());
    EXPECT_EQ(ReadBytes("pai.dat"), text + "\r\n");
    // The six further bytes are "3.", "e0" and the CR LF that WriteResultText adds.
    EXPECT_EQ(ReadBytes("pai.dat")->size(),
              static_cast<std::size_t>(GetParam().digitCount) + 6);
    FormatResultFile();
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
    // A missing file becomes an empty string here, so the comparisons below report it instead of
    // reading an empty optional.
    const std::string bytes = ReadBytes("pi.dat").value_or("");
    EXPECT_EQ(bytes.size(), GetParam().byteCount);
    EXPECT_EQ(bytes, PlainResultLayout(decimals));
    std::vector<std::string> lines = SplitLines(bytes);
    // GoogleTest's ASSERT macros return without a value and would not compile in a function that
    // returns the lines. The count is therefore only expected here, and the tests assert it again
    // before they index.
    EXPECT_EQ(lines.size(), GetParam().lineCount);
    return lines;
  }
};

TEST_P(FullLayoutTest, PseudoRandomDigits) {
  // The standard fixes the numbers std::mt19937 gives for a seed, so each size has the same digits
  // on every platform and a failure can be repeated.
  std::mt19937 random(static_cast<unsigned>(GetParam().digitCount));
  std::string decimals;
  for (int i = 0; i < GetParam().digitCount; ++i) {
    decimals += static_cast<char>('0' + random() % 10);
  }
  const std::vector<std::string> lines = LayOut(decimals);
  ASSERT_EQ(lines.size(), GetParam().lineCount);
  // Line 11b + 2 is empty after each block b; every other line from 3 on up
  // to the two closing empty lines holds 109 characters.
  for (std::size_t n = 3; n <= lines.size() - 2; ++n) {
    const std::string& line = lines[n - 1];
    // A block takes eleven lines, ten of digits and an empty one, behind the two lines of "3.", so
    // the empty lines are 13, 24 and so on. A full line is 100 digits and nine spaces, 109
    // characters.
    if ((n - 2) % 11 == 0) {
      EXPECT_EQ(line, "") << "line " << n;
    } else {
      EXPECT_EQ(line.size(), 109u) << "line " << n;
    }
  }
  EXPECT_EQ(lines[lines.size() - 1], "");
  EXPECT_EQ(lines[lines.size() - 2], "");
}

#ifdef DORVANE_HAVE_PI_REFERENCE
TEST_P(FullLayoutTest, PiDigits) {
  const std::vector<std::string> lines =
      LayOut(dorvane::testing::PiDecimals(GetParam().digitCount));
  ASSERT_EQ(lines.size(), GetParam().lineCount);
  EXPECT_EQ(lines[0], "3.");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            "1415926535 8979323846 2643383279 5028841971 6939937510 "
            "5820974944 5923078164 0628620899 8628034825 3421170679");
  EXPECT_EQ(lines[3],
            "8214808651 3282306647 0938446095 5058223172 5359408128 "
            "4811174502 8410270193 8521105559 6446229489 5493038196");
  // Index 11 holds decimals 901 to 1000, the tenth row of the first block. Its empty line follows,
  // and index 13 begins with decimal 1001.
  EXPECT_EQ(lines[11],
            "5982534904 2875546873 1159562863 8823537875 9375195778 "
            "1857780532 1712268066 1300192787 6611195909 2164201989");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13],
            "3809525720 1065485863 2788659361 5338182796 8230301952 "
            "0353018529 6899577362 2599413891 2497217752 8347913151");
  // These indexes are the end of the file at this size only: 108 to 110 hold decimals 9701 to
  // 10000.
  if (GetParam().digitCount == 10000) {
    EXPECT_EQ(lines[108],
              "3084076118 3013052793 2054274628 6540360367 4532865105 "
              "7065874882 2569815793 6789766974 2205750596 8344086973");
    EXPECT_EQ(lines[109],
              "5020141020 6723585020 0724522563 2651341055 9240190274 "
              "2162484391 4035998953 5394590944 0704691209 1409387001");
    EXPECT_EQ(lines[110],
              "2645600162 3742880210 9276457931 0657922955 2498872758 "
              "4610126483 6999892256 9596881592 0560010165 5256375678");
    EXPECT_EQ(lines[111], "");
    EXPECT_EQ(lines[112], "");
  }
}
#endif

// For 10000 digits: 100 lines of 111 bytes with their line ends, 10 empty lines of 2 bytes, 6
// bytes for "3." and its empty line, and 2 for the closing line end make 11128 bytes. The lines
// are 2 + 100 + 10 + 1 = 113.
INSTANTIATE_TEST_SUITE_P(DigitCounts, FullLayoutTest,
                         ::testing::Values(FullSize{10000, 113, 11128},
                                           FullSize{100000, 1103, 111208}),
                         [](const auto& row) {
                           return "D" + std::to_string(row.param.digitCount);
                         });

using ResultFileTest = ScratchDirectoryTest;

TEST_F(ResultFileTest, WriteResultTextAddsALineEnd) {
  WriteBytes("pai.dat", std::string(300, 'x'));  // an older, longer file
  WriteResultText("3.14e0");
  EXPECT_EQ(ReadBytes("pai.dat"), "3.14e0\r\n");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pai.dat"});
}

TEST_F(ResultFileTest, TextInPiecesGivesTheSameFile) {
  const std::string text = "3.14159265358979323846e0";
  WriteResultText(text.c_str());
  const auto whole = ReadBytes("pai.dat");
  {
    ResultTextWriter writer;
    // The 24 characters go in as pieces of 7, 7, 7 and 3, as substr cuts the last one short. None
    // holds a line end, so equal files also show that it is added once and not per piece.
    for (std::size_t at = 0; at < text.size(); at += 7) {
      writer.Write(std::string_view(text).substr(at, 7));
    }
    writer.Commit();
  }
  EXPECT_EQ(ReadBytes("pai.dat"), whole);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pai.dat"});
}

TEST_F(ResultFileTest, TextLeftUncommittedKeepsTheOlderFile) {
  WriteBytes("pai.dat", "3.14e0\r\n");
  {
    // The writer goes out of scope without Commit, which must drop the new text and leave no
    // temporary file behind.
    ResultTextWriter writer;
    writer.Write("3.99999e0");
  }
  EXPECT_EQ(ReadBytes("pai.dat"), "3.14e0\r\n");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pai.dat"});
}

TEST_F(ResultFileTest, OlderLongerPiDatIsReplacedEntirely) {
  // Far longer than the new layout, so a write over the old bytes without cutting the file would
  // leave nines at the end.
  WriteBytes("pi.dat", std::string(200000, '9'));
  WriteResultText("3.12345e0");
  FormatResultFile();
  EXPECT_EQ(ReadBytes("pi.dat"), "3.\r\n\r\n12345\r\n");
}

TEST_F(ResultFileTest, MissingTextRaisesAndKeepsPiDat) {
  WriteBytes("pi.dat", "old");
  // The error must name the input, not "pi.dat", and carry the system's code for a missing file.
  EXPECT_TRUE(RaisesFileError([&] { FormatResultFile(); }, "pai.dat", ENOENT));
  EXPECT_EQ(ReadBytes("pi.dat"), "old");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
}

// A read that fails partway (here "pai.dat" is a directory, which opens but
// cannot be read) is reported, and "pi.dat" keeps its bytes.
TEST_F(ResultFileTest, UnreadableTextRaisesAndKeepsPiDat) {
  WriteBytes("pi.dat", "old");
  ASSERT_TRUE(std::filesystem::create_directory("pai.dat"));
  EXPECT_TRUE(RaisesFileError([&] { FormatResultFile(); }, "pai.dat", EISDIR));
  EXPECT_EQ(ReadBytes("pi.dat"), "old");
  // The failed layout leaves the unreadable entry where it is and adds no temporary file.
  EXPECT_EQ(DirectoryEntries(),
            (std::vector<std::string>{"pai.dat", "pi.dat"}));
}

// A "pi.dat" that cannot be replaced (here a directory of that name) is
// reported, and "pai.dat", which lives only within a computation, is gone.
TEST_F(ResultFileTest, UnreplaceablePiDatRaisesAndRemovesTheText) {
  ASSERT_TRUE(std::filesystem::create_directory("pi.dat"));
  WriteResultText("3.14e0");
  EXPECT_TRUE(RaisesFileError([&] { FormatResultFile(); }, "pi.dat", EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory("pi.dat"));
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
}

TEST_F(ResultFileTest, NullTextIsRejected) {
  EXPECT_THROW(WriteResultText(nullptr), std::invalid_argument);
  // The null pointer is refused before anything is created, so the directory stays empty.
  EXPECT_TRUE(DirectoryEntries().empty());
}

}  // namespace
}  // namespace dorvane::testing
