#!/usr/bin/env bash
# Usage: check_completion.sh COMPLETION_FILE
# Loads bash-completion and blocklab-cli's completion, then completes a table of command lines
# (the word under the cursor is the last one) and compares the candidates.
set -uo pipefail
completion=$1
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch a.bmp b.ICO c.emf d.wmf notes.txt chart.svg
mkdir pictures

status=0
expect() {
  local line=$1 want=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _blocklab_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "'$line': got '$got', expected '$want'"
    status=1
  fi
}

expect "blocklab-cli " "--help --version basis compaction copy diff info rd run sweep"
expect "blocklab-cli s" "sweep"
expect "blocklab-cli c" "compaction copy"
expect "blocklab-cli diff a.bmp --scale " "own shared"
expect "blocklab-cli run " "a.bmp b.ICO c.emf d.wmf pictures"
expect "blocklab-cli run a.bmp -t d" "dct dft dht"
expect "blocklab-cli run a.bmp --transform h" "hadamard"
expect "blocklab-cli run a.bmp -m " "roundtrip transform"
expect "blocklab-cli run a.bmp --no" "--no-analyse"
expect "blocklab-cli run a.bmp -n " "1 2 3 4 5 6 7 8"
expect "blocklab-cli sweep a.bmp --format " "csv json table"
expect "blocklab-cli rd a.bmp --format " "csv json jsonl table"
expect "blocklab-cli sweep a.bmp --plot " "chart.svg pictures"
expect "blocklab-cli sweep a.bmp --f" "--format --full-size"
expect "blocklab-cli copy " "a.bmp b.ICO c.emf d.wmf pictures"
expect "blocklab-cli copy a.bmp " "a.bmp b.ICO c.emf chart.svg d.wmf notes.txt pictures"
exit $status
