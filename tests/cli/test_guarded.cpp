// blocklab-cli's one catch: every layer's user failure prints its own text, and with --verbose its
// detail; a fault of the system carries the program's name and no detail; memory running out a
// fixed text.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "analysis/error_figures.h"
#include "cli/guarded.h"
#include "cli/texts.h"
#include "graphics/errors.h"
#include "support/user_error.h"

namespace blocklab::cli {
namespace {

struct FailureCase {
  const char* name;
  std::function<void()> fail;
  std::string text;    // what the user reads
  std::string detail;  // what --verbose adds, empty for nothing
};

const FailureCase kFailures[] = {
    {"picture", [] { throw graphics::GraphicsError("Bitmap image is not valid", "planes != 1"); },
     "Bitmap image is not valid", "planes != 1"},
    {"figures", [] { throw analysis::ArithmeticError("Invalid floating point operation", "mse"); },
     "Invalid floating point operation", "mse"},
    {"any user failure", [] { throw support::UserError("Setting out of range", "n > 8"); },
     "Setting out of range", "n > 8"},
    {"user failure without detail", [] { throw support::UserError("Setting out of range"); },
     "Setting out of range", ""},
    {"system fault", [] { throw std::runtime_error("pipe closed"); },
     std::string(text::kProgramPrefix) + "pipe closed", ""},
    {"memory", [] { throw std::bad_alloc(); }, text::kOutOfMemory, ""},
};

TEST(Guarded, EachFailurePrintsItsTextAndVerboseItsDetail) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    for (const bool verbose : {false, true}) {
      std::ostringstream out, err;
      EXPECT_EQ(guarded(out, err, c.fail, verbose), 1);
      const std::string detail_line =
          verbose && !c.detail.empty() ? text::kDetailPrefix + c.detail + "\n" : "";
      EXPECT_EQ(err.str(), c.text + "\n" + detail_line);
      EXPECT_EQ(out.str(), "");
    }
  }
}

TEST(Guarded, ABodyThatSucceedsPrintsNothingToErrors) {
  std::ostringstream out, err;
  EXPECT_EQ(guarded(
                out, err, [&] { out << "done\n"; }, true),
            0);
  EXPECT_EQ(out.str(), "done\n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace blocklab::cli
