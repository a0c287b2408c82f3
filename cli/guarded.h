// The one place where blocklab-cli's commands catch: every failure the user can meet travels as
// the layer's exception with the window's text. Standard output is flushed before anything goes
// to standard error, so a terminal shows both in the order they happened.
#pragma once

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "analysis/error_figures.h"
#include "cli/texts.h"
#include "graphics/errors.h"
#include "study/setting_error.h"
#include "support/user_error.h"

namespace blocklab::cli {

// The text a failure shows: the layer's own for any user failure (a picture or figures the program
// cannot handle), after the program's name for a setting out of range as for any usage error, a
// fixed one when memory runs out, and the program's name before a fault of the system.
inline std::string failure_text(const std::exception& e) {
  if (dynamic_cast<const study::SettingError*>(&e))
    return std::string(text::kProgramPrefix) + e.what();
  if (dynamic_cast<const support::UserError*>(&e)) return e.what();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return text::kOutOfMemory;
  return std::string(text::kProgramPrefix) + e.what();
}

// Which rule the input broke, for a developer: a user failure's detail, empty for any other.
inline std::string failure_detail(const std::exception& e) {
  const auto* user = dynamic_cast<const support::UserError*>(&e);
  return user ? user->detail() : std::string();
}

// Runs body; a failure prints its text and gives exit code 1, verbose adds its detail on a line of
// its own where it has one. Standard output that could not take everything written to it (a full
// disk, a file-size limit) fails as a file that cannot be made.
template <typename Body>
int guarded(std::ostream& out, std::ostream& err, Body&& body, bool verbose = false) {
  try {
    body();
    out.flush();
    if (out.fail())
      graphics::fail(graphics::format_text(graphics::text::kCannotCreate, "-"),
                     "standard output refused a write");
    return 0;
  } catch (const std::exception& e) {
    out.flush();
    err << failure_text(e) << '\n';
    if (const auto detail = failure_detail(e); verbose && !detail.empty())
      err << text::kDetailPrefix << detail << '\n';
  }
  return 1;
}

inline analysis::NoticeSink notices_to(std::ostream& out, std::ostream& err) {
  return [&out, &err](std::string_view text) {
    out.flush();
    err << text << '\n';
    err.flush();
  };
}

}  // namespace blocklab::cli
