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

namespace blocklab::cli {

// The text a failure shows: the layer's own for a picture or figures the program cannot handle,
// a fixed one when memory runs out, and the program's name before a fault of the system.
inline std::string failure_text(const std::exception& e) {
  if (dynamic_cast<const graphics::GraphicsError*>(&e) ||
      dynamic_cast<const analysis::ArithmeticError*>(&e))
    return e.what();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return text::kOutOfMemory;
  return std::string(text::kProgramPrefix) + e.what();
}

// Runs body; a failure prints its text and gives exit code 1. Standard output that could not take
// everything written to it (a full disk, a file-size limit) fails as a file that cannot be made.
template <typename Body>
int guarded(std::ostream& out, std::ostream& err, Body&& body) {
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
