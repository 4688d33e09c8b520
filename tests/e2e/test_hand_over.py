"""The hand-over of the last text to the keeper as markquill ends: signals
that come again while it runs change nothing, the keeper reaches the display
the way markquill did, an empty text is kept as one, and a text that could not
be kept (the keeper cannot open the display, or is stopped before it reads
the text) ends markquill with status 3 and one line naming the step that
failed, a stopped keeper within the hand-over's deadline."""

import itertools
import os
import shutil
import signal
import tempfile
import time
import unittest

from clipboard_tools import KEEPER_NAME, LOG_PREFIX, SANITIZED, ClipboardCase, keepers
from test_robustness import lines_of
from xsession import wait_until

TEXT = "最後の文 last text".encode()
# The exit status for a text that could not be kept.
TEXT_LOST = 3
# HandOverTimeout in clipboard/hand_over.cpp: the whole hand-over's.
HAND_OVER_DEADLINE = 5.0
# What ending may take beyond it: F10's way to the event loop and the
# window's end, on a loaded machine.
HAND_OVER_SLACK = 3.0
# How markquill's own lines on stderr start.
OWN_LINE = "markquill: "
# A case's signals after the first: one every millisecond while markquill
# hands the text over.
KEEPER_STARTS = "while the keeper starts"


