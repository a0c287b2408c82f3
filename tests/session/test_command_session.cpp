// The command session over a workspace that records what it is asked: each command's steps in
// the window's order, the log lines and their kinds, and where each failure stops.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "picture/texts.h"
#include "session/command_session.h"
#include "transform/kernels.h"

namespace {

namespace session = blocklab::session;
namespace picture = blocklab::picture;
namespace transform = blocklab::transform;
using blocklab::graphics::Bitmap;

// The exact message thrown when a bitmap is requested while its flag is cleared; failing stops
// compare e.what() against this text, so the throw and the expectation must share it.
constexpr const char* kNotBitmap = "not a bitmap";
constexpr const char* kNoFile = "no file";

// A 16 x 8 input picture of level 100, as a front end would hold it, recording each request.
struct FakeWorkspace final : session::Workspace {
  // The extent reported to the session and used for both matrix views; setting it to {0, 0} gives
  // empty views, which is how a stop stands for nothing opened.
  picture::Extent size{16, 8};
  bool input_is_bitmap = true;
  bool output_is_bitmap = true;
  bool file_opens = true;
  Bitmap in{16, 8}, out{16, 8};
  // The session reads and writes input and output only through views, and the tests read the
  // matrices directly afterwards, such as (*input)[15][7] and (*output)[0][0].
  std::unique_ptr<picture::PictureMatrix> input = std::make_unique<picture::PictureMatrix>();
  std::unique_ptr<picture::PictureMatrix> output = std::make_unique<picture::PictureMatrix>();
  // Names of workspace calls in the order the session made them; tests compare the whole list, so
  // any extra, missing or reordered call fails them.
  mutable std::vector<std::string> events;

  // Fills every pixel of the input bitmap with grey level 100 so a loaded picture is a flat block;
  // the output bitmap is left as constructed.
  FakeWorkspace() {
    for (int x = 0; x < 16; ++x)
      for (int y = 0; y < 8; ++y)
        in.set_colour(x, y, blocklab::graphics::make_colour(100, 100, 100));
  }

  picture::Extent extent() const override { return size; }
  void load_input() override { load("load_input"); }
  void load_output() override { load("load_output"); }
  // Both bitmap accessors record the request before possibly throwing, so a refused request still
  // shows up in events.
  Bitmap& input_bitmap() override { return bitmap("input_bitmap", input_is_bitmap, in); }
  Bitmap& output_bitmap() override { return bitmap("output_bitmap", output_is_bitmap, out); }
  // Views are built with the current size, so changing size after construction changes what the
  // session sees.
  picture::MatrixView input_matrix() override { return picture::view(*input, size); }
  picture::MatrixView output_matrix() override { return picture::view(*output, size); }
  picture::ConstMatrixView input_view() const override {
    return picture::view(std::as_const(*input), size);
  }
  picture::ConstMatrixView output_view() const override {
    return picture::view(std::as_const(*output), size);
  }
  void drawn() override { events.push_back("drawn"); }

