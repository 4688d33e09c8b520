"""What the clipboard suites share: other clients on the clipboard (the
clipboard_peer helper as owner and reader, xclip as reader), the keeper processes
markquill leaves behind, exact comparisons that stay readable for 10 MB
texts, and the figures that scripts/stress prints."""

import json
import os
import tempfile
import time

from xsession import MarkquillCase, markquill_path, peer_path, wait_until

# ClipboardReadDeadline in clipboard/clipboard.h: the longest READ waits for
# another program's clipboard.
READ_DEADLINE = 5.0
# MaxClipboardTextBytes there: a larger text is not read.
MAX_TEXT_BYTES = 64 << 20
# What a READ then CLIP may take beyond the deadline: xdotool's key delays,
# the CLIP itself and a loaded machine.
SLACK = 1.5

STRESS = os.environ.get("MARKQUILL_STRESS") == "1"
# Under AddressSanitizer freed memory waits in a quarantine and every
# allocation has a shadow: resident memory says nothing of what we keep.
SANITIZED = os.environ.get("MARKQUILL_SANITIZED") == "ON"
KEEPER_NAME = b"markquill-clipboard-keeper"
# How markquill's clipboard warnings start (Qt's default message pattern).
LOG_PREFIX = "markquill.clipboard: "


def record(figure, **values):
    """Appends a figure for scripts/stress, when it asked for them."""
    path = os.environ.get("MARKQUILL_FIGURES")
    if path:
        with open(path, "a", encoding="utf-8") as out:
            out.write(json.dumps({"figure": figure, **values}) + "\n")


def difference(expected, actual):
    """Where two byte strings part, briefly: texts here run to megabytes."""
    if expected == actual:
        return "equal"
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    return (f"{len(expected)} bytes expected, {len(actual)} got; first difference at {at}: "
            f"expected {expected[max(0, at - 20):at + 20]!r}, got {actual[max(0, at - 20):at + 20]!r}")


def keepers(session):
    """The pids of the keeper processes serving this session's display."""
    found = []
    wanted = f"DISPLAY={session.display}".encode()
    # A test run in a chroot beside this one may have a display of the same
    # name: its keepers are not ours.
    our_root = os.readlink("/proc/self/root")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/root") != our_root:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                if cmdline.read().split(b"\0")[0] != KEEPER_NAME:
                    continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if wanted not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/stat", "rb") as stat:
                if stat.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue  # ended, not yet reaped
        except OSError:
            continue
        found.append(int(entry))
    return found


def memory_kib(pid):
    """(resident, private) memory of a process in KiB; the private part is
    what it costs beyond the libraries it shares with others."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as rollup:
        for line in rollup:
            name, _, value = line.partition(":")
            if value.strip().endswith("kB"):
                fields[name] = int(value.split()[0])
    return fields.get("Rss", 0), fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)


def peak_kib(pid):
    """The peak resident memory of a process so far (VmHWM), in KiB."""
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmHWM for {pid}")


def markquill_is(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(markquill_path())
    except OSError:
        return False


class ClipboardCase(MarkquillCase):
    """markquill on its CLIPBOARD page with the focus on READ. The view holds
    a marker text, so a READ that leaves the view empty shows as an empty
    clipboard after the CLIP that follows, not as the marker."""

    MARKER = b"marker"

    def setUp(self):
        super().setUp()
        self._files = tempfile.mkdtemp(prefix="markquill-clip-")
        self.addCleanup(self._remove_files)
        self.addCleanup(self._end_keepers)
        self.to_clipboard_page()

    def to_clipboard_page(self):
        """From the start: TITLE -> CLIPBOARD with the focus on the tab row,
        where Tab goes to the view, READ, CLIP and CLEAR in turn."""
        self.key("ctrl+shift+Tab", "Tab")
        self.seed_view()

    def seed_view(self):
        """From the view: the marker becomes the view's text and, by CLIP,
        the clipboard's; the focus ends on READ."""
        self.key("ctrl+a")
        self.type(self.MARKER.decode())
        self.key("Tab", "Tab", "space")
        # Keys are handled in order, so once the marker is on the clipboard
        # every earlier key, and the read of a page change, is done.
        self.wait_for_text(self.MARKER)
        self.key("shift+Tab")

    def reseed_view(self):
        """seed_view from READ."""
        self.key("shift+Tab")
        self.seed_view()

    def _remove_files(self):
        for name in os.listdir(self._files):
            os.remove(os.path.join(self._files, name))
        os.rmdir(self._files)

    def _end_keepers(self):
        # Keepers end with the X server anyway; this only spares waiting.
        for pid in keepers(self.session):
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass

    # -- other clients ----------------------------------------------------

    def offer(self, data, target="UTF8_STRING", whole=False):
        return self.session.offer(data, target, whole)

    def start_peer(self, mode, *args):
        peer = self.session.start([peer_path(), mode, *args],
                                  name=f"peer-{mode}-{time.monotonic_ns()}")
        wait_until(lambda: "ready" in self.session.output_of(peer) or peer.poll() is not None,
                   10, lambda: f"{mode} peer not ready")
        self.assertIsNone(peer.poll(), self.session.output_of(peer))
        return peer

    def start_paused_reader(self, path):
        """A program reading the clipboard by INCR, paused after the first
        piece until SIGUSR1; it writes what it read to path."""
        reader = self.start_peer("read-paused", path)
        wait_until(lambda: "paused" in self.session.output_of(reader) or reader.poll() is not None,
                   10, lambda: "the reader did not get its first piece")
        self.assertIsNone(reader.poll(), self.session.output_of(reader))
        return reader

    def file_path(self, name):
        """A path for a file of this test's, removed with it."""
        return os.path.join(self._files, name)

    # -- markquill ----------------------------------------------------------

    def clipboard_log(self):
        """markquill's clipboard warnings so far, those of its keepers too."""
        return [line for line in self.session.output_of(self.markquill).splitlines()
                if line.startswith(LOG_PREFIX)]

    def read_then_clip(self, owner):
        """With the focus on READ: READ, then CLIP. Returns the seconds until
        the CLIP took the clipboard from `owner`, which ends then: the READ's
        freeze plus the key delays."""
        start = time.monotonic()
        self.key("space", "Tab", "space")
        wait_until(lambda: owner.poll() is not None, READ_DEADLINE * 4,
                   lambda: f"the CLIP after READ did not take the clipboard; markquill: "
                           f"{self.markquill.poll()!r} {self.session.output_of(self.markquill)}")
        elapsed = time.monotonic() - start
        self.key("shift+Tab")  # back on READ
        return elapsed

    def clip(self, data, target="UTF8_STRING"):
        """Makes markquill own the clipboard with exactly data: READ it from
        another program, then CLIP."""
        self.read_then_clip(self.offer(data, target))
        self.assert_text(data)

    def clipboard(self, target="UTF8_STRING"):
        status, data = self.session.clipboard_get(target)
        self.assertEqual(status, 0, f"xclip could not read {target}")
        return data

    def wait_for_text(self, expected, target="UTF8_STRING", timeout=10):
        last = [b""]

        def holds():
            last[0] = self.session.clipboard_get(target)[1]
            return last[0] == expected

        wait_until(holds, timeout, lambda: difference(expected, last[0]))

    def assert_text(self, expected, target="UTF8_STRING"):
        actual = self.clipboard(target)
        self.assertTrue(actual == expected, difference(expected, actual))
