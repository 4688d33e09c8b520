"""The main window and the help window as the window manager sees them."""

import unittest

from xsession import HELP_TITLE, TITLE, MarkquillCase, wait_until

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

    def test_outer_frame_at_top_left_800_by_164(self):
        self.assertEqual(self.main_window.outer_geometry(), (0, 0, 800, 164),
                         f"frame extents {self.main_window.frame_extents()}")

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
        for above in (False, True):
            self.toggle_and_wait(above)
            self.assertTrue(window.is_viewable())
            self.assertEqual(window.outer_geometry(), (0, 0, 800, 164))
            self.session.wait_for_active(window)


class HelpWindow(MarkquillCase):
    def open_help(self):
        self.key("F1")
        help_window = self.session.wait_for_window(self.markquill, HELP_TITLE)
        self.session.wait_for_active(help_window)
        return help_window

    def assert_help_unchanged(self, help_window):
        self.assertEqual(self.session.windows_of(self.markquill, HELP_TITLE), [help_window])
        self.assertEqual(help_window.outer_geometry()[:2], (92, 168))

    def test_opens_below_main_window_once(self):
        help_window = self.open_help()
        self.assertEqual(help_window.outer_geometry()[:2], (92, 168))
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
        self.key("alt+Tab")
        self.session.wait_for_active(self.main_window)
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
        self.key("alt+F4")  # openbox closes the active window
        wait_until(lambda: not help_window.is_viewable(), 10, lambda: "help window still mapped")
        self.assertIsNone(self.markquill.poll(), self.session.output_of(self.markquill))

        # Still responsive, and the help window can come back.
        self.session.wait_for_active(self.main_window)
        help_window = self.open_help()
        self.key("alt+Tab")
        self.session.wait_for_active(self.main_window)
        self.key("alt+F4")
        self.assert_quits_with_success()


if __name__ == "__main__":
    unittest.main()
