// blocklab-cli-describe: writes what is made from blocklab-cli's own definition of its command
// line at build time, so that it cannot fall behind the program:
//   blocklab-cli-describe bash-completion FILE   the bash completion
//   blocklab-cli-describe man-commands FILE      help2man's COMMANDS section: each subcommand's
//                                                 --help as the program prints it
// An option of the parser that the definition does not describe fails it, since nothing could
// complete its values.
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/texts.h"

namespace {

using blocklab::cli::Argument;
using blocklab::cli::CommandLine;
using blocklab::cli::Subcommand;
using blocklab::cli::Values;

// Puts separator between words and none before the first: {"a", "b"} with " | " gives "a | b", and
// an empty list gives "".
std::string joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

std::string upper(std::string text) {
  // The cast to unsigned char keeps toupper's argument in its defined range for bytes with the
  // high bit set.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The candidates of a list of words.
std::string offer(const std::vector<std::string>& words) {
  // The words sit in single quotes, so compgen -W splits them at spaces and keeps those starting
  // with $cur: {"a", "b"} gives COMPREPLY=($(compgen -W 'a b' -- "$cur")).
  return "COMPREPLY=($(compgen -W '" + joined(words, " ") + "' -- \"$cur\"))";
}

// The completion of one argument's value: its names, its numbers, or files of its extensions
// (in lower and upper case) and folders.
std::string complete_value(const Values& values) {
  switch (values.kind) {
    case Values::Kind::Choice:
      return offer(values.choices);
    case Values::Kind::Range: {
      std::vector<std::string> numbers;
      // Every integer from low to high inclusive: low 1, high 3 offers '1 2 3'; a high below low
      // offers nothing.
      for (int n = values.low; n <= values.high; ++n) numbers.push_back(std::to_string(n));
      return offer(numbers);
    }
    case Values::Kind::File: {
      // With no extensions listed, _filedir offers every file and folder.
      if (values.extensions.empty()) return "_filedir";
      std::vector<std::string> patterns;
      // Each extension goes in as given and upper-cased: {"bmp", "ico"} gives _filedir
      // '@(bmp|BMP|ico|ICO)'.
      for (const auto& e : values.extensions) {
        patterns.push_back(e);
        patterns.push_back(upper(e));
      }
      return "_filedir '@(" + joined(patterns, "|") + ")'";
    }
    case Values::Kind::Flag:
    case Values::Kind::Text:
      break;
  }
  // Flag and Text reach here; arm then writes a case arm with no action.
  return "";  // free text: nothing to offer
}

// All short names with one dash come first, then all long names with two.
std::vector<std::string> option_names(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const auto& s : option.get_snames()) names.push_back("-" + s);
  for (const auto& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

// Only long names are collected; they become what a word starting with - completes to.
std::vector<std::string> long_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options())
    for (const auto& l : option->get_lnames()) names.push_back("--" + l);
  return names;
}

// Appends one bash case arm: the patterns, the action if any, an optional return, then ";;".
// Without return, the shell goes on past that case statement.
void arm(std::string& script, const std::string& patterns, const std::string& action,
         bool returns) {
  script += "    " + patterns + ")\n";
  if (!action.empty()) script += "      " + action + "\n";
  if (returns) script += "      return\n";
  script += "      ;;\n";
}

// The script finds the first subcommand word before the cursor and its position at, sets the
// options and valued-option lists for it, completes the value of the option in $prev, and
// otherwise counts positionals to pick a completion.
std::string bash_completion(const CommandLine& command_line) {
  std::vector<std::string> commands;
  for (const auto& sub : command_line.subcommands()) commands.push_back(sub.app->get_name());
  // Subcommand names and the top-level long options, offered while no subcommand has been typed.
  std::vector<std::string> top = commands;
  for (const auto& name : long_names(command_line.app())) top.push_back(name);

  std::string script =
      "# bash completion for " + std::string(blocklab::cli::text::kProgram) +
      ": its subcommands, their options and the values each takes.\n"
      "# Written by blocklab-cli-describe from the program's own definition of its command "
      "line.\n\n"
      "_blocklab_cli() {\n"
      "  local cur prev words cword split\n"
      "  _init_completion -s || return\n\n"
      "  local command=\"\" at=0 i\n"
      "  for ((i = 1; i < cword; i++)); do\n"
      "    case ${words[i]} in\n"
      "      " +
      joined(commands, " | ") +
      ")\n"
      "        command=${words[i]}\n"
      "        at=$i\n"
      "        break\n"
      "        ;;\n"
      "    esac\n"
      "  done\n\n"
      "  # options: what a word starting with - completes to; values: the options that take "
      "one.\n"
      "  local options=\"\" values=\"\"\n"
      "  case $command in\n";
  // The "" arm matches when no subcommand word precedes the cursor; it offers top and returns.
  arm(script, "\"\"", offer(top), true);
  for (const auto& sub : command_line.subcommands()) {
    // Every name of each non-positional argument that is not a flag; the script's positional count
    // skips the word after any of them.
    std::vector<std::string> valued;
    for (const auto& a : sub.arguments)
      if (!a.option->get_positional() && a.values.kind != Values::Kind::Flag)
        for (const auto& name : option_names(*a.option)) valued.push_back(name);
    script += "    " + sub.app->get_name() + ")\n      options='" +
              joined(long_names(*sub.app), " ") + "'\n      values='" + joined(valued, " ") +
              "'\n      ;;\n";
  }
  script +=
      "  esac\n\n  # The value of the option before the cursor (or before its =).\n"
      "  case \"$command $prev\" in\n";
  for (const auto& sub : command_line.subcommands()) {
    for (const auto& a : sub.arguments) {
      // Positionals and flags take no value after an option name, so they get no arm matching
      // "$command $prev".
      if (a.option->get_positional() || a.values.kind == Values::Kind::Flag) continue;
      std::vector<std::string> patterns;
      // One pattern per name, such as "run -x" | "run --xx", matched against "$command $prev".
      for (const auto& name : option_names(*a.option))
        patterns.push_back("\"" + sub.app->get_name() + " " + name + "\"");
      arm(script, joined(patterns, " | "), complete_value(a.values), true);
    }
  }
  // Reaching here with $split true means cur was an option's "=value" with no value arm matching,
  // so nothing is offered.
  script +=
      "  esac\n"
      "  $split && return\n\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n\n"
      "  # The positionals before the cursor: the words that are neither options nor their "
      "values.\n"
      "  local n=0 skip=false\n"
      "  for ((i = at + 1; i < cword; i++)); do\n"
      "    if $skip; then\n"
      "      skip=false\n"
      "    elif [[ ${words[i]} == -?* ]]; then\n"
      "      [[ ${words[i]} != *=* && \" $values \" == *\" ${words[i]} \"* ]] && skip=true\n"
      "    else\n"
      "      n=$((n + 1))\n"
      "    fi\n"
      "  done\n"
      "  case \"$command $n\" in\n";
  for (const auto& sub : command_line.subcommands()) {
    int index = 0;
    for (const auto& a : sub.arguments) {
      if (!a.option->get_positional()) continue;
      // An argument taking more than one item matches any count, "cmd "*, so it also covers every
      // later word; bash takes the first arm that matches.
      const bool several = a.option->get_items_expected_max() > 1;
      // The first positional matches "cmd 0", the second "cmd 1", counted in the order the
      // arguments are listed.
      arm(script,
          "\"" + sub.app->get_name() + " " + (several ? "\"*" : std::to_string(index) + "\""),
          complete_value(a.values), false);
      ++index;
    }
  }
  // Words past the listed positionals, or of free-text positionals, get the subcommand's options.
  arm(script, "*", "COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))", false);
  // complete -F registers the function only if its definition succeeded.
  script +=
      "  esac\n"
      "} &&\n"
      "  complete -F _blocklab_cli " +
      std::string(blocklab::cli::text::kProgram) + "\n";
  return script;
}

// troff: a leading dot or quote would start a request, and a backslash an escape.
std::string troff_text(const std::string& text) {
  // line_start is true at the start and after each newline, so only dots and quotes opening a line
  // get the zero-width "\&".
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    // A backslash becomes "\e", which troff prints as a backslash: "a\b" becomes "a\eb".
    out += c == '\\' ? std::string("\\e") : std::string(1, c);
    line_start = c == '\n';
  }
  return out;
}

