#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/link_scan.h"

// A page's links as a scan without lines or anchors finds them, and the hash of its bytes,
// packed into a few bytes a link: a reader thread scans each page it reads ahead for a rename's
// first walk, and the walk's thread takes the scan from here instead of making it again.
namespace ts2 {

// Scans text (ScanPage without lines or anchors) and puts its links and, when it has any, its
// hash (ContentHash) into notes, cleared first.
void NoteLinks(std::string_view text, std::string& notes);

// Fills scan's links (its vectors cleared first, their capacity kept) and hash from notes that
// NoteLinks made; hash is left alone when the page has no links.
void TakeLinkNotes(std::string_view notes, PageScan& scan, std::uint64_t& hash);

}  // namespace ts2
