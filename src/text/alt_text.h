#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "walk/job_host.h"
#include "walk/tool.h"

namespace ts2 {

inline constexpr std::string_view kLeafAlt = "<Leaf>";
inline constexpr std::string_view kSrcError = "Error in SRC parameter";

// Returns the text from the 1-based position up to, not including, the next ">" (or to the
// end of the text); a position beyond the end gives an empty text.
std::string_view TagBody(std::string_view text, std::int64_t position);

// Returns 1 if and only if the tag text holds a, l, t, "=" in a row, letters in any case.
int HasAltAttr(std::string_view tag);

// Returns the tag text unchanged when it holds an ALT attribute, else with
// ALT="default_alt" appended ("[...]" when enclose; the image's leaf name for "<Leaf>").
std::string AddAltText(std::string_view tag, std::string_view default_alt, bool enclose);

// Returns the value of the last s, r, c, "=" of the tag text (letters in any case; in double
// quotes, single quotes or none) behind its last backslash that is not its last character,
// with any double quote written &quot;; kSrcError when the tag holds no such run or the value
// is empty.
std::string SrcLeafName(std::string_view tag);

// Returns page with an ALT attribute added to every IMG tag that has none; the content of
// script, style, title and textarea elements and of CDATA sections is text, not tags.
std::string InsertAltText(std::string_view page, std::string_view default_alt, bool enclose);

// The per-file routine of code 2: gives every IMG tag of the page an ALT attribute.
void CheckAltText(Tool& tool, JobHost& host, const std::string& path);

}  // namespace ts2
