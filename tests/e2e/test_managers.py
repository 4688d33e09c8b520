"""markquill beside the clipboard managers users run: CopyQ, and Xfce's
clipman in its system tray. The manager's history holds the text exactly;
F10 ends markquill quietly, without waiting for the manager, with the text
still there for other programs; and a newer text another program sets afterwards stays, nobody
taking the clipboard back."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from clipboard_tools import ClipboardCase, difference, record
from xsession import START_TIMEOUT, stop_process, wait_until

TEXT = "マネージャーの履歴\r\nline two\r\n".encode()
NEWER = b"a newer text from another program"
# How long Qt waits at its end for a clipboard manager to copy a clipboard
# it still owns; a manager that never answers (clipman) costs all of it.
QT_WAITS_FOR_MANAGER = 5.0

# Prints the window that owns the selection argv[1], 0 for none.
SELECTION_OWNER = """
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
print(x11.XGetSelectionOwner(display, x11.XInternAtom(display, sys.argv[1].encode(), 0)))
"""


class ManagerCase(ClipboardCase):
    """A manager of its own, with a home of its own, beside markquill."""

    NAME = NEEDS = PACKAGES = None

    @classmethod
    def setUpClass(cls):
        absent = [tool for tool in cls.NEEDS if not shutil.which(tool)]
        if absent:
            raise unittest.SkipTest(f"{cls.NAME} is not installed (no {', '.join(absent)}): "
                                    f"scripts/install-deps --tests installs {cls.PACKAGES}")

    def setUp(self):
        super().setUp()
        home = tempfile.mkdtemp(prefix="markquill-manager-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        self.manager_env = {**self.session.env, "HOME": home,
                            "XDG_CONFIG_HOME": os.path.join(home, "config"),
                            "XDG_DATA_HOME": os.path.join(home, "data"),
                            "XDG_CACHE_HOME": os.path.join(home, "cache")}
        self.start_manager()

    def start_manager(self):
        raise NotImplementedError

    def wait_for_history(self, text):
        """Returns once the manager's history holds text, exactly, as its
        newest item; where the history cannot be read, at once."""

    def manager_run(self, args):
        return subprocess.run(args, env=self.manager_env, capture_output=True, timeout=10,
                              check=False)

    def end_by_f10(self):
        """Seconds from F10 to the end of markquill."""
        start = time.monotonic()
        self.key("F10")
        self.session.wait_for_exit(self.markquill)
        return time.monotonic() - start

    def test_f10_ends_quietly_and_the_text_stays(self):
        self.clip(TEXT)
        self.wait_for_history(TEXT)
        seconds = self.end_by_f10()
        output = self.session.output_of(self.markquill)
        self.assertEqual(self.markquill.returncode, 0, output)
        self.wait_for_text(TEXT)
        record("F10 with a manager", manager=self.NAME, seconds=seconds)
        # Qt's wait for the manager ends with a warning when it runs out.
        with self.subTest("quietly"):
            self.assertEqual(output.strip(), "", "markquill printed warnings")
        with self.subTest("without waiting for the manager"):
            self.assertLess(seconds, QT_WAITS_FOR_MANAGER, output)

    def test_newer_text_after_the_end_stays(self):
        self.clip(TEXT)
        self.wait_for_history(TEXT)
        self.end_by_f10()
        self.wait_for_text(TEXT)
        path = self.file_path("newer")
        with open(path, "wb") as newer:
            newer.write(NEWER)
        owner = self.session.start(["xclip", "-quiet", "-selection", "clipboard", "-i", path],
                                   name="xclip-newer")
        self.addCleanup(stop_process, owner)
        self.wait_for_text(NEWER)
        deadline = time.monotonic() + 1
        while time.monotonic() < deadline:
            status, held = self.session.clipboard_get()
            self.assertTrue(status == 0 and held == NEWER,
                            f"the clipboard changed back: {difference(NEWER, held)}")
            time.sleep(0.05)
        self.assertIsNone(owner.poll(), "xclip lost the clipboard")


class CopyQ(ManagerCase):
    NAME = "CopyQ"
    NEEDS = ("copyq",)
    PACKAGES = "copyq"

    def start_manager(self):
        copyq = self.session.start(["copyq"], name="copyq",
                                   env={**self.manager_env, "QT_QPA_PLATFORM": "xcb"})
        wait_until(lambda: self.manager_run(["copyq", "eval", "version()"]).returncode == 0,
                   START_TIMEOUT, lambda: f"CopyQ did not start: {self.session.output_of(copyq)}")
        # It watches the clipboard from a process of its own, started later,
        # and takes what it finds then as old: new texts until one is seen.
        wait_until(self.records_a_new_text, START_TIMEOUT,
                   lambda: f"CopyQ records nothing: {self.session.output_of(copyq)}")

    def records_a_new_text(self):
        text = f"CopyQ watches the clipboard {time.monotonic_ns()}".encode()
        self.offer(text)
        try:
            self.wait_for_history(text, 1.5)
        except AssertionError:
            return False
        return True

    def wait_for_history(self, text, timeout=10):
        last = [b""]

        def newest():
            last[0] = self.manager_run(["copyq", "read", "0"]).stdout
            return last[0] == text

        wait_until(newest, timeout, lambda: f"CopyQ's newest item: {difference(text, last[0])}")


class XfceClipman(ManagerCase):
    """clipman owns CLIPBOARD_MANAGER and shows itself in the system tray,
    trayer's here. Its history is a window: what it holds shows in the
    clipboard it serves once markquill has ended."""

    NAME = "xfce4-clipman"
    NEEDS = ("xfce4-clipman", "trayer")
    PACKAGES = "xfce4-clipman and trayer"

    def start_manager(self):
        self.session.start(["trayer"], name="trayer", env=self.manager_env)
        wait_until(lambda: self.owned("_NET_SYSTEM_TRAY_S0"), START_TIMEOUT,
                   lambda: "trayer took no system tray")
        clipman = self.session.start(["xfce4-clipman"], name="clipman", env=self.manager_env)
        wait_until(lambda: self.owned("CLIPBOARD_MANAGER"), START_TIMEOUT,
                   lambda: f"clipman did not start: {self.session.output_of(clipman)}")

    def owned(self, selection):
        result = self.session.run([sys.executable, "-c", SELECTION_OWNER, selection])
        return result.returncode == 0 and result.stdout.strip() not in (b"", b"0")


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    for case in (CopyQ, XfceClipman):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    unittest.main()
