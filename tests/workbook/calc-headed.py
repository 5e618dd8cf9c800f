#!/usr/bin/python3
# A deployment's list with a header row, made in Calc as an administrator makes it: 44 phones of
# two models (the desk phones on Standardcfg.dat, the conference phones on Conference.dat, named in
# the column "Standard file") at two sites (a language and a server column, and a key label that
# the conference phones' standard file lacks), under two rows of comments. Every cell is typed
# through Calc's input line: column A formatted as Text first, so that 805E00000099 stays a MAC,
# a leading apostrophe elsewhere where Calc would make a number of the text, numbers where a user
# types extensions; values with commas, quotes and letters beyond ASCII. Calc saves the sheet as
# .ods, and opened again, as .xlsx and with its own CSV filter (its rows padded to the widest,
# quotes where a value needs them) as CSV. generate writes the same files, byte for byte, from
# each of the three; one phone's file, decrypted, is its standard file with its settings and
# account lines. export of that folder with both standard files gives the list back as .xlsx and
# .ods; Calc opens each and saves it again, and generate on them writes the same files once more.
# Calc is started once.
# Exits 77 (skipped) without soffice or python3-uno.
#   calc-headed.py CADRELO_CLI EXAMPLES_DIR
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
except ImportError:
    print("SKIPPED: python3-uno is missing")
    sys.exit(77)
if shutil.which("soffice") is None:
    print("SKIPPED: soffice is missing (libreoffice-calc-nogui)")
    sys.exit(77)

cli = os.path.realpath(sys.argv[1])
examples = os.path.realpath(sys.argv[2])
work = tempfile.mkdtemp()
os.chdir(work)
os.environ["HOME"] = work
for name in ("DISPLAY", "WAYLAND_DISPLAY"):
    os.environ.pop(name, None)

# ----- The list, as the administrator types it.

TITLES = ["MAC", "Display name 1", "User Name 1", "Register name 1", "Password 1", "sysLanguage",
          "Display name 2", "User name 2", "Register name 2", "Password 2", "ph1Realm1Server",
          "key1Label", "Standard file"]
COMMENTS = ["# Phones of both sites, North and South: desk phones and conference rooms",
            "$ The conference rooms take Conference.dat; every other phone Standardcfg.dat."]
PHONES = 44
SPECIAL_MACS = {0: "805E00000099", 1: "80:5E:00:00:00:42", 2: "00-04-f2-a1-d4-02"}
SPECIAL_NAMES = {4: "Berg, Anna", 5: 'Carl "Charly" Dorn', 6: "Zoë Ünal", 35: 'Room "Weser", 6'}
# Typed with an apostrophe: Calc would make a number of each.
SPECIAL_PASSWORDS = {7: "'0421100207", 8: "'1E5", 9: 'a,b"c', 35: "Rw,3\"x"}
CHECKED = 35  # a conference room at the South site, with line 2: its file is read back


def phone(i):
    """The cells of phone i's row as typed, in the order of TITLES."""
    mac = SPECIAL_MACS.get(i, "0004F2A1D4%02X" % i)
    north = i < PHONES // 2
    room = i % 4 == 3
    language = "" if i % 7 == 6 else "Deutsch" if north else "Français"
    name = SPECIAL_NAMES.get(i, ("Room %02d" if room else "Person %02d") % i)
    line2 = ["Hotline North" if north else "Hotline South", "2900", "2900",
             "Hs8*vc14"] if i % 5 == 0 else ["", "", "", ""]
    label = ('Call "Reception", 9' if room else "Desk %d, front" % (2100 + i)) if i % 3 == 2 else ""
    return [mac, name, str(2100 + i), str(2100 + i), SPECIAL_PASSWORDS.get(i, "pw%02d-x" % i),
            language] + line2 + ["sip-north.example.net" if north else "sip-south.example.net",
                                 label, "Conference.dat" if room else ""]


ROWS = [[c] for c in COMMENTS] + [TITLES] + [phone(i) for i in range(PHONES)]


def shown(typed):
    return typed[1:] if typed.startswith("'") else typed


