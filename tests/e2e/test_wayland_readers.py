"""markquill's text in a Wayland session, read by Wayland programs (wl-paste)
and X11 ones (xclip) alike, from the running program and after every way it
ends, whether it runs through XWayland (the default) or natively (the user's
choice of QT_QPA_PLATFORM=wayland); and once wl-copy takes the clipboard
afterwards, no markquill process is left.

GNOME's headless compositor has no keyboard on its seat, and its clipboard
serves only clients on a seat with one: its remote-desktop service lends one
(remote_keyboard.py), which also presses keys in a native window. KDE's
compositor offers the data-control protocol, which wl-paste uses without a
keyboard, and presses keys through its fake input (kwin_fake_keys.cpp)."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from clipboard_tools import ClipboardCase, difference, keepers
from xsession import START_TIMEOUT, STEP_TIMEOUT, Window, XSession, desktop_kind, \
    markquill_path, stop_process, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own Python, which has its gi.
SYSTEM_PYTHON = "/usr/bin/python3"
NEWER = b"wl-copy's newer text"
# Linux input event codes, as both compositors take key presses.
KEYCODES = {"ctrl": 29, "shift": 42, "alt": 56, "Tab": 15, "space": 57, "F10": 68, "f": 33,
            "q": 16}
# libwayland 1.21 logs an object as wl_keyboard@7, 1.23 (Debian 13) as
# wl_keyboard#7.
KEYBOARD_ENTERED = re.compile(r"wl_keyboard[@#]\d+\.enter\(")
TK_TITLE = "another X11 program"
TK_WINDOW = f"import tkinter; root = tkinter.Tk(); root.title({TK_TITLE!r}); root.mainloop()"


def mutter_major():
    version = subprocess.run(["mutter", "--version"], capture_output=True, text=True).stdout
    match = re.search(r"mutter (\d+)", version)
    return int(match[1]) if match else 0


def fake_keys_path():
    """tests/e2e/kwin_fake_keys.cpp, built."""
    path = os.environ.get("KWIN_FAKE_KEYS")
    if not path:
        path = os.path.join(HERE, "..", "..", "build", "tests", "kwin_fake_keys")
    return os.path.abspath(path)


def text_for(ending):
    return f"ended by {ending}\r\n日本語の最後の文\r\n".encode()


class WaylandSession:
    """What both starts share: the desktop's keyboard where it needs one,
    and the two readers."""

    session = None

    @classmethod
    def skip_without_tools(cls):
        if not shutil.which("wl-paste") or not shutil.which("wl-copy"):
            raise unittest.SkipTest("wl-clipboard is not installed (no wl-paste, wl-copy): "
                                    "scripts/install-deps --tests installs it")

    def lend_keyboard(self):
        if self.session.kind != "mutter":
            return
        holder = self.session.start([SYSTEM_PYTHON, os.path.join(HERE, "remote_keyboard.py"),
                                     "hold"], name="remote-keyboard")
        wait_until(lambda: "ready" in self.session.output_of(holder) or holder.poll() is not None,
                   START_TIMEOUT, lambda: "the remote-desktop keyboard did not start")
        self.assertIsNone(holder.poll(), self.session.output_of(holder))

    def wl_paste(self, timeout=STEP_TIMEOUT):
        """(status or "timed out", bytes) of wl-paste -n."""
        try:
            result = self.session.run(["wl-paste", "-n"], timeout=timeout)
        except subprocess.TimeoutExpired:
            return "timed out", b""
        return result.returncode, result.stdout

    def assert_readers_get(self, text, when, readers=("wl-paste", "xclip")):
        reads = {"wl-paste": self.wl_paste, "xclip": self.session.clipboard_get}
        for reader in readers:
            read = reads[reader]
            with self.subTest(when=when, reader=reader):
                status, data = read()
                self.assertTrue(status == 0 and data == text,
                                f"{reader} {when}: status {status}, {difference(text, data)}")

    def wl_copy(self, data):
        """wl-copy owning the clipboard with data, once wl-paste reads it
        back; it ends once another client takes the clipboard. Under GNOME's
        compositor wl-copy takes the clipboard with the focus of a surface of
        its own, which it does not always get: it then ends, having taken
        nothing, and another one tries."""
        with tempfile.NamedTemporaryFile(prefix="markquill-wl-copy-", delete=False) as out:
            out.write(data)
        self.addCleanup(os.remove, out.name)
        attempts = []

        def owning():
            owner = self.session.start(
                ["sh", "-c", 'exec wl-copy --foreground < "$1"', "sh", out.name], name="wl-copy")
            self.addCleanup(stop_process, owner)
            attempts.append(owner)
            deadline = time.monotonic() + 5
            while owner.poll() is None and time.monotonic() < deadline:
                if self.wl_paste(timeout=5) == (0, data):
                    return owner
                time.sleep(0.1)
            stop_process(owner)
            return None

        return wait_until(owning, 3 * STEP_TIMEOUT,
                          lambda: f"{len(attempts)} wl-copy did not take the clipboard: "
                                  f"wl-paste gives {self.wl_paste()!r}")

    def assert_wl_copy_takes_over_and_nothing_is_left(self):
        self.wl_copy(NEWER)
        wait_until(lambda: not keepers(self.session), 5,
                   lambda: f"keepers still run: {keepers(self.session)}")


class XWaylandStart(WaylandSession, ClipboardCase):
    """markquill as a Wayland session starts it: through XWayland."""

    ENDINGS = ("F10", "close box", "終了 from the menu", "SIGTERM", "SIGINT")

    @classmethod
    def setUpClass(cls):
        cls.skip_without_tools()

    def setUp(self):
        super().setUp()
        self.lend_keyboard()

    def read_from_the_running_program(self, text, ending):
        """GNOME's compositor serves a paste by the core protocol only to
        the window with the keyboard focus, as a user's paste has it: there
        markquill is made inactive for the read, and active again after."""
        window = self.main_window
        if self.session.kind == "mutter":
            self.session.run(["xdotool", "windowminimize", str(window.wid)])
            wait_until(lambda: self.session.active_window() != window.wid, STEP_TIMEOUT,
                       lambda: "markquill stays active")
        self.assert_readers_get(text, f"from the running program, {ending} next")
        if self.session.kind == "mutter":
            self.session.run(["xdotool", "windowactivate", str(window.wid)])
            self.session.wait_for_active(window)

    def end_by(self, ending):
        if ending == "F10":
            self.key("F10")
        elif ending == "close box":
            self.session.click_close_box(self.main_window)
        elif ending == "終了 from the menu":
            self.key("alt+f", "q")
        else:
            self.markquill.send_signal(getattr(signal, ending))
        status = self.session.wait_for_exit(self.markquill)
        self.assertEqual(status, 0, self.session.output_of(self.markquill))

    def test_text_read_by_wayland_and_x11_programs_through_every_ending(self):
        kept_by = []
        for number, ending in enumerate(self.ENDINGS):
            if number > 0:
                self.markquill, self.main_window = self.start_markquill()
                self.to_clipboard_page()
                wait_until(lambda: not set(kept_by) & set(keepers(self.session)), 5,
                           lambda: f"keepers {kept_by} still run beside markquill")
            text = text_for(ending)
            self.clip(text)
            self.read_from_the_running_program(text, ending)
            self.end_by(ending)
            self.assert_readers_get(text, f"after {ending}")
            kept_by = keepers(self.session)
        self.assert_wl_copy_takes_over_and_nothing_is_left()

    def window_titled(self, title):
        found = self.session.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"])
        return Window(self.session, int(found.stdout.split()[0])) if found.stdout.split() else None

    def test_text_kept_when_another_x11_window_becomes_active(self):
        """Closed over another X11 program's window, which the compositor
        then makes active: KWin passes the keeper's X11 text on to Wayland
        programs through a source of its own, in place of the keeper's."""
        other = self.session.start([SYSTEM_PYTHON, "-c", TK_WINDOW], name="tk-window")
        self.addCleanup(stop_process, other)
        # Tk names no process on its window, as xsession's search asks.
        other_window = wait_until(lambda: self.window_titled(TK_TITLE), STEP_TIMEOUT,
                                  lambda: f"no window titled {TK_TITLE!r}: "
                                          f"{self.session.output_of(other)}")
        self.session.switch_to(self.main_window)
        text = text_for("F10 over another X11 window")
        self.clip(text)
        self.end_by("F10")
        # What this case is about; GNOME's mutter 48 activates no window in
        # place of a closed one.
        if self.session.kind == "kwin":
            self.session.wait_for_active(other_window)
        self.assert_readers_get(text, "after F10, another X11 window active")
        self.assert_wl_copy_takes_over_and_nothing_is_left()


