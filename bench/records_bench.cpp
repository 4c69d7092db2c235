// A record list loaded from a tabular result of 10,000 and of 100,000 rows x 6 columns,
// and 1,000 records found in it by two fields (ID and CODE): the list keeps an index for
// its finds, so a find should not grow with the list. A single find of the last record
// right after a change of a key value, and right after a record left the list and came
// back, goes through the index kept with the list; a find the index cannot take (a 64-bit
// integer searched) scans. Each is measured next to its anchor, a flat scan of the same two
// fields in a vector of structs. The benchmarks take turns in random order, repetition by
// repetition; after them a summary gives the medians of the thread's processor time (and
// the lowest and highest repetition) per row loaded and per record found at both sizes and how each grows from
// the smaller to the larger list (10.0 is linear in the number of rows).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <algorithm>
#include <map>
#include <vector>
#include <string>
#include <utility>

#include "common/model/class_fields.h"
#include "common/model/data.h"
#include "bench/list_only.h"
#include "bench/median_reporter.h"
#include "bench_record_list.h"
#include "common/model/records.h"

using namespace velmoran;

namespace {

constexpr int32_t kFinds = 1000;
constexpr int32_t kSizes[] = {10000, 100000};

using bench::TBenchRecords;

const char* const kColumns[] = {"ID", "CODE", "NAME", "AMOUNT", "CREATED", "ACL"};

struct Fields {
  TClassFields list;
  Fields() {
    const std::pair<const char*, TFieldDataType> fields[] = {
        {"ID", dtVarString}, {"CODE", dtInteger}, {"NAME", dtVarString}, {"AMOUNT", dtDouble}, {"CREATED", dtDateTime}};
    for (const auto& [name, type] : fields)
      list.Add(name, "", "", TDataClassField::Kind::Data, type, Variant(), 0, 0, false, false, -1, {}, "", false, "", false);
  }
};

RefPtr<TData> MakeTable(int32_t rows) {
  RefPtr<TData> d(New<TData>());
  for (const char* f : kColumns) d->GetFields()->Add(f);
  d->SetSource("Orders");
  d->SetRecordsCount(rows);
  for (int32_t r = 0; r < rows; ++r) {
    d->SetValue(r, 0, Variant("id" + std::to_string(r)));
    d->SetValue(r, 1, Variant(r % 1000));
    d->SetValue(r, 2, Variant("Customer " + std::to_string(r)));
    d->SetValue(r, 3, Variant(r * 0.25));
    d->SetValue(r, 4, Variant::FromDate(45000.0 + r / 1000.0));
    d->SetValue(r, 5, Variant("u1:rw"));
  }
  return d;
}

struct FlatRow {
  std::string id;
  int32_t code;
};

struct Table {
  Fields fields;
  RefPtr<TData> data;
  RefPtr<TBenchRecords> loaded;
  std::vector<Variant> keys;  // ID and CODE of the records searched for, spread over the list
  std::vector<FlatRow> flat;  // the same two fields, for the flat scan
};

Table& Shared(int32_t rows) {
  static std::map<int32_t, Table> tables;
  Table& t = tables[rows];
  if (!t.data) {
    t.data = MakeTable(rows);
    t.loaded = New<TBenchRecords>(nullptr, &t.fields.list);
    t.loaded->Load(t.data.get());
    for (int32_t i = 0; i < kFinds; ++i) {
      const int32_t r = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % rows);
      t.keys.push_back(VarArrayOf({Variant("id" + std::to_string(r)), Variant(r % 1000)}));
    }
    for (int32_t r = 0; r < rows; ++r) t.flat.push_back({"id" + std::to_string(r), r % 1000});
  }
  return t;
}

// Seconds per iteration of each repetition of each benchmark and size.
std::map<std::pair<std::string, int32_t>, std::vector<double>>& Timings() {
  static std::map<std::pair<std::string, int32_t>, std::vector<double>> t;
  return t;
}

// The processor time of the calling thread in seconds: on the shared machine a long body is
// taken off the processor more often than a short one, which the wall clock would count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class F>
void Measure(benchmark::State& state, const char* name, F&& body) {
  const auto rows = static_cast<int32_t>(state.range(0));
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    body(Shared(rows));
    total += ThreadSeconds() - start;
    ++n;
  }
  if (n > 0) Timings()[{name, rows}].push_back(total / static_cast<double>(n));
}

void BM_RecordsLoad(benchmark::State& state) {
  Shared(static_cast<int32_t>(state.range(0)));
  Measure(state, "load", [](Table& t) {
    RefPtr<TBenchRecords> list = New<TBenchRecords>(nullptr, &t.fields.list);
    list->Load(t.data.get());
    benchmark::DoNotOptimize(list->Count());
  });
}

void BM_RecordsFindByTwoFields(benchmark::State& state) {
  Shared(static_cast<int32_t>(state.range(0)));
  Measure(state, "find", [](Table& t) {
    for (const Variant& key : t.keys) benchmark::DoNotOptimize(t.loaded->Find("ID,CODE", key, false));
  });
}

Variant LastKey(int32_t rows) {
  const int32_t last = rows - 1;
  return VarArrayOf({Variant("id" + std::to_string(last)), Variant(last % 1000)});
}

