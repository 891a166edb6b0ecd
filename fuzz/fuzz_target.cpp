/*
 * Keeps the table that pairs each corpus name with its target function, and routes every failed
 * check through one replaceable handler.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace ts2::fuzz {
namespace {

void AbortOnFailure(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
  std::abort();
}

// Never null, because SetFailureHandler turns null into the aborting default, so Fail calls it
// unchecked.
FailureHandler g_handler = AbortOnFailure;

}  // namespace

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"find_replace", FuzzFindReplace}, {"search_codes", FuzzSearchCodes},
      {"tag_case", FuzzTagCase},         {"alt_text", FuzzAltText},
      {"new_lines", FuzzNewLines},       {"stamps", FuzzStamps},
      {"index", FuzzIndex},              {"template", FuzzTemplate},
      {"choices", FuzzChoices},          {"links", FuzzLinks},
      {"link_scan", FuzzLinkScan},
  };
  return targets;
}

void SetFailureHandler(FailureHandler handler) {
  g_handler = handler != nullptr ? handler : AbortOnFailure;
}

// Returns if the handler does, so a target must itself stop before using a value that failed its
// check.
void Fail(const char* property, const char* file, int line) { g_handler(property, file, line); }

}  // namespace ts2::fuzz
