#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Every benchmark ends in one line per budget, which scripts/bench collects
// into its table: RESULT, then tab-separated what was measured, markquill's
// figure, the yardstick's figure, the figure the budget is checked on, the
// budget, and ok or MISSED.
struct TResultLine {
  std::string What, Measured, Yardstick, Figure, Budget;
  bool Met = false;
};

inline void PrintResult(const TResultLine& r) {
  // No field is left empty: the reader splits on tabs and would merge them.
  auto shown = [](const std::string& field) { return field.empty() ? "-" : field.c_str(); };
  std::printf("RESULT\t%s\t%s\t%s\t%s\t%s\t%s\n", shown(r.What), shown(r.Measured),
              shown(r.Yardstick), shown(r.Figure), shown(r.Budget), r.Met ? "ok" : "MISSED");
  std::fflush(stdout);
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Quantile by linear interpolation; Quantile(v, 0.5) is the median.
inline double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double pos = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(pos);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (pos - static_cast<double>(below)) * (values[above] - values[below]);
}

inline double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

// Per-round ratios cancel the drift of a shared machine that medians of two
// separate series would keep.
inline std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}
