"""Other programs read markquill's text exactly, whatever they are written
with (GTK 3, GTK 4, Tk, Vim, Qt, xsel), from the running program and from
the keeper it leaves behind: every line end, Japanese, and texts up to
5 MiB; 20 MiB for the readers that broke on big texts' pieces (xsel, Tk). A request for several targets at once (MULTIPLE) is answered pair by
pair by both."""

import json
import os
import subprocess
import time
import unittest

from clipboard_tools import ClipboardCase, difference, keepers
from test_robustness import lines_of
from xsession import peer_path, wait_until

# Debian's own Python, which has its gi and tkinter.
SYSTEM_PYTHON = "/usr/bin/python3"

GTK3 = """
import sys, gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
text = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()
if text is None:
    sys.exit("no text")
sys.stdout.buffer.write(text.encode())
"""

GTK4 = """
import sys, gi
gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, GLib, Gtk
Gtk.init()
loop = GLib.MainLoop()
def done(clipboard, result):
    try:
        sys.stdout.buffer.write(clipboard.read_text_finish(result).encode())
    except GLib.Error as error:
        sys.exit(error.message)
    finally:
        loop.quit()
Gdk.Display.get_default().get_clipboard().read_text_async(None, done)
loop.run()
"""

TK = """
import sys, tkinter
root = tkinter.Tk()
root.withdraw()
sys.stdout.buffer.write(root.clipboard_get().encode())
"""

# Vim's register + is the X11 clipboard; split and writefile(..., 'b') give
# back its bytes with no line end added.
VIM_WRITE = "call writefile(split(getreg('+'), \"\\n\", 1), $MARKQUILL_READ, 'b')"


def built(variable, name):
    """A reader built beside the tests, as ctest names it."""
    path = os.environ.get(variable)
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "..", "..", "build", "tests", name)
    return os.path.abspath(path)


