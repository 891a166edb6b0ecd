#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ts2 {

// The links of many pages, each page's together and in page order, at a few bytes a link: each
// number is written in as few bytes as it needs (seven bits a byte, the high bit set on all but
// the last), and a link's place as its distance from the one before. A rename of every file of
// a large site notes a million links; at two numbers of eight bytes and one of four each, they
// took 14 MB.
class LinkTable {
 public:
  struct Link {
    std::size_t offset = 0;  // of its text in the page
    std::size_t length = 0;
    std::uint32_t target = 0;
  };
  // Where one page's links stand in the table.
  struct Run {
    std::uint32_t block = 0;
    std::uint32_t at = 0;
    std::size_t size = 0;  // in bytes
  };

  // Appends one page's links (in page order they take the fewest bytes); returns where they
  // stand.
  Run Append(std::span<const Link> links);

  // Fills links (cleared first) with the links of run, as they were appended.
  void Unpack(const Run& run, std::vector<Link>& links) const;

 private:
  // Filled one after another, never grown past their size, so that a large table is never
  // copied into twice its room; one page's links stand in one block.
  std::vector<std::string> blocks_;
  std::string packed_;  // the page at hand's, while it is appended
};

}  // namespace ts2
