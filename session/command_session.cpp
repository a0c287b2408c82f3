// Each step keeps the window's order, so a failure stops at the same step with the same text,
// and the lines logged before it are the window's lines.
#include "session/command_session.h"

#include <utility>

#include "picture/texts.h"
#include "transform/kernels.h"

namespace blocklab::session {

namespace {
bool has_pixels(picture::Extent e) { return e.width > 0 && e.height > 0; }
}  // namespace

CommandSession::CommandSession(Workspace& workspace, const Matrices& matrices, LogSink log,
                               analysis::NoticeSink notice)
    : workspace_(workspace),
      matrices_(matrices),
      log_(std::move(log)),
      notice_(std::move(notice)) {}

void CommandSession::log_figures(const std::vector<std::string>& lines) const {
  for (const auto& line : lines) log_(line, Line::figures);
}

void CommandSession::open() {
  workspace_.load_input();
  log(picture::text::kOpened);
}

void CommandSession::gray_load() {
  if (has_pixels(workspace_.extent())) {
    // An icon or a metafile stops here, before the log line and before its matrix is made.
    const auto& bitmap = workspace_.input_bitmap();
    picture::gray_from(bitmap, workspace_.input_matrix(), matrices_.gray_tables);
  }
  log(picture::text::kGrayLoaded);
  draw_input();
}

void CommandSession::build_kernel(transform::Kind kind, bool proof) {
  transform::build_kernels(kind, matrices_.kernel, matrices_.forward, matrices_.inverse);
  if (proof) log_figures(transform::proof_lines(matrices_.kernel));
}

// One call over the whole extent; the pipeline spreads a large picture over the cores itself.
void CommandSession::run_blocks(const transform::Settings& settings,
                                const BlockProgress& progress) {
  const transform::KernelRefs kernels{matrices_.kernel, matrices_.forward, matrices_.inverse};
  const auto out = workspace_.output_matrix();
  if (progress) progress(Blocks::starting);
  transform::run_blocks(picture::as_const(workspace_.input_matrix()), out, kernels, settings,
                        matrices_.scratch);
  if (progress) progress(Blocks::done);
}

void CommandSession::draw_input() {
  if (has_pixels(workspace_.extent())) {
    auto& bitmap = workspace_.input_bitmap();
    picture::draw_into(bitmap, workspace_.input_view(), matrices_.gray_tables);
  }
  workspace_.drawn();
}

void CommandSession::draw_output() {
  if (has_pixels(workspace_.extent())) {
    auto& bitmap = workspace_.output_bitmap();
    picture::draw_into(bitmap, workspace_.output_view(), matrices_.gray_tables);
  }
  workspace_.drawn();
}

void CommandSession::run(const std::optional<transform::Settings>& settings, bool proof,
                         const BlockProgress& progress) {
  workspace_.load_output();
  if (settings) {
    build_kernel(settings->kind, proof);
    run_blocks(*settings, progress);
  }
  // Drawn over the input picture's extent; an icon or a metafile fails here, after the blocks.
  draw_output();
  if (settings) log(transform::completion_line(settings->kind));
}

analysis::Figures CommandSession::figures() const {
  return analysis::error_figures(workspace_.input_view(), workspace_.output_view(), notice_);
}

void CommandSession::analyse() { log_figures(analysis::figure_lines(figures())); }

}  // namespace blocklab::session