# ----- Calc, started once for everything.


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
    pipe = f"cadrelo-calc-headed-{os.getpid()}"
    calc = subprocess.Popen(
        ["soffice", f"-env:UserInstallation={url(work + '/profile')}", "--headless", "--norestore",
         "--invisible", "--nologo", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    # A fresh profile takes Calc some seconds to make.
    for _ in range(1200):
        try:
            context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            manager = context.ServiceManager
            return calc, (manager.createInstanceWithContext("com.sun.star.frame.Desktop", context),
                          manager.createInstanceWithContext("com.sun.star.frame.DispatchHelper",
                                                            context))
        except Exception:
            if calc.poll() is not None:
                break
            time.sleep(0.1)
    stop(calc)
    print("FAILED: Calc did not start")
    sys.exit(1)


def stop(calc):
    try:
        os.killpg(calc.pid, 9)
    except ProcessLookupError:
        pass
    calc.wait()


failures = []


def failed(what):
    failures.append(what)
    print("FAILED: " + what)


def type_list(desktop, dispatcher, ods):
    """Types ROWS into a new sheet and saves it at once as `ods`."""
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                       properties(Hidden=True))
    sheet = doc.Sheets.getByIndex(0)
    sheet.Name = "Phones"
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")
    text = doc.NumberFormats.getStandardFormat(
        uno.getConstantByName("com.sun.star.util.NumberFormat.TEXT"), locale)
    # Column A formatted as Text before anything is typed, as the MACs need.
    sheet.Columns.getByIndex(0).NumberFormat = text
    # Everything goes through the dispatcher, back to back: the cell is chosen as the Name Box
    # chooses it, and the sheet is saved right after the typing and closed. Calc 7.4 headless
    # aborts when some tenths of a second pass after a command to the sheet's view without
    # another one, or when the controller selects a cell beside the typing.
    frame = doc.CurrentController.Frame
    for r, row in enumerate(ROWS):
        for c, typed in enumerate(row):
            if typed:
                dispatcher.executeDispatch(frame, ".uno:GoToCell", "", 0,
                                           properties(ToPoint=f"{chr(ord('A') + c)}{r + 1}"))
                dispatcher.executeDispatch(frame, ".uno:EnterString", "", 0,
                                           properties(StringName=typed))
    dispatcher.executeDispatch(frame, ".uno:SaveAs", "", 0,
                               properties(URL=url(ods), FilterName="calc8"))
    doc.close(True)


def save_as(desktop, ods, xlsx, csv):
    """The typed sheet, opened again, saved as .xlsx and as Calc's own CSV as its dialog offers
    it: comma, quote, UTF-8, the cells as shown, quotes only where a value needs them."""
    doc = desktop.loadComponentFromURL(url(ods), "_blank", 0, properties(Hidden=True))
    doc.storeToURL(url(xlsx), properties(FilterName="Calc MS Excel 2007 XML"))
    doc.storeToURL(url(csv), properties(FilterName="Text - txt - csv (StarCalc)",
                                        FilterOptions="44,34,76,1,,0,false,true,true,false,false"))
    doc.close(True)


def check_typed(desktop, path):
    """Calc holds what the administrator meant: text where it was typed as text, numbers where
    extensions were typed."""
    doc = desktop.loadComponentFromURL(url(path), "_blank", 0, properties(Hidden=True))
    sheet = doc.Sheets.getByIndex(0)
    for r, row in enumerate(ROWS):
        for c, typed in enumerate(row):
            cell = sheet.getCellByPosition(c, r)
            kind = cell.getType().value
            want = "VALUE" if c > 0 and re.fullmatch(r"[0-9]+", typed) else "TEXT" if typed \
                else "EMPTY"
            if kind != want or cell.getString() != shown(typed):
                failed(f"Calc holds {kind} {cell.getString()!r} at row {r + 1}, column "
                       f"{c + 1} of {path}, where {typed!r} was typed")
    doc.close(True)


def save_again(desktop, path):
    """Calc opens the workbook and saves it in its own format, as a user who looked at it."""
    doc = desktop.loadComponentFromURL(url(path), "_blank", 0, properties(Hidden=True))
    doc.store()
    doc.close(True)


# ----- cadrelo-cli on what Calc saved.


def run(*args):
    return subprocess.run([cli, *args], capture_output=True, text=True)


def generate(maclist, out):
    os.mkdir(out)
    result = run("generate", "--maclist", maclist, "--template", "deploy/Standardcfg.dat",
                 "--key-file", "key.txt", "--output-dir", out, "--quiet")
    if result.returncode != 0:
        failed(f"generate on {maclist} exits {result.returncode}: "
               f"{(result.stdout + result.stderr)[:1500]}")
    written = sorted(os.listdir(out))
    if len(written) != PHONES:
        failed(f"generate on {maclist} wrote {len(written)} files, not {PHONES}: {written[:8]}")
    return out


def same_files(first, other, what):
    a, b = sorted(os.listdir(first)), sorted(os.listdir(other))
    if a != b:
        failed(f"{what} names other files than {first}: {sorted(set(a) ^ set(b))[:8]}")
        return
    match, mismatch, errors = filecmp.cmpfiles(first, other, a, shallow=False)
    if mismatch or errors:
        failed(f"{what} writes other bytes than {first} for {(mismatch + errors)[:8]}")


def expected_text(row):
    """The text of the phone of `row`: its standard file with the lines of its settings set, the
    account lines after the ph1Realm1Active line, then the settings its standard file lacks."""
    values = dict(zip(TITLES, [shown(v) for v in row]))
    with open("deploy/" + (values["Standard file"] or "Standardcfg.dat"), "rb") as f:
        lines = f.read().decode().splitlines(keepends=True)
    settings = [(t, values[t]) for t in ("sysLanguage", "ph1Realm1Server", "key1Label")
                if values[t]]
    account = [f"ph1Realm1{k}={values[t]}\r\n" for k, t in (
        ("DisplayName", "Display name 1"), ("UserName", "User Name 1"),
        ("RegisterName", "Register name 1"), ("RegisterPass", "Password 1"))]
    if values["Password 2"]:
        account += ["ph2Realm1Active=1\r\n"] + [f"ph2Realm1{k}={values[t]}\r\n" for k, t in (
            ("DisplayName", "Display name 2"), ("UserName", "User name 2"),
            ("RegisterName", "Register name 2"), ("RegisterPass", "Password 2"))]
    added = [f"{k}={v}\r\n" for k, v in settings
             if not any(line.startswith(k + "=") for line in lines)]
    text = ""
    for line in lines:
        for key, value in settings:
            if line.startswith(key + "="):
                line = f"{key}={value}" + line[len(line.rstrip("\r\n")):]
        text += line
        if "ph1Realm1Active" in line:
            text += "".join(account + added)
    return text


def padded(text):
    """`text` as the encrypted file holds it: up to whole 8-byte blocks with blanks and CR LF."""
    r = len(text) % 8
    return text if r == 0 else text + b" " * (6 - r if r < 7 else 7) + b"\r\n"


def check_phone(folder):
    row = phone(CHECKED)
    name = row[0] + ".dat"
    result = subprocess.run([cli, "decrypt", "--key-file", "key.txt", f"{folder}/{name}", "-"],
                            capture_output=True)
    if result.returncode != 0:
        failed(f"decrypt {name} exits {result.returncode}: {result.stderr[:400]}")
        return
    want = expected_text(row)
    if result.stdout != padded(want.encode()):
        failed(f"{name} does not hold its settings and accounts: it holds\n"
               f"{result.stdout.decode(errors='replace')}\nwhere it should hold\n{want}")
    if "key1Label=" + shown(row[11]) not in want or "Conference.dat" != row[12]:
        failed("the phone read back is not a conference room with an added key label")


def check_csv(path):
    """Calc's CSV is what the list is meant to try: padded rows and quoted values."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for sign in (f'"{COMMENTS[0]}"' + "," * (len(TITLES) - 1), '"Berg, Anna"',
                 '"Carl ""Charly"" Dorn"', ",,,,,", "Français"):
        if sign not in text:
            failed(f"Calc's CSV does not hold {sign!r}; it starts:\n{text[:900]}")


def main():
    os.mkdir("deploy")
    for name in ("Standardcfg.dat", "Conference.dat"):
        shutil.copy(os.path.join(examples, name), "deploy")
    with open("key.txt", "w") as f:
        f.write("Calc1234\n")
    os.chmod("key.txt", 0o600)
    calc, (desktop, dispatcher) = start_calc()
    try:
        type_list(desktop, dispatcher, "typed.ods")
        check_typed(desktop, "typed.ods")
        save_as(desktop, "typed.ods", "typed.xlsx", "typed.csv")
        check_csv("typed.csv")
        first = generate("typed.ods", "from-ods")
        same_files(first, generate("typed.xlsx", "from-xlsx"), "Calc's .xlsx")
        same_files(first, generate("typed.csv", "from-csv"), "Calc's CSV")
        check_phone(first)
        for kind in ("xlsx", "ods"):
            result = run("export", "--template", "deploy/Standardcfg.dat", "--template",
                         "deploy/Conference.dat", "--key-file", "key.txt", "--output-dir", first,
                         "--quiet", f"exported.{kind}")
            if result.returncode != 0:
                failed(f"export as {kind} exits {result.returncode}: "
                       f"{(result.stdout + result.stderr)[:1500]}")
                continue
            save_again(desktop, f"exported.{kind}")
            same_files(first, generate(f"exported.{kind}", f"again-{kind}"),
                       f"the exported .{kind} saved again by Calc")
    except Exception as e:
        failed(f"Calc could not be driven: {e}")
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass  # Calc may close the connection before it answers
        try:
            calc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            stop(calc)
    if failures:
        sys.exit(1)
    print(f"A headed list of {PHONES} phones typed in Calc, saved as .ods, .xlsx and CSV and "
          "exported back, writes the same files each time")


try:
    main()
finally:
    shutil.rmtree(work, ignore_errors=True)
