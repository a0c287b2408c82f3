// The one writer of every file: what it writes through links, which targets it refuses, and that
// a failed or killed write leaves the old file and nothing else in its folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "graphics/errors.h"
#include "graphics/file_io.h"
#include "tests/graphics/child_budget.h"

namespace blocklab::graphics {
namespace {

namespace fs = std::filesystem;

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("blocklab_writer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string text_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string write_error(const std::string& file, std::string_view text) {
    try {
      write_file_replacing(file, text);
    } catch (const GraphicsError& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
};

struct LinkCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // link name -> what it names
  const char* written;                                     // the file that gets the content
};

const LinkCase kLinks[] = {
    {"dangling link", {{"t.bmp", "nowhere.bmp"}}, "nowhere.bmp"},
    {"link to a link to nothing", {{"t.bmp", "u.bmp"}, {"u.bmp", "v.bmp"}}, "v.bmp"},
    {"link into a subfolder", {{"t.bmp", "sub/real.bmp"}}, "sub/real.bmp"},
};

TEST_F(Writer, ThroughLinksTheNamedFileIsWrittenAndTheLinksStay) {
  for (const auto& c : kLinks) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    for (const auto& [link, to] : c.links) fs::create_symlink(to, path(link));
    write_file_replacing(path("t.bmp"), std::string_view("new content"));
    EXPECT_EQ(text_of(path(c.written)), "new content");
    for (const auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(path(link))) << link;
  }
}

TEST_F(Writer, ALoopOfLinksCannotBeCreated) {
  fs::create_symlink("b.txt", path("a.txt"));
  fs::create_symlink("a.txt", path("b.txt"));
  EXPECT_EQ(write_error(path("a.txt"), "x"), "Cannot create file " + path("a.txt"));
}

// A file the user may not open for writing is not replaced, even in a folder the user can
// write, as the platform's own save would fail there. As root every check passes, so the save
// runs as nobody in a child process.
TEST_F(Writer, AWriteProtectedTargetIsKept) {
  uid_t nobody = 0;
  gid_t nogroup = 0;
  const bool root = testing::nobody_ids(nobody, nogroup);
  if (::geteuid() == 0 && !root) GTEST_SKIP() << "running as root without a user nobody";
  fs::permissions(dir_, fs::perms::all);  // anyone may create files here
  struct Target {
    const char* name;
    mode_t mode;
    bool others;  // owned by someone other than the writer (root, when the writer is nobody)
    bool kept;
  };
  const Target targets[] = {{"read-only.txt", 0444, false, true},
                            {"someone-elses.txt", 0644, true, true},
                            {"writable.txt", 0640, false, false}};
  std::vector<std::string> made;
  for (const auto& t : targets) {
    SCOPED_TRACE(t.name);
    if (t.others && !root) continue;  // only root can make a file of another user
    made.push_back(t.name);
    const std::string file = path(t.name);
    std::ofstream(file) << "old";
    ::chmod(file.c_str(), t.mode);
    if (root && !t.others) {
      ASSERT_EQ(::chown(file.c_str(), nobody, nogroup), 0);
    }
    const auto result = testing::run_in_child({5, 20, 0, 0, true}, [&] {
      std::printf("%s", write_error(file, "new").c_str());
      return 0;
    });
    EXPECT_EQ(result.out, t.kept ? "Cannot create file " + file : "");
    EXPECT_EQ(text_of(file), t.kept ? "old" : "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, t.mode) << "mode kept";
    if (root) {
      EXPECT_EQ(st.st_uid, t.others ? 0u : nobody) << "owner kept";
    }
  }
  EXPECT_EQ(folder(), made);  // and no temporary
}

TEST_F(Writer, AReplacedFileKeepsItsOwnerWhereTheWriterMayGiveIt) {
  uid_t nobody = 0;
  gid_t nogroup = 0;
  if (!testing::nobody_ids(nobody, nogroup)) GTEST_SKIP() << "only root can own others' files";
  const std::string file = path("theirs.txt");
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(file.c_str(), nobody, nogroup), 0);
  write_file_replacing(file, std::string_view("new"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody);
  EXPECT_EQ(st.st_gid, nogroup);
  EXPECT_EQ(text_of(file), "new");
}

TEST_F(Writer, AFailureWhileTheContentIsMadeLeavesTheOldFile) {
  const std::string file = path("out.txt");
  std::ofstream(file) << "old";
  EXPECT_THROW(write_file_replacing(file,
                                    [](std::ostream& out) {
                                      out << std::string(1 << 20, 'x');
                                      throw std::runtime_error("no more");
                                    }),
               std::runtime_error);
  EXPECT_EQ(text_of(file), "old");
  EXPECT_EQ(folder(), std::vector<std::string>{"out.txt"});
}

// The content grows in a file without a name, so a process killed half-way leaves nothing.
TEST_F(Writer, AKillHalfWayLeavesTheOldFileAndNothingElse) {
  const std::string file = path("big.txt");
  std::ofstream(file) << "old";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      write_file_replacing(file, [&](std::ostream& out) {
        out << std::string(8 << 20, 'x') << std::flush;
        (void)!::write(ready[1], "!", 1);
        ::pause();
      });
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(text_of(file), "old");
  EXPECT_EQ(folder(), std::vector<std::string>{"big.txt"});
}

TEST_F(Writer, ADeviceIsWrittenAsItStandsAndAFolderIsNoFile) {
  EXPECT_EQ(write_error("/dev/null", "anything"), "");
  ASSERT_EQ(::mkfifo(path("unread").c_str(), 0644), 0);
  EXPECT_EQ(write_error(path("unread"), "x"), "Cannot create file " + path("unread"));
  EXPECT_EQ(write_error(dir_.string(), "x"), "Cannot create file " + dir_.string());
  EXPECT_EQ(write_error(path("missing/x.txt"), "x"), "Cannot create file " + path("missing/x.txt"));
}

// The process' own standard output or error, under any name, is written straight after the lines
// it holds, as "-" is: replacing its file would lose them (and a second write would leave a file
// named "o.txt (deleted)"), opening it anew would write over them.
TEST_F(Writer, TheProcessOwnOutputIsWrittenStraight) {
  struct Case {
    const char* name;
    int stream;
    std::string (*target)(const std::string& file);
  };
  const Case kCases[] = {
      {"/dev/stdout", STDOUT_FILENO, [](const std::string&) { return std::string("/dev/stdout"); }},
      {"/proc/self/fd/1", STDOUT_FILENO,
       [](const std::string&) { return std::string("/proc/self/fd/1"); }},
      {"its own name", STDOUT_FILENO, [](const std::string& file) { return file; }},
      {"/dev/stderr", STDERR_FILENO, [](const std::string&) { return std::string("/dev/stderr"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("o.txt");
    fs::remove(file);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, c.stream) < 0) ::_exit(2);
      std::FILE* stream = c.stream == STDOUT_FILENO ? stdout : stderr;
      std::fputs("log\n", stream);
      int code = 0;
      try {
        write_file_replacing(c.target(file), std::string_view("matrix\n"));
        write_file_replacing(c.target(file), std::string_view("again\n"));
      } catch (...) {
        code = 1;
      }
      std::fputs("end\n", stream);
      std::fflush(nullptr);
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(text_of(file), "log\nmatrix\nagain\nend\n");
    EXPECT_EQ(folder(), std::vector<std::string>{"o.txt"});
  }
}

// Past the file-size limit a write fails as on a full disk, with the writer's message; the
// process is not ended by SIGXFSZ, and the old file stays.
TEST_F(Writer, TheFileSizeLimitIsAFailedWrite) {
  const std::string file = path("big.txt");
  std::ofstream(file) << "old";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const std::string error = write_error(file, std::string(1 << 20, 'x'));
    ::_exit(error == "Cannot create file " + file ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(text_of(file), "old");
  EXPECT_EQ(folder(), std::vector<std::string>{"big.txt"});
}

TEST_F(Writer, NewFilesGetTheUsualPermissions) {
  const mode_t mask = ::umask(022);
  write_file_replacing(path("new.txt"), std::string_view("x"));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

}  // namespace
}  // namespace blocklab::graphics
