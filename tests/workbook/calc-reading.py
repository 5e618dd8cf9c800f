#!/usr/bin/python3
# Calc as the oracle of what a workbook's cells show, as OpenSSL is the cipher's: workbooks written
# by Calc (typed in through UNO), Gnumeric's ssconvert, openpyxl, xlsxwriter, odfpy and by hand,
# each read by cadrelo-cli and, in one Calc run, saved by Calc as CSV with its cells as shown.
# Every phone cadrelo-cli writes has the values Calc shows in its row, or the row is refused
# naming the first visible worksheet and a cell of the row. Column B says what a row is: "ok-..."
# must be written, "no-..." must be refused (but where Gnumeric wrote the row again in its own
# way). Exits 77 (skipped) without one of the tools.
#   calc-reading.py CADRELO_CLI EXAMPLES_DIR
import csv
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

try:
    import odf.number
    import odf.opendocument
    import odf.style
    import odf.table
    import odf.text
    import openpyxl
    import uno
    import xlsxwriter
    from com.sun.star.beans import PropertyValue
except ImportError as e:
    print(f"SKIPPED: {e.name} is missing (python3-uno, python3-openpyxl, python3-xlsxwriter, "
          "python3-odf)")
    sys.exit(77)
for tool in ("soffice", "ssconvert"):
    if shutil.which(tool) is None:
        print(f"SKIPPED: {tool} is missing (libreoffice-calc-nogui, gnumeric)")
        sys.exit(77)

cli = os.path.realpath(sys.argv[1])
template = os.path.join(os.path.realpath(sys.argv[2]), "Standardcfg.dat")
work = tempfile.mkdtemp()
os.chdir(work)
os.environ["HOME"] = work
for name in ("DISPLAY", "WAYLAND_DISPLAY"):
    os.environ.pop(name, None)

TITLE = ["# MAC", "Name", "User", "Register", "Password"]
serial = iter(range(1, 4096))


def mac():
    return "0004F2A1%04X" % next(serial)


# ----- The workbooks, each in its writer's own way.


def by_openpyxl(path):
    book = openpyxl.Workbook()
    hidden = book.active
    hidden.title = "Hidden"
    hidden["A1"] = "# not this sheet"
    hidden.sheet_state = "hidden"
    sheet = book.create_sheet("Phones")
    book.active = 1
    rows = [
        TITLE,
        [mac(), "ok-text", "u1", "r1", "pw"],
        [mac(), "ok-general", 1001, 2002, "pw"],
        [mac(), "ok-negative", -7, 9007199254740991, "pw"],
        [mac(), "no-zeros", (421100200, "0000000000"), "r", "pw"],
        [mac(), "no-decimals", "u", (5, "0.00"), "pw"],
        [mac(), "no-text-format", (123, "@"), "r", "pw"],
        [mac(), "no-formula", "u", "r", "=Ab1"],
        [mac(), "no-past-exact", 2**53, "r", "pw"],
        [805000000000, "no-mac-number", "u", "r", "pw"],
    ]
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row, start=1):
            cell = sheet.cell(row=r, column=c)
            if isinstance(value, tuple):
                cell.value, cell.number_format = value
            else:
                cell.value = value
    book.save(path)


def by_xlsxwriter(path):
    book = xlsxwriter.Workbook(path)
    chart_sheet = book.add_chartsheet("Chart")
    sheet = book.add_worksheet("Phones")
    sheet.activate()
    zeros = book.add_format({"num_format": "0000000000"})
    ext = book.add_format({"num_format": '"ext "0'})
    sheet.write_row(0, 0, TITLE)
    sheet.write_row(1, 0, [mac(), "ok-strings", "u", "r", "=Ab1"])
    sheet.write_string(1, 4, "=Ab1")
    sheet.write_row(2, 0, [mac(), "ok-number", 2101, 2101, "pw"])
    sheet.write_row(3, 0, [mac(), "no-formula", "u", "r"])
    sheet.write_formula(3, 4, "=Ab1")
    sheet.write_row(4, 0, [mac(), "no-zeros", "u", "r"])
    sheet.write_number(4, 4, 421100200, zeros)
    sheet.write_row(5, 0, [mac(), "no-ext", "u", "r"])
    sheet.write_number(5, 4, 123, ext)
    chart = book.add_chart({"type": "column"})
    chart.add_series({"values": "=Phones!$C$3:$D$3"})
    chart_sheet.set_chart(chart)
    book.close()