 private:
  // Records the event first, then throws kNoFile when file_opens is false; the Open and Run stops
  // expect that single event and nothing after it.
  void load(const char* event) {
    events.push_back(event);
    if (!file_opens) throw std::runtime_error(kNoFile);
  }
  // Same order as load: record, then throw kNotBitmap when the flag is false, otherwise return the
  // referenced bitmap.
  Bitmap& bitmap(const char* event, bool is_bitmap, Bitmap& b) {
    events.push_back(event);
    if (!is_bitmap) throw std::runtime_error(kNotBitmap);
    return b;
  }
};

using Logged = std::vector<std::pair<std::string, session::Line>>;

// Owns every buffer the session is given; these members are declared before commands, so they are
// built before it is constructed with them.
struct Fixture {
  FakeWorkspace workspace;
  // Value-initialised to zeros; a stop detects a built kernel by comparing it against a zeroed
  // RealMatrix8.
  transform::RealMatrix8 kernel{}, work{}, coefficient{};
  transform::ComplexMatrix8 forward{}, inverse{}, complex_work{}, complex_coefficient{};
  picture::GrayTables gray_tables;
  Logged logged;
  std::vector<std::string> notices;
  // The two callbacks capture this and append each logged line with its kind, and each notice, to
  // this fixture's own vectors.
  session::CommandSession commands{
      workspace,
      {kernel,
       forward,
       inverse,
       {work, coefficient, complex_work, complex_coefficient},
       gray_tables},
      [this](const std::string& line, session::Line kind) { logged.emplace_back(line, kind); },
      [this](std::string_view text) { notices.emplace_back(text); }};
};

const transform::Settings kDct{transform::Kind::Dct, transform::Mode::Roundtrip, 3, false};

// Tags each line as Line::text; texts and figures build expected log pieces and joined
// concatenates them in the given order, since logged is compared element by element.
Logged texts(std::vector<std::string> lines) {
  Logged out;
  for (auto& line : lines) out.emplace_back(std::move(line), session::Line::text);
  return out;
}

Logged figures(const std::vector<std::string>& lines) {
  Logged out;
  for (const auto& line : lines) out.emplace_back(line, session::Line::figures);
  return out;
}

Logged joined(std::initializer_list<Logged> parts) {
  Logged out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Runs open, gray_load, run and analyse on one fixture, then checks the workspace calls, pixel
// values and log together.
TEST(CommandSession, TheFourCommandsAskAndLogInTheWindowsOrder) {
  Fixture f;
  f.commands.open();
  f.commands.gray_load();
  f.commands.run(kDct, true);
  f.commands.analyse();

  // input_bitmap is requested twice before the first drawn; the test fixes that count and order.
  EXPECT_EQ(f.workspace.events,
            (std::vector<std::string>{"load_input", "input_bitmap", "input_bitmap", "drawn",
                                      "load_output", "output_bitmap", "drawn"}));
  // After gray load the bottom-right input cell reads exactly 100, matching the bitmap fill; after
  // the DCT roundtrip the output cell must be within 1e-5 of it.
  EXPECT_EQ((*f.workspace.input)[15][7], 100.0);
  EXPECT_NEAR((*f.workspace.output)[15][7], 100.0, 1e-5);  // a flat block keeps its level
  // Expected log: open and gray-load texts, the kernel's proof figures, the DCT completion text,
  // then analysis figures built from the session's own figures().
  EXPECT_EQ(f.logged, joined({texts({picture::text::kOpened, picture::text::kGrayLoaded}),
                              figures(transform::proof_lines(f.kernel)),
                              texts({transform::completion_line(transform::Kind::Dct)}),
                              figures(blocklab::analysis::figure_lines(f.commands.figures()))}));
}

// Where each command stops, what it logged before, and what it asked of the workspace.
struct Stop {
  const char* name;
  std::function<void(FakeWorkspace&)> arrange;
  std::function<void(session::CommandSession&)> command;
  // kernel_built and blocks_ran are read from side effects: a nonzero kernel, and a nonzero
  // output[0][0].
  const char* failure;  // nullptr when the command succeeds
  Logged logged;
  std::vector<std::string> events;
  bool kernel_built;
  bool blocks_ran;
};

TEST(CommandSession, EachCommandStopsAtItsStep) {
  const auto gray_load = [](session::CommandSession& c) { c.gray_load(); };
  const auto run = [](session::CommandSession& c) { c.run(kDct, false); };
  const std::vector<Stop> stops = {
      {"an icon at Gray/Load fails before its line",
       [](FakeWorkspace& w) { w.input_is_bitmap = false; },
       gray_load,
       kNotBitmap,
       {},
       {"input_bitmap"},
       false,
       false},
      {"Gray/Load with nothing opened logs its line and reads nothing",
       [](FakeWorkspace& w) {
         // A zero extent gives empty views, so gray load requests no bitmap yet still logs its
         // line and redraws.
         w.size = {0, 0};
       },
       gray_load,
       nullptr,
       texts({picture::text::kGrayLoaded}),
       {"drawn"},
       false,
       false},
      {"Open of a file that does not open logs nothing",
       [](FakeWorkspace& w) { w.file_opens = false; },
       [](session::CommandSession& c) { c.open(); },
       kNoFile,
       {},
       {"load_input"},
       false,
       false},
      {"Run of a file that does not open builds nothing",
       [](FakeWorkspace& w) { w.file_opens = false; },
       run,
       kNoFile,
       {},
       {"load_output"},
       false,
       false},
      {"Run into an icon runs the blocks but logs no completion",
       [](FakeWorkspace& w) { w.output_is_bitmap = false; },
       run,
       kNotBitmap,
       {},
       {"load_output", "output_bitmap"},
       true,
       true},
      {"Run with no transform only redraws the output",
       [](FakeWorkspace&) {},
       [](session::CommandSession& c) { c.run(std::nullopt, true); },
       nullptr,
       {},
       {"load_output", "output_bitmap", "drawn"},
       false,
       false},
  };
  // Each stop gets a fresh Fixture so events, logs and buffers do not carry over; SCOPED_TRACE
  // labels any failure with the stop's name.
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    Fixture f;
    (*f.workspace.input)[0][0] = 80.0;
    stop.arrange(f.workspace);
    if (stop.failure) {
      // A command that returns without throwing is recorded by ADD_FAILURE; an exception of
      // another type escapes the catch and fails the test.
      try {
        stop.command(f.commands);
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), stop.failure);
      }
    } else {
      stop.command(f.commands);
    }
    // These checks run on both paths, so a failing command is also checked for what it logged and
    // asked before it stopped.
    EXPECT_EQ(f.logged, stop.logged);
    EXPECT_EQ(f.workspace.events, stop.events);
    EXPECT_EQ(f.kernel != transform::RealMatrix8{}, stop.kernel_built);
    EXPECT_EQ((*f.workspace.output)[0][0] != 0.0, stop.blocks_ran);
  }
}

}  // namespace
