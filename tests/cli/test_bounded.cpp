// Work bounded by the input, command by command: each row makes a hostile file and runs one
// blocklab-cli command on it in a process of its own under processor-time, wall-time and
// address-space limits. The command must end inside them, with the window's text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "graphics/errors.h"
#include "harness.h"
#include "tests/graphics/child_budget.h"
#include "tests/graphics/hostile_files.h"

namespace blocklab::cli_test {
namespace {

namespace t = graphics::testing;

// The sizes used for the address-space limits and for the sparse files.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Built on first use and kept for the process, so every row, and the 256 copies in one icon, reuse
// one buffer.
const t::Data& late_png() {
  static const t::Data png = t::png_missing_last_row(4096);
  return png;
}

// The file is exactly as long as the data.
void write(const std::string& path, const t::Data& d) { t::write_sparse(path, d, d.size()); }

void icon_of_one_late_png(const std::string& path) {
  write(path, t::icon_repeating(late_png(), 65535));
}

void emf_of_huge_frame(const std::string& path) { write(path, t::emf_with_frame(32768, 32768)); }

// Opening a FIFO for reading waits for a writer, and none comes. The rows using it must still end
// within their five-second budgets.
void fifo(const std::string& path) { ::mkfifo(path.c_str(), 0644); }

// One row of the table: a file to make, one command line to run on it, its limits and the exit
// code and texts it must produce.
struct BoundedCommand {
  const char* name;
  const char* file;
  std::function<void(const std::string&)> make;
  std::vector<std::string> args;  // "F" stands for the file, "D/" starts a name in its folder
  t::Budget budget;
  int code;
  const char* out;  // standard output, or nullptr when it does not matter
  const char* err;  // standard error: the window's text ("%s": the file's path)
};

const t::Budget kSmall{10, 30, 600 * kMiB};

// Each row gets its own scratch folder and file, so no row sees what another wrote.
const BoundedCommand kCommands[] = {
    {"info of an icon whose 65535 entries name one PNG that fails at its last row",
     "late.ico",
     icon_of_one_late_png,
     {"info", "F"},
     kSmall,
     1,
     "",
     "Icon image is not valid\n"},
    {"copy of that icon",
     "late.ico",
     icon_of_one_late_png,
     {"copy", "F", "D/copy.ico"},
     kSmall,
     1,
     "",
     "Icon image is not valid\n"},
    {"run of that icon",
     "late.ico",
     icon_of_one_late_png,
     {"run", "F"},
     kSmall,
     1,
     "",
     "Icon image is not valid\n"},
    {"info of an icon of 256 different PNGs that fail at their last rows",
     "many.ico",
     [](const std::string& p) {
       std::vector<t::IconEntry> entries;
       t::Data images;
       // Each entry names its own copy of the PNG: entry i starts at i times the PNG's size, so no
       // two entries share data.
       for (int i = 0; i < 256; ++i) {
         entries.push_back({images.size(), late_png().size()});
         images.insert(images.end(), late_png().begin(), late_png().end());
       }
       write(p, t::icon_file(entries, images));
     },
     {"info", "F"},
     kSmall,
     1,
     "",
     "Icon image is not valid\n"},
    {"full-size run of an EMF with a 32768 x 32768 frame",
     "frame.emf",
     emf_of_huge_frame,
     {"run", "F", "--full-size"},
     kSmall,
     1,
     "開檔完成\n",
     "Can only modify an image if it contains a bitmap\n"},
    {"full-size sweep of that EMF",
     "frame.emf",
     emf_of_huge_frame,
     {"sweep", "F", "--full-size"},
     kSmall,
     1,
     "",
     "Can only modify an image if it contains a bitmap\n"},
    {"info of that EMF",
     "frame.emf",
     emf_of_huge_frame,
     {"info", "F"},
     kSmall,
     0,
     "metafile 32768x32768 emf\n",
     ""},
    {"info of 1 GiB whose bitmap header is impossible",
     "bad.bmp",
     [](const std::string& p) {
       // Only the two signature bytes are data; the file's 1 GiB length is left to write_sparse.
       // Under a 128 MiB address-space budget, the command cannot hold the whole file in memory.
       t::write_sparse(p, {'B', 'M'}, kGiB);
     },
     {"info", "F"},
     t::Budget{10, 30, 128 * kMiB},
     1,
     "",
     "Bitmap image is not valid\n"},
    {"info of a whole 1 GiB EMF, more than memory holds",
     "huge.emf",
     [](const std::string& p) {
       // The header's size argument is derived from kGiB and the file ends with the EOF record.
       // The metafile spans the whole gigabyte, more than kSmall's 600 MiB address space.
       t::write_sparse(p, t::emf_header(100, 100, kGiB - 88 - 12 - 20), kGiB, t::emf_eof());
     },
     {"info", "F"},
     kSmall,
     1,
     "",
     "Metafile is not valid\n"},
    {"info of a FIFO named as a bitmap",
     "fifo.bmp",
     fifo,
     {"info", "F"},
     t::Budget{5, 5, 0},
     1,
     "",
     "Cannot open file %s\n"},
    {"run of a FIFO named as an icon",
     "fifo.ico",
     fifo,
     {"run", "F"},
     t::Budget{5, 5, 0},
     1,
     "",
     "Cannot open file %s\n"},
};

TEST(BoundedWork, EveryCommandEndsWithinItsBudget) {
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string file = dir.path(c.file);
    c.make(file);
    std::vector<std::string> argv = {BLOCKLAB_CLI};
    for (const auto& a : c.args)
      argv.push_back(a == "F" ? file : a.rfind("D/", 0) == 0 ? dir.path(a.substr(2)) : a);
    const auto r = t::run_program(c.budget, argv);
    // A process killed on reaching a limit has not finished, and its signal is reported.
    EXPECT_TRUE(r.finished()) << "killed by signal " << r.signal;
    EXPECT_EQ(r.exit_code, c.code);
    // A null out skips the standard-output check for rows whose output does not matter.
    if (c.out) {
      EXPECT_EQ(r.out, c.out);
    }
    // The path is put in place of "%s". Rows whose text has no "%s" compare their text as it
    // stands.
    EXPECT_EQ(r.err, graphics::format_text(c.err, file));
  }
}

}  // namespace
}  // namespace blocklab::cli_test
