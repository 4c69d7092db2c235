// A record list loaded from a tabular result of 10,000 and of 100,000 rows x 6 columns,
// and 1,000 records found in it by two fields (ID and CODE): the list keeps an index for
// its finds, so a find should not grow with the list. A single find after a change of a
// value (the index is stale, the find scans) is measured next to its anchor, a flat scan
// of the same two fields in a vector of structs. After the benchmarks a summary gives the
// time per row loaded and per record found at both sizes and how each grows from the
// smaller to the larger list (10.0 is linear in the number of rows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "common/model/data.h"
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

// Seconds per iteration of each benchmark and size.
std::map<std::pair<std::string, int32_t>, double>& Timings() {
  static std::map<std::pair<std::string, int32_t>, double> t;
  return t;
}

template <class F>
void Measure(benchmark::State& state, const char* name, F&& body) {
  const auto rows = static_cast<int32_t>(state.range(0));
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body(Shared(rows));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++n;
  }
  if (n > 0) Timings()[{name, rows}] = total / static_cast<double>(n);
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

// One find of the last record right after a value of the list changed: the stale index is
// not used, the find scans the whole list.
void BM_RecordsFindAfterAChange(benchmark::State& state) {
  Table& table = Shared(static_cast<int32_t>(state.range(0)));
  const int32_t last = static_cast<int32_t>(state.range(0)) - 1;
  const Variant key = VarArrayOf({Variant("id" + std::to_string(last)), Variant(last % 1000)});
  int32_t toggle = 0;
  Measure(state, "find after a change", [&](Table& t) {
    t.loaded->Get(0)->InternalSetValueByIndex(2, Variant("Customer 0" + std::string(toggle++ % 2, ' ')), false);
    benchmark::DoNotOptimize(t.loaded->Find("ID,CODE", key, false));
  });
  benchmark::DoNotOptimize(table.loaded->Count());
}

// The anchor: the same search as a flat scan of a vector of structs.
void BM_FlatScan(benchmark::State& state) {
  const int32_t last = static_cast<int32_t>(state.range(0)) - 1;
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

BENCHMARK(BM_RecordsLoad)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsFindByTwoFields)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsFindAfterAChange)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatScan)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& t = Timings();
  auto at = [&](const char* name, int32_t rows) {
    const auto it = t.find({name, rows});
    return it == t.end() ? 0.0 : it->second;
  };
  std::printf("\nRecord list of %zu columns (5 fields and the ACL), %d finds by ID and CODE\n", std::size(kColumns), kFinds);
  for (int32_t rows : kSizes)
    std::printf("  %7d rows: load %8.2f ms (%6.1f ns per row), %d finds %9.2f ms (%8.2f us per find)\n", rows,
                at("load", rows) * 1e3, at("load", rows) * 1e9 / rows, kFinds, at("find", rows) * 1e3,
                at("find", rows) * 1e6 / kFinds);
  for (int32_t rows : kSizes) {
    const double scan = at("find after a change", rows), flat = at("flat scan", rows);
    if (flat > 0)
      std::printf("  %7d rows: one find after a change (a scan) %8.1f us (%5.1f ns per row), flat scan %8.1f us; "
                  "ratio %.2f\n",
                  rows, scan * 1e6, scan * 1e9 / rows, flat * 1e6, scan / flat);
  }
  const double growth = static_cast<double>(kSizes[1]) / kSizes[0];
  for (const char* name : {"load", "find", "find after a change", "flat scan"})
    if (at(name, kSizes[0]) > 0)
      std::printf("  %s grows %.1fx from %d to %d rows (linear: %.1fx)\n", name, at(name, kSizes[1]) / at(name, kSizes[0]),
                  kSizes[0], kSizes[1], growth);
  return 0;
}
