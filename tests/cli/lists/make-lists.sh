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
#   headed-openpyxl.xlsx   openpyxl, and odfpy the same: a list with a header row below a comment
#   headed-odfpy.ods       and an empty row, titles in columns A to L, values beyond column I,
#                          commas in cells, numbers typed into cells, a formula, a tab, a value
#                          in a column without a title.
# Needs ssconvert (gnumeric), soffice (libreoffice-calc-nogui), python3-openpyxl, python3-pandas,
# python3-xlsxwriter and python3-odf.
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

python3 - <<'PY'
import openpyxl
import odf.opendocument, odf.table, odf.text

FORMULA = object()
TITLES = ["MAC", "Display name 1", "User name 1", "Register name 1", "Password 1",
          "Display name 2", "User name 2", "Register name 2", "Password 2", "Standard file",
          "Language", "TimeZone"]
# Row number, then the cells from column A; None is an empty cell.
ROWS = [
    (1, ["# Phones of site A, second floor"]),
    (3, TITLES),
    (4, ["00:04:F2:A1:B2:C1", "Berg, Anna", "2101", "2101", "p,w\"1", None, None, None, None,
         None, "de"]),
    (5, ["0004f2a1b2c2", "Ben", "2102", "2102", "pw2", "Ben 2", "2202", "2202", "pw22",
         "model-b.cfg", None, "Europe/Paris"]),
    (6, ["0004F2A1B2C3", "Cora", 2103, "2103", "pw3", None, None, None, None, None, 42]),
    (7, ["0004F2A1B2C4", "Dan", "2104", "2104", "pw4", None, None, None, None, None, None,
         FORMULA]),
    (8, ["0004F2A1B2C5", "Eve", "2105", "2105", "pw5", None, None, None, None, None, "fr\tCA"]),
    (9, ["0004F2A1B2C6", "Fay", "2106", "2106", "pw6", None, None, None, None, None, None, None,
         "stray"]),
    (10, ["# end of site A"]),
    (11, ["0004F2A1B2C7", "Gus", "2107", "2107", "pw7", None, None, None, None, None, 1.5]),
]

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Phones"
for r, cells in ROWS:
    for c, value in enumerate(cells, 1):
        if value is FORMULA:
            sheet.cell(r, c, "=1+1")
        elif value is not None:
            sheet.cell(r, c, value)
book.save("headed-openpyxl.xlsx")

doc = odf.opendocument.OpenDocumentSpreadsheet()
table = odf.table.Table(name="Phones")
number = 1
for r, cells in ROWS:
    while number < r:
        table.addElement(odf.table.TableRow())
        number += 1
    row = odf.table.TableRow()
    for value in cells:
        if value is FORMULA:
            cell = odf.table.TableCell(valuetype="float", value="2", formula="of:=1+1")
            cell.addElement(odf.text.P(text="2"))
        elif isinstance(value, (int, float)):
            cell = odf.table.TableCell(valuetype="float", value=str(value))
            cell.addElement(odf.text.P(text=str(value)))
        elif value is None:
            cell = odf.table.TableCell()
        else:
            cell = odf.table.TableCell(valuetype="string")
            cell.addElement(odf.text.P(text=value))
        row.addElement(cell)
    table.addElement(row)
    number += 1
doc.spreadsheet.addElement(table)
doc.save("headed-odfpy.ods")
PY

ssconvert gnumeric.xlsx "$out/gnumeric-quoting.csv" 2>/dev/null
mkdir home
HOME=$work/home soffice --headless --convert-to csv --outdir "$work" calc-windows-1252.xlsx >/dev/null
cp calc-windows-1252.csv pandas-index.xlsx xlsxwriter-cells.xlsx headed-openpyxl.xlsx headed-odfpy.ods \
    "$out/"
