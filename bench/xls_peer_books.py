"""Helpers of bench/xls_peers.sh for the generated peer workbooks (the
manifest written by the spreadsheet tests with CV7_XLS_PEER_DIR set):

  xls_peer_books.py decrypt MANIFEST OUTDIR
      every book into OUTDIR as a plain file (the ones with a password
      deciphered by msoffcrypto-tool), for peers that take no password
  xls_peer_books.py compare MANIFEST PEER PATTERN
      every sheet's CSV export (PATTERN with {book}, {n} the sheet number
      from 0 and {name} the sheet name) against the manifest: texts equal,
      numbers within 1e-9 (relative), dates as the same day, truth values
      as TRUE/FALSE or 1/0, formulas as their known results (NOW and TODAY left
      out); prints one summary line for PEER and the first differences
  xls_peer_books.py active MANIFEST PATTERN_SHEETS PATTERN_DEFAULT
      the export made without naming a sheet ({book}) is the active sheet's
      (PATTERN_SHEETS as above)
"""
import csv
import datetime
import io
import json
import os
import sys


def load(manifest_path):
    with open(manifest_path, encoding='utf-8') as f:
        return os.path.dirname(os.path.abspath(manifest_path)), json.load(f)['books']


def stem(book):
    return os.path.splitext(book['file'])[0]


def decrypt(manifest_path, out_dir):
    import msoffcrypto
    folder, books = load(manifest_path)
    os.makedirs(out_dir, exist_ok=True)
    for book in books:
        with open(os.path.join(folder, book['file']), 'rb') as f:
            data = f.read()
        if book['password'] is not None:
            office = msoffcrypto.OfficeFile(io.BytesIO(data))
            office.load_key(password=book['password'])
            out = io.BytesIO()
            office.decrypt(out)
            data = out.getvalue()
        with open(os.path.join(out_dir, book['file']), 'wb') as f:
            f.write(data)


def read_csv(path):
    with open(path, encoding='utf-8', newline='') as f:
        return list(csv.reader(f))


def day_of(text):
    text = text.strip().split(' ')[0]
    for fmt in ('%Y/%m/%d', '%m/%d/%y', '%m/%d/%Y', '%Y-%m-%d', '%d/%m/%Y', '%d.%m.%Y'):
        try:
            return datetime.datetime.strptime(text, fmt).date()
        except ValueError:
            pass
    return None


def same(kind, value, text):
    if kind == 't':
        return text == value
    if kind == 'b':
        # Exported as shown (TRUE) or as the value (1).
        return text.upper() in (('TRUE', '1') if value else ('FALSE', '0'))
    try:
        number = float(text)
        return abs(number - value) <= 1e-9 * max(1.0, abs(value))
    except ValueError:
        pass
    if kind == 'd':
        day = day_of(text)
        expected = datetime.date(1899, 12, 30) + datetime.timedelta(days=int(value))
        return day is not None and (day == expected or (day.month, day.day, day.year % 100) ==
                                    (expected.month, expected.day, expected.year % 100))
    return False


def cell_text(rows, row, column):
    return rows[row][column] if 0 <= row < len(rows) and 0 <= column < len(rows[row]) else ''


def first_used(sheet):
    return (min(c[0] for c in sheet['cells']), min(c[1] for c in sheet['cells']))


def matches(sheet, rows, origin):
    return sum(same(kind, value, cell_text(rows, row - origin[0], column - origin[1]))
               for row, column, kind, value, _, _ in sheet['cells'])


def compare(manifest_path, peer, pattern):
    _, books = load(manifest_path)
    problems, sheets_read, cells, matched, formulas, formulas_matched = [], 0, 0, 0, 0, 0
    missing_sheets = 0
    wrong_formulas = {}
    for book in books:
        for n, sheet in enumerate(book['sheets']):
            path = pattern.format(book=stem(book), n=n, name=sheet['name'])
            if not os.path.exists(path):
                missing_sheets += 1
                problems.append('%s sheet %d (%s): no export' % (book['file'], n, sheet['name']))
                continue
            rows = read_csv(path)
            sheets_read += 1
            # Some peers export from the first used row and column, others
            # from A1: the origin that matches more cells is taken.
            origin = max([(0, 0), first_used(sheet)], key=lambda o: matches(sheet, rows, o))
            for row, column, kind, value, formula, is_volatile in sheet['cells']:
                if is_volatile:
                    continue
                cells += 1
                formulas += formula is not None
                text = cell_text(rows, row - origin[0], column - origin[1])
                if same(kind, value, text):
                    matched += 1
                    formulas_matched += formula is not None
                elif formula is not None:
                    wrong_formulas.setdefault((formula, text), []).append(book['file'])
                else:
                    problems.append('%s %s!%d,%d: %r, expected %r' % (book['file'], sheet['name'], row, column,
                                                                    text, value))
    print('%s: %d books, %d of %d sheets exported, %d of %d cells as written (formulas: %d of %d)' %
          (peer, len(books), sheets_read, sheets_read + missing_sheets, matched, cells, formulas_matched, formulas))
    for (formula, text), files in sorted(wrong_formulas.items()):
        print('  %s gives %r in %d books' % (formula, text, len(files)))
    for p in problems[:30]:
        print('  ' + p)
    if len(problems) > 30:
        print('  ... %d more' % (len(problems) - 30))
    return 1 if problems or wrong_formulas else 0


def without(rows, cells):
    """The rows with the given cells blanked (values a peer computes anew
    at each export, NOW and TODAY)."""
    if rows is None:
        return None
    rows = [list(r) for r in rows]
    for row, column in cells:
        for r in (row, row - 1):  # from A1 or from the first used row
            if 0 <= r < len(rows) and column < len(rows[r]):
                rows[r][column] = ''
    return rows


def active(manifest_path, pattern_sheets, pattern_default):
    _, books = load(manifest_path)
    agree, last, other = 0, 0, []
    for book in books:
        default = pattern_default.format(book=stem(book))
        exports = [read_csv(pattern_sheets.format(book=stem(book), n=n, name=s['name']))
                   if os.path.exists(pattern_sheets.format(book=stem(book), n=n, name=s['name'])) else None
                   for n, s in enumerate(book['sheets'])]
        if not os.path.exists(default):
            other.append('%s: no export' % book['file'])
            continue
        volatile = [(c[0], c[1]) for c in book['sheets'][book['active']]['cells'] if c[5]]
        rows = without(read_csv(default), volatile)
        exports = [without(e, volatile) for e in exports]
        if rows == exports[book['active']]:
            agree += 1
        else:
            matches = [n for n, e in enumerate(exports) if e == rows]
            last += matches == [len(exports) - 1]
            other.append('%s: exported sheet %r, active %d' % (book['file'], matches, book['active']))
    print('default export: %d of %d books give the active sheet (%d the last sheet instead)' %
          (agree, len(books), last))
    for p in other[:10]:
        print('  ' + p)
    return 1 if other else 0


if __name__ == '__main__':
    command = sys.argv[1]
    if command == 'decrypt':
        decrypt(sys.argv[2], sys.argv[3])
    elif command == 'compare':
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4]))
    elif command == 'active':
        sys.exit(active(sys.argv[2], sys.argv[3], sys.argv[4]))
    else:
        sys.exit('unknown command ' + command)
