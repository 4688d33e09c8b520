#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// libFuzzer treats an abort as a finding and saves the input that caused it.
[[noreturn]] inline void Fail(const char* broken, const std::string& composed) {
  std::fprintf(stderr, "invariant broken: %s\ncomposed: [%s]\n", broken, composed.c_str());
  std::abort();
}

inline void Expect(bool holds, const char* broken, const std::string& composed) {
  if (!holds) Fail(broken, composed);
}

// Mostly rows at and just past the catalogue's ends, otherwise any int at all.
inline int DrawRow(FuzzedDataProvider& in, int rowCount) {
  return in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, rowCount + 1) : in.ConsumeIntegral<int>();
}

inline bool IsRowOf(int row, std::size_t rowCount) {
  return row >= 0 && static_cast<std::size_t>(row) < rowCount;
}

// Any other exception is left to escape, so libFuzzer reports it too.
template <class Compose>
void ExpectOutOfRange(Compose compose, int row) {
  try {
    compose();
  } catch (const std::out_of_range&) {
    return;
  }
  Fail("a row outside the catalogue was composed", std::to_string(row));
}
