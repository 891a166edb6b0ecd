#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "walk/job_state.h"

// The three sources of index entries in a page's text. Positions count from 0 here.
namespace ts2 {

// Adds an entry for every named anchor "<A NAME="name">text</A>" of page, linked to
// page_link + "#" + name; an anchor with empty text gives none.
void CollectAnchors(IndexTable& table, std::string_view page, std::string_view page_link);

// Returns true if and only if the 8 bytes from pos, letters upper-cased, are "<A NAME=".
bool IsAnchorAt(std::string_view page, std::size_t pos);

// Returns the text from start up to the first ">" or double quote, or to the end of page.
std::string AnchorName(std::string_view page, std::size_t start);

// Returns the text from start up to the first "</A>" after it, or when there is none the first
// "</a>"; empty when neither follows.
std::string AnchorText(std::string_view page, std::size_t start);

// Adds the keywords of every "<META NAME="KEYWORDS" CONTENT="..." tag (any letter case).
void CollectMetaKeywords(IndexTable& table, std::string_view page, std::string_view page_link);

// Splits the CONTENT value at start by commas and adds each piece, spaces trimmed, even empty.
void AddKeywords(IndexTable& table, std::string_view page, std::size_t start,
                 std::string_view page_link);

// Returns the text from start up to the nearer of a double quote and ">", or to the end of page.
std::string ContentValue(std::string_view page, std::size_t start);

// Returns text without its leading and trailing spaces (code 32 only).
std::string TrimSpaces(std::string_view text);

// Adds the text of every region "<!-- Index -->" ... "<!-- /Index -->" that is not empty; a
// start marker without an end marker after it ends the scan.
void CollectRegions(IndexTable& table, std::string_view page, std::string_view page_link);

// Returns the text between the start marker at start_marker and the end marker at end_marker.
std::string RegionText(std::string_view page, std::size_t start_marker, std::size_t end_marker);

}  // namespace ts2
