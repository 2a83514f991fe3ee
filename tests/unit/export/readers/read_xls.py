"""Prints every cell of the first sheet of a BIFF file as JSON: [[type, value], ...] per row.
Types are xlrd's: 0 empty, 1 text, 2 number. The code page is the file's own: no
encoding is given, as pandas gives none."""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = [[[cell.ctype, cell.value] for cell in sheet.row(r)] for r in range(sheet.nrows)]
json.dump(rows, sys.stdout, ensure_ascii=True)
