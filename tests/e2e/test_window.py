"""The main window and the help window as the window manager sees them, and
Qt's own menus in the desktop's language."""

import unittest

import time

from xsession import HELP_TITLE, TITLE, MarkquillCase, wait_until

DESIGN_OUTER = (800, 164)
# What the client area must hold: the 18 px menu bar, PageControl1's 113 px
# and the design's 5 px below it.
CONTENT_HEIGHT = 18 + 113 + 5
HELP_POSITION = (92, 168)


def settled_geometry(window):
    """The main window's frame once markquill has fitted it to the frame:
    at the top left, 800 x 164 where the frame leaves room for the content,
    a thicker frame making it taller by the difference. It is fitted once the
    frame is known, which is after the window maps."""
    def expected():
        _, _, top, bottom = window.frame_extents()
        return 0, 0, DESIGN_OUTER[0], max(DESIGN_OUTER[1], top + bottom + CONTENT_HEIGHT)

    wait_until(lambda: window.outer_geometry() == expected(), 10,
               lambda: f"frame at {window.outer_geometry()}, want {expected()} "
                       f"(frame extents {window.frame_extents()})")
    return window.outer_geometry()

# _MOTIF_WM_HINTS: flags, functions, decorations, ...
MWM_HINTS_FUNCTIONS = 1
MWM_HINTS_DECORATIONS = 2
MWM_FUNCTIONS = {"all": 1, "resize": 2, "move": 4, "minimize": 8, "maximize": 16, "close": 32}
MWM_DECORATIONS = {"all": 1, "border": 2, "resizeh": 4, "title": 8, "menu": 16,
                   "minimize": 32, "maximize": 64}


def motif_bits(hints, flag, field, names):
    """The functions or decorations a window offers; None when the hints
    leave them to the window manager. The 'all' bit inverts the others."""
    if len(hints) < 3 or not hints[0] & flag:
        return None
    value = hints[field]
    offered = {name for name, bit in names.items() if name != "all" and value & bit}
    if value & names["all"]:
        offered = set(names) - {"all"} - offered
    return offered


class StartState(MarkquillCase):
    def test_title(self):
        window = self.main_window
        self.assertEqual(window.property_text("_NET_WM_NAME"), ("UTF8_STRING", TITLE.encode()))
        self.assertEqual(window.property_string("WM_NAME"), TITLE)

    def test_frame_at_top_left_in_design_size_or_taller(self):
        settled_geometry(self.main_window)

    def test_stays_above_other_windows(self):
        self.assertIn("_NET_WM_STATE_ABOVE", self.main_window.net_wm_state())

    def test_offers_no_maximize(self):
        # openbox keeps its own buttons, so the hint itself is what is checked.
        hints = self.main_window.property_numbers("_MOTIF_WM_HINTS")
        functions = motif_bits(hints, MWM_HINTS_FUNCTIONS, 1, MWM_FUNCTIONS)
        self.assertEqual(functions, {"resize", "move", "minimize", "close"}, f"hints {hints}")
        decorations = motif_bits(hints, MWM_HINTS_DECORATIONS, 2, MWM_DECORATIONS)
        if decorations is not None:
            self.assertNotIn("maximize", decorations, f"hints {hints}")
            self.assertIn("minimize", decorations, f"hints {hints}")


class StayOnTop(MarkquillCase):
    def toggle_and_wait(self, above):
        window = self.main_window
        self.key("alt+v", "f")  # View > 常に手前に表示(&F)
        wait_until(lambda: ("_NET_WM_STATE_ABOVE" in window.net_wm_state()) == above, 10,
                   lambda: f"_NET_WM_STATE is {window.net_wm_state()}, want ABOVE={above}")

    def test_menu_item_toggles_above_keeping_place_and_size(self):
        window = self.main_window
        geometry = settled_geometry(window)
        for above in (False, True):
            self.toggle_and_wait(above)
            self.assertTrue(window.is_viewable())
            self.assertEqual(window.outer_geometry(), geometry)
            self.session.wait_for_active(window)


class HelpWindow(MarkquillCase):
    def open_help(self):
        settled_geometry(self.main_window)
        self.key("F1")
        help_window = self.session.wait_for_window(self.markquill, HELP_TITLE)
        self.session.wait_for_active(help_window)
        return help_window

    def help_position(self):
        """4 px below the main window, as designed, however tall its frame
        made it."""
        taller = self.main_window.outer_geometry()[3] - DESIGN_OUTER[1]
        return HELP_POSITION[0], HELP_POSITION[1] + taller

    def assert_help_unchanged(self, help_window):
        self.assertEqual(self.session.windows_of(self.markquill, HELP_TITLE), [help_window])
        self.assertEqual(help_window.outer_geometry()[:2], self.help_position())

    def test_opens_below_main_window_once(self):
        help_window = self.open_help()
        self.assertEqual(help_window.outer_geometry()[:2], self.help_position())
        self.assertEqual(help_window.client_geometry()[2:], (481, 273))
        self.assertNotIn("_NET_WM_STATE_ABOVE", help_window.net_wm_state())

        # F1 in the help window; copying the help text shows that F1 has been
        # handled, as keys are handled in order.
        self.key("F1", "ctrl+a", "ctrl+c")
        wait_until(lambda: self.session.clipboard_get()[1].startswith(
            "XHTML作成支援ソフト「MARKQUILL for XHTML1.1/CSS1」Ver.2.02".encode()), 10,
            lambda: f"help text not copied: {self.session.clipboard_get()!r}")
        self.assert_help_unchanged(help_window)
        self.session.wait_for_active(help_window)

        # F1 in the main window: the shown help window takes no focus.
        self.session.switch_to(self.main_window)
        self.key("F1")
        self.wait_for_keys_handled()
        self.assert_help_unchanged(help_window)
        self.assertEqual(self.session.active_window(), self.main_window.wid)

    def test_f10_in_help_window_quits(self):
        self.open_help()
        self.key("F10")
        self.assert_quits_with_success()

    def test_closing_help_hides_it_and_closing_main_quits(self):
        help_window = self.open_help()
        self.session.close_active_window()
        wait_until(lambda: not help_window.is_viewable(), 10, lambda: "help window still mapped")
        self.assertIsNone(self.markquill.poll(), self.session.output_of(self.markquill))

        # Still responsive, and the help window can come back.
        self.session.wait_for_active(self.main_window)
        help_window = self.open_help()
        self.session.switch_to(self.main_window)
        self.session.close_active_window()
        self.assert_quits_with_success()