std::string man_commands(const CommandLine& command_line) {
  std::string text = "[COMMANDS]\n";
  for (const auto& sub : command_line.subcommands()) {
    // .TP makes a tagged paragraph with the name in bold; .nf/.fi keep the help's lines and
    // columns as printed.
    text += ".TP\n.B " + sub.app->get_name() + "\n.nf\n" +
            troff_text(sub.app->help(blocklab::cli::text::kProgram)) + ".fi\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // count() below rejects unknown kinds before the command line is built.
  const std::map<std::string, std::string (*)(const CommandLine&)> kinds = {
      {"bash-completion", bash_completion}, {"man-commands", man_commands}};
  if (argc != 3 || !kinds.count(argv[1])) {
    std::cerr << "Usage: blocklab-cli-describe bash-completion|man-commands FILE\n";
    return 2;
  }
  // The definition is checked before the file is opened, so a failure leaves no file written.
  const CommandLine command_line;
  const auto undescribed = blocklab::cli::undescribed_options(command_line);
  if (!undescribed.empty()) {
    std::cerr << "blocklab-cli-describe: options without a description of their values: "
              << joined(undescribed, ", ") << '\n';
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << kinds.at(argv[1])(command_line);
  // close() flushes, so a failing final write or a file that never opened shows in out's state
  // before the check.
  out.close();
  if (!out) {
    std::cerr << "blocklab-cli-describe: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
