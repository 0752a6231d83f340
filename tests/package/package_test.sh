#!/usr/bin/env bash
# The Debian package as a shop gets it: its files, lintian and the launcher
# check, then its jxc started from a temporary root as a user with a fresh
# HOME (offscreen): the data folder, the store and the automatic backups.
set -euo pipefail
deb="$(readlink -f "$1")"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

root="$work/root"
dpkg-deb -x "$deb" "$root"
jxcdb="$root/usr/bin/jxcdb"

# --- the files, the launcher entry, lintian ----------------------------------
for f in usr/bin/jxc usr/bin/jxcdb usr/lib/jxc/Project1 usr/share/applications/jxc.desktop \
         usr/share/icons/hicolor/256x256/apps/jxc.png usr/share/man/man1/jxcdb.1.gz usr/share/man/man1/jxc.1.gz \
         usr/share/man/zh_CN/man1/jxcdb.1.gz usr/share/man/zh_CN/man1/jxc.1.gz \
         usr/share/doc/jxc/copyright usr/share/doc/jxc/changelog.gz; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for d in fonts-noto-cjk qt6-translations-l10n qt6-wayland libqt6widgets6 libsqlite3-0 libxlsxwriter; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
entry="$root/usr/share/applications/jxc.desktop"
for line in Exec=jxc Icon=jxc StartupWMClass=jxc; do grep -qx "$line" "$entry" || fail "jxc.desktop lacks $line"; done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" && pass "desktop-file-validate" || fail "desktop-file-validate"
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" | tee "$work/lintian.txt" || fail "lintian reports errors"
  pass "lintian: $(grep -c '^E:' "$work/lintian.txt" || true) errors, $(grep -c '^W:' "$work/lintian.txt" || true) warnings"
fi

# The manual pages as man finds them: the English one under the C locale, the
# Chinese one under zh_CN; each formatted without a warning (no line that
# cannot be broken or adjusted; all of troff's warnings, as -ww) at a narrow
# and a wide terminal.
if command -v man >/dev/null; then
  manual="$root/usr/share/man"
  for page in jxc jxcdb; do
    for case in "C.UTF-8 SEE ALSO" "zh_CN.UTF-8 另见"; do
      read -r locale heading <<<"$case"
      for width in 60 100; do
        # MANPATH, not -M: man looks in its folders' language subfolders only then.
        shown="$(env -i PATH=/usr/bin:/bin LANG="$locale" MANWIDTH="$width" MANPATH="$manual" MAN_DISABLE_SECCOMP=1 \
                 man --warnings=w "$page" 2>"$work/man.err" | col -b)"
        if [ -s "$work/man.err" ] || ! grep -q "^$heading" <<<"$shown"; then
          fail "man $page under $locale at $width columns: $(head -5 "$work/man.err")$(head -3 <<<"$shown")"
        fi
      done
    done
  done
  for topic in "jxc SEVERAL TILLS" "jxc link file" "jxcdb ~/.local/share/jxc/data.mdb" "jxcdb asks for it at the terminal"; do
    read -r page words <<<"$topic"
    # Read whole first: grep -q stops at the first match, and under pipefail
    # the page cut off behind it would count as a failure.
    text="$(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 MANWIDTH=200 MANPATH="$manual" MAN_DISABLE_SECCOMP=1 man "$page" 2>/dev/null |
            col -b)"
    grep -qF "$words" <<<"$text" || fail "man $page says nothing of \"$words\""
  done
  pass "the manual pages, in English and Chinese"
fi

