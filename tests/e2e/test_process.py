"""markquill as a process among others: the X display it is told to open is
the one its clipboard code uses, a signal ends it as F10 does, and the keeper
it leaves behind holds on to nothing of where it was started."""

import os
import signal
import tempfile
import unittest

from clipboard_tools import ClipboardCase, keepers
from xsession import XSession, wait_until

OTHERS_TEXT = "最初の画面 first display".encode()


class DisplayNamedOnTheCommandLine(ClipboardCase):
    """markquill -display names this test's desktop while DISPLAY names
    another X server, which holds a text of its own, or nothing."""

    def setUp(self):
        self.other = XSession("openbox")
        self.other.__enter__()
        self.addCleanup(self.other.close)
        self.others_owner = self.other.offer(OTHERS_TEXT)
        self.display_variable = self.other.display
        super().setUp()

    def start_markquill(self, env=None):
        return self.session.start_markquill({**(env or {}), "DISPLAY": self.display_variable},
                                            ["-display", self.session.display])

    def test_read_clip_and_kept_text_stay_on_that_display(self):
        kept_by = None
        for number, variable in enumerate([self.other.display, None]):
            with self.subTest(DISPLAY=variable):
                if number > 0:
                    self.display_variable = variable
                    self.markquill, self.main_window = self.start_markquill()
                    self.to_clipboard_page()
                    wait_until(lambda: kept_by not in keepers(self.session), 5,
                               lambda: f"keeper {kept_by} still runs beside markquill")
                # A READ of the other display would CLIP its text here.
                text = f"{number}: 二つ目の画面 second display".encode()
                self.clip(text)
                self.key("F10")
                self.assertEqual(self.session.wait_for_exit(self.markquill), 0)
                # Qt's read, the fallback without a connection of our own,
                # would have said so.
                self.assertEqual(self.clipboard_log(), [])
                kept_by = wait_until(lambda: keepers(self.session), 5, lambda: "no keeper runs")[0]
                self.assert_text(text)
                self.assertEqual(keepers(self.other), [])
                self.assertIsNone(self.others_owner.poll(), "the other display's owner lost")
                self.other.wait_for_clipboard(OTHERS_TEXT)


class EndedBySignal(ClipboardCase):
    """kill, a session's end, Ctrl+C in a terminal or a closed terminal: the
    last text stays on the clipboard, as after F10. markquill starts from a
    folder of its own (say on a USB stick) with a file there open, which the
    keeper it leaves must hold neither."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="markquill-stick-")
        self.addCleanup(os.rmdir, self.folder)
        self.open_file = os.open(os.path.join(self.folder, "open"), os.O_CREAT | os.O_RDWR)
        self.addCleanup(os.remove, os.path.join(self.folder, "open"))
        self.addCleanup(os.close, self.open_file)
        super().setUp()

    def start_markquill(self, env=None):
        return self.session.start_markquill(env, cwd=self.folder, pass_fds=(self.open_file,))

    def assert_holds_nothing_of_the_folder(self, pid):
        self.assertEqual(os.readlink(f"/proc/{pid}/cwd"), "/")
        held = {os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")}
        self.assertFalse({path for path in held if path.startswith(self.folder)}, held)

    def test_text_outlives_the_signal(self):
        kept_by = None
        for number, name in enumerate(["SIGTERM", "SIGINT", "SIGHUP"]):
            with self.subTest(name):
                if number > 0:
                    self.markquill, self.main_window = self.start_markquill()
                    self.to_clipboard_page()
                text = f"{name} 最後の文".encode()
                self.clip(text)
                wait_until(lambda: kept_by not in keepers(self.session), 5,
                           lambda: f"keeper {kept_by} still runs beside markquill")
                self.assertEqual(os.readlink(f"/proc/{self.markquill.pid}/cwd"), self.folder)
                self.markquill.send_signal(getattr(signal, name))
                self.assertEqual(self.session.wait_for_exit(self.markquill), 0,
                                 self.session.output_of(self.markquill))
                self.assertEqual(self.clipboard_log(), [])
                # markquill has gone: only its keeper can serve the text.
                found = wait_until(lambda: keepers(self.session), 5, lambda: "no keeper runs")
                self.assertEqual(len(found), 1, f"keepers {found}")
                kept_by = found[0]
                self.assert_text(text)
                self.assert_holds_nothing_of_the_folder(kept_by)


if __name__ == "__main__":
    unittest.main()
