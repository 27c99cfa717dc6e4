#!/usr/bin/python3
"""The program as a screen reader reads it, through the accessibility bus.

Runs the real program under an English locale and reads its window from
outside: both menus (each entry's name and key binding), the open-file
dialog and a message box, whose texts must all be Spanish; then drives it
from the keyboard as a blind user does: the controls Tab reaches, the
position bar's value and range and its keys, and the keyboard back on the
main window after each dialog and message box.

Usage: test_accessibility.py PATH_TO_SONARIUM (inside scripts/test-desktop).
"""

import datetime
import math
import os
import re
import struct
import tempfile
import subprocess
import sys
import time
import unittest
import wave

import pyatspi
from gi.repository import Gio, GLib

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


class ProgramTest(unittest.TestCase):
    """The program started in a folder of its own, its main window active."""

    @classmethod
    def make_files(cls):
        pass

    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LC_MESSAGES="C.UTF-8")
        env.pop("LANGUAGE", None)
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        cls.make_files()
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


class AccessibilityTest(ProgramTest):
    @classmethod
    def make_files(cls):
        # The dialog opens in the program's working folder: a folder and a
        # sound file there, so that it lists their kinds.
        os.mkdir(os.path.join(cls.folder, "discos"))
        # 1500 bytes: a size with a fraction, "1,46 KiB" in Spanish.
        with open(os.path.join(cls.folder, "nota.wav"), "wb") as f:
            f.write(b"RIFF\x24\x00\x00\x00WAVEfmt ".ljust(1500, b"\0"))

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


TONE_SECONDS = 8
# The transport buttons a sound file leaves usable while it is stopped, in
# the bar's order, then the position bar: the controls Tab goes round.
TAB_ORDER = [("Reproducir", pyatspi.ROLE_PUSH_BUTTON), ("Siguiente", pyatspi.ROLE_PUSH_BUTTON),
             ("Anterior", pyatspi.ROLE_PUSH_BUTTON), ("Grabar", pyatspi.ROLE_PUSH_BUTTON),
             ("Posición", pyatspi.ROLE_SLIDER)]


def write_tone(path, seconds):
    """A sine of some seconds, 8 kHz mono 16-bit."""
    rate = 8000
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(rate * seconds)))


