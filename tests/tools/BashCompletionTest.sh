#!/usr/bin/env bash
# The bash completion of lstore (made by lstore-docs), run as bash runs it:
# for each command line, the words offered at its last word.
#   BashCompletionTest.sh COMPLETION-SCRIPT
set -u
source "$1" || exit 1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
printf 'Id\tFull Name\tCity\r\n1\tAnna\tOslo\r\n' > people.txt
printf 'A;B\n' > semi.txt
printf '# zone table\n#\nCC\tcoordinates\tTZ\nAD\t+4230+00131\tEurope/Andorra\n' > zone.tab
printf 'root:x:0:0\nanna:x:1000:1000:Anna:/home/anna\n' > passwd
printf '"Id","Full Name",City\n1,Anna,Oslo\n' > quoted.csv
printf '  service \t port\t\nftp  21\n' > aligned.txt

failures=0
# expect "WORD1|WORD2|" WORDS...: the words offered for the line WORDS.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _lstore
  local got
  got=$(printf '%s|' "${COMPREPLY[@]}")
  [[ ${#COMPREPLY[@]} -eq 0 ]] && got=""
  if [[ $got != "$want" ]]; then
    echo "for: $*"
    echo "  want: $want"
    echo "  got:  $got"
    failures=$((failures + 1))
  fi
}

expect "show|shell|" lstore sh
expect "save|show|extract|" lstore form ""
expect "--filter|--fields|--format|--from|" lstore show people.txt --f
expect "table|tsv|json|csv|markdown|raw|" lstore show people.txt --format ""
expect "json|" lstore show people.txt --format = j
expect "tab|comma|semicolon|blanks|" lstore --divider ""
# The words of a value written a|b (placeholders such as C left out).
expect "crlf|lf|keep|" lstore show people.txt --line-end ""
expect "none|" lstore --comment n
expect "raw|tsv|" lstore --from ""
expect "--create|--comment|--clipboard-file|--clipboard-limit|" lstore shell --c
# Field names of the FILE's header, with the divider given anywhere.
expect 'Full\ Name|' lstore show people.txt --fields F
expect 'Id,City|' lstore show people.txt --limit 2 --fields Id,C
expect 'A|B|' lstore --divider semicolon count semi.txt --filter ""
expect '\[Full\ Name\]|' lstore show people.txt --filter Fu
expect 'Id|' lstore explain "x" --file people.txt --fields I
expect 'Full\ Name|' lstore show people.txt --sort F
expect 'City,-Id|' lstore find people.txt --sort City,-I
expect "" lstore show missing.txt --fields ""
expect 'Id,City|' lstore group people.txt --by Id,C
expect 'Full\ Name|' lstore freq people.txt --fields F
# Regression, flags taken for options with a value: the word after a flag
# is no value of it, so the command and its file are still found.
expect 'Id|' lstore --infer-types show people.txt --fields I
expect 'Id|' lstore show --case-insensitive people.txt --fields I
# Regression, field names that ignored --comment and --no-header: the
# header is the first line that is no comment, and without one the names
# are Field1..FieldN for the widest record. (A word is given as typed,
# quotes and all, as bash hands it to the completion.)
expect 'CC|coordinates|TZ|' lstore --comment "'#'" show zone.tab --fields ""
expect 'CC|' lstore show zone.tab --comment = '\#' --fields C
expect 'Field1|Field2|Field3|Field4|Field5|Field6|' lstore --no-header --divider : show passwd --fields F
expect 'Field1|Field2|Field3|' lstore --comment '#' --no-header show zone.tab --sort F
expect 'Full\ Name|' lstore --divider comma show quoted.csv --fields F
# Runs of blanks divide once, and those at a line's ends not at all.
expect 'service|port|' lstore --divider blanks show aligned.txt --fields ""
expect 'Field1|Field2|' lstore --divider blanks --no-header show aligned.txt --fields F
# Files where a file goes.
expect "people.txt|" lstore show peo

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
echo "all passed"
