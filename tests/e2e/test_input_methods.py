"""Japanese typed through real input methods, with real key presses and
clicks, read back from the clipboard: fcitx5 and IBus, each with mozc.

mozc's server refuses to run as root, so as root the input method, its
session bus and markquill run as nobody, in a home of their own."""

import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest

from xsession import START_TIMEOUT, STEP_TIMEOUT, TITLE, XSession, desktop_kind, header, markquill_path, \
    stop_process, wait_until

# AT-SPI's role names as Debian 12 and Debian 13 report them.
ROLES = {"text": ("text", "entry"), "push button": ("push button", "button")}
HERE = os.path.dirname(os.path.abspath(__file__))


class User:
    """Who runs the input method and markquill: this user, or nobody for root."""

    def __init__(self, session):
        self.session = session
        self.prefix = []
        self.owner = None
        self.home = tempfile.mkdtemp(prefix="markquill-e2e-home-")
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.owner = (nobody.pw_uid, nobody.pw_gid)
            # A change of user clears the signal on the parent's end: it is
            # set again, so that nothing outlives a killed test.
            self.prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                           "--clear-groups", "--pdeathsig=TERM", "--"]
            self.give(self.home)
        self.env = {name: value for name, value in session.env.items()
                    if name not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY")}
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_RUNTIME_DIR=self.make_dir("run"))
        if "XAUTHORITY" in session.env:
            # The compositor's authority file is in the session's private folder.
            authority = os.path.join(self.home, ".Xauthority")
            shutil.copy(session.env["XAUTHORITY"], authority)
            self.give(authority)
            self.env["XAUTHORITY"] = authority
        # A session bus of the user's own: fcitx5's clients reach it there,
        # and so does the accessibility bus that tells where the edits are.
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], "user-bus")
        address = wait_until(lambda: re.match(r"(.+)\n", session.output_of(bus)), START_TIMEOUT,
                             lambda: f"the user's bus did not start: {session.output_of(bus)}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.group(1)

    def give(self, path):
        if self.owner:
            os.chown(path, *self.owner)

    def make_dir(self, *parts):
        path = self.home
        for part in parts:
            path = os.path.join(path, part)
            if not os.path.isdir(path):
                os.mkdir(path, 0o700)
                self.give(path)
        return path

    def write(self, relative, text):
        path = os.path.join(self.home, relative)
        self.make_dir(*os.path.dirname(relative).split(os.sep))
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        self.give(path)

    def start(self, args, name, env=None, **popen):
        return self.session.start(self.prefix + args, name=name, env={**self.env, **(env or {})},
                                  **popen)

    def run(self, args, timeout=STEP_TIMEOUT):
        return subprocess.run(self.prefix + args, env=self.env, capture_output=True,
                              timeout=timeout, check=False)

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)


def missing(*paths):
    return [path for path in paths if not (shutil.which(path) or os.path.exists(path))]


