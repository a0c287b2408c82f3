// The four commands of blocklab-cli, each returning the process's exit code: 0 on success, 1 when
// the program fails (its message, the window's text, goes to err). Standard output gets only
// what the command is asked for: the log lines, the info line, or the sweep's table.
#pragma once

#include <ostream>
#include <string>

#include "graphics/picture.h"
#include "transform/pipeline.h"

namespace blocklab::cli {

// JsonLines: one JSON object per line, for the study commands over several pictures.
enum class SweepFormat { Table, Csv, Json, JsonLines };

struct RunOptions {
  std::string input;
  transform::Settings settings;
  bool proof = false;
  std::string output;  // the output picture, as Save with "輸出" writes it
  std::string gray;    // the input picture after Gray/Load, as Save with "輸入" writes it
  std::string matrix;  // the output matrix as text, "-" for standard output
  bool analyse = true;
  bool full_size = false;
  SweepFormat format = SweepFormat::Table;  // Table: the log's lines; Json: one document
};

struct SweepOptions {
  std::string input;
  SweepFormat format = SweepFormat::Table;
  std::string plot;   // an SVG file, "-" for standard output, or empty
  std::string title;  // the plot's title, or empty for the usual one
  bool full_size = false;
};

int run_command(const RunOptions& options, std::ostream& out, std::ostream& err);
int info_command(const std::string& file, std::ostream& out, std::ostream& err);
// The same as a JSON document when format is Json: the sweep's input, width and height keys, the
// picture's kind and details, and the info line. verbose: after a failure's text, a line
// "detail: " and the decoder's reason.
int info_command(const std::string& file, SweepFormat format, std::ostream& out, std::ostream& err,
                 bool verbose = false);
int copy_command(const std::string& from, const std::string& to, std::ostream& err);
int sweep_command(const SweepOptions& options, std::ostream& out, std::ostream& err);

// "bitmap 127x64 8bpp 256-colour palette", "icon 32x32", "metafile 200x100 emf".
std::string info_line(const graphics::Picture& picture);

}  // namespace blocklab::cli
