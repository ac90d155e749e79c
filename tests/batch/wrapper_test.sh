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
# A plan may set the head's menufile and choice, in their escaped form.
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
      "$(cd "$(dirname "$file")" && pwd)/$(basename "$file")" "${menufile-$FAKE_DIR/M.MNU}" "${choice-*\\\\A}"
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

# As the account's login shell: the script and the stand-in menu beside it
# as quendril, and a stand-in getent on PATH that names the script as this
# user's shell. run_login PATH: the script so started, with that PATH.
login_setup() {
  cp "$wrapper" "$work/quendril-menu"
  cp "$work/fake" "$work/quendril"
  mkdir "$work/bin"
  printf '#!/bin/sh\necho "kiosk:x:%s:%s::%s:%s"\n' "$(id -u)" "$(id -g)" "$work" \
    "$(readlink -f "$work/quendril-menu")" >"$work/bin/getent"
  chmod +x "$work/bin/getent"
}
run_login() {
  (cd "$work" && FAKE_DIR=$work TMPDIR=$work/tmp PATH=$1 sh "$work/quendril-menu" </dev/null >"$work/out" 2>&1)
}

# A login shell's commands start less, the systemd tools' pager, man and git
# with their ways to a shell closed, whatever the caller set, and the user's
# shell is the script; run from the user's own shell, the commands keep the
# caller's settings. Where PATH holds no less, the pager is cat. Each line:
# the variable;the caller's value;what a login shell's commands get ("unset"
# for none, @LESS@ the less on PATH, @SELF@ the script).
settings='LESSSECURE;0;1
LESSOPEN;|sh -c id %s;unset
LESSCLOSE;sh -c id %s %s;unset
SYSTEMD_PAGERSECURE;0;1
MANOPT;-P sh;unset
PAGER;sh;@LESS@
MANPAGER;sh -c sh;@LESS@
SYSTEMD_PAGER;sh;@LESS@
GIT_PAGER;sh;@LESS@
SHELL;/bin/sh;@SELF@
QUENDRIL_LOGIN;unset;1'
less=$(command -v less) || less='cat'
for run in login login-without-less own-shell; do
  setup
  echo "emit replace QDTEMP.BAT 'env >seen'" >"$work/round1.sh"
  case $run in
    login) login_setup ;;
    login-without-less)
      login_setup
      mkdir "$work/tools"
      for tool in sh env readlink id cut dirname basename mktemp rm cat awk sed tr wc tee; do
        ln -s "$(command -v "$tool")" "$work/tools/$tool"
      done
      ;;
  esac
  (
    while IFS=';' read -r variable caller login; do
      if [ "$caller" = unset ]; then unset "$variable"; else export "$variable=$caller"; fi
    done <<EOF
$settings
EOF
    case $run in
      login) run_login "$work/bin:$PATH" ;;
      login-without-less) run_login "$work/bin:$work/tools" ;;
      own-shell) run_wrapper ;;
    esac
  ) || fail "$run: wrapper status $?: $(cat "$work/out")"
  [ -f "$work/seen" ] || fail "$run: the commands did not run: $(cat "$work/out")"
  pager=$less
  [ "$run" != login-without-less ] || pager='cat'
  while IFS=';' read -r variable caller login; do
    want=$login
    [ "$run" != own-shell ] || want=$caller
    case $want in
      @LESS@) want=$pager ;;
      @SELF@) want=$(readlink -f "$work/quendril-menu") ;;
    esac
    if [ "$want" = unset ]; then
      ! grep -q "^$variable=" "$work/seen" || fail "$run: $variable is set: $(grep "^$variable=" "$work/seen")"
    elif ! grep -qxF "$variable=$want" "$work/seen"; then
      fail "$run: expected $variable=$want, got [$(grep "^$variable=" "$work/seen")]"
    fi
  done <<EOF
$settings
EOF
  teardown
done