class InputMethodCase(unittest.TestCase):
    """One desktop with the class's keyboard, the user's bus with the
    accessibility bus and the input method with mozc for the class; a
    markquill of its own for each test, started on the TITLE page with the
    focus on the tab bar."""

    FRAMEWORK = MODULE = None
    NEEDS = ()
    # The key that turns Japanese on and off, and whether it is on as
    # markquill starts.
    TOGGLE = None
    STARTS_JAPANESE = False
    # The display's keyboard, model and layout as setxkbmap names them.
    KEYBOARD = ("pc105", "us")

    @classmethod
    def setUpClass(cls):
        absent = missing(*cls.NEEDS)
        if absent:
            raise unittest.SkipTest(f"{cls.FRAMEWORK} with mozc is not installed (no "
                                    f"{', '.join(absent)}): scripts/install-deps --tests installs it")
        cls.session = XSession()
        cls.session.__enter__()
        try:
            cls.user = User(cls.session)
        except BaseException:
            cls.session.close()
            raise
        # The user's home goes once its processes have ended with the session.
        cls.addClassCleanup(cls.user.close)
        cls.addClassCleanup(cls.session.close)
        model, layout = cls.KEYBOARD
        result = cls.session.run(["setxkbmap", "-model", model, "-layout", layout])
        if result.returncode != 0:
            raise AssertionError(f"setxkbmap {layout}: {result.stderr!r}")
        launcher = cls.user.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                  "at-spi-bus-launcher")
        wait_until(lambda: launcher.poll() is None and cls.user.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"]).returncode == 0,
            START_TIMEOUT, lambda: "the accessibility bus did not start")
        cls.start_input_method()
        # Copies the user can run wherever the tree is, /root too.
        cls.markquill_copy = os.path.join(cls.user.home, "markquill")
        cls.extents_copy = os.path.join(cls.user.home, "accessible_extents.py")
        for source, copy in ((markquill_path(), cls.markquill_copy),
                             (os.path.join(HERE, "accessible_extents.py"), cls.extents_copy)):
            shutil.copy(source, copy)
            cls.user.give(copy)

    def start_markquill(self):
        self.markquill = self.user.start(
            [self.markquill_copy], "markquill",
            env={"QT_IM_MODULE": self.MODULE, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                 "QT_LOGGING_RULES": "qt.qpa.input.methods.debug=true"})
        window = self.session.wait_for_window(self.markquill, TITLE, START_TIMEOUT)
        self.session.wait_for_active(window)
        self.japanese = self.STARTS_JAPANESE

    def run_cases(self, cases, run):
        """Runs each case on a markquill of its own, and checks that the
        keys went in on the class's keyboard: fcitx5 sets the layout of its
        profile over the display's."""
        for case in cases:
            with self.subTest(case[0]):
                self.start_markquill()
                try:
                    run(*case[1:])
                finally:
                    stop_process(self.markquill)
                self.assertEqual(self.keyboard(), self.KEYBOARD, "the display's keyboard")

    def steps(self, steps):
        for step, *args in steps:
            getattr(self, step)(*args)

    # -- driving ----------------------------------------------------------

    def key(self, *keys):
        self.session.key(*keys)

    def type(self, text):
        """Types text and returns once the input method has answered each key."""
        self.await_composition(lambda: self.session.type(text), len(text), None)

    def keyboard(self):
        """(model, layout) of the display's keyboard."""
        query = self.session.run(["setxkbmap", "-query"]).stdout.decode()
        return tuple(re.search(rf"^{field}:\s*(\S+)", query, re.M).group(1)
                     for field in ("model", "layout"))

    def widgets(self):
        """What a screen reader sees of markquill's showing widgets; None
        while the accessibility bus does not answer."""
        result = self.user.run(["/usr/bin/python3", self.extents_copy, str(self.markquill.pid)],
                               timeout=30)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def widget(self, name, role, focused=False):
        """The showing widget named name, once it has the focus if focused."""
        last = [[]]

        def found():
            last[0] = self.widgets() or []
            return next((w for w in last[0] if w["name"] == name and w["role"] in ROLES[role]
                         and (w["focused"] or not focused)), None)

        return wait_until(found, STEP_TIMEOUT, lambda: (
            f"no showing {role} named {name!r}{' with the focus' if focused else ''} among "
            f"{[w['name'] for w in last[0]]}; the focus in "
            f"{[(w['role'], w['name']) for w in last[0] if w['focused']]}"))

    def click(self, name, role="text"):
        """Clicks the middle of a widget; an edit, once it has the focus."""
        x, y, width, height = self.widget(name, role)["extents"]
        self.session.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2),
                          "click", "1"])
        if role == "text":
            self.widget(name, role, focused=True)

    def where(self):
        """Every showing widget's role and name, and whether it has the focus:
        another page, the focus elsewhere or an open menu all change it."""
        widgets = wait_until(self.widgets, STEP_TIMEOUT,
                             lambda: "the accessibility bus did not answer")
        return sorted((w["role"], w["name"], w["focused"]) for w in widgets)

    def compose(self, romaji, shown):
        """Types romaji with Japanese on, and returns once the edit shows the
        composition shown."""
        keys = [] if self.japanese else [self.TOGGLE]
        self.japanese = True

        def send():
            if keys:
                self.key(*keys)
            self.session.type(romaji)

        self.await_composition(send, len(keys) + len(romaji), shown)

    def press(self, key, shown=None):
        """Presses a key that the input method may take, and returns once it
        has answered it (and shows the composition shown, where given) and
        markquill shows what it showed before: no other page, no menu, the
        focus where it was."""
        before = self.where()
        self.await_composition(lambda: self.key(key), 1, shown)
        if key == self.TOGGLE:
            self.japanese = not self.japanese
        after = self.where()
        if after != before:
            self.fail(f"after {key} markquill shows {sorted(set(after) - set(before))} in place "
                      f"of {sorted(set(before) - set(after))}")

    def switch_japanese(self, on):
        if self.japanese != on:
            self.press(self.TOGGLE)

    def clip(self, button, expected):
        self.click(button, "push button")
        self.session.wait_for_clipboard(expected.encode())

    # -- the cases ----------------------------------------------------------

    def test_header_fields(self):
        # (what, first field, steps, fields expected in the header)
        cases = [
            ("hiragana, Return", "タイトル",
             [("compose", "nihongo", "にほんご"), ("key", "Return")], {"title": "にほんご"}),
            ("kanji, Space and Return", "概要",
             [("compose", "nihongo", "にほんご"), ("key", "space", "Return")],
             {"description": "日本語"}),
            ("Backspace in the composition", "キーワード",
             [("compose", "nihongoo", "にほんごお"), ("key", "BackSpace", "Return")],
             {"keyword": "にほんご"}),
            ("a click into another edit while composing", "キーワード",
             [("compose", "nihongo", "にほんご"), ("click", "CSS参照先")], {"keyword": "にほんご"}),
            # mozc takes Tab while composing, for its prediction, and the
            # focus stays.
            ("Tab while composing", "キーワード",
             [("compose", "nihongo", "にほんご"), ("key", "Tab")], {"keyword": "日本語"}),
            ("CLIP clicked while composing", "タイトル",
             [("compose", "nihongo", "にほんご")], {"title": "にほんご"}),
            ("CLEAR clicked while composing", "タイトル",
             [("compose", "nihongo", "にほんご"), ("click", "HEADER CLEAR", "push button")], {}),
            ("Ctrl+Tab to another page and back while composing", "キーワード",
             [("compose", "nihongo", "にほんご"), ("key", "ctrl+Tab"), ("key", "ctrl+shift+Tab")],
             {"keyword": "にほんご"}),
        ]

        def run(field, steps, fields):
            self.key("ctrl+Tab")  # HEADER
            self.click(field)
            self.steps(steps)
            self.clip("HEADER CLIP", header(**fields))

        self.run_cases(cases, run)

    def test_tag_and_css_edits(self):
        # (what, steps after picking td and font-family, TAG's text, CSS's text)
        # The click goes to an edit above the one composing: under openbox
        # IBus's mozc shows its candidates in a window of its own below the
        # composition, over the edits there, once it has words learnt.
        cases = [
            ("a click from Id into Class while composing",
             [("click", "Id"), ("compose", "nihongo", "にほんご"), ("click", "Class")],
             '<td id="にほんご"></td>', "font-family: "),
            ("a click from the CSS value into Class while composing",
             [("click", "名前"), ("compose", "nihongo", "にほんご"), ("key", "space"),
              ("click", "Class")],
             "<td></td>", "font-family: 日本語"),
        ]

        def run(steps, tag, css):
            self.key("ctrl+Tab", "ctrl+Tab", "Tab")  # TAG/CSS, the element list
            self.session.type("td")
            # Class, Id, Style, the two edits td shows, CLIP, CLEAR, then the
            # CSS property list.
            self.key(*["Tab"] * 8)
            self.session.type("font-family")
            self.steps(steps)
            self.clip("TAG CLIP", tag)
            self.key("ctrl+shift+Tab")  # CLIP showed the CLIPBOARD page
            self.clip("CSS CLIP", css)

        self.run_cases(cases, run)

    def test_clipboard_view_keeps_every_line_break(self):
        def run():
            self.session.clipboard_set(b"one\ntwo\rthree\r\nfour\n")
            self.key("ctrl+shift+Tab", "Tab")  # CLIPBOARD, which reads; the view
            self.key("Down", "Down", "Right", "Right")
            self.steps([("compose", "nihongo", "にほんご"), ("key", "space", "Return")])
            self.clip("CLIPBOARD CLIP", "one\ntwo\rth日本語ree\r\nfour\n")

        self.run_cases([("a conversion in the middle line",)], run)


