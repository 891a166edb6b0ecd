// Files numbered by the identity of their folder and their name in it.
#include "links/file_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace ts2 {
namespace {

// Numbers run from 0 in the order in which a folder and name pair is first seen, and asking for a
// known pair again gives its old number and adds nothing to the size.
TEST(FileKeys, NumbersEachFolderAndNameOnceAndKeepsTheNames) {
  const FileId one{1, 10};
  const FileId two{1, 20};
  const FileId other_disk{2, 10};
  FileKeys keys;
  EXPECT_EQ(keys.Number(one, "a.htm"), 0u);
  EXPECT_EQ(keys.Number(one, "A.htm"), 1u) << "names differ in case";
  EXPECT_EQ(keys.Number(two, "a.htm"), 2u) << "another folder";
  EXPECT_EQ(keys.Number(other_disk, "a.htm"), 3u) << "the same inode on another disk";
  EXPECT_EQ(keys.Number(one, ""), 4u);
  EXPECT_EQ(keys.Number(one, "a.htm"), 0u);
  EXPECT_EQ(keys.Number(two, "a.htm"), 2u);
  EXPECT_EQ(keys.Number(one, ""), 4u);
  EXPECT_EQ(keys.Number(one, "a.htmx"), 5u) << "one name the start of another";
  EXPECT_EQ(keys.size(), 6u);
  // Names and the size can still be asked for once numbering has stopped.
  keys.StopNumbering();
  EXPECT_EQ(keys.Name(0), "a.htm");
  EXPECT_EQ(keys.Name(1), "A.htm");
  EXPECT_EQ(keys.Name(4), "");
  EXPECT_EQ(keys.Name(5), "a.htmx");
  EXPECT_EQ(keys.size(), 6u);
}

// Number i goes to folder i % 7 and the name "page" plus i, so the second pass must find all 5000
// pairs again and add none.
TEST(FileKeys, NumbersManyFiles) {
  FileKeys keys;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(keys.Number(FileId{0, i % 7}, "page" + std::to_string(i)), i);
  }
  for (std::uint32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(keys.Number(FileId{0, i % 7}, "page" + std::to_string(i)), i);
  }
  EXPECT_EQ(keys.Name(4321), "page4321");
}

}  // namespace
}  // namespace ts2
