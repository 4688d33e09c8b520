"""Whatever another program puts on the clipboard, READ and CLIP neither
crash, nor freeze the window beyond the read deadline, nor change a text,
nor take more memory than the largest text READ takes in. A READ that gives
up says why in markquill's log; one that does not logs nothing.
With MARKQUILL_STRESS=1 the long version: more and larger texts."""

import os
import random
import re
import struct
import time
import unittest
import zlib

from clipboard_tools import (MAX_TEXT_BYTES, READ_DEADLINE, SANITIZED, SLACK, STRESS,
                             ClipboardCase, peak_kib, record)
from xsession import stop_process, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def lines_of(size):
    """A text of at least `size` bytes in numbered CR LF lines."""
    line_count = size // len("0000000 日本語の行 line\r\n".encode()) + 1
    return "".join(f"{n:07d} 日本語の行 line\r\n" for n in range(line_count)).encode()


def across_piece_edges(size, joins):
    """`size` bytes of ASCII in which the next of `joins`, in turn, is cut at
    every multiple of 64 KiB, wherever a reader's pieces end."""
    edge = 64 << 10
    text = bytearray()
    for n, start in enumerate(range(edge, size, edge)):
        join = joins[n % len(joins)]
        start -= len(join) // 2
        text += b"x" * (start - len(text)) + join
    return bytes(text + b"y" * (size - len(text)))


def png_1x1():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


def random_text(rng):
    """Characters views and clipboards like to mangle, at random lengths."""
    pools = ["abc xyz 123", "\r\n\r\n\n\r\t\x0b\x0c", "".join(map(chr, range(1, 32))) + "\x7f",
             "日本語テキスト半角ｶﾅ", "😀👍🏽\U0010fffd", "e\u0301\u200d\u200b\ufeff",
             "\u00a0\u2028\u2029\u0085"]
    size = rng.choice([0, 1, 2, 10, 100, 1000, 10000, 100000])
    return "".join(rng.choice(rng.choice(pools)) for _ in range(size)).encode()


# name: (bytes offered, target offered, bytes the clipboard holds after READ, CLIP)
TEXTS = {
    "ten megabytes": (lines_of(10 << 20), "UTF8_STRING", None),
    "control characters": (bytes(range(1, 32)) + b"\x7f" + "\u0080\u0085\u009f".encode()
                           + b" nul\x00inside", "UTF8_STRING", None),
    "invalid UTF-8 as UTF8_STRING": (
        b"ok \xff\xfe \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \x80 cut \xe6\x97",
        "UTF8_STRING",
        # Qt's decoding: a U+FFFD for each byte that starts no valid sequence,
        # the bytes of a sequence cut off at the end included.
        "ok \ufffd\ufffd \ufffd\ufffd \ufffd\ufffd\ufffd \ufffd\ufffd\ufffd\ufffd \ufffd cut "
        "\ufffd\ufffd".encode()),
    "byte order mark first": ("\ufeffstarts with U+FEFF, \ufeff and has one inside".encode(),
                              "UTF8_STRING", None),
    "Latin-1 as STRING": (b"caf\xe9 \xa0 \xff", "STRING", "café \u00a0 ÿ".encode()),
    "empty text": (b"", "UTF8_STRING", None),
    "a line of 100 kB": (b"x" * 100000, "UTF8_STRING", None),
}
if STRESS:
    TEXTS["twenty megabytes, beyond one X request"] = (lines_of(20 << 20), "UTF8_STRING", None)