# --- the program -------------------------------------------------------------
# Polls for a condition, a tenth of a second at a time; a real hang fails.
wait_until() {
  for _ in $(seq 600); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
count_backups() { find "$1/backups" -maxdepth 1 -name 'data-*.mdb' 2>/dev/null | wc -l; }
# start HOME [VAR=VALUE...]: jxc as a user with that HOME, from another folder.
start() {
  local home="$1"
  shift
  (cd / && exec env -i PATH=/usr/bin:/bin HOME="$home" LANG=zh_CN.UTF-8 QT_QPA_PLATFORM=offscreen "$@" \
     "$root/usr/bin/jxc" >>"$work/program.log" 2>&1) &
  pid=$!
  pids+=("$pid")
}
running_program() { [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = Project1 ]; }

# A fresh user: the data folder, an empty store and its first backup.
home1="$work/home1"
mkdir -p "$home1/Desktop"
start "$home1"
data1="$home1/.local/share/jxc"
if wait_until '[ "$(count_backups "$data1")" -ge 1 ]'; then
  "$jxcdb" check "$data1/data.mdb" >/dev/null && pass "a fresh user gets a store that passes the check" ||
    fail "the new store fails the check"
  newest="$(find "$data1/backups" -name 'data-*.mdb' | sort | tail -1)"
  "$jxcdb" check "$newest" >/dev/null && pass "and a first backup that passes the check" || fail "the backup fails the check"
  running_program || fail "the program is not running"
  shortcut="$home1/Desktop/Tavrin进销存管理软件(Pelmo版).desktop"
  if grep -qx "Exec=\"$root/usr/bin/jxc\"" "$shortcut" && grep -qx Icon=jxc "$shortcut" && ! grep -q '^Path=' "$shortcut"; then
    pass "the desktop shortcut starts the installed launcher"
  else
    fail "the desktop shortcut: $(cat "$shortcut" 2>&1)"
  fi
else
  fail "no store or no backup in $data1: $(ls -R "$home1" 2>&1 | head -20)"
fi
kill "$pid"; wait "$pid" 2>/dev/null || true

# A second start keeps the store.
sqlite3 "$data1/data.mdb" "insert into jxc (商品编号, 商品名称) values ('KEEP', '留着')"
start "$home1"
wait_until running_program || fail "the second start did not start the program"
[ "$(sqlite3 "$data1/data.mdb" "select 商品名称 from jxc where 商品编号='KEEP'")" = 留着 ] &&
  pass "a second start keeps the store" || fail "the second start lost the store"
kill "$pid"; wait "$pid" 2>/dev/null || true

# JXC_DATA_DIR chooses the folder.
home2="$work/home2"
mkdir -p "$home2"
start "$home2" JXC_DATA_DIR="$work/second disk/账本"
if wait_until '[ "$(count_backups "$work/second disk/账本")" -ge 1 ]'; then
  [ -e "$home2/.local/share/jxc" ] && fail "JXC_DATA_DIR set, yet the default folder was made" ||
    pass "JXC_DATA_DIR is honoured"
else
  fail "nothing in JXC_DATA_DIR"
fi
kill "$pid"; wait "$pid" 2>/dev/null || true

# More than thirty backups, the newest two days old: a backup is due and
# the oldest go.
home3="$work/home3"
data3="$home3/.local/share/jxc"
mkdir -p "$data3/backups"
"$jxcdb" init "$data3/data.mdb" >/dev/null
for i in $(seq 1 35); do cp "$data3/data.mdb" "$data3/backups/data-$(date -d "2020-10-01 +$i day" +%Y%m%d)-120000.mdb"; done
ls "$data3/backups" | sort | head -5 >"$work/oldest"
start "$home3"
if wait_until '[ "$(count_backups "$data3")" -eq 30 ] && [ -n "$(find "$data3/backups" -name "data-$(date +%Y)*")" ]'; then
  if grep -q . <(cd "$data3/backups" && ls $(cat "$work/oldest") 2>/dev/null); then
    fail "the oldest backups were kept"
  else
    pass "backups beyond thirty are pruned, the oldest first"
  fi
else
  fail "pruning: $(count_backups "$data3") backups"
fi
kill "$pid"; wait "$pid" 2>/dev/null || true

# A backup that cannot be written: the store untouched, the program running,
# the reason noted for it to tell.
for place in unwritable full; do
  home="$work/home-$place"
  data="$home/.local/share/jxc"
  mkdir -p "$data"
  "$jxcdb" sample "$data/data.mdb" --products 50 --lines 2000 >/dev/null
  before="$(sha256sum <"$data/data.mdb")"
  if [ "$place" = unwritable ]; then
    echo "not a folder" >"$data/backups"
    start "$home"
  else
    # The files of the program and of its backup job cannot grow past 64 KiB.
    (trap '' XFSZ; ulimit -f 64; start "$home"; wait "$pid") &
    pid=$!
    pids+=("$pid")
  fi
  if wait_until '[ -s "$data/backup-failure.txt" ]'; then
    sleep 0.5
    kill -0 "$pid" 2>/dev/null && pass "a $place backup place: the program runs on ($(cat "$data/backup-failure.txt"))" ||
      fail "a $place backup place stopped the program"
  else
    fail "a $place backup place: no failure noted"
  fi
  [ "$(sha256sum <"$data/data.mdb")" = "$before" ] || fail "a $place backup place changed the store"
  [ "$(count_backups "$data")" -eq 0 ] || fail "a $place backup place left a backup"
  pkill -P "$pid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done

if [ "$failures" -gt 0 ]; then
  echo "package test: $failures failures; the program's output:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
echo "package test: all passed"
