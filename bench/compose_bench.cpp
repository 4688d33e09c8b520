// The three composers, per call, with the heap allocations each call makes
// beside those that the result itself holds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "element_catalogue.h"
#include "header_composer.h"
#include "property_catalogue.h"
#include "result_line.h"

namespace {
std::atomic<long> Allocations{0};
}  // namespace

// Counting every allocation of the process. None of them is inlined: g++
// would then see malloc() or free() meet a new expression and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Whole aggregates rather than assignments: g++ 12 warns falsely
// (-Wrestrict) about assigning string literals once this is inlined.
markquill::THeaderFields FullHeader() {
  return {"UTF-8",
          true,
          "Hanako Yamada",
          "A page about hand-written XHTML",
          "XHTML, CSS",
          "hanako@example.jp",
          "style.css",
          "My first page",
          "http://www.example.jp/",
          "contents.html",
          "index.html",
          "../index.html",
          "start.html",
          "next.html",
          "prev.html",
          "#0000ff",
          "#800080",
          "#ff0000"};
}

// The help window's example.
markquill::TTagFields TdExample() { return {30, "cell", "index", "", "2", "3", "", "", ""}; }

markquill::TDeclarationFields FontSizeTyped() { return {13, "", "", "12"}; }

// A string beyond the short-string buffer is one allocation of the result.
long HeldAllocations(const std::string& s) { return s.capacity() > 15 ? 1 : 0; }
long HeldAllocations(const std::vector<std::string>& lines) {
  long n = lines.capacity() > 0 ? 1 : 0;
  for (const auto& line : lines) n += HeldAllocations(line);
  return n;
}

// Allocations of one call, less those that the result holds.
template <typename Compose>
long ExtraAllocations(Compose compose) {
  const long before = Allocations.load();
  auto result = compose();
  const long made = Allocations.load() - before;
  return made - HeldAllocations(result);
}

void BM_ComposeHeader(benchmark::State& state) {
  const auto fields = FullHeader();
  for (auto _ : state) benchmark::DoNotOptimize(markquill::ComposeHeader(fields));
}
void BM_ComposeTag(benchmark::State& state) {
  const auto fields = TdExample();
  for (auto _ : state) benchmark::DoNotOptimize(markquill::ComposeTag(fields));
}
void BM_ComposeDeclaration(benchmark::State& state) {
  const auto fields = FontSizeTyped();
  for (auto _ : state) benchmark::DoNotOptimize(markquill::ComposeDeclaration(fields));
}

constexpr int Repetitions = 15;
BENCHMARK(BM_ComposeHeader)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposeTag)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComposeDeclaration)->Repetitions(Repetitions)->ReportAggregatesOnly(true);

// Keeps the median CPU time of every benchmark for the budget check.
class TMedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        MedianNs[run.run_name.function_name] =
            run.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
            benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> MedianNs;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  struct TBudget {
    const char* Function;
    const char* What;
    double BudgetNs;
    long ExtraAllocations;
  };
  const TBudget budgets[] = {
      {"BM_ComposeHeader", "ComposeHeader, every field set", 2000,
       ExtraAllocations([f = FullHeader()] { return markquill::ComposeHeader(f); })},
      {"BM_ComposeTag", "ComposeTag, the td example", 300,
       ExtraAllocations([f = TdExample()] { return markquill::ComposeTag(f); })},
      {"BM_ComposeDeclaration", "ComposeDeclaration, font-size 12pt", 300,
       ExtraAllocations([f = FontSizeTyped()] { return markquill::ComposeDeclaration(f); })},
  };
  bool allMet = true;
  for (const TBudget& b : budgets) {
    const auto found = reporter.MedianNs.find(b.Function);
    if (found == reporter.MedianNs.end()) continue;  // filtered out
    const double ns = found->second;
    const bool met = ns <= b.BudgetNs;
    allMet = allMet && met;
    std::printf(
        "%s: median %.0f ns per call (budget <= %.0f ns), %ld allocations beyond the result\n",
        b.What, ns, b.BudgetNs, b.ExtraAllocations);
    PrintResult({b.What, Format("%.0f ns", ns), "", Format("%.0f ns", ns),
                 Format("<= %.0f ns", b.BudgetNs), met});
    PrintResult({Format("%s: allocations beyond the result", b.What),
                 Format("%ld", b.ExtraAllocations), "", Format("%ld", b.ExtraAllocations), "0",
                 b.ExtraAllocations == 0});
    allMet = allMet && b.ExtraAllocations == 0;
  }
  return allMet ? 0 : 1;
}