class NativeStart(WaylandSession, unittest.TestCase):
    """markquill on Wayland itself, as the user chose. Its keys are real
    input, with the serials a compositor asks of a client that takes the
    clipboard (an accessibility bus press has none). No pointer or window
    manager's close reaches a native window of a headless compositor from
    here, so the close box is not among its endings."""

    ENDINGS = ("F10", "終了 from the menu", "SIGTERM", "SIGINT")

    @classmethod
    def setUpClass(cls):
        cls.skip_without_tools()
        if desktop_kind() == "kwin" and not os.path.exists(fake_keys_path()):
            raise unittest.SkipTest("no key reaches a native Wayland window under KWin without "
                                    "kwin_fake_keys, which needs wayland-scanner, libwayland-dev "
                                    "and plasma-wayland-protocols to build")

    def setUp(self):
        self.session = XSession()
        self.session.__enter__()
        self.addCleanup(self.session.close)
        self.lend_keyboard()

    def press(self, *chords):
        """Real key presses, as xdotool names them: GNOME's through the
        remote-desktop keyboard, KDE's through its fake input."""
        codes = ["+".join(str(KEYCODES[name]) for name in chord.split("+")) for chord in chords]
        if self.session.kind == "mutter":
            command = [SYSTEM_PYTHON, os.path.join(HERE, "remote_keyboard.py"), "press", *codes]
        else:
            command = [fake_keys_path(), *codes]
        result = self.session.run(command)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))

    def start_native(self, name):
        """markquill on Wayland, once its window has the keyboard focus: keys
        sent before then are lost. Only the protocol's own log tells when."""
        # Qt 6.4's Wayland plugin leaves its clipboard's data source, and the
        # text it offers, undeleted at the end: not ours to find in a leak
        # check of the sanitizer build.
        asan = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        process = self.session.start([markquill_path()], name=name,
                                     env={**self.session.env, "QT_QPA_PLATFORM": "wayland",
                                          "WAYLAND_DEBUG": "client", "ASAN_OPTIONS": asan})
        wait_until(lambda: process.poll() is not None or KEYBOARD_ENTERED.search(
            self.session.output_of(process)), START_TIMEOUT,
                   lambda: f"the Wayland window got no keyboard focus:\n"
                           f"{self.session.output_of(process)[-2000:]}")
        self.assertIsNone(process.poll(), self.session.output_of(process)[-2000:])
        return process

    def clip_native(self, text, name):
        """A markquill started natively READs text from wl-copy and CLIPs it."""
        owner = self.wl_copy(text)
        markquill = self.start_native(name)
        # TITLE -> CLIPBOARD, the view, READ pressed, CLIP pressed.
        self.press("ctrl+shift+Tab", "Tab", "Tab", "space", "Tab", "space")
        wait_until(lambda: owner.poll() is not None, STEP_TIMEOUT,
                   lambda: f"markquill's CLIP did not take the clipboard from wl-copy; markquill: "
                           f"{markquill.poll()!r} {self.session.output_of(markquill)[-2000:]}")
        return markquill

    def end_by(self, markquill, ending):
        if ending == "F10":
            self.press("F10")
        elif ending == "終了 from the menu":
            self.press("alt+f", "q")
        else:
            markquill.send_signal(getattr(signal, ending))
        try:
            status = self.session.wait_for_exit(markquill)
        except AssertionError as error:
            raise AssertionError(f"{ending}: {error}") from None
        self.assertEqual(status, 0, self.session.output_of(markquill))

    def test_text_read_by_wayland_and_x11_programs_through_every_ending(self):
        endings = self.ENDINGS
        if self.session.kind == "mutter" and mutter_major() >= 48:
            # mutter 48 dismisses the menu (xdg_popup.popup_done) one time in
            # several when the key that opened it is released as fast as a
            # remote-desktop press does: the q that follows then reaches no
            # menu. The menu's 終了 ends the program as F10 does.
            endings = tuple(ending for ending in endings if ending != "終了 from the menu")
        for ending in endings:
            text = text_for(ending)
            markquill = self.clip_native(text, f"markquill, {ending} next")
            # KWin hands a Wayland client's selection to X11 programs only
            # while one of them is active, and none is here. wl-paste takes
            # the keyboard focus for its read under mutter, which 48 does not
            # give back: the keys that end the program would reach no one.
            if self.session.kind == "kwin":
                readers = ("wl-paste",)
            elif mutter_major() >= 48:
                readers = ("xclip",)
            else:
                readers = ("wl-paste", "xclip")
            self.assert_readers_get(text, f"from the running program, {ending} next", readers)
            self.end_by(markquill, ending)
            self.assert_readers_get(text, f"after {ending}")
        self.assert_wl_copy_takes_over_and_nothing_is_left()


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for case in (XWaylandStart, NativeStart):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
