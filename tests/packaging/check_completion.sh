#!/usr/bin/env bash
# Usage: check_completion.sh BLOCKLAB_CLI COMPLETION_FILE
# Loads bash-completion and blocklab-cli's completion, then completes command lines (the word
# under the cursor is the last one) and compares the candidates: first a table of lines written
# by hand, then every subcommand and option the program's own --help lists, each option's values
# as its usage line gives them. An option the completion does not know fails.
set -uo pipefail
export LC_ALL=C # one order of names, whatever the user's locale
cli=$(realpath "$1")
completion=$(realpath "$2")
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch a.bmp b.ICO c.emf d.wmf notes.txt chart.svg e.png
mkdir pictures

status=0
fail() {
  echo "$*"
  status=1
}

# Sorts the array named $1 in place, dropping repeats (in bash: a sort process for each of the
# hundreds of lines would take most of the test's time).
sort_unique() {
  local -n array=$1
  local word i out=()
  for word in "${array[@]}"; do
    for ((i = 0; i < ${#out[@]}; i++)); do
      [[ ${out[i]} == "$word" ]] && continue 2
      [[ $word < ${out[i]} ]] && break
    done
    out=("${out[@]:0:i}" "$word" "${out[@]:i}")
  done
  array=("${out[@]}")
}

# The words, sorted and without repeats, on one line.
sorted() {
  local words=("$@") line
  sort_unique words
  printf -v line '%s ' "${words[@]}"
  echo "${line% }"
}

# got: the sorted candidates for a command line.
complete_line() {
  local line=$1
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _blocklab_cli
  sort_unique COMPREPLY
  printf -v got '%s ' "${COMPREPLY[@]}"
  got=${got% }
}

expect() {
  local line=$1 want=$2
  complete_line "$line"
  [ "$got" = "$want" ] || fail "'$line': got '$got', expected '$want'"
}

pictures="a.bmp b.ICO c.emf d.wmf pictures"
everything="a.bmp b.ICO c.emf chart.svg d.wmf e.png notes.txt pictures"

# Lines whose answers are known by hand: which files each name takes, where positionals end.
expect "blocklab-cli s" "sweep"
expect "blocklab-cli c" "code compaction copy"
expect "blocklab-cli run " "$pictures"
expect "blocklab-cli run a.bmp -t d" "dct dft dht"
expect "blocklab-cli run a.bmp --transform h" "hadamard"
expect "blocklab-cli run a.bmp -m " "roundtrip transform"
expect "blocklab-cli run a.bmp --no" "--no-analyse"
expect "blocklab-cli run a.bmp -n " "1 2 3 4 5 6 7 8"
expect "blocklab-cli run a.bmp -o " "$pictures"
expect "blocklab-cli run a.bmp --matrix " "$everything"
expect "blocklab-cli run a.bmp --format=j" "json"
expect "blocklab-cli run -n 3 " "$pictures"
expect "blocklab-cli run a.bmp --plus --p" "--plus --proof"
expect "blocklab-cli sweep a.bmp --format " "csv json table"
expect "blocklab-cli sweep a.bmp --plot " "chart.svg pictures"
expect "blocklab-cli sweep a.bmp --title " ""
expect "blocklab-cli sweep a.bmp --f" "--format --full-size"
expect "blocklab-cli rd a.bmp --format " "csv json jsonl table"
expect "blocklab-cli rd a.bmp --method " "quant threshold zonal"
expect "blocklab-cli rd a.bmp c.emf " "$pictures"
expect "blocklab-cli rd a.bmp -o " "$everything"
expect "blocklab-cli compaction a.bmp --format " "csv json jsonl table"
expect "blocklab-cli basis -t dct --part " "imaginary real"
expect "blocklab-cli basis -o " "e.png pictures"
expect "blocklab-cli basis --cell 6" "6 60 61 62 63 64"
expect "blocklab-cli basis --c" "--cell"
expect "blocklab-cli diff a.bmp --scale " "own shared"
expect "blocklab-cli diff a.bmp --style " "diverging gray heat"
expect "blocklab-cli diff a.bmp --gain " "1 16 4"
expect "blocklab-cli diff a.bmp --output " "e.png pictures"
expect "blocklab-cli code a.bmp --format " "csv json table"
expect "blocklab-cli code a.bmp --zig-zag 6" "6 60 61 62 63 64"
expect "blocklab-cli info a.bmp --format " "json table"
expect "blocklab-cli copy " "$pictures"
expect "blocklab-cli copy a.bmp " "$everything"
expect "blocklab-cli copy a.bmp b.bmp --" "--help"

# The program's own word: its --help lists the subcommands and each one's options, and a usage
# error's second line gives each option's values ("-t dft|dht", "-n 1..8", "-o FILE|-").
top_help=$("$cli" --help)
mapfile -t commands < <(sed -n '/^Subcommands:/,/^$/{/^  [a-z]/s/^  \([a-z-]*\).*/\1/p}' <<<"$top_help")
mapfile -t top_options < <(sed -n 's/^  \(-[a-zA-Z],\)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$top_help")
[ "${#commands[@]}" -gt 0 ] || fail "no subcommands found in blocklab-cli --help"
expect "blocklab-cli " "$(sorted "${commands[@]}" "${top_options[@]}")"

# The values a usage line shows after an option's name, each occurrence's joined by |.
usage_values() {
  local usage=$1 name=$2 values="" rest
  rest=$usage
  while [[ $rest =~ (^|[[ ])$name\ ([^] ]+) ]]; do
    values+="${values:+|}${BASH_REMATCH[2]}"
    rest=${rest#*"${BASH_REMATCH[0]}"}
  done
  echo "$values"
}

# What completing after an option should give for the values its usage line shows: the names
# and numbers it lists; for a FILE, the files (the folder at least); nothing for free text.
expected_values() {
  local values=$1 word words=() file=false
  IFS='|' read -r -a parts <<<"$values"
  for word in "${parts[@]}"; do
    if [[ $word =~ ^([0-9]+)\.\.([0-9]+)$ ]]; then
      mapfile -t -O "${#words[@]}" words < <(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
    elif [[ $word =~ ^[a-z0-9][a-z0-9-]*$ ]]; then
      words+=("$word")
    elif [[ $word == FILE* ]]; then
      file=true
    fi
  done
  if [ "${#words[@]}" -gt 0 ]; then
    sorted "${words[@]}"
  elif $file; then
    echo "FILES"
  fi
}

for command in "${commands[@]}"; do
  help=$("$cli" "$command" --help)
  usage=$("$cli" "$command" --not-an-option 2>&1 >/dev/null | sed -n 2p)
  [[ $usage == "Usage: blocklab-cli $command"* ]] || fail "$command: no usage line: '$usage'"
  # "  -t,--transform KIND ..." gives -t, --transform and whether it takes a value.
  mapfile -t lines < <(sed -n '/^Options:/,/^$/{/^  -/p}' <<<"$help")
  [ "${#lines[@]}" -gt 0 ] || fail "$command: no options found in its --help"
  long_names=()
  for line in "${lines[@]}"; do
    # The names, then after one space the value's type; the description after two.
    [[ $line =~ ^\ \ ([-a-zA-Z,]+)(\ ([^ ]+))?(\ REQUIRED)?(\ \ |$) ]] ||
      { fail "$command: cannot read '$line'"; continue; }
    type=${BASH_REMATCH[3]}
    IFS=',' read -r -a option_names <<<"${BASH_REMATCH[1]}"
    long=${option_names[-1]}
    long_names+=("$long")
    [ "$long" = --help ] && continue
    shown=${option_names[0]}
    if [[ ! $usage =~ (^|[[ ])$shown([] ]|$) ]]; then
      fail "$command: $shown is missing from its usage line '$usage'"
      continue
    fi
    [[ -n $type && $type != REQUIRED ]] || continue # a flag
    values=$(usage_values "$usage" "$shown")
    want=$(expected_values "$values")
    for name in "${option_names[@]}" "$long="; do
      if [[ $name == *= ]]; then
        complete_line "blocklab-cli $command $name"
      else
        complete_line "blocklab-cli $command $name "
      fi
      if [ "$want" = FILES ]; then
        [[ " $got " == *" pictures "* ]] || fail "'$command $name': got '$got', expected files"
      elif [ "$got" != "$want" ]; then
        fail "'$command $name' ($values): got '$got', expected '$want'"
      fi
    done
  done
  expect "blocklab-cli $command -" "$(sorted "${long_names[@]}")"
done
exit $status
