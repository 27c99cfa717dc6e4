#!/usr/bin/python3
"""The program as a screen reader reads it, through the accessibility bus.

Runs the real program under an English locale and reads its window from
outside: both menus (each entry's name and key binding), the open-file
dialog and a message box, whose texts must all be Spanish.

Usage: test_accessibility.py PATH_TO_SONARIUM (inside scripts/test-desktop).
"""

import datetime
import os
import re
import tempfile
import subprocess
import sys
import time
import unittest

import pyatspi
from gi.repository import GLib

PROGRAM = None
WAIT_S = 10

# Name and key binding of every command entry, in menu order.
MAIN_MENU = {
    "Archivo": [("Abrir...", "F7"), ("Guardar cambios", "Ctrl+G"), ("Salir", "F10")],
    "Dispositivo": [("Sonido...", "F2"), ("CD audio", "F4"), ("MIDI...", "F5"), ("Vídeo...", "F6")],
    "Ver": [("Controles", "F8"), ("Menú", ""), ("Barra de herramientas", "F9"), ("Barra de título", ""),
            ("Siempre encima", "F12"), ("Pantalla completa", "F11"), ("Aumentar", ""), ("Disminuir", "")],
}
CONTEXT_MENU = [
    ("Controles", "F8"), ("Menú", ""), ("Barra de herramientas", "F9"), ("Barra de título", ""),
    ("Siempre encima", "F12"), ("Pantalla completa", "F11"), ("Abrir...", "F7"), ("Guardar cambios", "Ctrl+G"),
    ("MIDI...", "F5"), ("CD audio", "F4"), ("Sonido...", "F2"), ("Vídeo...", "F6"), ("Salir", "F10"),
]

# What the toolkit says in English where it has not been translated.
ENGLISH = ["Open", "Look in", "File name", "Files of type", "Cancel", "OK", "Back", "Forward", "Parent Directory",
           "Create New Folder", "List View", "Detail View", "Name", "Size", "Type", "Date Modified", "Folder",
           "My Computer", "Computer", "WAV audio", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
           "Oct", "Nov", "Dec", "AM", "PM"]


