// The file writer's own failures: each is a WriteFailure naming the step that failed, the old
// file stays as it was and nothing else is left in its folder; an exception of the content's
// own passes through as it came.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/replace_file.h"

namespace blocklab::support {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path =
      fs::temp_directory_path() /
      ("replace_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  int entries() const {
    return static_cast<int>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
};

std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void write_text(const std::string& path, const std::string& text) {
  replace_file(path, [&](std::ostream& out) { out << text; });
}

TEST(ReplaceFile, FailuresNameTheirStepAndKeepTheOldFile) {
  struct Case {
    const char* name;
    std::string target;  // under the folder
    const char* detail;  // how WriteFailure's text starts
  };
  const Case cases[] = {
      {"a folder that does not exist", "missing/out.txt", "create: "},
      {"a folder as the target", "sub", "a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    fs::create_directory(folder.path / "sub");
    write_text(folder.file("old.txt"), "old");
    try {
      write_text(folder.file(c.target), "new");
      ADD_FAILURE() << "no failure";
    } catch (const WriteFailure& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.detail, 0), 0u) << e.what();
    }
    EXPECT_EQ(content_of(folder.file("old.txt")), "old");
    EXPECT_EQ(folder.entries(), 2);  // old.txt and sub, no temporary
  }
}

TEST(ReplaceFile, ContentsOwnFailurePassesThroughAndKeepsTheOldFile) {
  Folder folder;
  const std::string path = folder.file("out.txt");
  write_text(path, "old");
  EXPECT_THROW(replace_file(path,
                            [](std::ostream& out) {
                              out << "half";
                              throw std::logic_error("the content's own");
                            }),
               std::logic_error);
  EXPECT_EQ(content_of(path), "old");
  EXPECT_EQ(folder.entries(), 1);
  write_text(path, "new");
  EXPECT_EQ(content_of(path), "new");
}

}  // namespace
}  // namespace blocklab::support
