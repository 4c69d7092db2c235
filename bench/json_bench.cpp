// Writing and reading a list of 10,000 parameters in JSON, next to RapidJSON alone
// parsing the same text into its DOM and writing it back with its Writer; and reading a
// list of 1,000,000 parameters next to RapidJSON's DOM parse of that text. The benchmarks
// take turns in random order over 15 repetitions (the shared machine changes speed within
// a run), and the medians and their ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/serialization/json_text.h"
#include "common/model/parameters.h"
#include "common/serialization/serialization_helpers.h"
#include "bench/list_only.h"
#include "bench/median_reporter.h"

using namespace velmoran;

namespace {

constexpr int kCount = 10000;
constexpr int kLargeCount = 1000000;
// Used for writing and for reading, so the reader gets text in the form the writer produces.
constexpr TSerializationOptions kOptions = soPreferText | soJSON;

// The list mixes the kinds of value by index: 0 gets an integer, 1 a text, 2 the boolean true, 3
// an integer again. The kind is "key" for every fifth parameter, so parameter 5 has the value
// false and the kind "key".
RefPtr<TParameters> MakeList(int count = kCount) {
  RefPtr<TParameters> list(New<TParameters>());
  for (int i = 0; i < count; ++i) {
    auto* p = static_cast<TParameter*>(list->_Add());  // no name lookup: unique names
    p->SetName("param" + std::to_string(i));
    // The index is widened before the multiplication: in the large list, 999,999 * 7919 is
    // 7,918,992,081, which does not fit in 32 bits.
    if (i % 3 == 0)
      p->SetValue(Variant(static_cast<int64_t>(i) * 7919));
    else if (i % 3 == 1)
      p->SetValue(Variant("value number " + std::to_string(i)));
    else
      p->SetValue(Variant(i % 2 == 0));
    p->SetKind(i % 5 == 0 ? "key" : "");
  }
  return list;
}

// One text per count, written on first use and then shared, so both libraries parse the same
// bytes. References into a std::map stay valid when another count is added. The readers fetch
// their text before the timed loop, which keeps the writing out of their figures.
const std::string& Text(int count = kCount) {
  static std::map<int, std::string> texts;
  std::string& text = texts[count];
  if (text.empty()) text = ObjectToString(MakeList(count).get(), kOptions);
  return text;
}

void BM_VelmoranWrite(benchmark::State& state) {
  // Made once outside the loop, so only the conversion to text is timed.
  RefPtr<TParameters> list = MakeList();
  for (auto _ : state) {
    std::string text = ObjectToString(list.get(), kOptions);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_VelmoranRead(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    // A new list for each pass: creating the parameter objects and freeing them at the end of the
    // pass are both in the time, as the DOM's creation and release are for RapidJSON.
    RefPtr<TParameters> list(New<TParameters>());
    StringToObject(text, list.get(), kOptions);
    // Guards against a fast but incomplete read: a wrong count marks the benchmark as failed.
    if (list->Count() != kCount) state.SkipWithError("wrong count");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The parse into the document tree alone (without creating any object).
void BM_VelmoranParseOnly(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    TJsonDocument doc;
    doc.Parse(text);
    if (doc.Root()->Count != kCount) state.SkipWithError("wrong count");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_RapidJsonDomParse(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    // The error check must come first, because Size() may only be called on an array and a failed
    // parse does not leave one.
    if (doc.HasParseError() || doc.Size() != kCount) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_VelmoranReadLarge(benchmark::State& state) {
  // The first call builds a million parameters and writes them out, which happens here, before the
  // loop.
  const std::string& text = Text(kLargeCount);
  for (auto _ : state) {
    RefPtr<TParameters> list(New<TParameters>());
    StringToObject(text, list.get(), kOptions);
    if (list->Count() != kLargeCount) state.SkipWithError("wrong count");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_RapidJsonDomParseLarge(benchmark::State& state) {
  const std::string& text = Text(kLargeCount);
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || doc.Size() != kLargeCount) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_RapidJsonWriter(benchmark::State& state) {
  const std::string& text = Text();
  rapidjson::Document doc;
  // Parsed once before the loop, so the anchor times the writing alone.
  doc.Parse(text.data(), text.size());
  for (auto _ : state) {
    // The buffer is new in each pass, so its growth is part of the time, just as ObjectToString
    // returns a new string each time.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

constexpr int kRepetitions = 15;
// One set of options for both sides of a comparison. The function's name becomes the benchmark's
// name, which main uses as text to find the medians, so renaming a function means changing those
// strings too.
#define VELMORAN_JSON_BENCH(f) \
  BENCHMARK(f)->Unit(benchmark::kMillisecond)->MinTime(0.1)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
VELMORAN_JSON_BENCH(BM_VelmoranWrite);
VELMORAN_JSON_BENCH(BM_RapidJsonWriter);
VELMORAN_JSON_BENCH(BM_VelmoranRead);
VELMORAN_JSON_BENCH(BM_VelmoranParseOnly);
VELMORAN_JSON_BENCH(BM_RapidJsonDomParse);
VELMORAN_JSON_BENCH(BM_VelmoranReadLarge);
VELMORAN_JSON_BENCH(BM_RapidJsonDomParseLarge);

int main(int argc, char** argv) {
  MedianReporter reporter;
  if (!RunInterleaved(argc, argv, reporter)) return 1;
  if (ListsBenchmarksOnly(argc, argv)) return 0;
  // Prints one comparison, or nothing when either median is missing, as after a filter. The ratio
  // is ours divided by the anchor: 12 ms against 4 ms gives 3.00, so above 1 means slower than
  // RapidJSON.
  const auto line = [&](const char* what, const char* ours, const char* anchorName, const char* anchor) {
    const double a = reporter.Median(ours), b = reporter.Median(anchor);
    if (a > 0 && b > 0)
      std::printf("%s: %.3f ms (cv %.0f%%), %s: %.3f ms (cv %.0f%%), ratio %.2f; processor time %.3f and %.3f ms, "
                  "ratio %.2f\n",
                  what, a, reporter.Variation(ours) * 100, anchorName, b, reporter.Variation(anchor) * 100, a / b,
                  reporter.CpuMedian(ours), reporter.CpuMedian(anchor), reporter.CpuMedian(ours) / reporter.CpuMedian(anchor));
  };
  std::printf("\nmedians of %d repetitions, 10,000 parameters, %zu bytes of JSON\n", kRepetitions, Text().size());
  line("write", "BM_VelmoranWrite", "RapidJSON Writer", "BM_RapidJsonWriter");
  line("read into objects", "BM_VelmoranRead", "RapidJSON DOM parse", "BM_RapidJsonDomParse");
  // Uses the same anchor as the line before, so the difference between the two ratios shows what
  // creating the objects adds to the parse.
  line("parse alone", "BM_VelmoranParseOnly", "RapidJSON DOM parse", "BM_RapidJsonDomParse");
  // If a filter left the large benchmarks out, this call is the one that builds the large text,
  // only to print its size.
  std::printf("1,000,000 parameters, %zu bytes of JSON (aim for the read: ratio <= 2)\n", Text(kLargeCount).size());
  line("read into objects", "BM_VelmoranReadLarge", "RapidJSON DOM parse", "BM_RapidJsonDomParseLarge");
  return 0;
}
