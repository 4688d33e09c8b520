"""The CLIPBOARD page against the real clipboard, another program on the
other side. Focus path: at start the TITLE page has nothing to focus, so the
tab bar has the focus and keeps it over Ctrl+Shift+Tab to CLIPBOARD; from
there Tab goes to the view Memo1, READ, CLIP and CLEAR."""

import unittest

from xsession import MarkquillCase, wait_until

# Every kind of line break, and characters a text view likes to replace.
AWKWARD_TEXT = ("crlf\r\nlf\ncr\rtab\tnbsp\u00a0ls\u2028ps\u2029"
                "日本語の文字 😀 end").encode()

TO_READ = ("Tab", "Tab")
TO_CLIP_FROM_READ = ("Tab",)
TO_CLEAR_FROM_CLIP = ("Tab",)
TO_CLIP_FROM_VIEW = ("Tab", "Tab")
TO_VIEW_FROM_CLIP = ("shift+Tab", "shift+Tab")


class ClipboardPage(MarkquillCase):
    def wait_for_owner_change(self, owner):
        # The owner serves until another client owns the clipboard.
        wait_until(lambda: owner.poll() is not None, 10,
                   lambda: "the other program still owns the clipboard: markquill did not take it")

    def test_read_clip_keeps_every_character_and_clear_leaves_empty_text(self):
        owner = self.session.clipboard_set(AWKWARD_TEXT)
        self.key("ctrl+shift+Tab")  # TITLE -> CLIPBOARD, reads the clipboard
        self.key(*TO_READ, "space", *TO_CLIP_FROM_READ, "space")
        self.wait_for_owner_change(owner)
        self.session.wait_for_clipboard(AWKWARD_TEXT)

        self.key(*TO_CLEAR_FROM_CLIP, "space")
        self.session.wait_for_clipboard(b"")

    def test_an_edit_changes_only_what_it_edits(self):
        """A text with LF and CR breaks from another program, one line fixed
        in the view and clipped: the other breaks stay, Enter types CR LF;
        undone, the text clips as it came."""
        text = b"one\ntwo\rthree\r\nfour\n"
        owner = self.session.clipboard_set(text)
        self.key("ctrl+shift+Tab", "Tab")  # CLIPBOARD, reads; to the view
        self.key("Down", "End", "x", "Return", *TO_CLIP_FROM_VIEW, "space")
        self.wait_for_owner_change(owner)
        self.session.wait_for_clipboard(b"one\ntwox\r\n\rthree\r\nfour\n")

        self.key(*TO_VIEW_FROM_CLIP, "ctrl+z", "ctrl+z", *TO_CLIP_FROM_VIEW, "space")
        self.session.wait_for_clipboard(text)

    def copy_after_newer_text(self, keys):
        """The page change reads an older text; then another program puts a
        newer one on the clipboard and keys end in CLIP."""
        self.session.clipboard_set("older 古い".encode())
        self.key("ctrl+shift+Tab")
        self.wait_for_keys_handled()
        newer = self.session.clipboard_set(b"newer")
        self.key(*keys)
        self.wait_for_owner_change(newer)

    def test_read_takes_the_newer_text(self):
        self.copy_after_newer_text((*TO_READ, "space", *TO_CLIP_FROM_READ, "space"))
        self.session.wait_for_clipboard(b"newer")

    def test_view_keeps_what_the_page_change_read(self):
        self.copy_after_newer_text((*TO_READ, *TO_CLIP_FROM_READ, "space"))
        self.session.wait_for_clipboard("older 古い".encode())


if __name__ == "__main__":
    unittest.main()
