#include "links/link_name_edit.h"

#include <vector>

#include "links/link_target.h"

namespace ts2 {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A piece of the written text and the bytes it stands for once character references are
// decoded, as a link is resolved: a reference, a line break or tab (which stands for nothing),
// or one byte ("\" stands for "/").
struct Piece {
  std::size_t at = 0;
  std::size_t length = 0;
  std::size_t decoded_at = 0;
  std::size_t decoded_length = 0;
  bool reference = false;
};

char HexDigit(int value, bool lower) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  return digits[value & 15];
}

}  // namespace

std::optional<std::string> RenameLinkName(std::string_view written, std::string_view old_name,
                                          std::string_view new_name) {
  if (old_name.size() != new_name.size()) return std::nullopt;
  // Most links hold no character reference, line break, tab or backslash: their decoded text
  // is the written one, byte for byte, and the changed text is the new link as it stands.
  const bool plain = written.find_first_of("&\\\t\n\r") == std::string_view::npos;
  std::vector<Piece> pieces;
  std::string decoded_bytes;
  for (std::size_t i = 0; !plain && i < written.size();) {
    Piece piece;
    piece.at = i;
    piece.decoded_at = decoded_bytes.size();
    const char c = written[i];
    std::size_t taken = 0;
    if (c == '&') taken = DecodeCharacterReference(written, i, decoded_bytes);
    if (taken > 0) {
      piece.reference = true;
    } else {
      taken = 1;
      if (c != '\t' && c != '\n' && c != '\r') decoded_bytes += c == '\\' ? '/' : c;
    }
    piece.length = taken;
    piece.decoded_length = decoded_bytes.size() - piece.decoded_at;
    pieces.push_back(piece);
    i += taken;
  }
  const std::string_view decoded = plain ? written : std::string_view(decoded_bytes);
  // The path: white space at either end dropped, the #fragment and then the ?query cut off.
  std::size_t first = 0;
  while (first < decoded.size() && static_cast<unsigned char>(decoded[first]) <= 0x20) ++first;
  std::size_t end = decoded.size();
  while (end > first && static_cast<unsigned char>(decoded[end - 1]) <= 0x20) --end;
  std::string_view path = decoded.substr(first, end - first);
  path = path.substr(0, path.find('#'));
  path = path.substr(0, path.find('?'));
  const std::size_t slash = path.rfind('/');
  const std::size_t name_at = first + (slash == std::string_view::npos ? 0 : slash + 1);
  const std::size_t name_end = first + path.size();

  // The name's bytes, percent-decoded, each with where it stands in decoded.
  std::string changed(decoded);
  std::size_t k = 0;
  for (std::size_t i = name_at; i < name_end; ++k) {
    if (k >= old_name.size()) return std::nullopt;
    const bool encoded = decoded[i] == '%' && i + 2 < name_end &&
                         HexValue(decoded[i + 1]) >= 0 && HexValue(decoded[i + 2]) >= 0;
    const char byte = encoded ? static_cast<char>(HexValue(decoded[i + 1]) * 16 +
                                                  HexValue(decoded[i + 2]))
                              : decoded[i];
    if (byte != old_name[k]) return std::nullopt;
    if (new_name[k] != byte) {
      if (encoded) {
        const bool lower = (decoded[i + 1] >= 'a' && decoded[i + 1] <= 'f') ||
                           (decoded[i + 2] >= 'a' && decoded[i + 2] <= 'f');
        const auto value = static_cast<unsigned char>(new_name[k]);
        changed[i + 1] = HexDigit(value >> 4, lower);
        changed[i + 2] = HexDigit(value, lower);
      } else {
        changed[i] = new_name[k];
      }
    }
    i += encoded ? 3 : 1;
  }
  if (k != old_name.size()) return std::nullopt;
  if (plain) return changed;

  std::string out;
  out.reserve(written.size());
  for (const Piece& piece : pieces) {
    const std::string_view was = decoded.substr(piece.decoded_at, piece.decoded_length);
    const std::string_view now =
        std::string_view(changed).substr(piece.decoded_at, piece.decoded_length);
    // A piece that changes is written as the bytes it now stands for: a reference to a letter
    // becomes that letter.
    out += was == now ? written.substr(piece.at, piece.length) : now;
  }
  return out;
}

bool WritesAPath(std::string_view written) {
  for (char c : DecodeCharacterReferences(written)) {
    if (c == '#' || c == '?') return false;
    if (static_cast<unsigned char>(c) > 0x20) return true;
  }
  return false;
}

}  // namespace ts2
