/*
 * Works out where a link's text leads by string work alone, without a look at the disk. Character
 * references are decoded first, by the caller; ResolveLink then cleans the text, sorts out links
 * that leave the site, and walks the path name by name from the base's folder. BaseOf runs that
 * same resolution on a base's text and turns the result into the LinkBase for later calls. Paths
 * here have no "/" at either end, and "" is the site folder.
 */
#include "links/link_target.h"

#include <array>
#include <cstdint>

namespace ts2 {
namespace {

// Setting bit 0x20 folds upper case onto lower case, and the cast back to unsigned char wraps
// whatever lies below 'a' to a large value, so one comparison does. 'Q' is 0x51, becomes 0x71 and
// gives 16; '@' becomes 0x60 and gives 255.
bool IsAsciiLetter(char c) {
  return static_cast<unsigned char>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The names of the characters 160 to 255, in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Returns the byte a named reference stands for, or -1 when the name is not one of ours.
int NamedByte(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
    // The index is the distance from 160: "copy" stands at 9 and gives byte 169.
    if (name == kLatin1Names[i]) return static_cast<int>(160 + i);
  }
  return -1;
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
  // Zero, surrogates and values past the last code point become U+FFFD, which goes out as the
  // three bytes EF BF BD.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x100) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Returns true if and only if text begins with a URL scheme and its ":".
bool HasScheme(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text[0])) return false;
  std::size_t i = 1;
  while (i < text.size() &&
         (IsAsciiLetter(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' ||
          text[i] == '.')) {
    ++i;
  }
  // The scan stops at the first character a scheme cannot hold, so "a/b:c" is a path, while
  // "mailto:x" has a scheme.
  return i < text.size() && text[i] == ':';
}

// Turns "a/b" into "a" and "a" into "", the site folder.
void DropLastName(std::string& path) {
  const std::size_t slash = path.rfind('/');
  path.resize(slash == std::string::npos ? 0 : slash);
}

}  // namespace

std::size_t DecodeCharacterReference(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_at = i;
    // Cannot overflow: the last multiplication starts from at most 0x10FFFF, and 0x10FFFF * 16 +
    // 15 still fits in 32 bits.
    std::uint32_t code = 0;
    for (; i < text.size(); ++i) {
      const int digit = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
      if (digit < 0) break;
      // Past the last code point the value only needs to stay too large.
      if (code <= 0x10FFFF) code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
    }
    // "&#;" and "&#x;" have no digits and are no references; out has not been touched yet.
    if (i == digits_at) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    AppendCodePoint(out, code);
    return i - at;
  }
  const std::size_t name_at = i;
  while (i < text.size() && i - name_at < 8 && (IsAsciiLetter(text[i]) || IsDigit(text[i]))) ++i;
  // Unlike a number, a name needs its ";", so the "&lt=2" of a query stays as written. The limit
  // of 8 characters is enough for every name known here.
  if (i >= text.size() || text[i] != ';') return 0;
  const int byte = NamedByte(text.substr(name_at, i - name_at));
  if (byte < 0) return 0;
  out += static_cast<char>(byte);
  return i + 1 - at;
}

std::string DecodeCharacterReferences(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, amp));
  for (std::size_t i = amp; i < text.size();) {
    if (text[i] == '&') {
      // Decoded bytes go straight to out and are not looked at again: "&amp;lt;" becomes "&lt;",
      // not "<".
      const std::size_t taken = DecodeCharacterReference(text, i, out);
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::size_t percent = text.find('%');
  if (percent == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, percent));
  for (std::size_t i = percent; i < text.size(); ++i) {
    // Both digits must lie within text, so a "%" or "%4" at the end is copied as it is. "%2E"
    // gives 2 * 16 + 14 = 46, a ".".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

LinkBase PageBase(std::string_view page_path) {
  LinkBase base;
  base.document = page_path;
  base.folder = page_path;
  DropLastName(base.folder);
  return base;
}

LinkBase BaseOf(std::string_view text, const LinkBase& page) {
  const LinkTarget target = ResolveLink(text, page);
  LinkBase base;
  base.kind = target.kind;
  // For a base outside the site, folder and document stay empty; ResolveLink goes by the kind
  // before it would use them.
  if (target.kind != TargetKind::kInSite) return base;
  base.document = target.path;
  base.document_is_folder = target.names_folder;
  base.folder = target.path;
  // On a page in "docs", "../img/" names a folder and makes "img" the start, and "../img/a.htm"
  // does too, once its last name is dropped.
  if (!target.names_folder) DropLastName(base.folder);
  return base;
}

LinkTarget ResolveLink(std::string_view text, const LinkBase& base) {
  LinkTarget target;
  std::string url;
  url.reserve(text.size());
  for (char c : text) {
    // This must come before the scheme test, so that a scheme broken by a tab or a line end is
    // still seen, and "\\host" is taken for "//host".
    if (c == '\t' || c == '\n' || c == '\r') continue;
    url += c == '\\' ? '/' : c;
  }
  std::size_t first = 0;
  while (first < url.size() && static_cast<unsigned char>(url[first]) <= 0x20) ++first;
  std::size_t last = url.size();
  while (last > first && static_cast<unsigned char>(url[last - 1]) <= 0x20) --last;
  std::string_view rest = std::string_view(url).substr(first, last - first);

  if (HasScheme(rest) || rest.starts_with("//") || base.kind == TargetKind::kNotLocal) {
    return target;  // kNotLocal
  }
  // The fragment goes first because a "?" after the "#" belongs to it, not to a query.
  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    target.has_fragment = true;
    target.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  rest = rest.substr(0, rest.find('?'));
  const bool from_top = !rest.empty() && rest.front() == '/';
  // A base above the site still has its top, so only links that start with "/" can lead back in.
  if (base.kind == TargetKind::kOutOfSite && !from_top) {
    target.kind = TargetKind::kOutOfSite;
    return target;
  }
  target.kind = TargetKind::kInSite;
  if (rest.empty()) {
    target.path = base.document;
    target.names_folder = base.document_is_folder;
    return target;
  }
  std::string path = from_top ? std::string() : base.folder;
  std::size_t start = 0;
  // The "<=" gives "a/" a last, empty name after its slash, which is what sets names_folder;
  // without it the link would look like one to a file.
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    const bool is_last = slash == std::string_view::npos;
    if (is_last) slash = rest.size();
    // Splitting before decoding keeps "a%2Fb" one name instead of two folders; its decoded "/" is
    // then caught below.
    const std::string name = PercentDecode(rest.substr(start, slash - start));
    start = slash + 1;
    target.names_folder = is_last && (name.empty() || name == "." || name == "..");
    // An empty name in the middle adds nothing, so "a//b" gives "a/b".
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // From folder "a", "../../b" empties path with its first ".." and ends here at the second,
      // even though a name follows.
      if (path.empty()) {
        target.kind = TargetKind::kOutOfSite;
        target.path.clear();
        return target;
      }
      DropLastName(path);
      continue;
    }
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
      target.no_such_name = true;
    }
    if (!path.empty()) path += '/';
    path += name;
  }
  target.path = std::move(path);
  return target;
}

}  // namespace ts2