def by_odfpy(path):
    doc = odf.opendocument.OpenDocumentSpreadsheet()
    hidden_style = odf.style.Style(name="taHidden", family="table")
    hidden_style.addElement(odf.style.TableProperties(display="false"))
    doc.automaticstyles.addElement(hidden_style)
    zeros = odf.number.NumberStyle(name="N9")
    zeros.addElement(odf.number.Number(decimalplaces="0", minintegerdigits="10"))
    doc.automaticstyles.addElement(zeros)
    zeros_cell = odf.style.Style(name="ceZeros", family="table-cell", datastylename="N9")
    doc.automaticstyles.addElement(zeros_cell)

    def cell(kind, value=None, **attributes):
        if kind == "text":
            element = odf.table.TableCell(valuetype="string", **attributes)
            paragraph = odf.text.P()
            for piece in value if isinstance(value, list) else [value]:
                paragraph.addElement(piece) if not isinstance(piece, str) else paragraph.addText(
                    piece)
            element.addElement(paragraph)
            return element
        element = odf.table.TableCell(valuetype=kind, value=value, **attributes)
        element.addElement(odf.text.P(text=str(value)))
        return element

    hidden = odf.table.Table(name="Hidden", stylename=hidden_style)
    row = odf.table.TableRow()
    row.addElement(cell("text", "# not this sheet"))
    hidden.addElement(row)
    doc.spreadsheet.addElement(hidden)
    table = odf.table.Table(name="Phones")
    ruby = odf.text.Ruby()
    ruby.addElement(odf.text.RubyBase(text="bc"))
    ruby.addElement(odf.text.RubyText(text="RUBY"))
    rows = [
        [cell("text", t) for t in TITLE],
        [cell("text", mac()), cell("text", "ok-shown"), cell("text", "stored", stringvalue="shown"),
         cell("text", ["a", ruby]), cell("text", ["p", odf.text.S(c="2"), "w"])],
        [cell("text", mac()), cell("text", "ok-float"), cell("float", 1001),
         cell("float", -12), cell("text", "pw")],
        [cell("text", mac()), cell("text", "no-zeros"), cell("float", 421100200,
                                                             stylename=zeros_cell),
         cell("text", "r"), cell("text", "pw")],
        [cell("text", mac()), cell("text", "no-formula"), cell("text", "u"), cell("text", "r"),
         cell("float", 2, formula="of:=1+1")],
        [cell("text", mac()), cell("text", "no-percentage"), cell("percentage", 1),
         cell("text", "r"), cell("text", "pw")],
    ]
    for cells in rows:
        row = odf.table.TableRow()
        for element in cells:
            row.addElement(element)
        table.addElement(row)
    doc.spreadsheet.addElement(table)
    doc.save(path)


HAND_XLSX_STYLES = (
    '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    '<numFmts count="1"><numFmt numFmtId="164" formatCode="General"/></numFmts>'
    '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="1"/></cellXfs>'
    "</styleSheet>")


def by_hand_xlsx(path):
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

    def text(ref, value):
        return f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>'

    def row(n, cells):
        return f'<row r="{n}">' + "".join(cells) + "</row>"

    def phone(n, marker, *rest):
        return row(n, [text(f"A{n}", mac()), text(f"B{n}", marker)] + list(rest))

    sheet = "".join([
        row(1, [text(f"{c}1", t) for c, t in zip("ABCDE", TITLE)]),
        phone(2, "ok-general-by-code", f'<c r="C2" s="1"><v>42</v></c>', text("D2", "r"),
              '<c r="E2" t="inlineStr"><is><r><t>p</t></r><r><t>w</t></r><rPh sb="0" eb="1">'
              "<t>XX</t></rPh></is></c>"),
        phone(3, "no-exponent", '<c r="C3"><v>1.001E3</v></c>', text("D3", "r"), text("E3", "pw")),
        phone(4, "no-number-format", '<c r="C4" s="2"><v>7</v></c>', text("D4", "r"),
              text("E4", "pw")),
        phone(5, "no-cached-text", text("C5", "u"), text("D5", "r"),
              '<c r="E5" t="str"><f>LOWER("PW")</f><v>pw</v></c>'),
        phone(6, "no-truth", '<c r="C6" t="b"><v>1</v></c>', text("D6", "r"), text("E6", "pw")),
        phone(7, "ok-codes", text("C7", "_x005F_x0041_"), text("D7", "_xD83D__xDE00_"),
              text("E7", "a_x005f_b")),
        phone(8, "no-letter-code", text("C8", "u"), text("D8", "_x0041_b"), text("E8", "pw")),
    ])
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
                   "</Types>")
        z.writestr("_rels/.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/>'
                   "</Relationships>")
        z.writestr("xl/workbook.xml",
                   f'<workbook {ns} xmlns:r="{rel}"><sheets>'
                   '<sheet name="By hand" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{rel}/styles" Target="styles.xml"/>'
                   "</Relationships>")
        z.writestr("xl/styles.xml", HAND_XLSX_STYLES)
        z.writestr("xl/worksheets/sheet1.xml",
                   f"<worksheet {ns}><sheetData>{sheet}</sheetData></worksheet>")