// One find of the last record right after the key value of the first record changed (and
// changes back the next time): the index kept with the list answers.
void BM_RecordsFindAfterAChange(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  Table& table = Shared(rows);
  const Variant key = LastKey(rows);
  const Variant ids[] = {Variant("id0"), Variant("id0 changed")};
  for (int k = 0; k < 2; ++k) benchmark::DoNotOptimize(table.loaded->Find("ID,CODE", key, false));  // the index in place
  int32_t toggle = 0;
  Measure(state, "find after a change", [&](Table& t) {
    t.loaded->Get(0)->InternalSetValueByIndex(0, ids[++toggle % 2], false);
    benchmark::DoNotOptimize(t.loaded->Find("ID,CODE", key, false));
  });
  table.loaded->Get(0)->InternalSetValueByIndex(0, ids[0], false);
}

// One find of the last record right after a record in the middle left the list and came
// back at its place.
void BM_RecordsFindAfterAListChange(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  Table& table = Shared(rows);
  const Variant key = LastKey(rows);
  for (int k = 0; k < 2; ++k) benchmark::DoNotOptimize(table.loaded->Find("ID,CODE", key, false));
  const int32_t middle = rows / 2;
  Measure(state, "find after a list change", [&](Table& t) {
    RefPtr<TRecord> record(t.loaded->Get(middle));
    t.loaded->Remove(middle);
    t.loaded->Insert(middle, record.get(), false, true);
    benchmark::DoNotOptimize(t.loaded->Find("ID,CODE", key, false));
  });
}

// One find of the last record that scans: its code searched as a 64-bit integer, which the
// index does not take.
void BM_RecordsScanFind(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const int32_t last = rows - 1;
  const Variant key = VarArrayOf({Variant("id" + std::to_string(last)), Variant(int64_t{last % 1000})});
  Shared(rows);
  Measure(state, "scan find", [&](Table& t) { benchmark::DoNotOptimize(t.loaded->Find("ID,CODE", key, false)); });
}

// The anchor: the same search as a flat scan of a vector of structs.
void BM_FlatScan(benchmark::State& state) {
  const int32_t last = static_cast<int32_t>(state.range(0)) - 1;
  Shared(last + 1);
  const std::string id = "id" + std::to_string(last);
  const int32_t code = last % 1000;
  Measure(state, "flat scan", [&](Table& t) {
    const FlatRow* found = nullptr;
    for (const FlatRow& row : t.flat)
      if (row.id == id && row.code == code) {
        found = &row;
        break;
      }
    benchmark::DoNotOptimize(found);
  });
}

constexpr int kRepetitions = 9;
#define VELMORAN_RECORDS_BENCH(f, unit)                                                                         \
  BENCHMARK(f)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(unit)->MinTime(0.05)->Repetitions(kRepetitions)       \
      ->ReportAggregatesOnly(true)
VELMORAN_RECORDS_BENCH(BM_RecordsLoad, benchmark::kMillisecond);
VELMORAN_RECORDS_BENCH(BM_RecordsFindByTwoFields, benchmark::kMillisecond);
VELMORAN_RECORDS_BENCH(BM_RecordsFindAfterAChange, benchmark::kMicrosecond);
VELMORAN_RECORDS_BENCH(BM_RecordsFindAfterAListChange, benchmark::kMicrosecond);
VELMORAN_RECORDS_BENCH(BM_RecordsScanFind, benchmark::kMicrosecond);
VELMORAN_RECORDS_BENCH(BM_FlatScan, benchmark::kMicrosecond);

// The median, the lowest and the highest of the repetitions.
struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return {n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2, times.front(), times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  if (!RunInterleaved(argc, argv, reporter)) return 1;
  if (ListsBenchmarksOnly(argc, argv)) return 0;
  const auto& t = Timings();
  auto at = [&](const char* name, int32_t rows) {
    const auto it = t.find({name, rows});
    return it == t.end() ? Spread() : SpreadOf(it->second);
  };
  std::printf("\nRecord list of %zu columns (5 fields and the ACL), %d finds by ID and CODE; processor time, medians of "
              "%d repetitions in random turns (lowest to highest)\n",
              std::size(kColumns), kFinds, kRepetitions);
  for (int32_t rows : kSizes) {
    const Spread load = at("load", rows), find = at("find", rows);
    std::printf("  %7d rows: load %8.2f ms (%6.1f ns per row; %.1f to %.1f), %d finds %9.3f ms (%8.3f us per find; "
                "%.3f to %.3f)\n",
                rows, load.median * 1e3, load.median * 1e9 / rows, load.low * 1e9 / rows, load.high * 1e9 / rows, kFinds,
                find.median * 1e3, find.median * 1e6 / kFinds, find.low * 1e6 / kFinds, find.high * 1e6 / kFinds);
  }
  for (int32_t rows : kSizes) {
    const Spread flat = at("flat scan", rows);
    if (flat.median <= 0) continue;
    std::printf("  %7d rows: flat scan %9.2f us (%.2f to %.2f, %5.2f ns per row)\n", rows, flat.median * 1e6,
                flat.low * 1e6, flat.high * 1e6, flat.median * 1e9 / rows);
    for (const char* name : {"find after a change", "find after a list change", "scan find"}) {
      const Spread s = at(name, rows);
      std::printf("  %7d rows: %-24s %9.2f us (%.2f to %.2f); ratio to the flat scan %.3f\n", rows, name,
                  s.median * 1e6, s.low * 1e6, s.high * 1e6, s.median / flat.median);
    }
  }
  const double growth = static_cast<double>(kSizes[1]) / kSizes[0];
  for (const char* name : {"load", "find", "find after a change", "find after a list change", "scan find", "flat scan"})
    if (at(name, kSizes[0]).median > 0)
      std::printf("  %s grows %.1fx from %d to %d rows (linear: %.1fx)\n", name,
                  at(name, kSizes[1]).median / at(name, kSizes[0]).median, kSizes[0], kSizes[1], growth);
  return 0;
}
