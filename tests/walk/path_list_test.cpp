// The paths of a walk, each folder's part kept once.
#include "walk/path_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ts2 {
namespace {

TEST(PathList, GivesBackEveryPathAsAddedInOrderWithItsName) {
  // Folders met again after another, a short and a long folder part, no separator at all, a
  // trailing separator and the top folder itself.
  const std::string long_folder = "/" + std::string(300, 'f') + "/";
  const std::vector<std::string> paths = {
      "/site/a.htm", "/site/sub/b.gif", "/site/c.htm", long_folder + "d.htm",
      "/site/sub/e", "name-alone",      "/site/sub/",  "/",
      "/site/",      long_folder + "f"};
  PathList list;
  for (const std::string& path : paths) list.Add(path);
  ASSERT_EQ(list.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(list[i], paths[i]) << i;
    const std::size_t slash = paths[i].rfind('/');
    EXPECT_EQ(list.Name(i), slash == std::string::npos ? paths[i] : paths[i].substr(slash + 1))
        << i;
  }
}

TEST(PathList, StartsEmpty) {
  PathList list;
  EXPECT_TRUE(list.empty());
  list.Add("/a");
  EXPECT_FALSE(list.empty());
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace ts2
