// Reading and writing a tabular result of 100,000 rows x 10 columns of mixed types in the
// tagged binary form, with two anchors in the same run: a plain memcpy of the same byte
// count (the floor) and a hand-written loop over a vector of plain structs that writes the
// identical bytes and reads them back (what code that knows the column types up front
// costs). The five take turns in random order, repetition by repetition, each timed by the
// processor time of its thread (on the shared machine a long body is taken off the processor
// more often than a short one, which the wall clock would count). After the benchmarks a
// summary gives the median MB/s of each, the spread of its repetitions and its ratios to both.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/list_only.h"
#include "bench/median_reporter.h"
#include "common/model/data.h"

using namespace velmoran;

namespace {

constexpr int32_t kRows = 100000;
constexpr int kColumns = 10;

std::string NameOf(int32_t r) { return "Customer " + std::to_string(r); }
std::string NoteOf(int32_t r) { return "a longer note text for row " + std::to_string(r); }
const std::string& Hash() {
  static const std::string hash(16, '\x5A');
  return hash;
}

RefPtr<TData> MakeTable() {
  RefPtr<TData> d(New<TData>());
  for (const char* f : {"ID", "CODE", "AMOUNT", "NAME", "CREATED", "ACTIVE", "PRICE", "NOTE", "HASH", "COUNT"})
    d->GetFields()->Add(f);
  d->SetSource("Orders");
  d->SetRecordsCount(kRows);
  for (int32_t r = 0; r < kRows; ++r) {
    d->SetValue(r, 0, Variant(r));
    d->SetValue(r, 1, Variant(int64_t{1000000000000} + r));
    d->SetValue(r, 2, Variant(r * 0.25));
    d->SetValue(r, 3, Variant(NameOf(r)));
    d->SetValue(r, 4, Variant::FromDate(45000.0 + r / 1000.0));
    d->SetValue(r, 5, Variant(r % 2 == 0));
    d->SetValue(r, 6, Variant::FromCurrency(r % 1000 + 0.5));
    d->SetValue(r, 7, r % 3 == 0 ? Variant::Null() : Variant(NoteOf(r)));
    d->SetValue(r, 8, Variant::FromBytes(Hash()));
    d->SetValue(r, 9, Variant(static_cast<int16_t>(r % 30000)));
  }
  return d;
}

// ---- the hand-written anchor: the same table as plain structs, its bytes written and read
// by a loop that knows every column's type ----

struct Row {
  int32_t id;
  int64_t code;
  double amount;
  std::string name;
  double created;
  bool active;
  double price;
  std::optional<std::string> note;
  std::array<char, 16> hash;
  int16_t count;
};

std::vector<Row> MakeRows() {
  std::vector<Row> rows(kRows);
  for (int32_t r = 0; r < kRows; ++r) {
    Row& row = rows[static_cast<size_t>(r)];
    row.id = r;
    row.code = int64_t{1000000000000} + r;
    row.amount = r * 0.25;
    row.name = NameOf(r);
    row.created = 45000.0 + r / 1000.0;
    row.active = r % 2 == 0;
    row.price = r % 1000 + 0.5;
    if (r % 3 != 0) row.note = NoteOf(r);
    std::memcpy(row.hash.data(), Hash().data(), 16);
    row.count = static_cast<int16_t>(r % 30000);
  }
  return rows;
}

template <class T>
char* Put(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
  return p + sizeof v;
}
char* PutName(char* p, const char* name, size_t n) {
  *p++ = 2;
  p = Put<int32_t>(p, static_cast<int32_t>(n));
  std::memcpy(p, name, n);
  return p + n;
}
char* PutWide(char* p, const std::string& ascii) {
  p = Put<uint16_t>(p, 0x0102);  // varUString
  p = Put<int32_t>(p, static_cast<int32_t>(ascii.size()));
  for (char c : ascii) {
    *p++ = c;
    *p++ = 0;
  }
  return p;
}

const char* const kValueNames[kColumns] = {"V0", "V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9"};

void HandWrite(const std::vector<Row>& rows, const std::string& prefix, std::string& out) {
  size_t size = prefix.size() + 1;  // the list end
  for (size_t r = 0; r < rows.size(); ++r) {
    char digits[24];
    const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, r).ptr - digits);
    size += 1 + 4 + 1 + n + kColumns * 7 + 1;  // row start, names, row end
    size += 6 + 10 + 10 + 6 + 2 * rows[r].name.size() + 10 + 6 + 10 + 8 + 16 + 6;
    size += rows[r].note ? 6 + 2 * rows[r].note->size() : 2;
  }
  out.resize(size);
  char* p = out.data();
  std::memcpy(p, prefix.data(), prefix.size());
  p += prefix.size();
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    *p++ = 0;
    char digits[24];
    digits[0] = 'r';
    const size_t n = static_cast<size_t>(std::to_chars(digits + 1, digits + sizeof digits, r).ptr - digits);
    p = Put<int32_t>(p, static_cast<int32_t>(n));
    std::memcpy(p, digits, n);
    p += n;
    p = PutName(p, kValueNames[0], 2), p = Put<uint16_t>(p, 3), p = Put<int32_t>(p, row.id);
    p = PutName(p, kValueNames[1], 2), p = Put<uint16_t>(p, 20), p = Put<int64_t>(p, row.code);
    p = PutName(p, kValueNames[2], 2), p = Put<uint16_t>(p, 5), p = Put<double>(p, row.amount);
    p = PutName(p, kValueNames[3], 2), p = PutWide(p, row.name);
    p = PutName(p, kValueNames[4], 2), p = Put<uint16_t>(p, 7), p = Put<double>(p, row.created);
    p = PutName(p, kValueNames[5], 2), p = Put<uint16_t>(p, 11), p = Put<int32_t>(p, row.active ? -1 : 0);
    p = PutName(p, kValueNames[6], 2), p = Put<uint16_t>(p, 6), p = Put<double>(p, row.price);
    p = PutName(p, kValueNames[7], 2);
    p = row.note ? PutWide(p, *row.note) : Put<uint16_t>(p, 1);
    p = PutName(p, kValueNames[8], 2), p = Put<uint16_t>(p, 0x2011), p = Put<uint16_t>(p, 0x11), p = Put<int32_t>(p, 16);
    std::memcpy(p, row.hash.data(), 16);
    p += 16;
    p = PutName(p, kValueNames[9], 2), p = Put<uint16_t>(p, 2), p = Put<int32_t>(p, row.count);
    *p++ = 1;
  }
  *p++ = 1;
  if (p != out.data() + out.size()) std::abort();
}

