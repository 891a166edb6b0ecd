// Throughput of the pure page transforms on real pages, in bytes of page text per second.
//
//   bench_transforms --site=DIR [--sample-mb=N] [Google Benchmark flags]
//
// The pages are read once, as ReadPage gives them (trailing line breaks removed), from an
// even sample of the site's pages of about N MB (default 8), so that every benchmark sees
// the same mix of page sizes, break forms and tag styles as the site.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "lists/index.h"
#include "lists/index_collect.h"
#include "lists/index_table.h"
#include "lists/links.h"
#include "lists/list_pages.h"
#include "lists/validation_page.h"
#include "platform/ascii.h"
#include "preview/diff_sink.h"
#include "preview/unified_diff.h"
#include "settings/prefs.h"
#include "stamps/stamps.h"
#include "text/alt_text.h"
#include "text/case.h"
#include "text/find_replace.h"
#include "text/new_lines.h"
#include "text/tag_case.h"
#include "walk/page_ending.h"
#include "walk/page_io.h"

namespace {

struct Page {
  std::string link;  // below the site root, "/" separated
  std::string text;
  std::string ending;  // the trailing breaks ReadPage took off
};

std::vector<Page> g_pages;
std::int64_t g_bytes = 0;

bool IsPageName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return ts2::AsciiUpper(c); });
  return name.find(".HTM") != std::string::npos ||
         (name.size() >= 4 && name.compare(name.size() - 4, 4, ".TXT") == 0);
}

bool LoadPages(const std::string& site, std::int64_t budget) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(site, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error) && IsPageName(it->path().filename().string())) {
      paths.push_back(it->path());
    }
  }
  if (error || paths.empty()) return false;
  std::sort(paths.begin(), paths.end());
  std::int64_t total = 0;
  for (const auto& path : paths) total += static_cast<std::int64_t>(std::filesystem::file_size(path));
  // Every step-th page, so that the sample spans the whole tree.
  std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(total / std::max<std::int64_t>(budget, 1)));
  for (std::size_t i = 0; i < paths.size(); i += step) {
    std::ifstream in(paths[i], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string ending = text;
    ts2::StripTrailingBreaks(text);
    ending.erase(0, text.size());
    std::string link = std::filesystem::relative(paths[i], site).generic_string();
    g_bytes += static_cast<std::int64_t>(text.size());
    g_pages.push_back({std::move(link), std::move(text), std::move(ending)});
  }
  return true;
}

// Runs transform over every sampled page per iteration and reports pages per second, and page
// bytes per second unless the transform only looks at the page's link.
void OverPages(benchmark::State& state, const std::function<std::size_t(const Page&)>& transform,
               bool reads_text) {
  std::size_t sink = 0;
  for (auto _ : state) {
    for (const Page& page : g_pages) sink += transform(page);
    benchmark::DoNotOptimize(sink);
  }
  auto iterations = static_cast<std::int64_t>(state.iterations());
  if (reads_text) state.SetBytesProcessed(iterations * g_bytes);
  state.SetItemsProcessed(iterations * static_cast<std::int64_t>(g_pages.size()));
}

void Register(const std::string& name, std::function<std::size_t(const Page&)> transform,
              bool reads_text = true) {
  benchmark::RegisterBenchmark(name.c_str(), [transform, reads_text](benchmark::State& state) {
    OverPages(state, transform, reads_text);
  })->Unit(benchmark::kMillisecond);
}

// Takes the preview's text and keeps only its length, as a pipe to a pager would cost nothing.
class CountingSink final : public ts2::DiffSink {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes.size(); }
  std::size_t bytes_ = 0;
};

