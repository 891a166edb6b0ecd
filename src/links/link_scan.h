#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ts2 {

// Where a link stands in its tag.
enum class LinkKind : std::uint8_t {
  kHref,      // HREF of a, area, link, img, script, frame, iframe, embed, source
  kSrc,       // SRC of the same tags
  kData,      // DATA of object
  kAction,    // ACTION of form
  kStyleUrl,  // url(...) inside a STYLE attribute of any tag
  kBase,      // HREF of base: where the page's relative links start from
};

// One link as the page writes it: the bytes of its text in the page, without the quotes
// around it and without the white space at either end, which a browser drops.
struct LinkSpan {
  std::size_t offset = 0;  // of its first byte in the page
  std::size_t length = 0;
  std::int64_t line = 0;   // of its first byte, from 1, when asked for (see ScanOptions)
  LinkKind kind = LinkKind::kHref;
  char quote = 0;          // the quote around the value ('"' or '\''), or 0 for none
};

// The text of an ID attribute of any tag, or of a NAME attribute of an A tag: what a
// #fragment can name. Only the bytes of the value; character references still in it.
struct AnchorSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// What one scan of a page finds.
struct PageScan {
  std::vector<LinkSpan> links;      // in page order, base links among them
  std::vector<AnchorSpan> anchors;  // in page order; filled only when asked for
};

// What a scan finds beside the links and their places.
struct ScanOptions {
  bool anchors = false;  // the anchors too
  bool lines = true;     // the line of each link; a check that needs few of them counts
                         // those itself with a LineCounter, which costs less
};

// Scans the tags of page once, as a browser reads them: tag and attribute names in any letter
// case, values in double, single or no quotes; comments, declarations and the text of script,
// style, title, textarea and xmp elements hold no tags; a tag that the page's end cuts off
// counts for nothing; of two attributes of the same name in a tag only the first counts.
// Fills scan with every link (see LinkKind) and what options ask for, in page order. scan's
// vectors are cleared first, their capacity kept.
void ScanPage(std::string_view page, const ScanOptions& options, PageScan& scan);

// Counts the lines of a text up to offsets asked for in rising order. A line break is CR LF,
// LF CR, a lone CR or a lone LF, as everywhere in the program.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text);

  // Returns the line, from 1, of the byte at offset; offset is not below the one asked last.
  std::int64_t LineAt(std::size_t offset);

 private:
  std::size_t Find(char c, std::size_t from) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  std::size_t cr_;  // the next CR and LF from pos_ on, each searched again only once passed
  std::size_t lf_;
};

// Returns the text of a span in the page.
inline std::string_view SpanText(std::string_view page, std::size_t offset, std::size_t length) {
  return page.substr(offset, length);
}

}  // namespace ts2
