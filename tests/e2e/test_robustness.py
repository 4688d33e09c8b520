"""Whatever another program puts on the clipboard, READ and CLIP neither
crash, nor freeze the window beyond the read deadline, nor change a text.
With MARKQUILL_STRESS=1 the long version: more and larger texts."""

import random
import struct
import time
import unittest
import zlib

from clipboard_tools import READ_DEADLINE, SLACK, STRESS, ClipboardCase, record


def lines_of(size):
    """A text of at least `size` bytes in numbered CR LF lines."""
    line_count = size // len("0000000 日本語の行 line\r\n".encode()) + 1
    return "".join(f"{n:07d} 日本語の行 line\r\n" for n in range(line_count)).encode()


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
        """READ what xclip offers, CLIP it back; the clipboard then holds
        `expected`. Returns the seconds READ and CLIP took."""
        xclip = self.offer(data, target)
        elapsed = self.read_then_clip(xclip)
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
        xclip = self.offer(picture, "image/png")
        self.key("space")  # READ
        self.wait_for_keys_handled()
        self.assertIsNone(xclip.poll(), "READ took the clipboard from the picture's owner")
        self.assert_text(picture, "image/png")

        self.key("Tab", "space")  # CLIP
        self.wait_for_text(b"")
        self.assertNotIn(b"image/png", self.clipboard("TARGETS").split())
        record("text", name="picture only", bytes=0, seconds=0.0)


class HostileOwners(ClipboardCase):
    # peer mode: what it does
    OWNERS = {
        "silent": "never answers",
        "incr-dies": "starts an INCR transfer and dies",
        "incr-trickle": "sends its text by INCR a byte every half second, without end",
    }

    def test_read_gives_up_by_the_deadline_and_the_window_goes_on(self):
        rounds = 3 if STRESS else 1
        for mode, behaviour in self.OWNERS.items():
            for _ in range(rounds):
                with self.subTest(f"owner that {behaviour}"):
                    self.reseed_view()
                    peer = self.start_peer(mode)
                    elapsed = self.read_then_clip(peer)
                    record("hostile owner", mode=mode, seconds=elapsed)
                    self.assertLess(elapsed, READ_DEADLINE + SLACK, mode)
                    # READ emptied the view: CLIP left an empty text.
                    self.assert_text(b"")

        # Still working: a text another program offers passes exactly.
        self.reseed_view()
        xclip = self.offer("後の文 after".encode())
        self.read_then_clip(xclip)
        self.assert_text("後の文 after".encode())
        self.assertIsNone(self.markquill.poll())


if __name__ == "__main__":
    unittest.main()