class IBus(InputMethodCase):
    """GNOME's framework. IBus's mozc starts in direct input, and
    Zenkaku_Hankaku switches Japanese on and off for every program at once;
    so that each test starts the same, mozc starts here with Japanese on."""

    FRAMEWORK = "IBus"
    NEEDS = ("ibus-daemon", "ibus", "/usr/share/ibus/component/mozc.xml")
    MODULE = "ibus"
    TOGGLE = "Zenkaku_Hankaku"
    STARTS_JAPANESE = True

    @classmethod
    def start_input_method(cls):
        cls.user.write(".config/mozc/ibus_config.textproto", "\n".join([
            "engines {", '  name : "mozc-jp"', '  longname : "Mozc"', '  layout : "default"',
            '  layout_variant : ""', '  layout_option : ""', "  rank : 80", "}",
            "active_on_launch: True", ""]))
        # A process group of its own, which the engine and mozc's server
        # join, so that they end with it.
        daemon = cls.user.start(["ibus-daemon", "--panel=disable", "--emoji-extension=disable"],
                                "ibus-daemon", start_new_session=True)
        daemon.group = True

        # `ibus engine NAME` may report a failure although the engine
        # switched: the engine read back tells.
        def switched():
            if daemon.poll() is not None:
                raise AssertionError(f"ibus-daemon ended: {cls.session.output_of(daemon)}")
            cls.user.run(["ibus", "engine", "mozc-jp"])
            return cls.user.run(["ibus", "engine"]).stdout.strip() == b"mozc-jp"

        wait_until(switched, START_TIMEOUT, lambda: "IBus did not switch to mozc")

    def await_composition(self, send, keys, shown):
        # Qt's IBus support logs each key event, pressed and released, once
        # IBus has answered it; IBus sends the composition before its answer.
        def answered():
            log = self.session.output_of(self.markquill)
            return log.count("filterEventFinished return") + log.count("filterEvent return")

        before = answered()
        send()
        wait_until(lambda: answered() >= before + 2 * keys, STEP_TIMEOUT,
                   lambda: f"IBus answered {answered() - before} of {2 * keys} key events")


