#!/usr/bin/env python3
"""Reads the files the program wrote with readers that did not write them, in one process.

Input (a JSON file named on the command line): a list of {"path", "kind", "delimiter", "read"} with
kind "csv", "xlsx" or "pdf"; for a PDF, "read" lists what to run besides qpdf's check ("info",
"text", "plain"), since every process start costs. Output (stdout): a JSON object from each path to
what its reader saw:

- csv: {"rows": [[cell, ...], ...]} as Python's csv module reads the file (UTF-8 with its BOM).
- xlsx: the sheet as openpyxl reads it: its name, the workbook's title and creator, the frozen cell,
  the filter's range, and every cell with its type ("n" number, "d" date or time, "s" text), its value
  (numbers as text with two decimals, dates as ISO text), its number format, whether it is bold and
  whether it wraps.
- pdf: {"check": qpdf --check passed, "info": pdfinfo's fields, "text": pdftotext -layout,
  "plain": pdftotext without layout}, each of the last three only when asked.
Any reader that is missing or fails gives {"error": why}.
"""
import csv
import datetime
import json
import subprocess
import sys


def read_csv(path, delimiter):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return {"rows": [row for row in csv.reader(f, delimiter=delimiter)]}


def read_xlsx(path):
    import openpyxl

    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            value = cell.value
            if value is None:
                cells.append(None)
                continue
            if isinstance(value, bool):
                kind, shown = "s", str(value)
            elif isinstance(value, (int, float)):
                kind, shown = "n", "%.2f" % value
            elif isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
                kind, shown = "d", value.isoformat()
            else:
                kind, shown = "s", str(value)
            cells.append({
                "t": kind,
                "v": shown,
                "fmt": cell.number_format,
                "bold": bool(cell.font and cell.font.b),
                "wrap": bool(cell.alignment and cell.alignment.wrap_text),
            })
        rows.append(cells)
    props = book.properties
    return {
        "sheet": sheet.title,
        "title": props.title or "",
        "creator": props.creator or "",
        "created": props.created.isoformat() if props.created else "",
        "freeze": sheet.freeze_panes or "",
        "filter": sheet.auto_filter.ref or "",
        "rows": rows,
    }


def run(args):
    done = subprocess.run(args, capture_output=True)
    return done.returncode, done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace")


def read_pdf(path, wanted):
    check, check_out = run(["qpdf", "--check", path])
    out = {"check": check == 0, "checkOutput": check_out}
    if "info" in wanted:
        _, info_out = run(["pdfinfo", "-isodates", path])
        info = {}
        for line in info_out.splitlines():
            key, sep, value = line.partition(":")
            if sep:
                info[key.strip()] = value.strip()
        out["info"] = info
    if "text" in wanted:
        out["text"] = run(["pdftotext", "-layout", path, "-"])[1]
    if "plain" in wanted:
        out["plain"] = run(["pdftotext", path, "-"])[1]
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        files = json.load(f)
    out = {}
    for item in files:
        path = item["path"]
        try:
            if item["kind"] == "csv":
                out[path] = read_csv(path, item.get("delimiter", ";"))
            elif item["kind"] == "xlsx":
                out[path] = read_xlsx(path)
            else:
                out[path] = read_pdf(path, item.get("read", []))
        except Exception as e:  # the test reports what the reader could not do
            out[path] = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
