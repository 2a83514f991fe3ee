"""Prints the first sheet of an XLSX file as JSON, read as people read it (openpyxl).
"full": {"rows": [[[type, value, bold], ...], ...], "widths": {"A": width, ...}} with
openpyxl's types ("n" number, "s" text, "e" empty). "values": the rows as [[type, value], ...],
read in openpyxl's streaming mode, for long files."""
import json
import sys

import openpyxl


def kind(cell):
    if cell.value is None:
        return "e"
    return "n" if isinstance(cell.value, (int, float)) else "s"


path, mode = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "full"
if mode == "values":
    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    rows = [[[kind(c), c.value] for c in row] for row in sheet.iter_rows()]
    json.dump(rows, sys.stdout, ensure_ascii=True)
else:
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = [[[kind(c), c.value, bool(c.font.b)] for c in row] for row in sheet.iter_rows()]
    widths = {letter: dim.width for letter, dim in sheet.column_dimensions.items()}
    json.dump({"rows": rows, "widths": widths}, sys.stdout, ensure_ascii=True)