// The preview's diff of every sampled page against the page as a job rewrites it, made once
// before timing: the old bytes as they are on disk, the new ones as the job would write them.
// Bytes per second count the old pages' bytes.
void RegisterPreview(const std::string& name, const std::function<std::string(const Page&)>& job) {
  benchmark::RegisterBenchmark(name.c_str(), [job](benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::int64_t bytes = 0;
    std::int64_t changed = 0;
    for (const Page& page : g_pages) {
      std::string new_text = job(page);
      if (new_text != page.text) ++changed;
      std::string_view ending = ts2::PageEnding(new_text, page.ending);
      pairs.emplace_back(page.text + page.ending, new_text == page.text ? page.text + page.ending
                                                                         : new_text + std::string(ending));
      bytes += static_cast<std::int64_t>(pairs.back().first.size());
    }
    CountingSink sink;
    ts2::DiffCounts total;
    for (auto _ : state) {
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const ts2::DiffCounts counts = ts2::WritePageDiff(g_pages[i].link, pairs[i].first, pairs[i].second, sink);
        total.insertions += counts.insertions;
      }
      benchmark::DoNotOptimize(sink.bytes_);
    }
    auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * bytes);
    state.SetItemsProcessed(iterations * static_cast<std::int64_t>(pairs.size()));
    state.counters["changed_pages"] = static_cast<double>(changed);
    state.counters["out_MB"] = static_cast<double>(sink.bytes_) / 1e6 / static_cast<double>(iterations);
  })->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
  // Case routines and search codes (text/case).
  for (int mode : {1, 2}) {
    Register("ConvertCase/mode:" + std::to_string(mode),
             [mode](const Page& p) { return ts2::ConvertCase(p.text, mode).size(); });
  }
  Register("ExpandSearchCodes", [](const Page& p) { return ts2::ExpandSearchCodes(p.text).size(); });

  // Find and replace: the four selectors case_sens + 2 * allow_wilds, on the site's word.
  struct Selector {
    const char* name;
    std::int64_t case_sens;
    std::int64_t wilds;
    const char* find;
  };
  for (Selector s : {Selector{"literal_case", 1, 0, "Widgets"}, Selector{"literal_nocase", 0, 0, "Widgets"},
                     Selector{"wild_case", 1, 1, "Wid*ts"}, Selector{"wild_nocase", 0, 1, "Wid*ts"},
                     Selector{"literal_absent", 1, 0, "Zyxwvut"}}) {
    Register(std::string("FindReplaceText/") + s.name, [s](const Page& p) {
      return ts2::FindReplaceText(p.text, s.find, "Gadgets", s.case_sens, s.wilds).size();
    });
  }

  // Tag case, ALT text, line breaks.
  for (auto [target, name_only] : {std::pair{1, false}, std::pair{2, false}, std::pair{1, true}}) {
    Register("ConvertTags/target:" + std::to_string(target) + (name_only ? "/name_only" : ""),
             [target = target, name_only = name_only](const Page& p) {
               return ts2::ConvertTags(p.text, target, name_only).size();
             });
  }
  for (const char* alt : {"Image", "<Leaf>"}) {
    Register(std::string("InsertAltText/") + alt,
             [alt](const Page& p) { return ts2::InsertAltText(p.text, alt, false).size(); });
  }
  for (int format : {0, 1, 2, 3}) {
    Register("ConvertBreaks/format:" + std::to_string(format),
             [format](const Page& p) { return ts2::ConvertBreaks(p.text, format).size(); });
  }

  // Stamps: the marker scan and region rewrite, with a fixed value so no disk is touched.
  for (std::string_view name : {ts2::kSizeStampName, ts2::kDateStampName}) {
    Register("ReplaceStamps/" + std::string(name), [name](const Page& p) {
      ts2::StampValueSource value = [](std::string_view) { return std::string("12 Kbytes"); };
      return ts2::ReplaceStamps(p.text, name, value).size();
    });
  }

  // Index collectors, into a table emptied for every page, and the whole index of a page
  // with every source on; and the list lines of one page each.
  using Collector = void (*)(ts2::IndexTable&, std::string_view, std::string_view);
  for (auto [name, collect] : {std::pair<const char*, Collector>{"CollectAnchors", ts2::CollectAnchors},
                               std::pair<const char*, Collector>{"CollectMetaKeywords", ts2::CollectMetaKeywords},
                               std::pair<const char*, Collector>{"CollectRegions", ts2::CollectRegions}}) {
    Register(name, [collect = collect](const Page& p) {
      ts2::IndexTable table;
      collect(table, p.text, p.link);
      return static_cast<std::size_t>(table.Count);
    });
  }
  Register("CollectIndexOfText/all_sources", [](const Page& p) {
    static ts2::Prefs prefs = [] {
      ts2::Prefs all;
      all.IdxAnc = 1;
      all.IdxIdx = 1;
      all.IdxMet = 1;
      return all;
    }();
    ts2::IndexTable table;
    ts2::CollectIndexOfText(prefs, table, p.text, p.link);
    return static_cast<std::size_t>(table.Count);
  });
  // The whole site's index in one table, as the index job builds it: insertion cost grows
  // with the table, so this is the figure to watch for a quadratic path.
  benchmark::RegisterBenchmark("CollectIndexOfText/one_table", [](benchmark::State& state) {
    ts2::Prefs prefs;
    prefs.IdxMet = 1;
    for (auto _ : state) {
      ts2::IndexTable table;
      for (const Page& p : g_pages) ts2::CollectIndexOfText(prefs, table, p.text, p.link);
      benchmark::DoNotOptimize(table.Count);
      state.counters["entries"] = static_cast<double>(table.Count);
    }
    auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * g_bytes);
    state.SetItemsProcessed(iterations * static_cast<std::int64_t>(g_pages.size()));
  })->Unit(benchmark::kMillisecond);

  // The preview: diffing each page against what a job makes of it.
  RegisterPreview("PreviewDiff/find_replace", [](const Page& p) {
    return ts2::FindReplaceText(p.text, "Widgets", "Gadgets", 1, 0);
  });
  RegisterPreview("PreviewDiff/stamp", [](const Page& p) {
    ts2::StampValueSource value = [](std::string_view) { return std::string("12 Kbytes"); };
    return ts2::ReplaceStamps(p.text, ts2::kSizeStampName, value);
  });
  RegisterPreview("PreviewDiff/crlf_every_line", [](const Page& p) { return ts2::ConvertBreaks(p.text, ts2::kCrLf); });

  Register(
      "FileListLine", [](const Page& p) { return ts2::FileListLine("   <LI>", p.link).size(); },
      false);
  Register(
      "ValidationLine",
      [](const Page& p) {
        static const ts2::Prefs prefs;
        return ts2::ValidationLine(prefs, "/" + p.link, "05 January, 2001").size();
      },
      false);
}

}  // namespace

int main(int argc, char** argv) {
  std::string site;
  std::int64_t sample_mb = 8;
  if (const char* env = std::getenv("TS2_BENCH_SITE")) site = env;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.rfind("--site=", 0) == 0) {
      site = std::string(arg.substr(7));
    } else if (arg.rfind("--sample-mb=", 0) == 0) {
      sample_mb = std::strtoll(argv[i] + 12, nullptr, 10);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (site.empty() || !LoadPages(site, sample_mb * 1000 * 1000)) {
    std::fputs("usage: bench_transforms --site=DIR [--sample-mb=N] [benchmark flags]\n"
               "  DIR must hold pages (*.htm*, *.txt); bench/run passes the made site.\n",
               stderr);
    return 2;
  }
  std::printf("%zu pages, %.1f MB of page text from %s\n", g_pages.size(),
              static_cast<double>(g_bytes) / 1e6, site.c_str());
  RegisterAll();
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
