// The writers of blocklab-cli under faults: the output picture (-o), the matrix (--matrix) and
// the plot (--plot) each meet a full disk, a read-only folder, a dangling link and a
// write-protected file. A failure leaves the old file as it was, nothing else in its folder, and
// the window's "Cannot create file %s"; through a dangling link the file it names is written.
// As root every permission check passes, so the commands run as the user nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "graphics/errors.h"
#include "harness.h"
#include "tests/graphics/child_budget.h"

namespace blocklab::cli_test {
namespace {

namespace fs = std::filesystem;
namespace t = graphics::testing;

struct WriterCase {
  const char* name;
  std::vector<std::string> args;  // "IN" the picture, "OUT" the file written
  const char* starts;             // how the file written starts
};

const WriterCase kWriters[] = {
    {"picture", {"run", "IN", "--no-analyse", "-o", "OUT"}, "BM"},
    {"matrix", {"run", "IN", "--no-analyse", "--matrix", "OUT"}, ""},
    {"plot", {"sweep", "IN", "--plot", "OUT"}, "<?xml"},
};

enum class Fault { FullDisk, ReadOnlyFolder, DanglingLink, ProtectedTarget };

struct FaultCase {
  const char* name;
  Fault fault;
};

const FaultCase kFaults[] = {
    {"full disk", Fault::FullDisk},
    {"read-only folder", Fault::ReadOnlyFolder},
    {"dangling link", Fault::DanglingLink},
    {"write-protected target", Fault::ProtectedTarget},
};

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriterFaults, TheOldFileSurvivesAndNothingIsLeftBehind) {
  uid_t nobody = 0;
  gid_t nogroup = 0;
  const bool root = t::nobody_ids(nobody, nogroup);
  if (::geteuid() == 0 && !root) GTEST_SKIP() << "running as root without a user nobody";
  const auto give = [&](const std::string& p) {
    if (root && ::lchown(p.c_str(), nobody, nogroup) != 0) ADD_FAILURE() << "chown " << p;
  };
  for (const auto& w : kWriters) {
    for (const auto& f : kFaults) {
      SCOPED_TRACE(std::string(w.name) + ", " + f.name);
      ScratchDir scratch;
      ::chmod(scratch.path("").c_str(), 0755);
      const std::string in = scratch.path("in.bmp"), folder = scratch.path("out");
      write_file(in, bmp24(64, 64, busy));
      fs::create_directory(folder);
      const std::string out = folder + "/target";
      if (f.fault == Fault::DanglingLink) {
        fs::create_symlink("made", out);
      } else {
        write_file(out, {'o', 'l', 'd'});
        ::chmod(out.c_str(), f.fault == Fault::ProtectedTarget ? 0444 : 0644);
      }
      give(folder);
      give(out);
      // The program and the picture must be within nobody's reach: a clone in a folder only
      // its owner may enter (mktemp -d as root) cannot be tested this way, which says nothing
      // of the writer.
      if (root) {
        const auto probe =
            t::run_program(t::Budget{20, 60, 0, 0, true}, {BLOCKLAB_CLI, "info", in});
        if (!probe.finished() || probe.exit_code != 0)
          GTEST_SKIP() << "the user nobody cannot run " << BLOCKLAB_CLI << " on " << in
                       << " (a folder on the way is closed to others): " << probe.err;
      }
      if (f.fault == Fault::ReadOnlyFolder) ::chmod(folder.c_str(), 0555);
      const auto before = names_in(folder);

      std::vector<std::string> argv = {BLOCKLAB_CLI};
      for (const auto& a : w.args) argv.push_back(a == "IN" ? in : a == "OUT" ? out : a);
      t::Budget budget{20, 60, 0, 0, true};
      if (f.fault == Fault::FullDisk) budget.file_bytes = 4096;  // each output is larger
      const auto r = t::run_program(budget, argv);
      ::chmod(folder.c_str(), 0755);

      ASSERT_TRUE(r.finished()) << "killed by signal " << r.signal;
      if (f.fault == Fault::DanglingLink) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(out));
        const std::string made = read_text(folder + "/made");
        EXPECT_GT(made.size(), 4096u);
        EXPECT_EQ(made.rfind(w.starts, 0), 0u);
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{"made", "target"}));
      } else {
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, graphics::format_text("Cannot create file %s\n", out));
        const std::string now = read_text(out);
        EXPECT_TRUE(now == "old") << "the old file became " << now.size() << " bytes";
        EXPECT_EQ(names_in(folder), before);
      }
    }
  }
}

}  // namespace
}  // namespace blocklab::cli_test
