#!/usr/bin/env bash
# Peak memory (maximum resident set, KB) and elapsed seconds of cadrelo-cli check and generate
# --plain for workbooks of under 2 MB made to cost memory: an .ods cell of 45,000 runs of 1,024
# spaces in a row repeated 1,024 times; an .xlsx of a 0.9 MiB shared string in every cell up to
# the text a sheet may give; an .xlsx sheet part of 63 MiB beside 14 MiB of shared strings; an
# .ods of 63 MiB of rows of small text. Each must stay under 100 MB, refused or read: the largest
# part, the sheet's, is held whole, its rows one at a time.
#   bench/workbook-memory.sh [CADRELO_CLI]   (default build/cli/cadrelo-cli)
set -euo pipefail
cli=$(realpath "${1:-build/cli/cadrelo-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '[line1]\nph1Realm1Active=1\n' >Standardcfg.dat
python3 - <<'MAKE'
import random
import zipfile
random.seed(7)
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def xlsx(path, shared, sheet):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml", f'<workbook {NS} xmlns:r="{REL}"><sheets><sheet name="Phones" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        z.writestr("xl/sharedStrings.xml", f"<sst {NS}>{shared}</sst>")
        z.writestr("xl/worksheets/sheet1.xml", f"<worksheet {NS}><sheetData>{sheet}</sheetData></worksheet>")
def ods(path, rows):
    content = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">'
               '<office:body><office:spreadsheet><table:table table:name="Phones">' + rows +
               '</table:table></office:spreadsheet></office:body></office:document-content>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content)
def text(value):
    return f'<table:table-cell office:value-type="string"><text:p>{value}</text:p></table:table-cell>'
ods("spaces.ods", '<table:table-row table:number-rows-repeated="1024">' +
    text('<text:s text:c="1024"/>' * 45000) + "</table:table-row>")
big = "<si><t>" + "x" * (900 << 10) + "</t></si><si><t>0004F2A1B2C1</t></si><si><t>v</t></si>"
xlsx("shared.xlsx", big, ('<row><c t="s"><v>1</v></c>' + '<c t="s"><v>0</v></c>' * 4 + "</row>") * 17)
# Text and rows that inflate less than a thousand times, which a part may.
def varied(size):
    pieces, length = [], 0
    while length < size:
        pieces.append("y" * random.randint(40, 120) + random.choice("abcdefgh"))
        length += len(pieces[-1])
    return "".join(pieces)[:size]
rows, length = [], 0
while length < (63 << 20):
    rows.append('<row><c t="s"><v>1</v></c>' +
                "".join(f'<c t="s"><v>{random.randint(2, 3)}</v></c>' for _ in range(4)) + "</row>")
    length += len(rows[-1])
xlsx("sheet.xlsx", "<si><t>" + varied(14 << 20) + "</t></si><si><t>0004F2A1B2C1</t></si>" +
     "".join(f"<si><t>v{i}</t></si>" for i in range(2, 10)), "".join(rows))
line = "<table:table-row>" + text("0004F2A1B2C1") + text("n") * 3 + text("p" * 200) + "</table:table-row>"
ods("rows.ods", line * ((63 << 20) // len(line)))
MAKE
# A refused list makes the status 1 or 2: only the measure is wanted.
peak() { { /usr/bin/time -f '%M KB %es' "$@" 2>&1 >/dev/null || true; } | tail -1; }
printf '%-28s %18s %18s\n' workbook check generate
for book in spaces.ods shared.xlsx sheet.xlsx rows.ods; do
    rm -rf phones && mkdir phones
    c=$(peak "$cli" check --maclist "$book")
    g=$(peak "$cli" generate --plain --maclist "$book" --output-dir phones --quiet)
    printf '%-28s %18s %18s\n' "$book ($(stat -c %s "$book") B)" "$c" "$g"
done