# name: (command, extra environment, a command that fails without it, package)
READERS = {
    "GTK 3": ([SYSTEM_PYTHON, "-c", GTK3], {"GDK_BACKEND": "x11"},
              [SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '3.0')"],
              "python3-gi and gir1.2-gtk-3.0"),
    "GTK 4": ([SYSTEM_PYTHON, "-c", GTK4], {"GDK_BACKEND": "x11"},
              [SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Gtk', '4.0')"],
              "python3-gi and gir1.2-gtk-4.0"),
    "Tk": ([SYSTEM_PYTHON, "-c", TK], {}, [SYSTEM_PYTHON, "-c", "import tkinter"], "python3-tk"),
    "Vim": (["vim.gtk3", "-u", "NONE", "-i", "NONE", "-N", "-es", "-c", VIM_WRITE, "-c", "qa!"],
            {}, ["vim.gtk3", "--version"], "vim-gtk3"),
    "Qt": ([built("CLIPBOARD_QT_READER", "clipboard_qt_reader")], {"QT_QPA_PLATFORM": "xcb"},
           ["test", "-x", built("CLIPBOARD_QT_READER", "clipboard_qt_reader")], "the tests' build"),
    "xsel": (["xsel", "-b", "-o"], {}, ["xsel", "--version"], "xsel"),
}

TEXTS = {
    "CR LF lines": b"first line\r\nsecond line\r\n\r\nlast, with no line end",
    "Japanese": "日本語の文章です。\r\n半角ｶﾅ、全角スペース\u3000と記号「」〜".encode(),
    "a lone CR": b"before\rafter",
    "1 MiB": lines_of(1 << 20),
    "5 MiB": lines_of(5 << 20),
    "20 MiB": lines_of(20 << 20),
}
# Every reader takes a text in the same pieces at any size; the biggest is
# read only by those that once cut or refused big texts, as it costs seconds.
BIG_TEXT_READERS = {"20 MiB": ("xsel", "Tk")}


def absent_readers():
    """The packages of the readers that cannot run here."""
    absent = []
    for command, _, probe, package in READERS.values():
        try:
            found = subprocess.run(probe, capture_output=True, timeout=10).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            found = False
        if not found:
            absent.append(package)
    return absent


class ReaderCase(ClipboardCase):
    @classmethod
    def setUpClass(cls):
        absent = absent_readers()
        if absent:
            raise unittest.SkipTest(f"readers missing ({', '.join(absent)}): "
                                    "scripts/install-deps --tests installs them")

    def end_markquill(self):
        """F10, and the keeper that then serves the text."""
        self.key("F10")
        status = self.session.wait_for_exit(self.markquill)
        self.assertEqual(status, 0, self.session.output_of(self.markquill))
        return wait_until(lambda: keepers(self.session), 5, lambda: "no keeper runs")[0]

    def next_markquill(self, kept_by):
        """A new markquill on the CLIPBOARD page, once the keeper it takes
        the clipboard from has ended."""
        self.markquill, self.main_window = self.start_markquill()
        self.to_clipboard_page()
        wait_until(lambda: kept_by not in keepers(self.session), 5,
                   lambda: f"keeper {kept_by} still runs beside markquill")


class EveryReader(ReaderCase):
    def read_with(self, reader, size):
        """(status or "timed out", bytes, stderr) of one reader run, bounded
        by a time that grows with the text."""
        command, env, _, _ = READERS[reader]
        path = self.file_path("read")
        environment = {**self.session.env, **env, "MARKQUILL_READ": path}
        timeout = 10 + size / (1 << 20)
        try:
            result = subprocess.run(command, env=environment, capture_output=True,
                                    timeout=timeout, check=False)
        except subprocess.TimeoutExpired:
            return f"timed out after {timeout:.0f} s", b"", b""
        data = result.stdout
        if reader == "Vim":
            try:
                with open(path, "rb") as read:
                    data = read.read()
                os.remove(path)
            except OSError:
                data = b""
        return result.returncode, data, result.stderr

    def assert_every_reader_gets(self, text_name, text, owner):
        for reader in BIG_TEXT_READERS.get(text_name, READERS):
            with self.subTest(text=text_name, owner=owner, reader=reader):
                start = time.monotonic()
                status, data, errors = self.read_with(reader, len(text))
                seconds = time.monotonic() - start
                self.assertTrue(status == 0 and data == text,
                                f"{reader} from the {owner}, {seconds:.1f} s, status {status}: "
                                f"{difference(text, data)}; "
                                f"its stderr: {errors[-500:].decode('utf-8', 'replace')!r}")

    def test_every_reader_gets_every_text_exactly(self):
        kept_by = None
        for number, (name, text) in enumerate(TEXTS.items()):
            if number > 0:
                self.next_markquill(kept_by)
            self.clip(text)
            self.assert_every_reader_gets(name, text, "running program")
            kept_by = self.end_markquill()
            self.assert_every_reader_gets(name, text, "keeper")


class ManyTargetsAtOnce(ReaderCase):
    """MULTIPLE (ICCCM 2.6.2): each (target, property) pair converted as its
    own request would be, an unknown target's property replaced by None."""

    TEXT = "Grüße, 日本語\r\nline".encode()

    def request_multiple(self, targets):
        result = self.session.run([peer_path(), "multiple", *targets])
        output = result.stdout.decode("utf-8", "replace")
        self.assertEqual(result.returncode, 0, output + result.stderr.decode("utf-8", "replace"))
        return {answer["target"]: answer for answer in map(json.loads, output.splitlines())}

    def assert_each_pair_converted(self):
        answers = self.request_multiple(["UTF8_STRING", "STRING", "TARGETS",
                                         "MARKQUILL_UNKNOWN_TARGET"])
        self.assertEqual(answers["UTF8_STRING"]["type"], "UTF8_STRING")
        self.assertEqual(bytes.fromhex(answers["UTF8_STRING"]["data"]), self.TEXT)
        # STRING is Latin-1: what it cannot hold becomes '?'.
        self.assertEqual(answers["STRING"]["type"], "STRING")
        self.assertEqual(bytes.fromhex(answers["STRING"]["data"]),
                         self.TEXT.decode().encode("latin-1", "replace"))
        self.assertEqual(answers["TARGETS"]["type"], "ATOM")
        self.assertTrue({"UTF8_STRING", "STRING"} <= set(answers["TARGETS"]["atoms"]),
                        answers["TARGETS"]["atoms"])
        self.assertIsNone(answers["MARKQUILL_UNKNOWN_TARGET"]["type"])

    def test_each_pair_is_converted_by_markquill_and_its_keeper(self):
        self.clip(self.TEXT)
        for owner in ("running program", "keeper"):
            with self.subTest(owner):
                if owner == "keeper":
                    self.end_markquill()
                self.assert_each_pair_converted()
                # One request answered, the next plain one is too.
                self.assert_text(self.TEXT)


if __name__ == "__main__":
    unittest.main()
