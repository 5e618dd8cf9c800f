"""Types cells into workbooks through Calc, as a user does, and reads them back as Calc shows them.

    calc-type.py PROFILE_DIR CASES WORKBOOK...

CASES holds one cell a line: its place (A7, F2) and the text typed there, separated by a tab.
Calc, headless on the profile in PROFILE_DIR, opens each workbook, types every case into the cell
selected (the input line's own way, so that the cell's format decides what the text becomes),
saves it in its own format and opens it again. For each cell whose content is not a text equal to
what was typed, one line: the workbook, the place, what was typed, and what the cell holds.
Exits 1 when there is such a line, 2 when Calc could not be driven.
"""

import os
import signal
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def position(place):
    letters = place.rstrip("0123456789")
    column = 0
    for letter in letters:
        column = column * 26 + ord(letter) - ord("A") + 1
    return column - 1, int(place[len(letters):]) - 1


def connect(pipe, office):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    # A fresh profile takes Calc some seconds to make.
    for _ in range(1200):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if office.poll() is not None:
                break
            time.sleep(0.1)
    raise RuntimeError("Calc did not answer on pipe %s" % pipe)


def stop(office):
    """Ends Calc: the script soffice and the program it started, in a process group of their own."""
    try:
        os.killpg(office.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    office.wait()


def type_into(desktop, dispatcher, path, cases):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
    controller = doc.CurrentController
    sheet = doc.Sheets.getByIndex(0)
    for place, text in cases:
        controller.select(sheet.getCellByPosition(*position(place)))
        dispatcher.executeDispatch(controller.Frame, ".uno:EnterString", "", 0,
                                   (prop("StringName", text),))
    # Back at the top before saving: Calc 7.4 headless may abort after saving a sheet scrolled
    # far down.
    controller.select(sheet.getCellByPosition(0, 0))
    doc.store()
    doc.close(True)


def read_back(desktop, path, cases):
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
    sheet = doc.Sheets.getByIndex(0)
    wrong = []
    for place, text in cases:
        cell = sheet.getCellByPosition(*position(place))
        kind = cell.getType().value
        if kind != "TEXT" or cell.getString() != text:
            wrong.append("%s %s: typed %r, holds %s %r" % (path, place, text, kind,
                                                          cell.getFormula()))
    doc.close(True)
    return wrong


def main():
    profile, cases_file, workbooks = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(cases_file, encoding="utf-8") as f:
        cases = [tuple(line.rstrip("\n").split("\t", 1)) for line in f if line.strip()]
    pipe = "cadrelo-typing-%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.abspath(profile)),
         "--headless", "--invisible", "--norestore", "--nologo",
         "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    wrong = []
    try:
        context = connect(pipe, office)
        manager = context.ServiceManager
        desktop = manager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        dispatcher = manager.createInstanceWithContext("com.sun.star.frame.DispatchHelper", context)
        for path in workbooks:
            type_into(desktop, dispatcher, path, cases)
            wrong += read_back(desktop, path, cases)
    except Exception as e:
        print("Calc could not be driven: %s" % e)
        stop(office)
        return 2
    try:
        desktop.terminate()
    except Exception:
        pass  # Calc may close the connection before it answers
    try:
        office.wait(timeout=60)
    except subprocess.TimeoutExpired:
        stop(office)
    for line in wrong:
        print(line)
    return 1 if wrong else 0


sys.exit(main())