struct Reader {
  const char* p;
  const char* end;
  template <class T>
  T Get() {
    if (end - p < static_cast<ptrdiff_t>(sizeof(T))) throw std::runtime_error("short");
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  void SkipText() { p += Get<int32_t>(); }
  void Value() {  // tag and name
    if (Get<uint8_t>() != 2) throw std::runtime_error("no value");
    SkipText();
  }
  std::string Wide() {
    const int32_t n = Get<int32_t>();
    if (end - p < 2 * n) throw std::runtime_error("short");
    std::string s(static_cast<size_t>(n), '\0');
    for (int32_t i = 0; i < n; ++i) s[static_cast<size_t>(i)] = p[2 * i];
    p += 2 * n;
    return s;
  }
};

void HandRead(const std::string& bytes, size_t prefixSize, std::vector<Row>& rows) {
  Reader in{bytes.data() + prefixSize, bytes.data() + bytes.size()};
  rows.clear();
  rows.reserve(kRows);
  for (int32_t r = 0; r < kRows; ++r) {
    Row& row = rows.emplace_back();
    if (in.Get<uint8_t>() != 0) throw std::runtime_error("no row");
    in.SkipText();
    in.Value(), in.Get<uint16_t>(), row.id = in.Get<int32_t>();
    in.Value(), in.Get<uint16_t>(), row.code = in.Get<int64_t>();
    in.Value(), in.Get<uint16_t>(), row.amount = in.Get<double>();
    in.Value(), in.Get<uint16_t>(), row.name = in.Wide();
    in.Value(), in.Get<uint16_t>(), row.created = in.Get<double>();
    in.Value(), in.Get<uint16_t>(), row.active = in.Get<int32_t>() != 0;
    in.Value(), in.Get<uint16_t>(), row.price = in.Get<double>();
    in.Value();
    if (in.Get<uint16_t>() != 1) row.note = in.Wide();
    in.Value(), in.Get<uint16_t>(), in.Get<uint16_t>(), in.Get<int32_t>();
    std::memcpy(row.hash.data(), in.p, 16), in.p += 16;
    in.Value(), in.Get<uint16_t>(), row.count = static_cast<int16_t>(in.Get<int32_t>());
    if (in.Get<uint8_t>() != 1) throw std::runtime_error("no row end");
  }
}

struct Fixture {
  RefPtr<TData> table = MakeTable();
  std::string bytes = [this] {
    TMemoryStream m;
    table->SaveToStream(m, dsfBinary);
    return m.ToString();
  }();
  // Signature, metadata and the start of the records list, before the first row.
  std::string prefix = [this] {
    const size_t at = bytes.find("records") + 7 + 4;
    return bytes.substr(0, at);
  }();
  std::vector<Row> rows = MakeRows();
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// Seconds per iteration of each repetition of each benchmark.
std::map<std::string, std::vector<double>>& Timings() {
  static std::map<std::string, std::vector<double>> t;
  return t;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class F>
void Measure(benchmark::State& state, const char* name, F&& body) {
  const size_t size = Shared().bytes.size();
  double total = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    body();
    total += ThreadSeconds() - start;
    ++n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
  if (n > 0) Timings()[name].push_back(total / static_cast<double>(n));
}

// The median of a benchmark's repetitions and each repetition's ratio to the anchor's
// repetition of the same turn number (the lowest and highest of those ratios).
struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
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

// The hand-written loops, each as the library runs: a fresh buffer or fresh rows each time.
void BM_HandWrittenWrite(benchmark::State& state) {
  Fixture& f = Shared();
  Measure(state, "loop write", [&] {
    std::string out;
    HandWrite(f.rows, f.prefix, out);
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_HandWrittenRead(benchmark::State& state) {
  Fixture& f = Shared();
  Measure(state, "loop read", [&] {
    std::vector<Row> rows;
    HandRead(f.bytes, f.prefix.size(), rows);
    benchmark::DoNotOptimize(rows.data());
  });
}

constexpr int kRepetitions = 11;
#define VELMORAN_TABULAR_BENCH(f) \
  BENCHMARK(f)->Unit(benchmark::kMillisecond)->MinTime(0.1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
VELMORAN_TABULAR_BENCH(BM_Memcpy);
VELMORAN_TABULAR_BENCH(BM_HandWrittenWrite);
VELMORAN_TABULAR_BENCH(BM_HandWrittenRead);
VELMORAN_TABULAR_BENCH(BM_TabularBinaryWrite);
VELMORAN_TABULAR_BENCH(BM_TabularBinaryRead);

}  // namespace

int main(int argc, char** argv) {
  const bool listOnly = ListsBenchmarksOnly(argc, argv);
  // The hand-written loop must produce the library's bytes exactly, or it is no anchor.
  if (!listOnly) {
    Fixture& f = Shared();
    std::string out;
    HandWrite(f.rows, f.prefix, out);
    if (out != f.bytes) {
      std::fprintf(stderr, "the hand-written loop does not write the library's bytes\n");
      return 1;
    }
  }
  MedianReporter reporter;
  if (!RunInterleaved(argc, argv, reporter)) return 1;
  if (listOnly) return 0;
  const double mb = static_cast<double>(Shared().bytes.size()) / 1e6;
  std::printf("\nTabular result: %d rows x %d columns, %.1f MB in the binary form; sizeof(Variant) = %zu bytes; "
              "processor time, medians of %d repetitions in random turns\n",
              kRows, kColumns, mb, sizeof(Variant), kRepetitions);
  const auto& t = Timings();
  auto times = [&t](const char* name) {
    const auto it = t.find(name);
    return it == t.end() ? std::vector<double>() : it->second;
  };
  const Spread floor = SpreadOf(times("memcpy"));
  for (const char* name : {"memcpy", "loop write", "loop read", "write", "read"}) {
    const Spread s = SpreadOf(times(name));
    if (s.median <= 0) continue;
    std::printf("  %-10s %9.1f MB/s  %8.2f ms (%.2f to %.2f)  %7.2fx memcpy", name, mb / s.median, s.median * 1e3,
                s.low * 1e3, s.high * 1e3, floor.median > 0 ? s.median / floor.median : 0);
    const char* loop = std::strcmp(name, "write") == 0 ? "loop write" : std::strcmp(name, "read") == 0 ? "loop read" : nullptr;
    if (loop && SpreadOf(times(loop)).median > 0) std::printf("  %5.2fx the hand-written loop", s.median / SpreadOf(times(loop)).median);
    std::printf("\n");
  }
  // The ratio to memcpy turn by turn: each repetition against the memcpy of the same number.
  for (const char* name : {"write", "read"}) {
    const std::vector<double> ours = times(name), anchor = times("memcpy");
    std::vector<double> ratios;
    for (size_t k = 0; k < ours.size() && k < anchor.size(); ++k)
      if (anchor[k] > 0) ratios.push_back(ours[k] / anchor[k]);
    const Spread r = SpreadOf(ratios);
    if (!ratios.empty())
      std::printf("  %-10s to memcpy repetition by repetition: median %.2fx (%.2f to %.2f)\n", name, r.median, r.low,
                  r.high);
  }
  return 0;
}
