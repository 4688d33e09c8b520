"""The platform markquill runs on in a Wayland session, as GNOME and KDE
start programs (DISPLAY, WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland all
set): X11 through the compositor's XWayland, unless the user chose a
platform. No key can be sent to a native Wayland client of a headless
compositor, so there it is a smoke test: the window maps and the program
keeps running until it is stopped."""

import time
import unittest

from xsession import TITLE, XSession, markquill_path, stop_process, wait_until

# Qt's own log of the Wayland connection; the compositor activates only a
# mapped window.
WAYLAND_LOG = {"QT_LOGGING_RULES": "qt.qpa.wayland.debug=true"}
ACTIVATED = "Received xdg_toplevel.configure with"


class PlatformChoice(unittest.TestCase):
    def setUp(self):
        self.session = XSession()
        self.session.__enter__()
        self.addCleanup(self.session.close)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.assertIn(name, self.session.env)
        self.assertEqual(self.session.env.get("XDG_SESSION_TYPE"), "wayland")

    def test_runs_through_xwayland(self):
        process = self.session.start([markquill_path()], name="markquill",
                                     env={**self.session.env, **WAYLAND_LOG})
        window = self.session.wait_for_window(process, TITLE, 20)
        self.assertTrue(window.is_viewable())
        self.assertNotIn(ACTIVATED, self.session.output_of(process))

    def test_users_choice_of_wayland_wins(self):
        for how, args, env in [("QT_QPA_PLATFORM", [], {"QT_QPA_PLATFORM": "wayland"}),
                               ("-platform", ["-platform", "wayland"], {})]:
            with self.subTest(how):
                process = self.session.start([markquill_path(), *args], name=f"markquill {how}",
                                             env={**self.session.env, **WAYLAND_LOG, **env})
                wait_until(lambda: self.active_on_wayland(process), 20,
                           lambda: f"no active Wayland window:\n{self.session.output_of(process)}")
                self.assertEqual(self.session.windows_of(process), [])
                time.sleep(1)
                self.assertIsNone(process.poll(), self.session.output_of(process))
                stop_process(process)

    def active_on_wayland(self, process):
        if process.poll() is not None:
            raise AssertionError(f"ended with {process.returncode}:\n"
                                 f"{self.session.output_of(process)}")
        return any(ACTIVATED in line and "WindowActive" in line
                   for line in self.session.output_of(process).splitlines())


if __name__ == "__main__":
    unittest.main()