class TextsFromAnotherProgram(ClipboardCase):
    def round_trip(self, data, target, expected):
        """READ what another program offers, CLIP it back; the clipboard then holds
        `expected`. Returns the seconds READ and CLIP took."""
        owner = self.offer(data, target)
        elapsed = self.read_then_clip(owner)
        self.assert_text(expected)
        return elapsed

    def test_texts_pass_exactly(self):
        for name, (data, target, expected) in TEXTS.items():
            with self.subTest(name):
                expected = data if expected is None else expected
                self.reseed_view()
                elapsed = self.round_trip(data, target, expected)
                record("text", name=name, bytes=len(expected), seconds=elapsed)
                # Beyond the deadline only the view's showing of the text.
                self.assertLess(elapsed, READ_DEADLINE + SLACK, name)
        self.assertIsNone(self.markquill.poll())
        self.assertEqual(self.clipboard_log(), [])

    # An owner like Qt answers with up to 16 MiB in one property, which READ
    # takes in pieces: the text comes out exact wherever they cut it, and the
    # property of each answer is deleted once read.
    def test_one_large_property_passes_exactly_and_is_deleted(self):
        joins = [b"\r\n", "日".encode(), "😀".encode(), "é".encode()]
        texts = {
            "a megabyte and 3 bytes": across_piece_edges((1 << 20) + 3, joins),
            "ten megabytes of lines": lines_of(10 << 20),
            "fifteen megabytes": across_piece_edges(15 << 20, joins),
        }
        for name, data in texts.items():
            with self.subTest(name):
                self.reseed_view()
                owner = self.offer(data, whole=True)
                elapsed = self.read_then_clip(owner)
                record("text in one property", name=name, bytes=len(data), seconds=elapsed)
                self.assert_text(data)
                said = self.session.output_of(owner)
                self.assertEqual(said.count("deleted MARKQUILL_CLIPBOARD"), said.count("request "),
                                 said)
        self.assertEqual(self.clipboard_log(), [])

    # Qt lays out a word wider than the view in time that grows with the square
    # of its length when it wraps at word boundaries first: half a minute for
    # this one, had the view not wrapped it anywhere.
    def test_line_of_a_megabyte_without_spaces(self):
        data = b"x" * (1 << 20)
        elapsed = self.round_trip(data, "UTF8_STRING", data)
        record("text", name="one line of a megabyte", bytes=len(data), seconds=elapsed)
        self.assertLess(elapsed, READ_DEADLINE + SLACK)

    @unittest.skipUnless(STRESS, "long version only")
    def test_random_texts_pass_exactly(self):
        rng = random.Random(20240611)
        longest = 0.0
        for round_number in range(300):
            data = random_text(rng)
            with self.subTest(round=round_number):
                self.reseed_view()
                elapsed = self.round_trip(data, "UTF8_STRING", data)
                longest = max(longest, elapsed)
                record("text", name=f"random {round_number}", bytes=len(data), seconds=elapsed)
        self.assertLess(longest, READ_DEADLINE + SLACK)

    def test_picture_stays_until_clip_replaces_it(self):
        picture = png_1x1()
        owner = self.offer(picture, "image/png")
        self.key("space")  # READ
        self.wait_for_keys_handled()
        self.assertIsNone(owner.poll(), "READ took the clipboard from the picture's owner")
        self.assert_text(picture, "image/png")

        self.key("Tab", "space")  # CLIP
        self.wait_for_text(b"")
        self.assertNotIn(b"image/png", self.clipboard("TARGETS").split())
        record("text", name="picture only", bytes=0, seconds=0.0)
        # A clipboard without text is nothing gone wrong.
        self.assertEqual(self.clipboard_log(), [])


class OwnersThatServeLessThanTheyList(ClipboardCase):
    """An owner that answers no TARGETS, or lists none of the text targets,
    is asked for UTF8_STRING, then STRING; one that refuses a text target it
    lists, for the next one it lists; all within the same deadline."""

    # peer mode: (what it does, the clipboard after READ then CLIP, warning)
    OWNERS = {
        "no-targets": ("refuses TARGETS, serves UTF8_STRING",
                       "unlisted 日本語 no-targets".encode(), None),
        "unlisted-text": ("lists only a private target, serves UTF8_STRING",
                          "unlisted 日本語 unlisted-text".encode(), None),
        "string-only": ("refuses TARGETS and UTF8_STRING, serves STRING in Latin-1",
                        "café ÿ!".encode(), None),
        "utf8-refused": ("lists UTF8_STRING and STRING, refuses UTF8_STRING, serves STRING",
                         "café ÿ!".encode(), None),
        "refuses-all": ("refuses everything", b"",
                        "the owner refused TARGETS, UTF8_STRING and STRING"),
    }

    def test_text_is_asked_for_directly(self):
        for mode, (behaviour, expected, warning) in self.OWNERS.items():
            with self.subTest(f"owner that {behaviour}"):
                self.reseed_view()
                logged = len(self.clipboard_log())
                peer = self.start_peer(mode)
                self.read_then_clip(peer)
                self.assert_text(expected)
                # No read ran to the deadline: it would have said so.
                new = self.clipboard_log()[logged:]
                if warning:
                    self.assertEqual(len(new), 1, new)
                    self.assertIn(warning, new[0])
                else:
                    self.assertEqual(new, [])
                # Every request carried a server time, not CurrentTime (0).
                times = re.findall(r"^request \S+ at (\d+)$", self.session.output_of(peer), re.M)
                self.assertTrue(times, self.session.output_of(peer))
                self.assertNotIn("0", times)


