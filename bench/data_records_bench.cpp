// Data records of a 12-field class: 10,000 and 100,000 rows loaded into a data record list
// (anchor: the base record list loading the same rows), and 10,000 changed records saved
// through the recording session (anchor: writing each record's changed fields as JSON, the
// text a request carries). After the benchmarks a summary gives records per second, the
// ratio to each anchor and the growth from the smaller to the larger load (10.0 is linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "bench/list_only.h"
#include "bench_record_list.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "common/model/data.h"
#include "common/model/records.h"
#include "support/fake_record_session.h"

using namespace velmoran;

namespace {

// Both the registrations and the summary in main index this array, so the sizes timed and the
// sizes looked up stay the same. The growth line divides the second by the first, so the smaller
// size must come first.
constexpr int32_t kSizes[] = {10000, 100000};
// Equal to the smaller load, so the saved lists are loaded from the table that the 10,000-row
// loads already use.
constexpr int32_t kSaved = 10000;

// ID, CLS, STATUS, CUSR, OUSR, MUSR, CDAT, MDAT and four value fields.
const std::pair<const char*, TFieldDataType> kFields[] = {
    {"ID", dtFixString},   {"CLS", dtVarString},   {"STATUS", dtInteger},  {"CUSR", dtFixString},
    {"OUSR", dtFixString}, {"MUSR", dtFixString},  {"CDAT", dtDateTime},   {"MDAT", dtDateTime},
    {"NAME", dtVarString}, {"CODE", dtInteger},    {"AMOUNT", dtDouble},   {"MEMO", dtVarString}};

// Called once for the data class's definition and once for the base list's own fields, so both
// lists load the same twelve columns. The default attributes are worked out after the loop, when
// the list is complete.
void AddFields(TClassFields& list) {
  for (const auto& [name, type] : kFields)
    list.Add(name, "", "", TDataClassField::Kind::Data, type, Variant(), 0, 0, false, false, -1, {}, "", false, "",
             false);
  list.CalcDefaultFieldAttributes();
}

using TBaseRecords = bench::TBenchRecords;

// The list under test: it takes its fields from the data class and creates TDataRecord objects,
// where the anchor list creates plain records. The session and the class are held as bare
// pointers, so both must outlive the list; here they live in the static Shared.
class TBenchDataRecords : public TRecords {
public:
  TBenchDataRecords(TRecordSession* session, TDataClass* dataClass)
      : TRecords(session, dataClass->GetNormalizedFields()), fSession(session), fDataClass(dataClass) {}
  RefPtr<TRecords> CreateRecords() override { return New<TBenchDataRecords>(fSession, fDataClass); }
  RefPtr<TRecord> CreateRecord() override { return New<TDataRecord>(fSession, fDataClass, this); }
  std::string ObjectType() const override { return "DATA"; }
  std::string KeyField() const override { return "ID"; }

private:
  TRecordSession* fSession;
  TDataClass* fDataClass;
};

// Builds the rows without any random part, so a table of a given size holds the same values in
// each run. The field names and the row count are set before the first SetValue, which addresses
// cells by row and column.
RefPtr<TData> MakeTable(int32_t rows) {
  RefPtr<TData> d(New<TData>());
  for (const auto& [name, type] : kFields) d->GetFields()->Add(name);
  d->SetSource("Orders");
  d->SetRecordsCount(rows);
  const std::string user(32, 'a');
  for (int32_t r = 0; r < rows; ++r) {
    // 32 hexadecimal digits and the closing zero: row 255 becomes thirty zeros followed by "ff",
    // so the IDs are unique and of one length.
    char id[33];
    std::snprintf(id, sizeof id, "%032x", static_cast<unsigned>(r));
    // The position in this array is the column number, so the order must follow kFields. Row 1000,
    // for example, gets the date value 45001.0, the CODE 0 and the AMOUNT 250.0.
    const Variant values[] = {Variant(std::string(id)), Variant("ORDERS"), Variant(int32_t{0}), Variant(user),
                              Variant(user), Variant(user), Variant::FromDate(45000.0 + r / 1000.0),
                              Variant::FromDate(45000.0 + r / 1000.0), Variant("Customer " + std::to_string(r)),
                              Variant(r % 1000), Variant(r * 0.25), Variant("memo")};
    for (int32_t c = 0; c < static_cast<int32_t>(std::size(values)); ++c) d->SetValue(r, c, values[c]);
  }
  return d;
}

// The session is declared before the class that is made from it, so it is constructed first and
// destroyed last.
struct Shared {
  test::TFakeRecordSession session;
  RefPtr<TDataClass> dataClass = test::NewTestClass(session, "ORDERS", 0);
  TClassFields baseFields;
  std::map<int32_t, RefPtr<TData>> tables;
  Shared() {
    AddFields(*dataClass->GetDefinition()->Fields());
    AddFields(baseFields);
    // The class grants the fake session's user every right, as a server grants its editors:
    // an empty ACL grants none, and the save would be refused before it is timed.
    dataClass->SetAcl(session.User->GetName() + ":Full");
    dataClass->ResetSecurity();
  }
  // The first request for a size finds an empty entry and fills it; later ones get the same table.
  // The map keeps the reference, so the bare pointer stays valid for the callers.
  TData* Table(int32_t rows) {
    RefPtr<TData>& t = tables[rows];
    if (!t) t = MakeTable(rows);
    return t.get();
  }
};

// Built on first use, which happens in a benchmark's untimed preparation, so a run that only lists
// the names builds no class or table.
Shared& Data() {
  static Shared s;
  return s;
}

// Mean seconds per pass, by the name given to Measure and the row count. The summary looks the
// entries up by the same literal names, so a name changed in one place must change in the other.
std::map<std::pair<std::string, int32_t>, double>& Timings() {
  static std::map<std::pair<std::string, int32_t>, double> t;
  return t;
}

// Times only the body; prepare runs before each timing, untimed.
template <class P, class F>
void Measure(benchmark::State& state, const char* name, P&& prepare, F&& body) {
  const auto rows = static_cast<int32_t>(state.range(0));
  double total = 0;
  int64_t n = 0;
  // The library's timer pauses for the preparation, and a separate clock around body supplies the
  // summary. The prepared value is destroyed at the end of the pass, after that clock is read:
  // freeing a changed list counts in the console's time but not in the summary's.
  for (auto _ : state) {
    state.PauseTiming();
    auto prepared = prepare(rows);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    body(prepared);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++n;
  }
  // The library may call a benchmark several times with growing iteration counts. The assignment
  // replaces the earlier mean, so the last call's figure is the one kept.
  if (n > 0) Timings()[{name, rows}] = total / static_cast<double>(n);
}

void BM_BaseListLoad(benchmark::State& state) {
  Measure(
      state, "base load", [](int32_t rows) { return Data().Table(rows); },
      [](TData* table) {
        // The list is local to the body, so its release, with the records it holds, is part of the
        // time. The data record load does the same, which keeps the two comparable.
        RefPtr<TBaseRecords> list = New<TBaseRecords>(nullptr, &Data().baseFields);
        list->Load(table);
        benchmark::DoNotOptimize(list->Count());
      });
}

void BM_DataRecordsLoad(benchmark::State& state) {
  Measure(
      state, "data load", [](int32_t rows) { return Data().Table(rows); },
      [](TData* table) {
        RefPtr<TBenchDataRecords> list = New<TBenchDataRecords>(&Data().session, Data().dataClass.get());
        list->Load(table);
        benchmark::DoNotOptimize(list->Count());
      });
}

// A loaded list whose records each have two fields changed.
RefPtr<TBenchDataRecords> ChangedList(int32_t rows) {
  RefPtr<TBenchDataRecords> list = New<TBenchDataRecords>(&Data().session, Data().dataClass.get());
  list->Load(Data().Table(rows));
  for (int32_t k = 0; k < list->Count(); ++k) {
    // Edit comes before the new values, and no Save follows, so the caller receives records that
    // are still being edited.
    TRecord* r = list->Get(k);
    r->Edit();
    r->SetValueByName("NAME", Variant("Changed " + std::to_string(k)));
    r->SetValueByName("AMOUNT", Variant(k * 0.5));
  }
  // Empties the session's log before the timed part, so that entries of earlier passes do not pile
  // up in it.
  Data().session.ClearLog();
  return list;
}

void BM_ChangedFieldsAsJson(benchmark::State& state) {
  Measure(state, "fields json", ChangedList, [](const RefPtr<TBenchDataRecords>& list) {
    size_t bytes = 0;
    for (int32_t k = 0; k < list->Count(); ++k) {
      TDataRecord* r = list->Get<TDataRecord>(k);
      RefPtr<TParameters> params = New<TParameters>();
      r->AttributesToParams(params.get(), true, {TDataClassField::Kind::Data}, {faValue}, {});
      // Adding up the lengths uses each text, so the compiler cannot drop the work of writing it.
      bytes += params->ToString().size();
    }
    benchmark::DoNotOptimize(bytes);
  });
}

void BM_DataRecordsSave(benchmark::State& state) {
  Measure(state, "save", ChangedList, [](const RefPtr<TBenchDataRecords>& list) {
    // Measure asks ChangedList for a new list in each pass, so no record is saved a second time.
    for (int32_t k = 0; k < list->Count(); ++k) list->Get(k)->Save();
    benchmark::DoNotOptimize(Data().session.Log().size());
  });
}

BENCHMARK(BM_BaseListLoad)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataRecordsLoad)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedFieldsAsJson)->Arg(kSaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataRecordsSave)->Arg(kSaved)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A listing runs no benchmark body, so there would be no timings to summarise.
  if (ListsBenchmarksOnly(argc, argv)) return 0;
  auto at = [](const char* name, int32_t rows) {
    // A benchmark left out by a filter has no entry and gives 0, which the lines below treat as
    // not measured.
    const auto it = Timings().find({name, rows});
    return it == Timings().end() ? 0.0 : it->second;
  };
  auto perSecond = [](double seconds, int32_t rows) { return seconds > 0 ? rows / seconds : 0.0; };
  std::printf("\nData records of a %zu-field class\n", std::size(kFields));
  for (int32_t rows : kSizes) {
    // The ratio divides times, not rates: 0.06 s against 0.03 s gives 2.00, meaning that data
    // records take twice as long.
    const double data = at("data load", rows), base = at("base load", rows);
    std::printf("  load %7d rows: data records %10.0f records/s, base list %10.0f records/s, ratio %.2f\n", rows,
                perSecond(data, rows), perSecond(base, rows), base > 0 ? data / base : 0.0);
  }
  for (const char* name : {"data load", "base load"})
    if (at(name, kSizes[0]) > 0)
      std::printf("  %s grows %.1fx from %d to %d rows (linear: %.1fx)\n", name,
                  at(name, kSizes[1]) / at(name, kSizes[0]), kSizes[0], kSizes[1],
                  static_cast<double>(kSizes[1]) / kSizes[0]);
  const double save = at("save", kSaved), json = at("fields json", kSaved);
  std::printf("  save %d changed records: %10.0f records/s, fields as JSON %10.0f records/s, ratio %.2f\n", kSaved,
              perSecond(save, kSaved), perSecond(json, kSaved), json > 0 ? save / json : 0.0);
  return 0;
}
