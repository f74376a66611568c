#include "engine/machin/series.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace dorvane {

SeriesArrays::SeriesArrays(SeriesArrays&& other) noexcept
    : last(other.last),
      term(std::exchange(other.term, nullptr)),
      quotient(std::exchange(other.quotient, nullptr)),
      sum(std::exchange(other.sum, nullptr)) {}

SeriesArrays& SeriesArrays::operator=(SeriesArrays&& other) noexcept {
  if (this != &other) {
    ReleaseSeriesArrays(*this);
    last = other.last;
    term = std::exchange(other.term, nullptr);
    quotient = std::exchange(other.quotient, nullptr);
    sum = std::exchange(other.sum, nullptr);
  }
  return *this;
}

SeriesArrays::~SeriesArrays() { ReleaseSeriesArrays(*this); }

SeriesAllocationError::SeriesAllocationError(std::size_t arrayBytes) noexcept {
  std::snprintf(message_, sizeof message_,
                "not enough memory for the series arrays (%zu bytes each)",
                arrayBytes);
}

const char* SeriesAllocationError::what() const noexcept { return message_; }

namespace {

FixedDecimal AllocateZeroedWords(std::int32_t count) {
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Word);
  auto* words = static_cast<FixedDecimal>(std::malloc(bytes));
  if (words == nullptr) throw SeriesAllocationError(bytes);
  for (std::int32_t k = 0; k < count; ++k) words[k] = 0;
  return words;
}

}  // namespace

SeriesArrays AllocateSeriesArrays(std::int32_t digitCount) {
  SeriesArrays arrays;
  arrays.last = SeriesLastIndex(digitCount);
  const std::int32_t words = arrays.last + 1;
  // On a failure the destructor frees what was already taken.
  arrays.term = AllocateZeroedWords(words);
  arrays.quotient = AllocateZeroedWords(words);
  arrays.sum = AllocateZeroedWords(words);
  return arrays;
}

void ReleaseSeriesArrays(SeriesArrays& arrays) {
  std::free(std::exchange(arrays.sum, nullptr));
  std::free(std::exchange(arrays.quotient, nullptr));
  std::free(std::exchange(arrays.term, nullptr));
}

void SetUpPass(SeriesArrays& arrays, std::int32_t startValue) {
  arrays.term[0] = startValue;
  arrays.quotient[0] = 0;
  for (std::int32_t k = 1; k <= arrays.last; ++k) {
    arrays.term[k] = 0;
    arrays.quotient[k] = 0;
  }
}

namespace {

// One series term: divide the power by x^2, divide it by the odd
// denominator, add or subtract the quotient, then skip up to two leading
// zero words of the power. All three primitives use the first index that
// stands at the start of the half-step.
// No addition or subtraction of a pass leaves a carry or borrow out of word
// first (the fast kernel's proof rests on it); debug builds check it.
// kWide chooses the wide divisions.
template <bool kWide>
inline void HalfStep(SeriesArrays& a, std::int32_t squaredDivisor, bool add,
                     PassState& s) {
  const std::int32_t last = a.last;
  if constexpr (kWide) {
    DivideInPlaceWide(last, s.first, squaredDivisor, a.term);
    DivideIntoWide(last, s.first, s.denominator, a.term, a.quotient);
  } else {
    DivideInPlace(last, s.first, squaredDivisor, a.term);
    DivideInto(last, s.first, s.denominator, a.term, a.quotient);
  }
#ifdef NDEBUG
  if (add) {
    AddInto(last, s.first, a.quotient, a.sum);
  } else {
    SubtractFrom(last, s.first, a.quotient, a.sum);
  }
#else
  const Word carryOut =
      add ? AddIntoCarryOut(last, s.first, a.quotient, a.sum)
          : SubtractFromBorrowOut(last, s.first, a.quotient, a.sum);
  assert(carryOut == 0);
#endif
  s.denominator += 2;
  ++s.halfSteps;
  for (int test = 0; test < 2; ++test) {
    if (s.first <= last && a.term[s.first] == 0) ++s.first;
  }
}

template <bool kWide>
void FinishPass(SeriesArrays& arrays, std::int32_t squaredDivisor,
                bool firstTermAdded, PassState& state) {
  do {
    HalfStep<kWide>(arrays, squaredDivisor, firstTermAdded, state);
    HalfStep<kWide>(arrays, squaredDivisor, !firstTermAdded, state);
  } while (state.first < arrays.last);
}

template <bool kWide>
void WholePass(SeriesArrays& arrays, const PassParameters& pass,
               PassTrace* trace) {
  SetUpPass(arrays, pass.startValue);
  PassState state;
  FinishPass<kWide>(arrays, pass.squaredDivisor, pass.firstTermAdded, state);
  if (trace != nullptr) {
    *trace = {state.halfSteps, state.denominator - 2, state.first, {}, 1};
  }
}

}  // namespace

void FinishPassStraight(SeriesArrays& arrays, std::int32_t squaredDivisor,
                        bool firstTermAdded, PassState& state) {
  FinishPass<false>(arrays, squaredDivisor, firstTermAdded, state);
}

void FinishPassWide(SeriesArrays& arrays, std::int32_t squaredDivisor,
                    bool firstTermAdded, PassState& state) {
  FinishPass<true>(arrays, squaredDivisor, firstTermAdded, state);
}

void ArctanPassStraight(SeriesArrays& arrays, const PassParameters& pass,
                        PassTrace* trace) {
  WholePass<false>(arrays, pass, trace);
}

void ArctanPassWide(SeriesArrays& arrays, const PassParameters& pass,
                    PassTrace* trace) {
  WholePass<true>(arrays, pass, trace);
}

}  // namespace dorvane
