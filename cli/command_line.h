// blocklab-cli's command line, defined once: each subcommand is built by a function of its own,
// and every option says what its values are (names to choose from, a range, a file of some
// extensions, free text). The parser, the usage lines of usage errors, the bash completion and
// the man page's COMMANDS section are all made from this one definition (the last two by
// blocklab-cli-describe at build time), so none of them can name an option the others lack.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace blocklab::cli {

// What an option (or a positional) takes.
struct Values {
  enum class Kind { Flag, Choice, Range, File, Text };
  Kind kind = Kind::Flag;
  std::vector<std::string> choices;  // Choice: the names, in the order they are offered
  std::string other;      // Choice: the placeholder of a value of another form ("" for none)
  int low = 0, high = 0;  // Range, both ends included
  std::vector<std::string> extensions;  // File: the extensions offered, lower case; none: any
  bool standard_output = false;         // File: "-" names standard output
};

struct Argument {
  CLI::Option* option = nullptr;
  Values values;
  std::string usage;     // its usage fragment where it is not the generated one
  bool in_usage = true;  // false: shown inside another argument's fragment
};

struct Subcommand {
  CLI::App* app = nullptr;
  std::vector<Argument> arguments;  // in the order --help lists them
  std::function<int()> run;         // the command, once the line is parsed: its exit status
};

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Parses the line and runs the subcommand it names; returns the exit status: the command's,
  // 0 after --help or --version, 2 after a usage error (its text and a usage line on stderr).
  int main(int argc, const char* const* argv);

  const CLI::App& app() const { return app_; }
  const std::vector<Subcommand>& subcommands() const { return subcommands_; }
  // The argument an option of the parser is described by; nullptr for one added without a
  // description (and for --help).
  const Argument* argument(const CLI::Option* option) const;

 private:
  CLI::App app_;
  std::vector<Subcommand> subcommands_;
};

// One argument's part of a usage line: "INPUT...", "[-n 1..8]", "-o FILE.png|-".
std::string usage_of(const Argument& argument);
// "Usage: blocklab-cli run INPUT [-t dft|dht|dct|walsh|hadamard] ...".
std::string usage_line(const Subcommand& subcommand);
// "Usage: blocklab-cli run INPUT [options] | info FILE [options] | ...": each subcommand with
// what it requires.
std::string usage_line(const CommandLine& command_line);

// The options of the parser that have no description, as "run --name": none may complete.
std::vector<std::string> undescribed_options(const CommandLine& command_line);

}  // namespace blocklab::cli