class Fcitx5(InputMethodCase):
    """fcitx5 with mozc in its input method group, after the keyboard of the
    display's layout; Ctrl+Space turns Japanese on and off in each program
    of its own."""

    FRAMEWORK = "fcitx5"
    NEEDS = ("fcitx5", "fcitx5-remote", "/usr/share/fcitx5/addon/mozc.conf")
    MODULE = "fcitx"
    TOGGLE = "ctrl+space"

    @classmethod
    def start_input_method(cls):
        layout = cls.KEYBOARD[1]
        cls.user.write(".config/fcitx5/profile", "\n".join([
            "[Groups/0]", "Name=Default", f"Default Layout={layout}", "DefaultIM=mozc", "",
            "[Groups/0/Items/0]", f"Name=keyboard-{layout}", "Layout=", "",
            "[Groups/0/Items/1]", "Name=mozc", "Layout=", "",
            "[GroupOrder]", "0=Default", ""]))
        daemon = cls.user.start(["fcitx5"], "fcitx5", start_new_session=True)
        daemon.group = True

        def ready():
            if daemon.poll() is not None:
                raise AssertionError(f"fcitx5 ended: {cls.session.output_of(daemon)}")
            return cls.user.run(["fcitx5-remote"]).returncode == 0

        wait_until(ready, START_TIMEOUT, lambda: "fcitx5 did not start")
        # What fcitx5 sends markquill, to know when a composition is shown,
        # and its answers to markquill's keys.
        cls.monitor = cls.user.start(
            ["dbus-monitor", "--session",
             "type='signal',interface='org.fcitx.Fcitx.InputContext1',"
             "member='UpdateFormattedPreedit'",
             *(f"type='method_call',interface='org.fcitx.Fcitx.InputContext1',member='{member}'"
               for member in ("ProcessKeyEvent", "ProcessKeyEventBatch")),
             "type='method_return'"],
            "fcitx5-preedits")

    def answered(self):
        """How many key events fcitx5 has answered."""
        log = self.session.output_of(self.monitor)
        asked = re.findall(r"^method call .* sender=(\S+) .* serial=(\d+) .*member=ProcessKeyEvent",
                           log, re.M)
        answers = re.findall(r"^method return .* destination=(\S+) serial=\d+ reply_serial=(\d+)",
                             log, re.M)
        return len(set(asked) & set(answers))

    def await_composition(self, send, keys, shown):
        before = len(self.session.output_of(self.monitor))
        answered = self.answered()
        send()
        wait_until(lambda: self.answered() >= answered + 2 * keys, STEP_TIMEOUT,
                   lambda: f"fcitx5 answered {self.answered() - answered} of {2 * keys} key events")
        if shown is not None:
            wait_until(lambda: f'string "{shown}"' in self.session.output_of(self.monitor)[before:],
                       STEP_TIMEOUT, lambda: f"fcitx5 did not show {shown!r}")


