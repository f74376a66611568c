/*
 * Splits a large integer into a power-of-two number of decimal blocks and renders a block as
 * zero-padded text. LayoutFor fixes the shape, and the same layout must go to whichever cutter
 * fills the blocks. One cutter divides recursively by powers of ten; the other two pass pointers
 * to preallocated blocks to the cuts in radix.h. BlockText then works on one block at a time,
 * sharing no state with the others.
 */
#include "engine/chudnovsky/decimal.h"

#include <cstring>
#include <stdexcept>

#include "engine/bignum/radix.h"
#include "engine/parallel/tasks.h"
#include "engine/stop.h"

namespace dorvane::chudnovsky {

namespace {

// powers[j] = 10^(blockDigits 2^j).
// Each call writes blocks [first, first + count) only, and reads powers.
void Cut(Integer x, std::int64_t first, std::int64_t count,
         const std::vector<Integer>& powers, int threads,
         const std::stop_token& stop, std::vector<Integer>& blocks) {
  if (count == 1) {
    blocks[static_cast<std::size_t>(first)] = std::move(x);
    return;
  }
  const std::int64_t half = count / 2;
  // As count is a power of two, 2^level ends equal to half: for count = 8, half = 4 and level = 2,
  // so the divisor is 10^(4 blockDigits) and the remainder is exactly the low four blocks.
  int level = 0;
  while ((std::int64_t{1} << (level + 1)) <= half) ++level;
  ThrowIfStopped(stop);
  Integer high, low;
  mpz_tdiv_qr(high, low, x, powers[static_cast<std::size_t>(level)]);
  // Freed before the recursion, so that no level holds its dividend beside the two halves.
  x.Release();
  const int highThreads = threads / 2;
  RunBoth(
      [&] {
        Cut(std::move(high), first, half, powers, std::max(highThreads, 1),
            stop, blocks);
      },
      [&] {
        Cut(std::move(low), first + half, half, powers,
            std::max(threads - highThreads, 1), stop, blocks);
      },
      threads, stop);
}

// The blocks as the cuts of engine/bignum/radix.h take them.
std::vector<mpz_ptr> PointersTo(std::vector<Integer>& blocks) {
  std::vector<mpz_ptr> pointers;
  pointers.reserve(blocks.size());
  // The pointers lead into the vector's own elements, so blocks must not be resized while they are
  // in use.
  for (Integer& block : blocks) pointers.push_back(block);
  return pointers;
}

}  // namespace

BlockLayout LayoutFor(std::int64_t digitCount) {
  if (digitCount < 1) throw std::invalid_argument("LayoutFor: no digits");
  BlockLayout layout;
  layout.digitCount = digitCount;
  // For 200,001 digits blockCount goes 1, 2, 4; blockDigits rounds up to 50,001 and the first
  // block keeps 49,998.
  while (digitCount > layout.blockCount * kMaxBlockDigits) {
    layout.blockCount *= 2;
  }
  layout.blockDigits = (digitCount + layout.blockCount - 1) / layout.blockCount;
  // The first block keeps at least one digit: blockDigits >= blockCount
  // whenever there is more than one block, as blockDigits > kMaxBlockDigits/2.
  return layout;
}

std::vector<Integer> CutIntoBlocks(Integer x, const BlockLayout& layout,
                                   int threads, const std::stop_token& stop) {
  // Sized in full beforehand: concurrent cuts then assign separate elements and nothing
  // reallocates.
  std::vector<Integer> blocks(static_cast<std::size_t>(layout.blockCount));
  std::vector<Integer> powers;
  if (layout.blockCount > 1) {
    powers.emplace_back();
    mpz_ui_pow_ui(powers.back(), 10,
                  static_cast<unsigned long>(layout.blockDigits));
    // Eight blocks need three powers, with exponents 1, 2 and 4 times blockDigits, the last for
    // the first halving.
    while ((std::int64_t{1} << powers.size()) < layout.blockCount) {
      Integer next;
      mpz_mul(next, powers.back(), powers.back());
      powers.push_back(std::move(next));
    }
  }
  Cut(std::move(x), 0, layout.blockCount, powers, threads, stop, blocks);
  return blocks;
}

std::vector<Integer> CutIntoBlocksByReciprocals(
    Integer x, const BlockLayout& layout,
    const bignum::NewtonOptions& options) {
  std::vector<Integer> blocks(static_cast<std::size_t>(layout.blockCount));
  bignum::CutIntoDecimalBlocks(x, layout.blockDigits, PointersTo(blocks),
                               options);
  return blocks;
}

std::optional<std::vector<Integer>> CutBinaryFractionIntoBlocks(
    mpz_srcptr value, std::int64_t bits, const BlockLayout& layout,
    const bignum::NewtonOptions& options) {
  // u = value / (2^bits 10): u 10^(digitCount) = value 10^(digitCount - 1)
  // / 2^bits, its digits those of x; the first block pads them with zeros.
  // y = floor(u 2^precision), within the unit the cut allows.
  const std::int64_t padding =
      layout.blockCount * layout.blockDigits - layout.digitCount;
  const std::int64_t precision =
      bignum::FractionBitsFor(layout.blockDigits, layout.blockCount);
  Integer y;
  if (precision >= bits) {
    mpz_mul_2exp(y, value, static_cast<mp_bitcnt_t>(precision - bits));
  } else {
    mpz_fdiv_q_2exp(y, value, static_cast<mp_bitcnt_t>(bits - precision));
  }
  // Dividing after the shift keeps the fraction bits gained when precision exceeds bits.
  mpz_fdiv_q_ui(y, y, 10);
  std::vector<Integer> blocks(static_cast<std::size_t>(layout.blockCount));
  if (!bignum::CutFractionIntoDecimalBlocks(y, layout.blockDigits, padding,
                                            PointersTo(blocks), options)) {
    return std::nullopt;
  }
  return blocks;
}

void BlockText(mpz_srcptr block, std::int64_t digits, std::string& text) {
  const auto n = static_cast<std::size_t>(digits);
  // Room for a sign, the terminator and the one digit by which GMP's size estimate can exceed the
  // true length.
  text.resize(n + 3);
  mpz_get_str(text.data(), 10, block);
  const std::size_t length = std::strlen(text.data());
  if (length > n) throw std::logic_error("BlockText: block too large");
  if (length == 1 && text[0] == '0') {
    std::memset(text.data(), '0', n);
  } else {
    // The ranges may overlap, and the move must precede the fill, which overwrites the old digits:
    // 42 in 5 digits becomes 00042.
    std::memmove(text.data() + (n - length), text.data(), length);
    std::memset(text.data(), '0', n - length);
  }
  text.resize(n);
}

}  // namespace dorvane::chudnovsky