# ----- Calc, started once: it types lists in and saves them, then reads every workbook.


def properties(**values):
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name, p.Value = name, value
        out.append(p)
    return tuple(out)


def url(path):
    return uno.systemPathToFileUrl(os.path.realpath(path))


def start_calc():
    pipe = f"cadrelo-calc-reading-{os.getpid()}"
    calc = subprocess.Popen(
        ["soffice", f"-env:UserInstallation={url(work + '/profile')}", "--headless", "--norestore",
         "--invisible", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(300):
        try:
            context = resolver.resolve(
                f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            desktop = context.ServiceManager.createInstanceWithContext(
                "com.sun.star.frame.Desktop", context)
            return calc, desktop
        except Exception:
            time.sleep(0.1)
    calc.kill()
    sys.exit("FAILED: Calc did not start")


def by_calc(desktop, xlsx, ods):
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                       properties(Hidden=True))
    sheets = doc.Sheets
    sheet = sheets.getByIndex(0)
    sheet.Name = "Phones"
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")
    formats = doc.NumberFormats
    zeros = formats.queryKey("0000000000", locale, False)
    if zeros == -1:
        zeros = formats.addNew("0000000000", locale)
    # Typed as a user types them: Calc makes numbers, formulas and text of them.
    rows = [
        TITLE,
        [mac(), "ok-typed", "0421100200", "1E5", "'=Ab1"],
        [mac(), "ok-text", "Anna Berg", "2101", "pw"],
        [mac(), "no-formula", "u", "r", "=Ab1"],
        [mac(), "no-zeros", "421100200", "r", "pw"],
        ["805E00000009", "no-mac-number", "u", "r", "pw"],
    ]
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            sheet.getCellByPosition(c, r).setFormula(value)
    sheet.getCellByPosition(2, 4).NumberFormat = zeros
    doc.storeToURL(url(xlsx), properties(FilterName="Calc MS Excel 2007 XML"))
    # Calc's own format keeps a hidden sheet before the list hidden.
    sheets.insertNewByName("Hidden", 0)
    sheets.getByName("Hidden").getCellByPosition(0, 0).setFormula("# not this sheet")
    sheets.getByName("Hidden").IsVisible = False
    doc.storeToURL(url(ods), properties(FilterName="calc8"))
    doc.close(True)


def first_worksheet(path):
    """The name of the first visible worksheet of an .xlsx file, as openpyxl reads it: Calc
    makes a chart sheet a sheet of its own."""
    book = openpyxl.load_workbook(path)
    return next(sheet.title for sheet in book.worksheets if sheet.sheet_state == "visible")


def shown_by_calc(desktop, path, folder):
    """Calc's CSV of the first visible worksheet of `path`, cells as shown, and its name."""
    doc = desktop.loadComponentFromURL(url(path), "_blank", 0, properties(Hidden=True))
    sheets = doc.Sheets
    visible = [i for i in range(sheets.Count) if sheets.getByIndex(i).IsVisible]
    if path.endswith(".xlsx"):
        name = first_worksheet(path)
        first = next(i for i in visible if sheets.getByIndex(i).Name == name)
    else:
        first = visible[0]
        name = sheets.getByIndex(first).Name
    out = os.path.join(folder, os.path.basename(path) + ".csv")
    doc.storeToURL(url(out), properties(
        FilterName="Text - txt - csv (StarCalc)",
        FilterOptions=f"44,34,76,1,,0,false,true,true,false,false,{first + 1}"))
    doc.close(True)
    # Calc names the file of one sheet after it.
    written = glob.glob(out[:-4] + "-*.csv") + glob.glob(out)
    with open(written[0], newline="", encoding="utf-8") as f:
        return list(csv.reader(f)), name


# ----- Each workbook read by cadrelo-cli, held to what Calc shows.

failures = []


def failed(what):
    failures.append(what)
    print("FAILED: " + what)


def held_to_calc(path, rows, sheet):
    out = path + ".phones"
    os.mkdir(out)
    run = subprocess.run([cli, "generate", "--plain", "--maclist", path, "--template", template,
                          "--output-dir", out], capture_output=True, text=True)
    refused = {}
    for line in run.stdout.splitlines():
        found = re.match(r"Line parse error on line:(\d+) >>> (.*)", line)
        if found:
            refused[int(found.group(1))] = found.group(2)
    export = subprocess.run([cli, "export", "--plain", "--template", template, "--output-dir", out],
                            capture_output=True, text=True)
    written = {}
    for line in export.stdout.splitlines():
        fields = line.split(",")
        written[fields[0].upper()] = fields
    name = os.path.basename(path)
    checked = 0
    for n, row in enumerate(rows, start=1):
        while row and row[-1] == "":
            row = row[:-1]
        if not row or row[0].startswith("#"):
            continue
        marker = row[1] if len(row) > 1 else ""
        if n in refused:
            place = refused[n]
            # A cell refused names its sheet and the cell; a line refused as a text line would
            # be (too few values, a MAC of another form) names none.
            if place.startswith("sheet ") and not re.match(
                    rf"sheet {re.escape(sheet)}, cell [A-I]{n} holds ", place):
                failed(f"{name} row {n} is refused without its sheet {sheet} and cell: {place}")
            if marker.startswith("ok"):
                failed(f"{name} row {n} ({marker}) is refused: {place}")
            continue
        # Gnumeric writes again what it read, in its own way: a percentage as a plain number.
        if marker.startswith("no") and not name.startswith("gnumeric"):
            failed(f"{name} row {n} ({marker}) is not refused; Calc shows {row}")
        got = written.get(row[0].upper())
        if got is None:
            failed(f"{name} row {n} ({marker}) is neither written nor refused: {run.stdout}")
        elif got != row:
            failed(f"{name} row {n} ({marker}): the phone has {got}, Calc shows {row}")
        else:
            checked += 1
    if checked == 0:
        failed(f"{name} gives no phone to hold to Calc: {run.stdout}")


def main():
    made = {}
    by_openpyxl("openpyxl.xlsx")
    by_xlsxwriter("xlsxwriter.xlsx")
    by_odfpy("odfpy.ods")
    by_hand_xlsx("hand.xlsx")
    for source, target in (("hand.xlsx", "gnumeric.xlsx"), ("odfpy.ods", "gnumeric.ods")):
        kind = "Gnumeric_Excel:xlsx2" if target.endswith(".xlsx") else "Gnumeric_OpenCalc:openoffice"
        run = subprocess.run(["ssconvert", "--export-type=" + kind, source, target],
                             capture_output=True, text=True)
        if run.returncode != 0:
            failed(f"ssconvert {source} {target}: {run.stderr}")
    calc, desktop = start_calc()
    try:
        by_calc(desktop, "calc.xlsx", "calc.ods")
        os.mkdir("shown")
        for path in sorted(glob.glob("*.xlsx") + glob.glob("*.ods")):
            made[path] = shown_by_calc(desktop, path, "shown")
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        calc.wait(timeout=60)
    for path, (rows, sheet) in made.items():
        held_to_calc(path, rows, sheet)
    if len(made) < 8:
        failed(f"only {len(made)} workbooks were made: {sorted(made)}")
    if failures:
        sys.exit(1)
    print(f"Every phone of {len(made)} workbooks has the values Calc shows, or its row is refused "
          "naming the cell")


try:
    main()
finally:
    shutil.rmtree(work, ignore_errors=True)