class QtMenusInTheDesktopsLanguage(MarkquillCase):
    """Qt's own texts follow the locale the desktop starts the program in:
    Japanese under ja_JP, English under C. The edits' context menu shows it."""

    ACCESSIBLE = True
    # Undo, Redo, Cut, Copy, Paste, Delete, Select All, as a screen reader
    # reads them: without the shortcut after the tab and without the &.
    ITEMS = {"ja": ["元に戻す(U)", "やり直す(R)", "切り取り(T)", "コピー(C)", "貼り付け(P)", "削除",
                    "すべてを選択"],
             "en": ["Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"]}

    def start_markquill(self, env=None):
        self.menus = self.session.watch_popup_menus()
        return super().start_markquill(env)

    def test_edit_context_menu(self):
        # Qt may join the accessibility bus only after its window shows; a
        # menu shown before then tells no one.
        wait_until(lambda: self.session.accessible_widgets(self.markquill), 10,
                   lambda: "markquill is not on the accessibility bus")
        self.key("ctrl+Tab", "Tab", "Tab", "Tab", "Menu")  # HEADER, ComboBox1, ComboBox2, Edit1
        items = self.session.wait_for_popup_menu(self.menus, self.markquill)
        language = "ja" if self.session.env["LANG"].startswith("ja_") else "en"
        self.assertEqual([item.split("\t")[0] for item in items], self.ITEMS[language])


class ContentInsideClientArea(MarkquillCase):
    """Whatever the window manager's frame takes, every control of every
    page lies wholly inside the client area, as a screen reader reports
    their places. Each page is shown as a user shows it, with the TAG and
    CSS panels showing every input they have."""

    ACCESSIBLE = True

    # Names that must show on each page, so that an empty report fails.
    TITLE_PAGE = {"MARKQUILL", "XHTML作成支援ソフト"}
    HEADER_PAGE = {"文字コード", "Contents", "Index", "Active", "HEADER CLIP", "HEADER CLEAR"}
    TABLE_AND_FONT_SIZE = {"TAG", "枠幅", "表幅", "枠－枠間隔", "枠－文字間隔", "要約", "TAG CLIP",
                           "CSS", "orサイズ(pt)", "CSS CLEAR"}
    BACKGROUND_POSITION = {"横(px)", "縦(px)"}
    CLIPBOARD_PAGE = {"CLIPBOARD", "CLIPBOARD READ", "CLIPBOARD CLIP", "CLIPBOARD CLEAR"}

    def showing(self, names):
        """The main window's showing widgets, once every name is among them."""
        last = [[]]

        def shown():
            widgets = self.session.accessible_widgets(self.markquill)
            frame = next((w["path"] for w in widgets if w["role"] == "frame" and w["name"] == TITLE),
                         None)
            last[0] = [w for w in widgets if frame and w["path"].startswith(frame)]
            return names <= {w["name"] for w in last[0]} and last[0]

        return wait_until(shown, 10, lambda: f"not showing: {names - {w['name'] for w in last[0]}}")

    def assert_inside(self, names):
        settled_geometry(self.main_window)
        x, y, width, height = self.main_window.client_geometry()
        outside = []
        for widget in self.showing(names):
            left, top, w, h = widget["extents"]
            if left < x or top < y or left + w > x + width or top + h > y + height:
                outside.append(f"{widget['role']} {widget['name']!r} at {widget['extents']}")
        self.assertEqual(outside, [], f"client area {(x, y, width, height)}, "
                                      f"frame {self.main_window.frame_extents()}")

    def test_every_page(self):
        self.assert_inside(self.TITLE_PAGE)
        self.key("ctrl+Tab")
        self.assert_inside(self.HEADER_PAGE)

        # The TAG list, then past its edits and buttons to the CSS list.
        self.key("ctrl+Tab", "Tab")
        self.type("table")
        self.key(*["Tab"] * 11)
        self.type("font-size")
        self.assert_inside(self.TABLE_AND_FONT_SIZE)
        time.sleep(1)  # the list's type-ahead starts afresh
        self.type("background-position")
        self.assert_inside(self.BACKGROUND_POSITION)

        self.key("ctrl+Tab")
        self.assert_inside(self.CLIPBOARD_PAGE)


if __name__ == "__main__":
    unittest.main()