def player_position():
    """Where the player's device is, in seconds, as it tells the desktop."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.mpris.MediaPlayer2.sonarium", "/org/mpris/MediaPlayer2",
                          "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.mpris.MediaPlayer2.Player", "Position")),
                          GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, WAIT_S * 1000, None)
    return reply.unpack()[0] / 1e6


class FocusWatch:
    """The controls that take the keyboard focus, in turn."""

    def __init__(self):
        self.focused = []
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")

    def on_focus(self, event):
        if not event.detail1:
            return
        try:
            control = (event.source.name, event.source.getRole())
            top = event.source
            while top.parent is not None and top.parent.getRole() != pyatspi.ROLE_APPLICATION:
                top = top.parent
        except GLib.GError:
            return  # gone with its dialog
        # The main window's own controls only.
        if top.getRole() == pyatspi.ROLE_FRAME:
            self.focused.append(control)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.on_focus, "object:state-changed:focused")

    def after(self, action, what):
        """The control focused once action has moved the focus."""
        seen = len(self.focused)
        action()
        return wait_for(lambda: self.focused[seen] if len(self.focused) > seen else None, what)


class KeyboardTest(ProgramTest):
    @classmethod
    def make_files(cls):
        cls.tone = os.path.join(cls.folder, "tono.wav")
        write_tone(cls.tone, TONE_SECONDS)
        cls.bad = os.path.join(cls.folder, "texto.wav")
        with open(cls.bad, "w") as f:
            f.write("Lista: pan, leche, huevos.\n" * 100)

    def setUp(self):
        self.focus = FocusWatch()

    def tearDown(self):
        self.focus.close()

    def find(self, name, role):
        return wait_for(lambda: next((a for a in walk(self.frame) if a.name == name and a.getRole() == role), None),
                        name)

    def press(self, name):
        self.find(name, pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)

    def bar(self):
        return self.find("Posición", pyatspi.ROLE_SLIDER)

    def active(self, window):
        return window.getState().contains(pyatspi.STATE_ACTIVE)

    def key_when_active(self, window, key, what):
        # A user answers a window once it has the keyboard.
        wait_for(lambda: self.active(window), what + ", activo")
        xdotool("key", key)

    def open_dialog(self, key):
        xdotool("key", key)
        return wait_for(lambda: self.top_level(pyatspi.ROLE_DIALOG), "el diálogo de abrir")

    def visible_windows(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                               capture_output=True, text=True)
        return len(found.stdout.split())

    def choose(self, path):
        """path opened through "Abrir...", its name typed as a user types it
        and taken with Return while the completer lists it."""
        dialog = self.open_dialog("F7")
        wait_for(lambda: self.active(dialog), "el diálogo de abrir, activo")
        shown = self.visible_windows()
        # The dialog lists the program's working folder, where the file is.
        xdotool("type", "--delay", "20", os.path.basename(path))
        wait_for(lambda: self.visible_windows() > shown, "la lista de nombres que completan")
        xdotool("key", "Return")

    def open_tone(self):
        self.choose(self.tone)
        wait_for(lambda: self.bar().queryValue().maximumValue == TONE_SECONDS, "la duración en la barra")

    def play_until(self, second):
        self.press("Reproducir")
        value = self.bar().queryValue()
        wait_for(lambda: value.currentValue >= second, "la barra en el segundo %d" % second)

    def tab_moves_the_focus(self):
        """The main window has the keyboard back: it is active and Tab
        moves the focus from one of its controls to the next."""
        wait_for(lambda: self.active(self.frame), "la ventana principal, activa")
        first = self.focus.after(lambda: xdotool("key", "Tab"), "el foco tras Tab")
        second = self.focus.after(lambda: xdotool("key", "Tab"), "el foco tras otro Tab")
        self.assertNotEqual(first, second)

    def test_controls_in_tab_order_each_named(self):
        self.open_tone()
        # The bar is usable once it has moved.
        self.play_until(1)
        self.press("Detener")
        wait_for(lambda: self.bar().getState().contains(pyatspi.STATE_SENSITIVE), "la barra, usable")
        wait_for(lambda: self.active(self.frame), "la ventana principal, activa")
        tab = lambda: xdotool("key", "Tab")
        # Round the window twice: the second round repeats the first.
        rounds = [self.focus.after(tab, "el foco tras Tab") for _ in range(2 * len(TAB_ORDER))]
        start = rounds.index(TAB_ORDER[0])
        self.assertEqual((rounds + rounds)[start:start + len(TAB_ORDER)], TAB_ORDER, rounds)
        self.assertEqual(rounds[:len(TAB_ORDER)], rounds[len(TAB_ORDER):])
        # Shift+Tab goes round the other way.
        self.assertEqual(self.focus.after(lambda: xdotool("key", "shift+Tab"), "el foco tras Mayús+Tab"),
                         rounds[-2])

    def test_position_bar_tells_value_and_range_as_it_plays(self):
        self.open_tone()
        bar = self.bar()
        self.assertEqual(bar.description, "Segundos reproducidos")
        value = bar.queryValue()
        self.assertEqual((value.minimumValue, value.maximumValue, value.currentValue), (0, TONE_SECONDS, 0))
        self.press("Reproducir")
        seen = [0]

        def follow():
            if value.currentValue != seen[-1]:
                seen.append(value.currentValue)
            return seen[-1] >= 3
        wait_for(follow, "la barra en el segundo 3")
        # Each second in turn, at most one missed between two looks.
        self.assertEqual(seen, sorted(seen))
        self.assertTrue(all(b - a in (1, 2) for a, b in zip(seen, seen[1:])), seen)
        self.assertEqual((value.minimumValue, value.maximumValue), (0, TONE_SECONDS))
        self.assertGreaterEqual(player_position(), value.currentValue)
        self.press("Detener")

    def test_keys_move_the_bar_and_seek(self):
        self.open_tone()
        self.play_until(3)
        bar = self.bar()
        value = bar.queryValue()
        wait_for(lambda: self.active(self.frame), "la ventana principal, activa")
        # Reached by the keyboard alone.
        tab = lambda: xdotool("key", "Tab")
        for _ in range(len(TAB_ORDER)):
            if self.focus.after(tab, "el foco tras Tab")[0] == "Posición":
                break
        self.assertTrue(bar.getState().contains(pyatspi.STATE_FOCUSED))
        # A key moves the device while it plays, back where playing never
        # goes, and the timer then shows where it plays from there.
        xdotool("key", "Home")
        wait_for(lambda: value.currentValue == 0, "la barra al principio")
        self.assertLess(player_position(), 2)
        wait_for(lambda: value.currentValue >= 1, "la barra en marcha de nuevo")
        # Each key moves the bar, and the device goes where the bar shows.
        self.press("Pausa")
        moves = [("End", TONE_SECONDS), ("Home", 0), ("Right", 1), ("Next", 2), ("Down", 3), ("Left", 2),
                 ("Prior", 1), ("Up", 0), ("Right", 1)]
        for key, second in moves:
            with self.subTest(key=key):
                xdotool("key", key)
                wait_for(lambda: value.currentValue == second, "la barra en el segundo %d tras %s" % (second, key))
                self.assertAlmostEqual(player_position(), second, delta=0.05)
        self.press("Detener")

    def test_keyboard_back_after_each_dialog(self):
        self.open_tone()
        with self.subTest("Abrir... aceptado"):
            self.tab_moves_the_focus()
        with self.subTest("Abrir... cancelado"):
            dialog = self.open_dialog("F7")
            self.key_when_active(dialog, "Escape", "el diálogo de abrir")
            self.tab_moves_the_focus()
        with self.subTest("Vídeo..."):
            dialog = self.open_dialog("F6")
            self.key_when_active(dialog, "Escape", "el diálogo de vídeo")
            # The command leaves the window on the full screen, playing the
            # sound, without the controls Tab reaches: the keyboard takes it
            # back to them.
            wait_for(lambda: self.active(self.frame), "la ventana principal, activa")
            xdotool("key", "F11")
            wait_for(lambda: self.find("Detener", pyatspi.ROLE_PUSH_BUTTON).getState().contains(
                pyatspi.STATE_SHOWING), "los controles")
            self.press("Detener")
            self.tab_moves_the_focus()
        with self.subTest("mensaje"):
            self.choose(self.bad)
            box = wait_for(lambda: self.top_level(pyatspi.ROLE_ALERT) or next(
                (w for w in self.app if w.getRole() == pyatspi.ROLE_DIALOG and w.name != "Abrir"), None), "el mensaje")
            self.key_when_active(box, "Return", "el mensaje")
            # The failed open leaves only the bar for Tab: the keyboard opens
            # the sound again, and Tab goes on from control to control.
            self.open_tone()
            self.tab_moves_the_focus()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
