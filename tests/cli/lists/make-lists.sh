#!/usr/bin/env bash
# Writes the MAC lists of this folder with the spreadsheet tools whose way of writing the tests
# hold check and generate to; the tests read the files committed here and run no tool themselves.
#   gnumeric-quoting.csv   Gnumeric's ssconvert, from a workbook openpyxl wrote: a value holding
#                          a blank or a quote is put in quotes, each quote doubled.
#   calc-windows-1252.csv  LibreOffice Calc's headless CSV export, from the same kind of workbook:
#                          Windows-1252 text, not UTF-8.
#   pandas-index.xlsx      pandas' DataFrame.to_excel with its defaults: the index in column A
#                          (0, 1, 2), the column titles in row 1, the MACs in column B.
#   xlsxwriter-cells.xlsx  xlsxwriter: text cells with blanks at their start and end, and control
#                          characters written as _x001A_ and _x0000_.
# Needs ssconvert (gnumeric), soffice (libreoffice-calc-nogui), python3-openpyxl, python3-pandas
# and python3-xlsxwriter.
#   make-lists.sh [FOLDER]   (default: this script's folder)
set -euo pipefail
out=$(realpath "${1:-$(dirname "$0")}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'PY'
import openpyxl, pandas, xlsxwriter

def workbook(name, rows):
    book = openpyxl.Workbook()
    for row in rows:
        book.active.append(row)
    book.save(name)

workbook("gnumeric.xlsx", [
    ["0004F2A1B2D1", "Vertrieb Nord", "2201", "2201", "Hx7%ka21"],
    ["0004F2A1B2D2", "Anna", "2202", "2202", 'Qe4"zu"8'],
    ["0004F2A1B2D3", "Ben", "2203", "2203", "Lm5#tr33"]])
workbook("calc-windows-1252.xlsx", [
    ["0004F2A1B2E1", "Geschäftsführung", "2301", "2301", "Fr6&no77"],
    ["0004F2A1B2E2", "Empfang", "2302", "2302", "Ds2!pk45"]])

pandas.DataFrame({
    "MAC": ["0004F2A1B2F1", "0004F2A1B2F2", "0004F2A1B2F3"],
    "Display name": ["Anna Berg", "Ben Ode", "Cora Lind"],
    "User name": ["2401", "2402", "2403"],
    "Register name": ["2401", "2402", "2403"],
    "Password": ["Kp3$ab11", "Wz8!cd22", "Rt5%ef33"],
}).to_excel("pandas-index.xlsx")

book = xlsxwriter.Workbook("xlsxwriter-cells.xlsx")
sheet = book.add_worksheet("Phones")
for r, row in enumerate([
        ["0004F2A1B2A1", " Anna Berg", "2501", "2501", "Kp3$ab11 "],
        ["0004F2A1B2A2", "Ben Ode", "2502", "2502", "Wz8!\x1acd22"],
        ["0004F2A1B2A3", "Cora Lind", "2503", "\x00", "Rt5%ef33"],
        ["0004F2A1B2A4", "Dana Falk", "2504", "2504", "Mn6^gh44"]]):
    for c, value in enumerate(row):
        sheet.write_string(r, c, value)
book.close()
PY

ssconvert gnumeric.xlsx "$out/gnumeric-quoting.csv" 2>/dev/null
mkdir home
HOME=$work/home soffice --headless --convert-to csv --outdir "$work" calc-windows-1252.xlsx >/dev/null
cp calc-windows-1252.csv pandas-index.xlsx xlsxwriter-cells.xlsx "$out/"
