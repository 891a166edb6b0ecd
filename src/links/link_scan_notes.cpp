/*
 * Packs the links that one scan of a page finds into a string, and unpacks them into a scan again.
 * The notes begin with the page's content hash, and each link follows as two packed numbers and
 * two raw bytes. No count is stored: the end of the notes ends the list, so both functions must
 * handle the same fields in the same order.
 */
#include "links/link_scan_notes.h"

#include "platform/content_hash.h"
#include "platform/packed_number.h"

namespace ts2 {

void NoteLinks(std::string_view text, std::string& notes) {
  notes.clear();
  PageScan scan;
  ScanOptions options;
  options.lines = false;
  ScanPage(text, options, scan);
  if (scan.links.empty()) return;
  PutPackedNumber(notes, ContentHash(text));
  std::size_t previous = 0;
  for (const LinkSpan& link : scan.links) {
    // In page order: each link's place as its distance from the one before.
    PutPackedNumber(notes, link.offset - previous);
    PutPackedNumber(notes, link.length);
    notes += static_cast<char>(link.kind);
    notes += link.quote;
    previous = link.offset;
  }
}

void TakeLinkNotes(std::string_view notes, PageScan& scan, std::uint64_t& hash) {
  scan.links.clear();
  scan.anchors.clear();
  if (notes.empty()) return;
  std::size_t at = 0;
  hash = TakePackedNumber(notes, at);
  std::size_t previous = 0;
  while (at < notes.size()) {
    LinkSpan link;
    // Offsets 10 and 25 were packed as 10 and 15, so adding the previous offset gives 25 back.
    link.offset = previous + TakePackedNumber(notes, at);
    link.length = TakePackedNumber(notes, at);
    link.kind = static_cast<LinkKind>(notes[at++]);
    link.quote = notes[at++];
    previous = link.offset;
    scan.links.push_back(link);
  }
}

}  // namespace ts2
