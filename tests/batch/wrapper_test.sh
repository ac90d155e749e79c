#!/bin/sh
# The calling script, run against a stand-in for the menu program that writes
# a batch file and the report (or nothing, as Escape does) by a plan per round.
# Usage: wrapper_test.sh path/to/quendril-menu
set -u

wrapper=${1:?usage: wrapper_test.sh path/to/quendril-menu}
case $wrapper in /*) ;; *) wrapper=$(pwd)/$wrapper ;; esac
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() { # expect_file FILE EXPECTED-CONTENT WHAT
  actual=$(cat "$1" 2>/dev/null || echo "<missing>")
  [ "$actual" = "$2" ] || fail "$3: expected [$2], got [$actual]"
}
expect_bytes() { # expect_bytes FILE PRINTF-FORMAT WHAT: every byte, line ends included
  printf "$2" >"$work/expected"
  cmp -s "$1" "$work/expected" || fail "$3: expected [$(od -An -c "$work/expected")], got [$(od -An -c "$1" 2>&1)]"
}

# A fresh directory with the stand-in program; plans go in round<N>.sh.
setup() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/quendril-wrapper-test.XXXXXX") || exit 1
  mkdir "$work/tmp"
  cat >"$work/fake" <<'EOF'
#!/bin/sh
# Stand-in for the menu: counts its rounds, records its arguments, what it
# was given to report into and the place it was asked for and given (in
# keep<N> and place<N>), then follows the plan of this round if there is one.
n=$(($(cat "$FAKE_DIR/round" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAKE_DIR/round"
printf '%s|' "$@" >>"$FAKE_DIR/args"
echo >>"$FAKE_DIR/args"
echo "${QUENDRIL_REPORT:-}" >>"$FAKE_DIR/reports"
printf '%s' "${QUENDRIL_KEEP_PLACE-unset}" >"$FAKE_DIR/keep$n"
printf '%s' "${QUENDRIL_PLACE-unset}" >"$FAKE_DIR/place$n"
emit() { # emit replace|append FILE LINE...: write the lines CR LF, then report
  mode=$1 file=$2
  shift 2
  if [ "$mode" = replace ]; then : >"$file"; offset=0; else offset=$(($(cat "$file" 2>/dev/null | wc -c))); fi
  {
    printf 'offset=%s\nbatch=%s\nmenufile=%s\nchoice=%s\n' "$offset" \
      "$(cd "$(dirname "$file")" && pwd)/$(basename "$file")" "$FAKE_DIR/M.MNU" '*\\A'
    [ -z "${typed:-}" ] || printf 'names=%s\n' "$typed"  # names typed at the prompt
    [ -z "${place+set}" ] || printf 'place=%s\n' "$place"  # the place, escaped, when asked
    echo
  } >"$QUENDRIL_REPORT"
  for line in "$@"; do printf '%s\r\n' "$line" | tee -a "$file" >>"$QUENDRIL_REPORT"; done
}
[ -f "$FAKE_DIR/round$n.sh" ] && . "$FAKE_DIR/round$n.sh"
exit 0
EOF
  chmod +x "$work/fake"
}
run_wrapper() {
  (cd "$work" && FAKE_DIR=$work QUENDRIL_PROGRAM=$work/fake TMPDIR=$work/tmp sh "$wrapper" "$@" </dev/null >"$work/out" 2>&1)
}
teardown() { rm -rf -- "$work"; }

# Commands run with the carriage returns removed, and the menu starts again
# until a round writes nothing.
setup
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo one >ran' 'printf "%s|" "$PWD" >>ran'
EOF
cat >"$work/round2.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo two >>ran'
EOF
run_wrapper work /s || fail "wrapper status $?"
expect_file "$work/round" 3 "rounds until Escape"
expect_file "$work/ran" "one
$work|two" "commands run without carriage returns, in the start directory"
[ -e "$(printf '%s/ran\r' "$work")" ] && fail "a carriage return reached a command"
expect_file "$work/args" "work|/s|
work|/s|
work|/s|" "arguments passed on every round"
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left behind: $(ls -A "$work/tmp")"
grep -q "^$work/tmp/" "$work/reports" || fail "report file not in TMPDIR"
teardown

# A batch file left from an earlier round is never run again.
setup
printf 'echo stale >>ran\r\n' >"$work/QDTEMP.BAT"
run_wrapper || fail "wrapper status $?"
expect_file "$work/round" 1 "Escape on the first round ends the loop"
[ -e "$work/ran" ] && fail "a stale batch file was run"
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo fresh >>ran'
EOF
echo 0 >"$work/round"
run_wrapper || fail "wrapper status $?"
expect_file "$work/ran" "fresh" "the file of round 1 runs once; round 2 wrote nothing"
teardown

# For a file the menu appends to, only this round's lines run; other output
# names are followed wherever the report points.
setup
mkdir "$work/batch dir"
printf 'echo old >>ran\r\n' >"$work/batch dir/LOG.BAT"
cat >"$work/round1.sh" <<'EOF'
emit append "batch dir/LOG.BAT" 'echo new1 >>ran'
EOF
cat >"$work/round2.sh" <<'EOF'
emit append "batch dir/LOG.BAT" 'echo new2 >>ran' 'echo new3 >>ran'
EOF
cat >"$work/round3.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo other >>ran'
EOF
run_wrapper || fail "wrapper status $?"
expect_file "$work/ran" "new1
new2
new3
other" "appended parts only, then another file"
teardown

# A program that fails to start, or ends without a report, ends the loop
# with its status; found beside the script when not named.
setup
cp "$wrapper" "$work/quendril-menu"
cat >"$work/quendril" <<'EOF'
#!/bin/sh
echo beside >"$FAKE_DIR/beside"
exit 3
EOF
chmod +x "$work/quendril"
(cd "$work" && FAKE_DIR=$work TMPDIR=$work/tmp sh "$work/quendril-menu" </dev/null >/dev/null 2>&1)
status=$?
[ "$status" = 3 ] || fail "status of the program passed on: got $status"
expect_file "$work/beside" beside "the program beside the script is started"
teardown

# What runs is what the report carries, never the batch file read by name:
# a file that another account rewrote after the menu wrote it does not run.
# A carriage return inside a command stays; only the one ending a line goes.
setup
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT "printf 'a\rb' >cr" 'echo chosen >>ran'
printf 'echo planted >>ran\r\n' >QDTEMP.BAT
EOF
run_wrapper || fail "wrapper status $?"
expect_file "$work/ran" chosen "the report's lines run, not the rewritten batch file"
[ "$(od -An -c "$work/cr" | tr -d ' ')" = 'a\rb' ] || fail "a carriage return inside a command was removed"
teardown

# A report from a run that did not end well is not run: the status is passed
# on and nothing of the report runs.
setup
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo half >>ran'
exit 2
EOF
run_wrapper
status=$?
[ "$status" = 2 ] || fail "status of a failed run: got $status"
[ -e "$work/ran" ] && fail "the report of a failed run was run"
cat >"$work/round1.sh" <<'EOF'
printf 'garbage\n\necho bad >>ran\n' >"$QUENDRIL_REPORT"
EOF
echo 0 >"$work/round"
run_wrapper
status=$?
[ "$status" = 1 ] || fail "status after an unreadable report: got $status"
[ -e "$work/ran" ] && fail "an unreadable report was run"
teardown

# Only the head the menu writes is read: its fields in their order, one line
# each, then the empty line. A head with a line more, a field missing or out
# of order, or no end is not run at all, so no value that slipped a line
# feed into the head could pass for the commands. The place line is the
# last, there exactly when the script asked for it, and a path: a backslash
# first (written doubled) and no escapes but the two the menu writes.
# expect_unread [ARGUMENT...]: each head on standard input, a printf format.
expect_unread() {
  while IFS= read -r head; do
    setup
    printf '%s\n' "printf '$head\\necho bad >>ran\\n' >\"\$QUENDRIL_REPORT\"" >"$work/round1.sh"
    run_wrapper "$@"
    status=$?
    [ "$status" = 1 ] || fail "status after the head [$head] ($*): got $status"
    [ -e "$work/ran" ] && fail "the report with the head [$head] ($*) was run"
    teardown
  done
}
expect_unread <<'HEADS'
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nextra\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nnames=x\nnames=y\n
offset=0\nmenufile=/M\nbatch=/B\nchoice=*\\\\A\n
offset=0\nbatch=/B\nmenufile=/M\n
offset=x\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\n
\noffset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\\\\A\n
HEADS
expect_unread --keep-place <<'HEADS'
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nnames=x\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\\\\A\nnames=x\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\\\\A\nplace=\\\\A\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=A\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\\\\A\\c\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\\\\A\\012\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nplace=\\\\A\\\n
offset=0\nbatch=/B\nmenufile=/M\nchoice=*\\\\A\nextra\nplace=\\\\A\n
HEADS

# A break key that ends the menu just after the choice, with its report
# already complete, is no way out: that choice does not run and the menu
# starts again.
for status in 130 131; do
  setup
  cat >"$work/round1.sh" <<EOF
emit replace QDTEMP.BAT 'echo broken >>ran'
exit $status
EOF
  cat >"$work/round2.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo after >>ran'
EOF
  run_wrapper || fail "status $status after a complete report: wrapper status $?"
  expect_file "$work/round" 3 "status $status after a complete report: the menu starts again"
  expect_file "$work/ran" after "status $status after a complete report: only the next round's choice runs"
  teardown
done

# A round's commands that cannot be copied whole (a full temporary directory;
# here the copy's name given to a directory) do not run, not even in part:
# the loop ends as on an error, saying so.
setup
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo one >>ran' 'echo two >>ran'
for copy in "$FAKE_DIR"/tmp/quendril-commands.*; do rm -f "$copy" && mkdir "$copy"; done
EOF
run_wrapper
status=$?
[ "$status" = 2 ] || fail "commands that cannot be copied: wrapper status $status"
[ -e "$work/ran" ] && fail "commands that could not be copied ran: $(cat "$work/ran")"
grep -q "cannot write the commands to $work/tmp/quendril-commands\." "$work/out" ||
  fail "commands that cannot be copied: not said: $(cat "$work/out")"
expect_file "$work/round" 1 "commands that cannot be copied end the loop"
teardown

# An interrupted wrapper cleans up its temporary files.
setup
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT 'kill -TERM $PPID' 'sleep 1'
EOF
cat >"$work/round2.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo after >>ran'
EOF
run_wrapper
expect_file "$work/round" 1 "SIGTERM ends the loop"
[ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left after SIGTERM: $(ls -A "$work/tmp")"
teardown

# Names typed at the menu's prompt for menu files are used for the next
# rounds, word by word and without expanding patterns; given names stay.
setup
cat >"$work/round1.sh" <<'EOF'
typed='work *.MNU /s'
emit replace QDTEMP.BAT 'echo one >>ran'
EOF
cat >"$work/round2.sh" <<'EOF'
emit replace QDTEMP.BAT 'echo two >>ran'
EOF
touch "$work/A.MNU"
run_wrapper || fail "wrapper status $?"
expect_file "$work/args" "|
work|*.MNU|/s|
work|*.MNU|/s|" "typed names kept for the next rounds"
rm -f "$work/round" "$work/args"
run_wrapper given || fail "wrapper status $?"
expect_file "$work/args" "given|
given|
given|" "given names kept"
teardown

# Typed names come back from their escaped form in the head: a backslash is
# written doubled there, and a name keeps its backslashes.
setup
cat >"$work/round1.sh" <<'EOF'
typed='C:\\MENUS\\WORK /s'
emit replace QDTEMP.BAT 'echo one >>ran'
EOF
run_wrapper || fail "wrapper status $?"
expect_file "$work/args" "|
C:\\MENUS\\WORK|/s|" "typed names read back from the head"
teardown

# With --keep-place, wherever it stands among the arguments and never passed
# on, the menu is asked for the place (QUENDRIL_KEEP_PLACE=1), and the place
# of each choice, read back from its escaped form (a control byte at its end
# as well), reaches the next round in QUENDRIL_PLACE. The first round has
# none, whatever the caller's environment held, and a choice's commands never
# get the script's.
setup
cat >"$work/round1.sh" <<'EOF'
typed=x
place='\\Tools\\Disk \0033[1m\\Check'
emit replace QDTEMP.BAT 'printf %s "${QUENDRIL_PLACE-unset}" >commands-place'
EOF
cat >"$work/round2.sh" <<'EOF'
place='\\Tools\\A\0012'
emit replace QDTEMP.BAT 'echo two >>ran'
EOF
cat >"$work/round3.sh" <<'EOF'
place='\\Tools\\'
emit replace QDTEMP.BAT 'echo three >>ran'
EOF
(
  export QUENDRIL_PLACE=caller
  run_wrapper work --keep-place /s
) || fail "--keep-place: wrapper status $?"
expect_file "$work/ran" "two
three" "--keep-place: every round's commands ran"
expect_file "$work/args" "work|/s|
work|/s|
work|/s|
work|/s|" "--keep-place is not passed on"
for round in 1 2 3 4; do expect_bytes "$work/keep$round" 1 "--keep-place: asked in round $round"; done
expect_bytes "$work/place1" '' "--keep-place: no place in the first round"
expect_bytes "$work/place2" '\\Tools\\Disk \033[1m\\Check' "--keep-place: the place of round 1"
expect_bytes "$work/place3" '\\Tools\\A\n' "--keep-place: the place of round 2, its line feed kept"
expect_bytes "$work/place4" '\\Tools\\' "--keep-place: the place of round 3"
expect_file "$work/commands-place" caller "--keep-place: the commands do not get the place"
teardown

# QUENDRIL_KEEP_PLACE=1 in the environment asks as --keep-place does (the
# login shell's way, which takes no arguments); any other value, or none,
# asks nothing, and every round starts at the root.
for setting in 1 yes unset; do
  setup
  cat >"$work/round1.sh" <<'EOF'
[ "${QUENDRIL_KEEP_PLACE:-}" != 1 ] || place='\\Tools\\'
emit replace QDTEMP.BAT 'echo one >>ran'
EOF
  (
    [ "$setting" = unset ] || export QUENDRIL_KEEP_PLACE="$setting"
    run_wrapper work
  ) || fail "QUENDRIL_KEEP_PLACE=$setting: wrapper status $?"
  expect_file "$work/ran" one "QUENDRIL_KEEP_PLACE=$setting: the choice ran"
  if [ "$setting" = 1 ]; then
    asked=1 given='\\Tools\\'
  else
    asked='' given=''
  fi
  expect_bytes "$work/keep1" "$asked" "QUENDRIL_KEEP_PLACE=$setting: what the menu is asked"
  expect_bytes "$work/place2" "$given" "QUENDRIL_KEEP_PLACE=$setting: the place of the second round"
  teardown
done

# --help or -h alone prints the script's own usage and starts no menu; with
# other arguments it is the menu's.
setup
for option in --help -h; do
  run_wrapper "$option" || fail "$option: status $?"
  head -n 1 "$work/out" | grep -q '^Usage: quendril-menu ' || fail "$option: usage not printed: $(cat "$work/out")"
  for variable in QUENDRIL_PROGRAM QUENDRIL_LOG TMPDIR; do
    grep -q "$variable" "$work/out" || fail "$option: usage does not name $variable"
  done
done
[ -e "$work/round" ] && fail "--help started the menu"
run_wrapper --help work || fail "--help with a name: status $?"
expect_file "$work/args" "--help|work|" "--help among names goes to the menu"
teardown

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "calling script: all cases passed"
