#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "walk/job_state.h"

// The three sources of index entries in a page's text. Positions count from 0 here.
namespace ts2 {

// Adds an entry for every anchor of page: an A tag with a NAME, or without one an ID, each in
// any letter case and quoting; it is linked to page_link + "#" + that name. Its label is the
// anchor's own text up to its "</a>", tags removed and white space collapsed. An anchor with
// an empty label gives none, nor does one that another A tag or the page's end meets first.
void CollectAnchors(IndexTable& table, std::string_view page, std::string_view page_link);

// Returns text with its tags and comments removed and each run of white space made one space,
// none at either end: the label of an anchor's text.
std::string AnchorLabel(std::string_view text);

// Adds the keywords of every META tag whose NAME is KEYWORDS, from its CONTENT value; both in
// any letter case, quoting and order.
void CollectMetaKeywords(IndexTable& table, std::string_view page, std::string_view page_link);

// Splits a CONTENT value by commas and adds each piece, spaces trimmed, even an empty one.
void AddKeywords(IndexTable& table, std::string_view value, std::string_view page_link);

// Returns text without its leading and trailing spaces (code 32 only).
std::string TrimSpaces(std::string_view text);

// Adds the text of every region "<!-- Index -->" ... "<!-- /Index -->" that is not empty; a
// start marker without an end marker after it ends the scan.
void CollectRegions(IndexTable& table, std::string_view page, std::string_view page_link);

// Returns the text between the start marker at start_marker and the end marker at end_marker.
std::string RegionText(std::string_view page, std::size_t start_marker, std::size_t end_marker);

}  // namespace ts2
