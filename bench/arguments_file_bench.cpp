// The check of a large JSON arguments file by velmoran.command (-in): the file is opened as
// a regular file, read, decoded and checked to be one JSON value, next to RapidJSON alone
// reading the same file and parsing it into its DOM. Files of 2 and 8 MB show how the
// check grows with the size. The four take turns in random order over 15 repetitions, and
// the medians and their ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>

#include "bench/list_only.h"
#include "bench/median_reporter.h"
#include "programs/velmoran_command/command_line.h"

using namespace velmoran;

namespace {

constexpr size_t kMB = 1000 * 1000;

// An arguments file of about `size` bytes: numbers, rows of mixed values, records and texts
// with escapes and accented letters.
std::string ArgumentsText(size_t size) {
  std::string text = "{\"count\":3,\"values\":[";
  for (int i = 0; text.size() < size / 4; ++i) text += (i ? "," : "") + std::to_string(i * 7919 % 100000);
  text += "],\"rows\":[";
  for (int i = 0; text.size() < size / 2; ++i)
    text += (i ? ",[" : "[") + std::to_string(i) + ",\"row " + std::to_string(i) + "\",[true,null,1.5e3]]";
  text += "],\"records\":[";
  for (int i = 0; text.size() < size * 3 / 4; ++i)
    text += (i ? ",{" : "{") + std::string("\"id\":") + std::to_string(i) + ",\"name\":\"Zürich \\u00e9 " +
            std::to_string(i) + "\",\"tags\":[\"a\",\"b\\n\"]}";
  text += "],\"texts\":[";
  for (int i = 0; text.size() < size; ++i) text += (i ? ",\"" : "\"") + std::string(200, 'x') + "\\t\\\"end\"";
  text += "]}";
  return text;
}

// The file of that size, written once.
const std::string& File(size_t size) {
  static std::string small, large;
  std::string& name = size == 2 * kMB ? small : large;
  if (name.empty()) {
    name = "/tmp/velmoran-bench-arguments-" + std::to_string(getpid()) + "-" + std::to_string(size / kMB) + ".json";
    std::ofstream(name, std::ios::binary) << ArgumentsText(size);
  }
  return name;
}

int64_t FileSize(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  return static_cast<int64_t>(in.tellg());
}

void BM_VelmoranCheck(benchmark::State& state, size_t size) {
  const std::string& file = File(size);
  for (auto _ : state) {
    const std::string complaint = CheckArgumentsFile(file);
    if (!complaint.empty()) state.SkipWithError(complaint.c_str());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(file));
}

void BM_RapidJsonReadAndParse(benchmark::State& state, size_t size) {
  const std::string& file = File(size);
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string text(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * FileSize(file));
}

}  // namespace

constexpr int kRepetitions = 15;
#define VELMORAN_ARGUMENTS_BENCH(f, name, size)                                                              \
  BENCHMARK_CAPTURE(f, name, size)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(kRepetitions) \
      ->ReportAggregatesOnly(true)
VELMORAN_ARGUMENTS_BENCH(BM_VelmoranCheck, 2MB, 2 * kMB);
VELMORAN_ARGUMENTS_BENCH(BM_VelmoranCheck, 8MB, 8 * kMB);
VELMORAN_ARGUMENTS_BENCH(BM_RapidJsonReadAndParse, 2MB, 2 * kMB);
VELMORAN_ARGUMENTS_BENCH(BM_RapidJsonReadAndParse, 8MB, 8 * kMB);

int main(int argc, char** argv) {
  MedianReporter reporter;
  if (!RunInterleaved(argc, argv, reporter)) return 1;
  if (ListsBenchmarksOnly(argc, argv)) return 0;
  const double small = reporter.Median("BM_VelmoranCheck/2MB"), large = reporter.Median("BM_VelmoranCheck/8MB");
  const double anchorSmall = reporter.Median("BM_RapidJsonReadAndParse/2MB");
  const double anchorLarge = reporter.Median("BM_RapidJsonReadAndParse/8MB");
  std::printf("\nmedians of %d repetitions, arguments files of %lld and %lld bytes\n", kRepetitions,
              static_cast<long long>(FileSize(File(2 * kMB))), static_cast<long long>(FileSize(File(8 * kMB))));
  if (small > 0 && large > 0 && anchorSmall > 0 && anchorLarge > 0) {
    std::printf("check of the 8 MB file: %.3f ms, RapidJSON read and DOM parse: %.3f ms, ratio %.2f\n", large,
                anchorLarge, large / anchorLarge);
    std::printf("check of the 2 MB file: %.3f ms, RapidJSON read and DOM parse: %.3f ms, ratio %.2f\n", small,
                anchorSmall, small / anchorSmall);
    std::printf("coefficients of variation: check %.0f%% and %.0f%%, RapidJSON %.0f%% and %.0f%%\n",
                reporter.Variation("BM_VelmoranCheck/2MB") * 100, reporter.Variation("BM_VelmoranCheck/8MB") * 100,
                reporter.Variation("BM_RapidJsonReadAndParse/2MB") * 100,
                reporter.Variation("BM_RapidJsonReadAndParse/8MB") * 100);
    std::printf("growth from 2 to 8 MB: check %.2fx, RapidJSON %.2fx\n", large / small, anchorLarge / anchorSmall);
  }
  std::remove(File(2 * kMB).c_str());
  std::remove(File(8 * kMB).c_str());
  return 0;
}
