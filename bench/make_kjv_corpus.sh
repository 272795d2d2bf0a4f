#!/usr/bin/env bash
# Builds the benchmark corpora from the King James Bible as shipped by the
# Debian packages bible-kjv / bible-kjv-text.
#
#   bench/make_kjv_corpus.sh OUTDIR
#
# Makes, under OUTDIR (keep it outside the repository, e.g. /tmp/kjv):
#   kjv.txt          the whole text as `bible -f` prints it: one verse per line,
#                    each preceded by its reference ("Ge1:1 In the beginning ...").
#                    31,102 verses, about 4.4 MB.
#   books/NN_Book.txt  one text per book (66 files, 01_Genesis .. 66_Revelation),
#                    one verse per line with the reference removed, so a book
#                    compared against the rest is not dominated by its own
#                    abbreviation.
#   kjv20.txt        20 concatenated copies of kjv.txt (about 88 MB).
#   books20/CC_NN_Book.txt  1320 files: copy CC (01..20) of every book. Read in
#                    name order they walk the whole Bible 20 times, in the same
#                    order as kjv20.txt; the many-files form exercises per-text
#                    costs (open, headers, per-text totals).
#
# Idempotent: each product is checked (verse count, sizes, file counts) and
# kept when sound; a missing or damaged product is rebuilt in a temporary
# name beside it and renamed into place only when complete.
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
OUT=$1
COPIES=20
EXPECTED_VERSES=31102

# --- packages -------------------------------------------------------------
missing=()
for p in bible-kjv bible-kjv-text; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  SUDO=""
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null; then SUDO="sudo"; else
      echo "error: ${missing[*]} missing and not running as root (no sudo)" >&2
      exit 1
    fi
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
command -v bible >/dev/null || { echo "error: 'bible' not found after install" >&2; exit 1; }

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

filesize() { stat -c %s "$1"; }
# Set when a product is rebuilt, so everything made from it is rebuilt too.
rebuilt_kjv=0
rebuilt_books=0

# --- kjv.txt --------------------------------------------------------------
kjv_ok() {
  local f=$1
  [ -s "$f" ] || return 1
  [ "$(wc -l < "$f")" -eq "$EXPECTED_VERSES" ] || return 1
  head -n1 "$f" | grep -q '^Ge1:1 In the beginning' || return 1
  tail -n1 "$f" | grep -q '^Rev22:21 ' || return 1
}

if kjv_ok "$OUT/kjv.txt"; then
  echo "kjv.txt: present, kept" >&2
else
  tmp="$OUT/kjv.txt.tmp.$$"
  # -f switches pretty-printing off: one verse per line with its reference,
  # no line breaking. stdin is closed so the program can never wait for
  # interactive commands; stdout is a file, so no pager is involved.
  if ! timeout 300 bible -f 'Gen1:1-Rev22:21' < /dev/null > "$tmp"; then
    rm -f "$tmp"; echo "error: bible failed" >&2; exit 1
  fi
  if ! kjv_ok "$tmp"; then
    echo "error: bible output is not the expected $EXPECTED_VERSES verses Gen1:1..Rev22:21 (kept as $tmp)" >&2
    exit 1
  fi
  mv -f "$tmp" "$OUT/kjv.txt"
  rebuilt_kjv=1
  echo "kjv.txt: written" >&2
fi

# --- books/ ---------------------------------------------------------------
books_ok() {
  local d=$1 n
  [ -d "$d" ] || return 1
  n=$(find "$d" -maxdepth 1 -name '[0-9][0-9]_*.txt' -type f | wc -l)
  [ "$n" -eq 66 ] || return 1
  [ "$(cat "$d"/[0-9][0-9]_*.txt | wc -l)" -eq "$EXPECTED_VERSES" ] || return 1
  [ -s "$d/01_Genesis.txt" ] && [ -s "$d/66_Revelation.txt" ]
}

if [ "$rebuilt_kjv" = 0 ] && books_ok "$OUT/books"; then
  echo "books/: present, kept" >&2
else
  tmpd="$OUT/books.tmp.$$"
  rm -rf "$tmpd"
  mkdir "$tmpd"
  # Book boundaries come from the verse references: the reference is the
  # book abbreviation followed by chapter:verse; a new abbreviation starts a
  # new book. Each abbreviation is checked against the canonical book name
  # (its letters must appear in order in the name) so a change in the
  # program's output cannot silently mislabel the books.
  if ! python3 - "$OUT/kjv.txt" "$tmpd" <<'PY'
