#include "links/link_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace ts2 {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// What a byte ends or is, in the states of the tag scan: one table lookup instead of a row
// of comparisons, for the loops that run over every byte of a tag.
enum ByteClass : std::uint8_t {
  kSpace = 1,          // tab, LF, FF, CR, space
  kEndsTagName = 2,    // a space, "/" or ">"
  kEndsAttribute = 4,  // a space, "/", ">" or "="
  kEndsUnquoted = 8,   // a space or ">"
  kBeforeName = 16,    // a space or "/": passed over before an attribute's name
};

constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (char c : {'\t', '\n', '\f', '\r', ' '}) {
    classes[static_cast<unsigned char>(c)] =
        kSpace | kEndsTagName | kEndsAttribute | kEndsUnquoted | kBeforeName;
  }
  classes['/'] = kEndsTagName | kEndsAttribute | kBeforeName;
  classes['>'] = kEndsTagName | kEndsAttribute | kEndsUnquoted;
  classes['='] = kEndsAttribute;
  return classes;
}();

bool Is(char c, std::uint8_t classes) {
  return (kByteClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
bool IsSpace(char c) { return Is(c, kSpace); }
// A browser drops these from either end of a link: C0 controls and the space.
bool IsDropped(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool IsAsciiLetter(char c) {
  return static_cast<unsigned char>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26;
}
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsCssNameChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Returns true if and only if text equals lower once its ASCII letters are lowered.
bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

// What a tag's name makes of its attributes and of the text after it.
struct TagRole {
  bool href_src = false;  // HREF and SRC are links
  bool anchor_name = false;  // NAME is an anchor (A)
  bool data = false;      // DATA is a link (OBJECT)
  bool action = false;    // ACTION is a link (FORM)
  bool base = false;      // HREF is the page's base (BASE)
  bool raw_text = false;  // the text up to the end tag holds no tags
  bool rest_is_text = false;  // PLAINTEXT: no tag ever after it
};

TagRole RoleOf(std::string_view name) {
  TagRole role;
  // Most tags of a page (p, td, li, b, h2, br) are passed over by their length alone.
  auto is = [&](std::string_view lower) { return EqualsLower(name, lower); };
  switch (name.size()) {
    case 1:
      role.href_src = role.anchor_name = is("a");
      break;
    case 3:
      role.href_src = is("img");
      role.raw_text = is("xmp");
      break;
    case 4:
      role.href_src = is("link") || is("area");
      role.action = is("form");
      role.base = is("base");
      break;
    case 5:
      role.href_src = is("frame") || is("embed");
      role.raw_text = is("style") || is("title");
      break;
    case 6:
      role.href_src = is("iframe") || is("source") || is("script");
      role.raw_text = is("script");
      role.data = is("object");
      break;
    case 8:
      role.raw_text = is("textarea");
      break;
    case 9:
      role.rest_is_text = is("plaintext");
      break;
    default:
      break;
  }
  return role;
}

// The attributes the scan looks at, one bit each, so that a second of a name is passed over.
constexpr unsigned kHrefBit = 1;
constexpr unsigned kSrcBit = 2;
constexpr unsigned kDataBit = 4;
constexpr unsigned kActionBit = 8;
constexpr unsigned kStyleBit = 16;
constexpr unsigned kIdBit = 32;
constexpr unsigned kNameBit = 64;

unsigned AttributeOf(std::string_view name) {
  switch (name.size()) {
    case 2:
      return EqualsLower(name, "id") ? kIdBit : 0;
    case 3:
      return EqualsLower(name, "src") ? kSrcBit : 0;
    case 4:
      return EqualsLower(name, "href")   ? kHrefBit
             : EqualsLower(name, "data") ? kDataBit
             : EqualsLower(name, "name") ? kNameBit
                                         : 0;
    case 5:
      return EqualsLower(name, "style") ? kStyleBit : 0;
    case 6:
      return EqualsLower(name, "action") ? kActionBit : 0;
    default:
      return 0;
  }
}

class Scanner {
 public:
  Scanner(std::string_view page, bool with_anchors, PageScan& scan)
      : page_(page), d_(page.data()), n_(page.size()), with_anchors_(with_anchors), scan_(scan) {}

  // The scan of the tags; the links' lines are not counted.

  void Run() {
    std::size_t i = 0;
    while (i < n_) {
      const void* found = std::memchr(d_ + i, '<', n_ - i);
      if (found == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const char*>(found) - d_);
      if (i + 1 >= n_) break;
      const char c = d_[i + 1];
      if (IsAsciiLetter(c)) {
        TagRole role;
        std::string_view name;
        i = Tag(i + 1, true, role, name);
        if (i == kNone || role.rest_is_text) break;
        if (role.raw_text) i = EndOfRawText(i, name);
      } else if (c == '/') {
        if (i + 2 < n_ && IsAsciiLetter(d_[i + 2])) {
          TagRole role;
          std::string_view name;
          i = Tag(i + 2, false, role, name);
          if (i == kNone) break;
        } else {
          i = After('>', i + 2);  // "</>" is dropped, anything else is a bogus comment
        }
      } else if (c == '!') {
        i = page_.compare(i, 4, "<!--") == 0 ? EndOfComment(i) : After('>', i + 2);
      } else if (c == '?') {
        i = After('>', i + 2);
      } else {
        ++i;  // a "<" that starts no tag is text
      }
    }
  }

 private:
  // The position after the next c from from on, or the page's end.
  std::size_t After(char c, std::size_t from) const {
    if (from >= n_) return n_;
    const void* found = std::memchr(d_ + from, c, n_ - from);
    return found == nullptr ? n_
                            : static_cast<std::size_t>(static_cast<const char*>(found) - d_) + 1;
  }

  // at is the "<" of "<!--". "<!-->" and "<!--->" end at once, so the "-->" is looked for from
  // the first "-" on; a comment that is never closed runs to the page's end.
  std::size_t EndOfComment(std::size_t at) const {
    std::size_t end = page_.find("-->", at + 2);
    return end == kNone ? n_ : end + 3;
  }

  // from is just after the start tag of a raw text element called name: returns where its end
  // tag starts ("</" + name + a space, "/" or ">"), or the page's end.
  std::size_t EndOfRawText(std::size_t from, std::string_view name) {
    lower_name_.assign(name);
    for (char& c : lower_name_) c = LowerAscii(c);
    std::size_t i = from;
    while (i < n_) {
      const void* found = std::memchr(d_ + i, '<', n_ - i);
      if (found == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const char*>(found) - d_);
      const std::size_t after_name = i + 2 + name.size();
      if (after_name < n_ && d_[i + 1] == '/' &&
          EqualsLower(page_.substr(i + 2, name.size()), lower_name_) &&
          Is(d_[after_name], kEndsTagName)) {
        return i;
      }
      ++i;
    }
    return n_;
  }

  // Reads the tag whose name starts at at, through its ">"; returns the position after it,
  // or kNone when the page ends inside the tag, which then counts for nothing.
  std::size_t Tag(std::size_t at, bool start, TagRole& role, std::string_view& name) {
    std::size_t j = at;
    while (j < n_ && !Is(d_[j], kEndsTagName)) ++j;
    name = page_.substr(at, j - at);
    if (start) role = RoleOf(name);
    const std::size_t links_before = scan_.links.size();
    const std::size_t anchors_before = scan_.anchors.size();
    auto cut_off = [&] {
      scan_.links.resize(links_before);
      scan_.anchors.resize(anchors_before);
      return kNone;
    };
    unsigned seen = 0;
    while (true) {
      while (j < n_ && Is(d_[j], kBeforeName)) ++j;
      if (j >= n_) return cut_off();
      if (d_[j] == '>') return j + 1;
      // An attribute name may begin with "=", and runs to a space, "/", ">" or "=".
      const std::size_t name_at = j++;
      while (j < n_ && !Is(d_[j], kEndsAttribute)) ++j;
      const std::string_view attribute = page_.substr(name_at, j - name_at);
      while (j < n_ && IsSpace(d_[j])) ++j;
      if (j >= n_) return cut_off();
      if (d_[j] != '=') continue;  // no value: what follows is looked at as the next name
      ++j;
      while (j < n_ && IsSpace(d_[j])) ++j;
      if (j >= n_) return cut_off();
      std::size_t value_at = j;
      std::size_t value_end = j;
      char quote = 0;
      if (d_[j] == '"' || d_[j] == '\'') {
        quote = d_[j];
        value_at = j + 1;
        const void* close = std::memchr(d_ + value_at, quote, n_ - value_at);
        if (close == nullptr) return cut_off();
        value_end = static_cast<std::size_t>(static_cast<const char*>(close) - d_);
        j = value_end + 1;
      } else if (d_[j] == '>') {
        return j + 1;  // "href=>": an empty value that names nothing
      } else {
        while (j < n_ && !Is(d_[j], kEndsUnquoted)) ++j;
        if (j >= n_) return cut_off();
        value_end = j;
      }
      if (!start) continue;
      const unsigned bit = AttributeOf(attribute);
      if (bit == 0 || (seen & bit) != 0) continue;
      seen |= bit;
      Attribute(role, bit, value_at, value_end, quote);
    }
  }

  void Attribute(const TagRole& role, unsigned bit, std::size_t at, std::size_t end, char quote) {
    switch (bit) {
      case kHrefBit:
        if (role.href_src) AddLink(LinkKind::kHref, at, end, quote);
        if (role.base) AddLink(LinkKind::kBase, at, end, quote);
        break;
      case kSrcBit:
        if (role.href_src) AddLink(LinkKind::kSrc, at, end, quote);
        break;
      case kDataBit:
        if (role.data) AddLink(LinkKind::kData, at, end, quote);
        break;
      case kActionBit:
        if (role.action) AddLink(LinkKind::kAction, at, end, quote);
        break;
      case kStyleBit:
        StyleUrls(at, end);
        break;
      case kIdBit:
        if (with_anchors_) scan_.anchors.push_back({at, end - at});
        break;
      case kNameBit:
        if (with_anchors_ && role.anchor_name) scan_.anchors.push_back({at, end - at});
        break;
      default:
        break;
    }
  }

  void AddLink(LinkKind kind, std::size_t at, std::size_t end, char quote) {
    while (at < end && IsDropped(d_[at])) ++at;
    while (end > at && IsDropped(d_[end - 1])) --end;
    scan_.links.push_back({at, end - at, 0, kind, quote});
  }

  // Every url(...) of a style attribute's value [at, end): its text inside the quotes, or
  // between the parentheses without the white space. CSS comments and strings hold none.
  void StyleUrls(std::size_t at, std::size_t end) {
    std::size_t k = at;
    while (k < end) {
      const char c = d_[k];
      if (c == '/' && k + 1 < end && d_[k + 1] == '*') {
        const std::size_t close = page_.substr(0, end).find("*/", k + 2);
        k = close == kNone ? end : close + 2;
      } else if (c == '"' || c == '\'') {
        const std::size_t close = page_.substr(0, end).find(c, k + 1);
        k = close == kNone ? end : close + 1;
      } else if ((c | 0x20) == 'u' && k + 4 <= end && LowerAscii(d_[k + 1]) == 'r' &&
                 LowerAscii(d_[k + 2]) == 'l' && d_[k + 3] == '(' &&
                 (k == at || !IsCssNameChar(d_[k - 1]))) {
        std::size_t m = k + 4;
        while (m < end && IsSpace(d_[m])) ++m;
        if (m < end && (d_[m] == '"' || d_[m] == '\'')) {
          const char quote = d_[m];
          const std::size_t close = page_.substr(0, end).find(quote, m + 1);
          if (close == kNone) return;  // a string cut off by the attribute's end is no url
          AddLink(LinkKind::kStyleUrl, m + 1, close, quote);
          k = close + 1;
        } else {
          std::size_t v = m;
          while (m < end && d_[m] != ')' && !IsSpace(d_[m])) ++m;
          AddLink(LinkKind::kStyleUrl, v, m, 0);
          k = m;
        }
      } else {
        ++k;
      }
    }
  }

  std::string_view page_;
  const char* d_;
  std::size_t n_;
  bool with_anchors_;
  PageScan& scan_;
  std::string lower_name_;
};

}  // namespace

void ScanPage(std::string_view page, const ScanOptions& options, PageScan& scan) {
  scan.links.clear();
  scan.anchors.clear();
  Scanner(page, options.anchors, scan).Run();
  if (options.lines) {
    LineCounter lines(page);
    for (LinkSpan& link : scan.links) link.line = lines.LineAt(link.offset);
  }
}

LineCounter::LineCounter(std::string_view text)
    : text_(text), cr_(Find('\r', 0)), lf_(Find('\n', 0)) {}

std::int64_t LineCounter::LineAt(std::size_t offset) {
  while (true) {
    if (cr_ < pos_) cr_ = Find('\r', pos_);
    if (lf_ < pos_) lf_ = Find('\n', pos_);
    const std::size_t at = std::min(cr_, lf_);
    if (at >= offset) return line_;
    ++line_;
    const char pair = text_[at] == '\r' ? '\n' : '\r';
    pos_ = at + 1 < text_.size() && text_[at + 1] == pair ? at + 2 : at + 1;
  }
}

std::size_t LineCounter::Find(char c, std::size_t from) const {
  if (from >= text_.size()) return kNone;
  const void* found = std::memchr(text_.data() + from, c, text_.size() - from);
  return found == nullptr
             ? kNone
             : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
}

}  // namespace ts2
