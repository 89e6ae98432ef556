#!/usr/bin/env python3
"""Reads a .csv or .xlsx file with Python's own readers and prints what they saw as JSON.

    read_spreadsheet.py csv|xlsx PATH [--summary]

Every cell is printed as {"type": ..., "value": ...}: for a .csv the type is always "s";
for an .xlsx it is openpyxl's data type ("s", "n", "d", "f", "b") or null for an empty cell,
and dates are printed in ISO form. --summary prints only the row and column counts and the
first column, for large files.
"""
import csv
import json
import sys


def read_csv(path, summary):
    with open(path, newline="", encoding="utf-8", errors="strict") as f:
        rows = list(csv.reader(f, strict=True))
    if summary:
        return {"rows": len(rows), "columns": max(len(r) for r in rows), "first": [r[0] for r in rows]}
    return {"rows": [[{"type": "s", "value": v} for v in r] for r in rows]}


def cell_json(cell):
    value = cell.value
    if value is None:
        return {"type": None, "value": None}
    if hasattr(value, "isoformat"):
        return {"type": "d", "value": value.isoformat(), "format": cell.number_format}
    return {"type": cell.data_type, "value": value}


def read_xlsx(path, summary):
    import openpyxl

    if summary:
        book = openpyxl.load_workbook(path, read_only=True)
        sheet = book.worksheets[0]
        first = []
        columns = 0
        for row in sheet.iter_rows(values_only=True):
            first.append(row[0])
            columns = max(columns, len(row))
        return {"rows": len(first), "columns": columns, "first": first}
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = [[cell_json(c) for c in row] for row in sheet.iter_rows()]
    return {
        "title": sheet.title,
        "sheets": len(book.worksheets),
        "freeze": sheet.freeze_panes,
        "headerBold": all(c.font.b for c in sheet[1]),
        "bodyBold": any(c.font.b for row in sheet.iter_rows(min_row=2) for c in row if c.value is not None),
        "rows": rows,
    }


def main():
    kind, path = sys.argv[1], sys.argv[2]
    summary = "--summary" in sys.argv[3:]
    result = read_csv(path, summary) if kind == "csv" else read_xlsx(path, summary)
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
