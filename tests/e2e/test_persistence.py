"""The last text outlives markquill: a keeper process serves it until another
program takes the clipboard, and then finishes the transfers it has begun,
with a clipboard manager running or not. Every way of quitting ends with
status 0 and logs nothing; losing the X server ends markquill and the idle
keeper, quietly; the keeper speaks only when it ends before its transfers are
done."""

import os
import signal
import time
import unittest

from clipboard_tools import (READ_DEADLINE, ClipboardCase, difference, keepers, memory_kib,
                             record)
from test_robustness import lines_of
from xsession import HELP_TITLE, wait_until

AWKWARD = "最後の文 😀\r\nline\nnbsp\u00a0ls\u2028tab\t".encode()


class KeptText(ClipboardCase):
    def quit_by(self, route):
        session, window = self.session, self.main_window
        if route == "F10":
            self.key("F10")
        elif route == "close box":
            session.click_close_box(window)
        elif route == "window manager's close with the help window shown":
            self.key("F1")
            session.wait_for_active(session.wait_for_window(self.markquill, HELP_TITLE))
            session.switch_to(window)
            session.close_active_window()
        else:
            raise ValueError(route)

    def assert_ends_cleanly(self):
        status = self.session.wait_for_exit(self.markquill)
        output = self.session.output_of(self.markquill)
        self.assertEqual(status, 0, output)
        self.assertNotIn("QXcbClipboard", output)
        self.assertEqual(self.clipboard_log(), [])

    def the_keeper(self):
        """The one keeper serving the display, once it serves."""
        found = wait_until(lambda: keepers(self.session), 5, lambda: "no keeper runs")
        self.assertEqual(len(found), 1, f"keepers {found}")
        return found[0]

    def test_text_outlives_every_way_of_quitting(self):
        routes = ["F10", "close box", "window manager's close with the help window shown"]
        kept_by = None
        for number, route in enumerate(routes):
            with self.subTest(route):
                if number > 0:
                    # A new markquill: its CLIP takes the clipboard from the
                    # last keeper, which must end then.
                    self.markquill, self.main_window = self.session.start_markquill()
                    self.to_clipboard_page()
                text = f"{number}: ".encode() + AWKWARD
                self.clip(text)
                wait_until(lambda: kept_by not in keepers(self.session), 5,
                           lambda: f"keeper {kept_by} still runs beside markquill")
                self.quit_by(route)
                self.assert_ends_cleanly()
                kept_by = self.the_keeper()
                self.assert_text(text)
                resident, private = memory_kib(kept_by)
                record("kept text", route=route, bytes=len(text), keeper_rss_kib=resident,
                       keeper_private_kib=private)

    def test_ten_megabytes_kept_whole_in_every_text_format(self):
        text = lines_of(10 << 20)
        self.clip(text)
        self.key("F10")
        self.assert_ends_cleanly()
        keeper = self.the_keeper()
        start = time.monotonic()
        for target in ("UTF8_STRING", "text/plain"):
            with self.subTest(target):
                self.assert_text(text, target)
        resident, private = memory_kib(keeper)
        record("kept text", route="F10, ten megabytes", bytes=len(text) * 3,
               seconds=time.monotonic() - start, keeper_rss_kib=resident,
               keeper_private_kib=private)
        # STRING is Latin-1: what it cannot hold becomes '?', as Qt sends it.
        self.assert_text(text.decode().encode("latin-1", "replace"), "STRING")
        # Not text/plain;charset=utf-8, which GTK 3 would take and change
        # every CR LF of to LF.
        self.assertEqual(set(self.clipboard("TARGETS").split()),
                         {b"TARGETS", b"TIMESTAMP", b"MULTIPLE", b"UTF8_STRING", b"text/plain",
                          b"STRING", b"TEXT"})

    def keep(self, text):
        """markquill CLIPs text and quits; returns the keeper serving it."""
        self.clip(text)
        self.key("F10")
        self.assert_ends_cleanly()
        return self.the_keeper()

    def test_transfer_begun_before_another_program_takes_the_clipboard_is_finished(self):
        text = lines_of(10 << 20)
        path = self.file_path("read")
        keeper = self.keep(text)
        reader = self.start_paused_reader(path)
        self.offer(b"newer")
        start = time.monotonic()
        reader.send_signal(signal.SIGUSR1)
        status = self.session.wait_for_exit(reader, 30)
        seconds = time.monotonic() - start
        self.assertEqual(status, 0, self.session.output_of(reader))
        with open(path, "rb") as read:
            got = read.read()
        self.assertTrue(got == text, difference(text, got))
        # Then the keeper ends, having given up nothing.
        wait_until(lambda: keeper not in keepers(self.session), 5,
                   lambda: f"keeper {keeper} still runs after its last transfer")
        record("takeover mid-transfer", bytes=len(got), seconds=seconds)
        self.assertEqual(self.clipboard_log(), [])
        self.assert_text(b"newer")

    def test_transfer_that_stalls_after_another_program_took_the_clipboard_is_given_up(self):
        keeper = self.keep(lines_of(1 << 20))
        self.start_paused_reader(self.file_path("read"))
        self.offer(b"newer")
        wait_until(lambda: keeper not in keepers(self.session), READ_DEADLINE + 5,
                   lambda: f"keeper {keeper} still runs for a stalled transfer")
        log = self.clipboard_log()
        self.assertEqual(len(log), 1, log)
        self.assertIn("1 transfers left unfinished", log[0])

    def test_transfer_cut_short_by_a_signal_is_logged(self):
        keeper = self.keep(lines_of(1 << 20))
        self.start_paused_reader(self.file_path("read"))
        os.kill(keeper, signal.SIGTERM)
        wait_until(lambda: keeper not in keepers(self.session), 5,
                   lambda: f"keeper {keeper} still runs after SIGTERM")
        log = self.clipboard_log()
        self.assertEqual(len(log), 1, log)
        self.assertIn("ended by signal 15 (Terminated) with 1 transfers unfinished", log[0])

    def test_kept_text_ends_when_another_program_takes_the_clipboard(self):
        self.clip(AWKWARD)
        self.key("F10")
        self.assert_ends_cleanly()
        keeper = self.the_keeper()
        start = time.monotonic()
        self.offer(b"newer")
        wait_until(lambda: keeper not in keepers(self.session), 5,
                   lambda: f"keeper {keeper} still runs")
        record("keeper end", seconds=time.monotonic() - start)
        self.assert_text(b"newer")

    def test_nothing_kept_once_another_program_owns_the_clipboard(self):
        self.clip(AWKWARD)
        owner = self.offer(b"theirs")
        self.key("F10")
        self.assert_ends_cleanly()
        self.assertEqual(keepers(self.session), [])
        self.assertIsNone(owner.poll())
        self.assert_text(b"theirs")

    def test_with_a_clipboard_manager_the_keeper_keeps_the_text_all_the_same(self):
        # A manager that copies the text, or one that never answers, costs the
        # ending nothing: the keeper serves it, and the manager reads it there.
        manager = self.start_peer("manager")
        self.clip(AWKWARD)
        self.key("F10")
        self.assert_ends_cleanly()
        self.assertNotIn("saved", self.session.output_of(manager))
        self.the_keeper()
        self.assert_text(AWKWARD)

    def test_losing_the_x_server_ends_markquill_and_the_keeper(self):
        self.clip(AWKWARD)
        self.key("F10")
        self.assert_ends_cleanly()
        keeper = self.the_keeper()
        self.markquill, self.main_window = self.session.start_markquill()

        start = time.monotonic()
        self.session.kill_display_server()
        self.session.wait_for_exit(self.markquill, 5)
        wait_until(lambda: not os.path.exists(f"/proc/{keeper}") or keeper not in
                   keepers(self.session), 5, lambda: f"keeper {keeper} still runs")
        record("x server loss", seconds=time.monotonic() - start,
               status=self.markquill.returncode)
        # Idle, the keeper had nothing to say: a session's end is no fault.
        self.assertNotIn("clipboard keeper", "\n".join(self.clipboard_log()))


if __name__ == "__main__":
    unittest.main()