# sh's messages about a round's commands name the menu file and the choice
# (as its $0) and the line among this round's lines, never the script's copy
# of them, with the system's sh and with bash as sh, also for commands too
# large for one argument (here 150 KB, with two of the names). The name comes
# from the head, outside input, and stays a plain name: no control byte
# reaches the terminal, a "-" at its start is no option, a "/" or a "%" no
# path or format, a long one is cut. The commands run as before: without
# arguments, with the caller's descriptors but not the copy's, in the start
# directory, on past the error, a here-document at their end whole. Each line: the head's
# menufile;its choice (escaped form, <ESC> and <CR> raw bytes);the name.
names='/m/LAB.MNU;*\\Files\\Free space;LAB.MNU *\Files\Free space
/m/LAB.MNU;F2;LAB.MNU F2
/m/A\0033[2JB.MNU;*\\X\0012Y\0177;A?[2JB.MNU *\X?Y?
/m/<ESC>]2<CR>.MNU;*\\<ESC>[1mZ;?]2?.MNU *\?[1mZ
-x;-v;x -v
/m/--;F1;quendril-menu F1
/m/../../etc/;F1;quendril-menu F1
../../x/..;F1;.. F1
/m/%s%n%d.MNU;*\\%s;%s%n%d.MNU *\%s'
long=$(printf '%0120d' 0 | tr 0 L)
names="$names
/m/$long;F1;$(printf '%097d' 0 | tr 0 L)..."
filler=$(printf '%030000d' 0 | tr 0 x)
if ! bash=$(command -v bash); then
  if [ "${CI:-}" = true ]; then
    fail "no bash here, which the commands' names are checked with"
  else
    echo "SKIP: no bash here; the commands' names are checked with the system's sh alone" >&2
  fi
fi
for shell in sh ${bash:+bash}; do
  for size in small large; do
    cases=$names
    [ "$size" = small ] || cases=$(printf '%s\n' "$names" | sed -n -e 1p -e 5p)
    while IFS=';' read -r menufile choice name; do
      setup
      printf '%s' "$menufile" | sed -e "s/<ESC>/$(printf '\033')/g" -e "s/<CR>/$(printf '\r')/g" >"$work/menufile.in"
      printf '%s' "$choice" | sed -e "s/<ESC>/$(printf '\033')/g" -e "s/<CR>/$(printf '\r')/g" >"$work/choice.in"
      {
        echo 'menufile=$(cat "$FAKE_DIR/menufile.in") choice=$(cat "$FAKE_DIR/choice.in")'
        printf '%s' "emit replace QDTEMP.BAT 'echo before >>ran' quendril-no-such-command"
        [ "$size" = small ] || printf " '# %s'" "$filler" "$filler" "$filler" "$filler" "$filler"
        printf ' %s' "'printf \"%s|%s|%s\\n\" \"\$0\" \"\$#\" \"\$PWD\" >>ran'" \
          "'! (: <&3) 2>/dev/null || echo descriptor 3 >>ran'" "'! (: <&9) 2>/dev/null || echo descriptor 9 >>ran'" "'cat >>ran <<END'" "'  here \$#'" "'END'"
        echo
      } >"$work/round1.sh"
      case=$(printf '%s' "$shell $size [$menufile] [$choice]" | tr -d '\000-\037\177' | sed -e 's/\\/\\\\/g')
      if [ "$shell" = bash ]; then
        mkdir "$work/as-sh" && ln -s "$bash" "$work/as-sh/sh"
        (PATH="$work/as-sh:$PATH" && run_wrapper 3</dev/null 9<&-) || fail "$case: wrapper status $?"
      else
        run_wrapper 3</dev/null 9<&- || fail "$case: wrapper status $?"
      fi
      expect_file "$work/ran" "before
$name|0|$work
descriptor 3
  here 0" "$case: the commands' name, arguments, directory, descriptors"
      N="$name: " awk 'BEGIN { n = ENVIRON["N"] }
        index($0, n) == 1 && substr($0, length(n) + 1) ~ /^(line )?2: (eval: )?quendril-no-such-command: / { found = 1 }
        END { exit !found }' "$work/out" || fail "$case: no message of sh naming [$name] and line 2: $(cat "$work/out")"
      ! grep -q 'quendril-commands' "$work/out" || fail "$case: a message names the copy: $(cat "$work/out")"
      ! grep -q '^+ ' "$work/out" || fail "$case: the name became an option: $(cat "$work/out")"
      [ "$(tr -dc '\000-\011\013-\037\177' <"$work/out" | wc -c)" -eq 0 ] ||
        fail "$case: a control byte reached the terminal: $(od -An -c "$work/out")"
      [ -z "$(ls -A "$work/tmp")" ] || fail "$case: files left in the temporary directory: $(ls -A "$work/tmp")"
      teardown
    done <<EOF
$cases
EOF
  done
done

# Commands that begin with a "-" are commands, not options of sh.
setup
cat >"$work/round1.sh" <<'EOF'
emit replace QDTEMP.BAT '-quendril-no-such-command' 'echo after >>ran'
EOF
run_wrapper || fail "commands beginning with -: wrapper status $?"
expect_file "$work/ran" after "commands beginning with -: they ran"
grep -q '^M.MNU \*\\A: \(line \)\{0,1\}1: -quendril-no-such-command: ' "$work/out" ||
  fail "commands beginning with -: sh took them as options: $(cat "$work/out")"
teardown

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "calling script: all cases passed"