def keeper_started_by(pid):
    """Whether a child of pid, markquill, runs as the keeper: it is past its
    exec, and markquill waits for its answer."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children", encoding="ascii") as listed:
            for child in listed.read().split():
                with open(f"/proc/{child}/cmdline", "rb") as cmdline:
                    if cmdline.read().split(b"\0")[0] == KEEPER_NAME:
                        return True
    except OSError:
        pass
    return False


class HandOverCase(ClipboardCase):
    # Each markquill of a test writes to the same log: the lines of those
    # before the current one.
    earlier_lines = 0

    def output_lines(self):
        """The current markquill's output (its keeper's too), by line."""
        return self.session.output_of(self.markquill).splitlines()[self.earlier_lines:]

    def own_lines(self):
        return [line for line in self.output_lines() if line.startswith(OWN_LINE)]

    def assert_kept(self, text):
        """markquill ends with status 0, and its keeper serves text."""
        status = self.session.wait_for_exit(self.markquill)
        output = "\n".join(self.output_lines())
        self.assertEqual(status, 0, output)
        self.assertEqual(self.own_lines(), [], output)
        self.assertNotIn(LOG_PREFIX, output)
        found = wait_until(lambda: keepers(self.session), 5, lambda: "no keeper runs")
        self.assertEqual(len(found), 1, f"keepers {found}")
        # Not "no owner": the keeper answers, with the text.
        self.assert_text(text)
        return found[0]

    def next_markquill(self, kept_by):
        """A new markquill on the CLIPBOARD page, once the keeper it takes
        the clipboard from has ended."""
        self.earlier_lines = len(self.session.output_of(self.markquill).splitlines())
        self.markquill, self.main_window = self.start_markquill()
        self.to_clipboard_page()
        wait_until(lambda: kept_by not in keepers(self.session), 5,
                   lambda: f"keeper {kept_by} still runs beside markquill")


class SignalsDuringTheHandOver(HandOverCase):
    def test_signals_that_come_again_change_nothing(self):
        # The signals after the first, each after a delay in seconds; or,
        # with KEEPER_STARTS, one every millisecond until markquill ends, the
        # keeper's start among them.
        cases = {
            "SIGTERM, SIGHUP 20 ms later, as at a logout": (
                signal.SIGTERM, [(0.020, signal.SIGHUP)]),
            "SIGINT twice 10 ms apart, as Ctrl+C pressed twice": (
                signal.SIGINT, [(0.010, signal.SIGINT)]),
            "SIGTERM, then signals while the keeper starts": (signal.SIGTERM, KEEPER_STARTS),
        }
        kept_by = None
        for number, (name, (first, then)) in enumerate(cases.items()):
            with self.subTest(name):
                if number > 0:
                    self.next_markquill(kept_by)
                text = f"{number}: ".encode() + TEXT
                self.clip(text)
                pid = self.markquill.pid
                os.kill(pid, first)
                if then == KEEPER_STARTS:
                    self.signal_until_the_end(pid)
                else:
                    for delay, number_sent in then:
                        time.sleep(delay)
                        os.kill(pid, number_sent)
                kept_by = self.assert_kept(text)

    def signal_until_the_end(self, pid):
        sent_to_a_started_keeper = False
        deadline = time.monotonic() + 20
        for number_sent in itertools.cycle([signal.SIGHUP, signal.SIGINT, signal.SIGTERM]):
            # Not reaped before poll() says so: the pid stays markquill's.
            if self.markquill.poll() is not None or time.monotonic() > deadline:
                break
            started = keeper_started_by(pid)
            os.kill(pid, number_sent)
            sent_to_a_started_keeper |= started
            time.sleep(0.001)
        self.assertTrue(sent_to_a_started_keeper, "no signal came while the keeper started")

    def test_empty_text_is_kept_as_one(self):
        # CLEAR (from READ: CLIP, then CLEAR) empties the view and puts the
        # empty text on the clipboard; another reader must then get it from
        # our keeper, not find the clipboard without an owner.
        self.key("Tab", "Tab", "space")
        self.session.wait_for_clipboard(b"")
        self.key("F10")
        self.assert_kept(b"")


class RelativeAuthority(HandOverCase):
    """markquill started in the folder of the display's cookie file, which
    XAUTHORITY names relative to it; the keeper works in the root folder."""

    def start_markquill(self, env=None):
        folder, name = os.path.split(self.session.authority)
        return self.session.start_markquill({**(env or {}), "XAUTHORITY": name}, cwd=folder)

    def test_keeper_reaches_the_display(self):
        kept_by = None
        for number, route in enumerate(["F10", "SIGTERM"]):
            with self.subTest(route):
                if number > 0:
                    self.next_markquill(kept_by)
                text = f"{route}: ".encode() + TEXT
                self.clip(text)
                if route == "F10":
                    self.key("F10")
                else:
                    self.markquill.send_signal(signal.SIGTERM)
                kept_by = self.assert_kept(text)
                self.assertEqual(os.readlink(f"/proc/{kept_by}/cwd"), "/")


class CookieGone(HandOverCase):
    """The cookie file markquill was started with is gone when it ends (a
    cleaned temporary folder): the keeper cannot open the display."""

    def start_markquill(self, env=None):
        folder = tempfile.mkdtemp(prefix="markquill-cookie-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.cookie = os.path.join(folder, "Xauthority")
        shutil.copy(self.session.authority, self.cookie)
        return self.session.start_markquill({**(env or {}), "XAUTHORITY": self.cookie})

    def test_lost_text_ends_with_status_3_and_one_line(self):
        self.clip(TEXT)
        os.remove(self.cookie)
        self.key("F10")
        status = self.session.wait_for_exit(self.markquill)
        output = self.session.output_of(self.markquill)
        self.assertEqual(status, TEXT_LOST, output)
        # Ours alone: libxcb's own line with the server's reason is in it.
        lines = [line for line in output.splitlines() if line]
        self.assertEqual(len(lines), 1, output)
        self.assertTrue(lines[0].startswith(OWN_LINE), output)
        self.assertIn(f"the keeper could not open the display {self.session.display} "
                      "(Authorization required", lines[0])
        self.assertEqual(keepers(self.session), [])


class StoppedKeeper(HandOverCase):
    """A keeper stopped as it starts, before it reads the text: libstop_keeper
    (tests/e2e/stop_keeper.cpp), preloaded into markquill, passes to the
    keeper with the environment and stops it there."""

    def setUp(self):
        super().setUp()
        self.addCleanup(self.kill_stopped_keepers)

    def kill_stopped_keepers(self):
        # Left behind by a markquill that failed: a stopped process waits
        # for SIGKILL.
        for pid in keepers(self.session):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def start_markquill(self, env=None):
        stopped = {"LD_PRELOAD": os.environ["STOP_KEEPER"]}
        if SANITIZED:
            # ASan wants its own runtime first among the preloaded libraries.
            options = self.session.env.get("ASAN_OPTIONS", "")
            stopped["ASAN_OPTIONS"] = f"{options}:verify_asan_link_order=0".lstrip(":")
        return self.session.start_markquill({**(env or {}), **stopped})

    def test_text_larger_than_the_socket_buffer_is_lost_at_the_deadline(self):
        # The socket's buffer takes a few hundred KiB: sending the rest waits
        # for a keeper that never reads, and counts against the deadline.
        self.clip(lines_of(4 << 20))
        self.key("F10")
        status = self.session.wait_for_exit(self.markquill, HAND_OVER_DEADLINE + HAND_OVER_SLACK)
        output = self.session.output_of(self.markquill)
        self.assertEqual(status, TEXT_LOST, output)
        self.assertEqual([line for line in output.splitlines() if line],
                         [f"{OWN_LINE}the clipboard's last text is lost: "
                          "the keeper did not answer within 5 s"])
        # Killed and reaped: a stopped keeper would hold its text for good.
        self.assertEqual(keepers(self.session), [])


if __name__ == "__main__":
    unittest.main()