def wait_for(find, what):
    deadline = time.monotonic() + WAIT_S
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        # Events from the bus arrive through the main loop.
        while context.iteration(False):
            pass
        time.sleep(0.05)
    raise AssertionError("no llegó: " + what)


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def key_binding(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return None
    return action.getKeyBinding(0) if action.nActions else ""


def entries(menu):
    """(name, key binding) of every plain entry below a menu, in order."""
    return [(a.name, key_binding(a)) for a in walk(menu)
            if a.getRole() == pyatspi.ROLE_MENU_ITEM and a.childCount == 0]


def texts(acc):
    """Every name, description and text an accessible tree shows."""
    found = []
    for a in walk(acc):
        found += [a.name, a.description]
        try:
            text = a.queryText()
            found.append(text.getText(0, -1))
        except NotImplementedError:
            pass
    return [t for t in found if t]


def english_in(shown):
    """The texts that hold one of the toolkit's English words, as a word."""
    return [t for t in shown if any(re.search(r"\b" + re.escape(word) + r"\b", t) for word in ENGLISH)]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class AccessibilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LC_MESSAGES="C.UTF-8")
        env.pop("LANGUAGE", None)
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        # The dialog opens in the program's working folder: a folder and a
        # sound file there, so that it lists their kinds.
        os.mkdir(os.path.join(cls.folder, "discos"))
        # 1500 bytes: a size with a fraction, "1,46 KiB" in Spanish.
        with open(os.path.join(cls.folder, "nota.wav"), "wb") as f:
            f.write(b"RIFF\x24\x00\x00\x00WAVEfmt ".ljust(1500, b"\0"))
        cls.program = subprocess.Popen([PROGRAM], env=env, cwd=cls.folder)
        wait_for(cls.find_app, "el programa en el bus de accesibilidad")
        cls.frame = wait_for(lambda: next((w for w in cls.find_app() if w.getRole() == pyatspi.ROLE_FRAME
                                           and w.getState().contains(pyatspi.STATE_ACTIVE)), None),
                             "la ventana principal, activa")

    @classmethod
    def find_app(cls):
        # Asked anew each time: the windows it has change.
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.get_process_id() == cls.program.pid:
                return a
        return None

    @property
    def app(self):
        return self.find_app()

    @classmethod
    def tearDownClass(cls):
        cls.program.terminate()
        cls.program.wait(WAIT_S)
        cls.temp.cleanup()

    def top_level(self, role):
        return next((w for w in self.app if w is not None and w.getRole() == role), None)

    def test_main_menu_entries_carry_their_key_bindings(self):
        bar = next(a for a in walk(self.frame) if a.getRole() == pyatspi.ROLE_MENU_BAR)
        menus = {m.name: m for m in bar}
        self.assertEqual(list(menus), list(MAIN_MENU))
        for title, expected in MAIN_MENU.items():
            with self.subTest(menu=title):
                self.assertEqual(entries(menus[title]), expected)
        # The menu's own key is read as such.
        self.assertEqual(key_binding(menus["Dispositivo"]), "Alt+D")

    def test_context_menu_entries_carry_their_key_bindings(self):
        # A context menu is a window of its own that the application does not
        # list: a screen reader meets it through the focus of its entries.
        focused = []

        def on_focus(event):
            if event.detail1 and event.source.getRole() == pyatspi.ROLE_MENU_ITEM:
                focused.append(event.source)
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        try:
            box = self.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height - 10), "click", "3")

            # Down moves onto the first entry once the menu has come up.
            def first_entry():
                if not focused:
                    xdotool("key", "Down")
                    time.sleep(0.2)
                return focused[0] if focused else None
            item = wait_for(first_entry, "una entrada del menú contextual")
            self.assertEqual(item.name, "Ver")
            self.assertEqual(entries(item.parent), CONTEXT_MENU)
        finally:
            pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
            xdotool("key", "Escape")
            time.sleep(0.3)

    def test_open_dialog_is_spanish(self):
        xdotool("key", "F7")
        dialog = wait_for(lambda: self.top_level(pyatspi.ROLE_DIALOG), "el diálogo de abrir")
        try:
            # The file list fills in a moment after the dialog shows.
            wait_for(lambda: "Carpeta" in texts(dialog), "la carpeta en la lista")
            shown = texts(dialog)
            self.assertEqual(english_in(shown), [], shown)
            self.assertNotIn("r al directorio superior", shown)
            for spanish in ("Abrir", "Cancelar", "Ver en:", "Nombre de fichero:", "Ficheros de tipo:",
                            "Ir al directorio superior"):
                self.assertIn(spanish, shown)

            # The detail view writes each file's size and date as a Spanish
            # desktop does: "1,46 KiB", "15/12/26 13:34".
            detail = next(a for a in walk(dialog) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON
                          and a.name == "Vista detallada")
            detail.queryAction().doAction(0)
            modified = datetime.datetime.fromtimestamp(os.stat(os.path.join(self.folder, "nota.wav")).st_mtime)
            date = "{d.day}/{d.month}/{y:02d} {d.hour}:{d.minute:02d}".format(d=modified, y=modified.year % 100)
            wait_for(lambda: date in texts(dialog), "la fecha " + date + " en la vista detallada")
            shown = texts(dialog)
            self.assertIn("1,46 KiB", shown)
            self.assertIn("Última modificación", shown)
            self.assertEqual(english_in(shown), [], shown)
        finally:
            xdotool("key", "Escape")
            wait_for(lambda: self.top_level(pyatspi.ROLE_DIALOG) is None, "el cierre del diálogo")

    def test_message_box_is_spanish(self):
        # A file the player cannot read gives a message box with the reason.
        bad = os.path.join(self.folder, "texto.wav")
        with open(bad, "w") as f:
            f.write("Lista: pan, leche, huevos.\n" * 100)
        xdotool("key", "F7")
        dialog = wait_for(lambda: self.top_level(pyatspi.ROLE_DIALOG), "el diálogo de abrir")
        name = next(a for a in walk(dialog) if a.getRole() == pyatspi.ROLE_TEXT)
        name.queryEditableText().setTextContents(bad)
        xdotool("key", "Return")
        box = wait_for(lambda: next((w for w in self.app if w is not None and w.getRole() == pyatspi.ROLE_ALERT
                                     or (w.getRole() == pyatspi.ROLE_DIALOG and w.name != "Abrir")), None),
                       "el mensaje")
        try:
            shown = texts(box)
            self.assertTrue(any(t.startswith("El archivo no tiene un formato") for t in shown), shown)
            self.assertEqual(english_in(shown), [], shown)
            buttons = [a.name for a in walk(box) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
            self.assertEqual(buttons, ["Aceptar"])
        finally:
            # Pressed through the bus: a key sent before the window manager
            # has focused the box would reach the main window instead.
            ok = next((a for a in walk(box) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON), None)
            if ok is not None:
                ok.queryAction().doAction(0)
            else:
                xdotool("key", "Return")
            wait_for(lambda: self.top_level(pyatspi.ROLE_DIALOG) is None
                     and self.top_level(pyatspi.ROLE_ALERT) is None, "el cierre del mensaje")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
