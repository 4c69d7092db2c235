// Reading and writing a tabular result of 100,000 rows x 10 columns of mixed types in the
// tagged binary form, with a plain memcpy of the same byte count in the same run as the
// floor. After the benchmarks a summary gives MB/s of each and its ratio to memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/model/data.h"

using namespace velmoran;

namespace {

constexpr int32_t kRows = 100000;

RefPtr<TData> MakeTable() {
  RefPtr<TData> d(New<TData>());
  for (const char* f : {"ID", "CODE", "AMOUNT", "NAME", "CREATED", "ACTIVE", "PRICE", "NOTE", "HASH", "COUNT"})
    d->GetFields()->Add(f);
  d->SetSource("Orders");
  d->SetRecordsCount(kRows);
  const std::string hash(16, '\x5A');
  for (int32_t r = 0; r < kRows; ++r) {
    d->SetValue(r, 0, Variant(r));
    d->SetValue(r, 1, Variant(int64_t{1000000000000} + r));
    d->SetValue(r, 2, Variant(r * 0.25));
    d->SetValue(r, 3, Variant("Customer " + std::to_string(r)));
    d->SetValue(r, 4, Variant::FromDate(45000.0 + r / 1000.0));
    d->SetValue(r, 5, Variant(r % 2 == 0));
    d->SetValue(r, 6, Variant::FromCurrency(r % 1000 + 0.5));
    d->SetValue(r, 7, r % 3 == 0 ? Variant::Null() : Variant("a longer note text for row " + std::to_string(r)));
    d->SetValue(r, 8, Variant::FromBytes(hash));
    d->SetValue(r, 9, Variant(static_cast<int16_t>(r % 30000)));
  }
  return d;
}

struct Fixture {
  RefPtr<TData> table = MakeTable();
  std::string bytes = [this] {
    TMemoryStream m;
    table->SaveToStream(m, dsfBinary);
    return m.ToString();
  }();
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// Seconds per iteration of each benchmark (the last run of each).
std::map<std::string, double>& Timings() {
  static std::map<std::string, double> t;
  return t;
}

template <class F>
void Measure(benchmark::State& state, const char* name, F&& body) {
  const size_t size = Shared().bytes.size();
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
  if (n > 0) Timings()[name] = total / static_cast<double>(n);
}

void BM_TabularBinaryWrite(benchmark::State& state) {
  Fixture& f = Shared();
  Measure(state, "write", [&] {
    TMemoryStream m;
    f.table->SaveToStream(m, dsfBinary);
    benchmark::DoNotOptimize(m.Memory());
  });
}

void BM_TabularBinaryRead(benchmark::State& state) {
  Fixture& f = Shared();
  TMemoryStream m(f.bytes);
  Measure(state, "read", [&] {
    m.SetPosition(0);
    RefPtr<TData> d(New<TData>());
    d->LoadFromStream(m, dsfBinary);
    benchmark::DoNotOptimize(d->GetRecordsCount());
  });
}

void BM_Memcpy(benchmark::State& state) {
  Fixture& f = Shared();
  std::string target(f.bytes.size(), '\0');
  Measure(state, "memcpy", [&] {
    std::memcpy(target.data(), f.bytes.data(), f.bytes.size());
    benchmark::ClobberMemory();
  });
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabularBinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabularBinaryRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double mb = static_cast<double>(Shared().bytes.size()) / 1e6;
  std::printf("\nTabular result: %d rows x 10 columns, %.1f MB in the binary form\n", kRows, mb);
  const auto& t = Timings();
  const auto floor = t.find("memcpy");
  for (const char* name : {"memcpy", "write", "read"}) {
    const auto it = t.find(name);
    if (it == t.end()) continue;
    const double ratio = floor != t.end() && floor->second > 0 ? it->second / floor->second : 0;
    std::printf("  %-7s %9.1f MB/s  %8.2f ms  %7.1fx memcpy\n", name, mb / it->second, it->second * 1e3, ratio);
  }
  return 0;
}