import re, sys
names = """Genesis Exodus Leviticus Numbers Deuteronomy Joshua Judges Ruth
1_Samuel 2_Samuel 1_Kings 2_Kings 1_Chronicles 2_Chronicles Ezra Nehemiah
Esther Job Psalms Proverbs Ecclesiastes Song_of_Solomon Isaiah Jeremiah
Lamentations Ezekiel Daniel Hosea Joel Amos Obadiah Jonah Micah Nahum Habakkuk
Zephaniah Haggai Zechariah Malachi Matthew Mark Luke John Acts Romans
1_Corinthians 2_Corinthians Galatians Ephesians Philippians Colossians
1_Thessalonians 2_Thessalonians 1_Timothy 2_Timothy Titus Philemon Hebrews
James 1_Peter 2_Peter 1_John 2_John 3_John Jude Revelation""".split()
assert len(names) == 66

def subsequence(abbr, name):
    it = iter(name.replace("_", "").lower())
    return all(ch in it for ch in abbr.lower())

ref = re.compile(r"^(\S+?)(\d+):(\d+) (.*)$")
src, outdir = sys.argv[1], sys.argv[2]
books = []          # (abbreviation, [verse texts])
with open(src, encoding="ascii", newline="\n") as f:
    for lineno, line in enumerate(f, 1):
        m = ref.match(line.rstrip("\n"))
        if not m:
            sys.exit(f"line {lineno}: no verse reference: {line[:60]!r}")
        abbr = m.group(1)
        if not books or books[-1][0] != abbr:
            books.append((abbr, []))
        books[-1][1].append(m.group(4))
if len(books) != 66:
    sys.exit(f"found {len(books)} books, expected 66")
for i, ((abbr, verses), name) in enumerate(zip(books, names), 1):
    if not subsequence(abbr, name):
        sys.exit(f"book {i}: abbreviation {abbr!r} does not fit {name!r}")
    with open(f"{outdir}/{i:02d}_{name}.txt", "w", encoding="ascii", newline="\n") as o:
        o.write("\n".join(verses) + "\n")
PY
  then
    rm -rf "$tmpd"; echo "error: splitting kjv.txt into books failed" >&2; exit 1
  fi
  books_ok "$tmpd" || { echo "error: split produced an unexpected book set (kept as $tmpd)" >&2; exit 1; }
  rm -rf "$OUT/books"
  mv "$tmpd" "$OUT/books"
  rebuilt_books=1
  echo "books/: written (66 files)" >&2
fi

# --- kjv20.txt ------------------------------------------------------------
want=$(( $(filesize "$OUT/kjv.txt") * COPIES ))
if [ "$rebuilt_kjv" = 0 ] && [ -f "$OUT/kjv20.txt" ] && [ "$(filesize "$OUT/kjv20.txt")" -eq "$want" ]; then
  echo "kjv20.txt: present, kept" >&2
else
  tmp="$OUT/kjv20.txt.tmp.$$"
  : > "$tmp"
  for ((i = 0; i < COPIES; i++)); do cat "$OUT/kjv.txt" >> "$tmp"; done
  [ "$(filesize "$tmp")" -eq "$want" ] || { rm -f "$tmp"; echo "error: kjv20.txt has the wrong size" >&2; exit 1; }
  mv -f "$tmp" "$OUT/kjv20.txt"
  echo "kjv20.txt: written" >&2
fi

# --- books20/ -------------------------------------------------------------
books_bytes=$(cat "$OUT"/books/[0-9][0-9]_*.txt | wc -c)
books20_ok() {
  local d=$1 n
  [ -d "$d" ] || return 1
  n=$(find "$d" -maxdepth 1 -name '[0-9][0-9]_[0-9][0-9]_*.txt' -type f | wc -l)
  [ "$n" -eq $((66 * COPIES)) ] || return 1
  [ "$(find "$d" -maxdepth 1 -name '*.txt' -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')" -eq $((books_bytes * COPIES)) ]
}

if [ "$rebuilt_books" = 0 ] && books20_ok "$OUT/books20"; then
  echo "books20/: present, kept" >&2
else
  tmpd="$OUT/books20.tmp.$$"
  rm -rf "$tmpd"
  mkdir "$tmpd"
  python3 - "$OUT/books" "$tmpd" "$COPIES" <<'PY'
import os, shutil, sys
src, dst, copies = sys.argv[1], sys.argv[2], int(sys.argv[3])
books = sorted(n for n in os.listdir(src) if n.endswith(".txt") and n[:2].isdigit())
for c in range(1, copies + 1):
    for name in books:
        shutil.copyfile(os.path.join(src, name), os.path.join(dst, f"{c:02d}_{name}"))
PY
  books20_ok "$tmpd" || { echo "error: books20 incomplete (kept as $tmpd)" >&2; exit 1; }
  rm -rf "$OUT/books20"
  mv "$tmpd" "$OUT/books20"
  echo "books20/: written ($((66 * COPIES)) files)" >&2
fi

printf '%s\t%s\n' \
  kjv.txt "$(filesize "$OUT/kjv.txt")" \
  books/ "$books_bytes" \
  kjv20.txt "$(filesize "$OUT/kjv20.txt")" \
  books20/ "$((books_bytes * COPIES))"
