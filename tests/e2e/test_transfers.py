"""Large texts moved by INCR while another program moves the same text:
GNOME's compositor, for one, copies every new clipboard text as soon as it
appears, so under GNOME a READ of a large text always shares its owner with
that copy. Each transfer must bring the whole text, whoever serves it: another
program, markquill, or the keeper it leaves behind."""

import signal
import unittest

from clipboard_tools import ClipboardCase, difference, keepers
from xsession import wait_until
from test_robustness import lines_of

TEXT = lines_of(10 << 20)
# Qt sends anything that fits in one request (16 MiB) whole, by INCR only
# beyond.
INCR_FROM_QT = lines_of(20 << 20)


class TransfersAtOnce(ClipboardCase):
    def finish_paused_reader(self, reader, path, text):
        reader.send_signal(signal.SIGUSR1)
        status = self.session.wait_for_exit(reader, 30)
        self.assertEqual(status, 0, self.session.output_of(reader))
        with open(path, "rb") as read:
            got = read.read()
        self.assertTrue(got == text, difference(text, got))

    def test_read_while_the_owner_serves_another_reader(self):
        owner = self.offer(TEXT)
        # Its transfer stays open, one piece in, while markquill reads.
        self.start_paused_reader(self.file_path("read"))
        self.read_then_clip(owner)
        self.assert_text(TEXT)
        self.assertGreaterEqual(self.session.output_of(owner).count("request UTF8_STRING"), 2)

    def test_markquill_and_its_keeper_serve_two_transfers_at_once(self):
        self.clip(INCR_FROM_QT)
        for owner in ("markquill", "keeper"):
            with self.subTest(owner):
                if owner == "keeper":
                    self.key("F10")
                    self.assertEqual(self.session.wait_for_exit(self.markquill), 0)
                    wait_until(lambda: keepers(self.session), 5, lambda: "no keeper runs")
                path = self.file_path(owner)
                reader = self.start_paused_reader(path)
                self.assert_text(INCR_FROM_QT)
                self.finish_paused_reader(reader, path, INCR_FROM_QT)
        self.assertEqual(self.clipboard_log(), [])


if __name__ == "__main__":
    unittest.main()
