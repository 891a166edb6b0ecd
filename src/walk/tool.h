#pragma once

#include <cstdint>
#include <string>

#include "platform/direct_store.h"
#include "platform/page_store.h"
#include "settings/prefs.h"
#include "walk/job_state.h"

namespace ts2 {

// Files and bytes per kind of file; cleared by each statistics command.
struct StatTotals {
  std::int64_t q_htm = 0;
  std::int64_t s_htm = 0;
  std::int64_t q_jpg = 0;
  std::int64_t s_jpg = 0;
  std::int64_t q_gif = 0;
  std::int64_t s_gif = 0;
  std::int64_t q_png = 0;
  std::int64_t s_png = 0;
  std::int64_t q_arc = 0;
  std::int64_t s_arc = 0;
  std::int64_t q_zip = 0;
  std::int64_t s_zip = 0;
  std::int64_t q_oth = 0;
  std::int64_t s_oth = 0;
};

// Everything that lives for the whole run; owned by the front end and passed down.
struct Tool {
  Prefs prefs;
  std::string AppPath;
  StatTotals stats;
  JobState job;
  // The running command's view of its pages, which every page is read and written through:
  // the command (process/) sets its journal here for its run. While none is set, pages go
  // straight to disk through direct.
  PageStore* store = nullptr;
  DirectPageStore direct;

  // Returns the store that pages go through now.
  PageStore& Store() { return store != nullptr ? *store : direct; }
};

}  // namespace ts2