class HostileOwners(ClipboardCase):
    # peer mode: (what it does, why READ gives up, as logged)
    OWNERS = {
        "silent": ("never answers", "no whole TARGETS by the deadline"),
        "incr-dies": ("starts an INCR transfer and dies",
                      "the owner went away during UTF8_STRING"),
        "incr-trickle": ("sends its text by INCR a byte every half second, without end",
                         "no whole UTF8_STRING by the deadline"),
        "grows-while-read": ("appends to its one property while it is read",
                             "the owner changed or deleted UTF8_STRING while it was read"),
    }

    def test_read_gives_up_by_the_deadline_and_the_window_goes_on(self):
        rounds = 3 if STRESS else 1
        for mode, (behaviour, why) in self.OWNERS.items():
            for _ in range(rounds):
                with self.subTest(f"owner that {behaviour}"):
                    self.reseed_view()
                    logged = len(self.clipboard_log())
                    peer = self.start_peer(mode)
                    elapsed = self.read_then_clip(peer)
                    record("hostile owner", mode=mode, seconds=elapsed)
                    self.assertLess(elapsed, READ_DEADLINE + SLACK, mode)
                    # READ emptied the view: CLIP left an empty text.
                    self.assert_text(b"")
                    new = self.clipboard_log()[logged:]
                    self.assertEqual(len(new), 1, new)
                    self.assertIn(why, new[0])

        # Still working: a text another program offers passes exactly.
        self.reseed_view()
        owner = self.offer("後の文 after".encode())
        self.read_then_clip(owner)
        self.assert_text("後の文 after".encode())
        self.assertIsNone(self.markquill.poll())

    # Within the deadline an owner can send gigabytes; READ stops taking them
    # in at the bound.
    def test_huge_offer_ends_at_the_size_bound(self):
        # peer mode: (how the text comes, whether READ's time is its own: the
        # appending owner takes its time before it answers)
        offers = {
            "flood-announced": ("1 GiB by INCR, announced as 1 GiB", True),
            "flood": ("1 GiB by INCR, announced as 4 KiB", True),
            "flood-appended": ("80 MiB in one property", False),
        }
        for number, (mode, (offer, timed)) in enumerate(offers.items()):
            with self.subTest(offer):
                if number > 0:
                    # The peak so far is the last offer's.
                    stop_process(self.markquill)
                    self.markquill, self.main_window = self.session.start_markquill()
                    self.to_clipboard_page()
                else:
                    self.reseed_view()
                logged = len(self.clipboard_log())
                peer = self.start_peer(mode)
                before = peak_kib(self.markquill.pid)
                self.read_then_clip(peer)
                growth = peak_kib(self.markquill.pid) - before
                self.assert_text(b"")
                # The one warning names the size bound, not the deadline, as
                # what ended the read.
                new = self.clipboard_log()[logged:]
                self.assertEqual(len(new), 1, new)
                match = re.search(r"after (\d+) ms: UTF8_STRING is larger than 64 MiB .* "
                                  r"(\d+) bytes received", new[0])
                self.assertTrue(match, new[0])
                read_ms, received = int(match[1]), int(match[2])
                record("huge offer", offer=offer, peak_growth_kib=growth,
                       read_ms=read_ms if timed else None, bytes_received=received)
                self.assertLessEqual(received, MAX_TEXT_BYTES)
                if not SANITIZED:
                    self.assertLess(growth, 100 << 10,
                                    f"peak resident memory grew by {growth} KiB")
        self.assertIsNone(self.markquill.poll())


class StartOfALongText(ClipboardCase):
    """A text that is long in coming shows its start while the rest comes."""

    ACCESSIBLE = True

    def view_pixels(self, extents):
        x, y, width, height = extents
        result = self.session.run(["/usr/bin/python3", os.path.join(HERE, "screen_region.py"),
                                   str(x), str(y), str(width), str(height)])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def settled_pixels(self, extents):
        """The view's pixels once two looks a moment apart agree."""
        last = [None]

        def settled():
            seen, last[0] = last[0], self.view_pixels(extents)
            time.sleep(0.2)
            return seen == last[0] and last[0]

        return wait_until(settled, 10, lambda: "the view did not settle")

    def test_start_shown_while_the_owner_stalls(self):
        view = [w for w in self.session.accessible_widgets(self.markquill)
                if w["role"] in ("text", "entry") and w["extents"][2] > 0]
        self.assertEqual(len(view), 1, view)
        extents = view[0]["extents"]
        # CLEAR, for an empty view to tell the start from; back to READ.
        self.key("Tab", "Tab", "space")
        self.wait_for_text(b"")
        self.key("shift+Tab", "shift+Tab")
        empty = self.settled_pixels(extents)
        logged = len(self.clipboard_log())

        peer = self.start_peer("incr-stalls")
        self.key("space")
        wait_until(lambda: "stalled" in self.session.output_of(peer), READ_DEADLINE,
                   lambda: f"the owner's pieces were not taken: {self.session.output_of(peer)}")

        def start_shown():
            changed = self.view_pixels(extents) != empty
            # The log read after the pixels: a change seen before the read
            # gave up, which it does only at its deadline.
            return changed and len(self.clipboard_log()) == logged

        wait_until(start_shown, READ_DEADLINE * 2,
                   lambda: "the view stayed empty while the owner had sent 3 MiB")

        # The read gives up at the deadline, and what was shown goes with it.
        wait_until(lambda: len(self.clipboard_log()) > logged, READ_DEADLINE * 2,
                   lambda: "the read did not give up")
        self.assertIn("no whole UTF8_STRING by the deadline", self.clipboard_log()[logged])
        wait_until(lambda: self.view_pixels(extents) == empty, 5,
                   lambda: "the view kept the start of a text never read whole")


if __name__ == "__main__":
    unittest.main()
