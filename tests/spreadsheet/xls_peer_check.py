"""Opens every workbook of a manifest with msoffcrypto-tool and xlrd and
compares every cell with what the manifest says was written.

    /usr/bin/python3 xls_peer_check.py MANIFEST.json

The manifest (written by the spreadsheet tests) lists per book its file
(beside the manifest), its password (null when plain), the active sheet,
and per sheet its name and cells: [row, column, kind, value, formula,
volatile] with kind t (text), n (number), d (date serial), b (truth
value). A book with a password must say it is encrypted and decipher with
it; a plain one must say it is not. In xlrd every expected cell must hold
its value with the matching cell type, no other cell may hold anything, and
only the active sheet may be marked as shown.

Prints "<n> books, <m> cells" and exits 0 when all agree; prints each
difference and exits 1 otherwise; exits 77 when a module is missing.
"""
import io
import json
import os
import sys

try:
    import msoffcrypto
    import xlrd
except ImportError as missing:
    print('missing module:', missing)
    sys.exit(77)

CELL_TYPE = {'t': xlrd.XL_CELL_TEXT, 'n': xlrd.XL_CELL_NUMBER, 'd': xlrd.XL_CELL_DATE, 'b': xlrd.XL_CELL_BOOLEAN}


def open_book(path, password):
    with open(path, 'rb') as f:
        office = msoffcrypto.OfficeFile(f)
        encrypted = office.is_encrypted()
        if password is None:
            if encrypted:
                raise ValueError('plain book says it is encrypted')
            f.seek(0)
            data = f.read()
        else:
            if not encrypted:
                raise ValueError('book with a password says it is not encrypted')
            office.load_key(password=password)
            out = io.BytesIO()
            office.decrypt(out)
            data = out.getvalue()
    return xlrd.open_workbook(file_contents=data, formatting_info=True)


def check_book(folder, book, problems):
    name = book['file']
    try:
        xl = open_book(os.path.join(folder, name), book['password'])
    except Exception as e:  # any failure of a peer is a finding
        problems.append('%s: %s: %s' % (name, type(e).__name__, e))
        return 0
    sheets = book['sheets']
    if [s.name for s in xl.sheets()] != [s['name'] for s in sheets]:
        problems.append('%s: sheet names %r' % (name, [s.name for s in xl.sheets()]))
        return 0
    shown = [i for i, s in enumerate(xl.sheets()) if s.sheet_visible]
    if shown != [book['active']]:
        problems.append('%s: shown sheets %r, active %d' % (name, shown, book['active']))
    cells = 0
    for sheet, expected in zip(xl.sheets(), sheets):
        seen = set()
        for row, column, kind, value, formula, _ in expected['cells']:
            seen.add((row, column))
            cells += 1
            where = '%s %s!%d,%d%s' % (name, sheet.name, row, column, ' ' + formula if formula else '')
            if row >= sheet.nrows or column >= sheet.ncols:
                problems.append('%s: missing' % where)
                continue
            cell = sheet.cell(row, column)
            if cell.ctype != CELL_TYPE[kind] or cell.value != value:
                problems.append('%s: %r %r, expected %r %r' % (where, cell.ctype, cell.value, CELL_TYPE[kind], value))
        for row in range(sheet.nrows):
            for column in range(sheet.ncols):
                if (row, column) not in seen and sheet.cell_type(row, column) not in (xlrd.XL_CELL_EMPTY,
                                                                                      xlrd.XL_CELL_BLANK):
                    problems.append('%s %s!%d,%d: unexpected %r' % (name, sheet.name, row, column,
                                                                    sheet.cell_value(row, column)))
    return cells


def main():
    manifest_path = sys.argv[1]
    folder = os.path.dirname(os.path.abspath(manifest_path))
    with open(manifest_path, encoding='utf-8') as f:
        manifest = json.load(f)
    problems = []
    cells = 0
    for book in manifest['books']:
        cells += check_book(folder, book, problems)
    for p in problems[:50]:
        print(p)
    if len(problems) > 50:
        print('... %d more' % (len(problems) - 50))
    print('%d books, %d cells, %d differences' % (len(manifest['books']), cells, len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
