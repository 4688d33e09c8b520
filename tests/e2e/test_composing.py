"""Composing pages, keyboard only, ending on the real clipboard. Each test
starts on the TITLE page with the focus on the tab bar, which keeps it over
Ctrl+Tab; the next Tab enters the page at its first control."""

import unittest

from xsession import MarkquillCase, header


# On the CLIPBOARD page, from the output view.
VIEW_TO_CLIP = ("Tab", "Tab")


class Composing(MarkquillCase):
    def test_header_as_started(self):
        self.key("ctrl+Tab")  # HEADER
        # ComboBox1, ComboBox2, Edit1..Edit16, then CLIP.
        self.key(*["Tab"] * 19, "space")
        self.session.wait_for_clipboard(header().encode())

    def test_td_example_and_focus_on_the_output_view(self):
        self.key("ctrl+Tab", "ctrl+Tab", "Tab")  # TAG/CSS, element list
        self.type("td")
        # Class, Id, Style left empty, then the two extra edits td shows.
        for keys, text in [("Tab", "cell"), ("Tab", "index"), ("Tab Tab", "2"), ("Tab", "3")]:
            self.key(*keys.split())
            self.type(text)
        self.key("Tab", "space")
        tag = '<td class="cell" id="index" colspan="2" rowspan="3"></td>'
        self.session.wait_for_clipboard(tag.encode())

        # CLIP left the focus in the output view: what is typed there goes
        # onto the clipboard with the CLIPBOARD page's CLIP.
        self.key("ctrl+End")
        self.type("!")
        self.key(*VIEW_TO_CLIP, "space")
        self.session.wait_for_clipboard((tag + "!").encode())

    def test_color_example(self):
        self.key("ctrl+Tab", "ctrl+Tab")
        # ComboBox3, Edit17, Edit18, Edit19, Button3, Button4, then ComboBox4.
        self.key(*["Tab"] * 7)
        self.type("color")
        self.key("Tab")
        self.type("#ffffff")
        self.key("Tab", "space")
        self.session.wait_for_clipboard(b"color: #ffffff")


if __name__ == "__main__":
    unittest.main()