class Jp106:
    """A JIS keyboard, as Japanese users have: 半角/全角 turns Japanese on
    and off, 変換 converts the composition and 無変換 turns it to katakana,
    and none of them is markquill's. Mixed into a framework's class."""

    KEYBOARD = ("jp106", "jp")
    TOGGLE = "Zenkaku_Hankaku"

    def test_jp106_keys(self):
        # (what, field on the HEADER page, steps, fields expected in the header)
        cases = [
            ("半角/全角 off and on again between compositions", "タイトル",
             [("switch_japanese", True), ("compose", "nihongo", "にほんご"), ("key", "Return"),
              ("switch_japanese", False), ("type", "go"), ("switch_japanese", True),
              ("compose", "ni", "に"), ("key", "Return")],
             {"title": "にほんごgoに"}),
            ("変換 converts", "概要",
             [("switch_japanese", True), ("compose", "nihon", "にほｎ"), ("press", "Henkan", "日本"),
              ("key", "Return")],
             {"description": "日本"}),
            ("無変換 turns the composition to katakana", "キーワード",
             [("switch_japanese", True), ("compose", "nihon", "にほｎ"),
              ("press", "Muhenkan", "ニホン"), ("key", "Return")],
             {"keyword": "ニホン"}),
            # With Japanese off the keys reach markquill itself.
            ("変換 and 無変換 with Japanese off", "タイトル",
             [("switch_japanese", False), ("press", "Henkan"), ("press", "Muhenkan"),
              ("type", "ok")],
             {"title": "ok"}),
        ]

        def run(field, steps, fields):
            self.key("ctrl+Tab")  # HEADER
            self.click(field)
            self.steps(steps)
            # IBus's Japanese is on or off for every program at once: the
            # next case starts with it as this one did. CLIP takes the focus
            # from the edit, and with it the input method.
            self.switch_japanese(self.STARTS_JAPANESE)
            self.clip("HEADER CLIP", header(**fields))

        self.run_cases(cases, run)


class IBusJp106(Jp106, IBus):
    pass


class Fcitx5Jp106(Jp106, Fcitx5):
    pass


def load_tests(loader, tests, pattern):
    """GNOME's compositor gets GNOME's pairing, IBus; openbox gets both. The
    JIS keyboard's cases, alone on a display of their own, run under both
    everywhere: each desktop takes the keyboard its own way."""
    classes = [IBus, Fcitx5] if desktop_kind() == "openbox" else [IBus]
    suite = unittest.TestSuite()
    for case in classes:
        suite.addTests(loader.loadTestsFromTestCase(case))
    for case in (IBusJp106, Fcitx5Jp106):
        suite.addTests(case(name) for name in loader.getTestCaseNames(Jp106))
    return suite


if __name__ == "__main__":
    unittest.main()
