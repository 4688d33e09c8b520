"""A private X server with a real window manager, and the tools to drive
markquill on it by keyboard and to read the clipboard from another process.

Used as a module by the tests and as a small command line:
    python3 xsession.py -- COMMAND [ARG...]
runs COMMAND on a fresh server and exits with its status.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TITLE = "XHTML作成支援ソフト「MARKQUILL for XHTML1.1 / CSS1」 Ver.2.02"
HELP_TITLE = "ヘルプ"

# Generous, since two suites may share the machine's two cores.
START_TIMEOUT = 20.0
STEP_TIMEOUT = 10.0
STOP_TIMEOUT = 5.0


def markquill_path():
    path = os.environ.get("MARKQUILL")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "..", "..", "build", "markquill")
    return os.path.abspath(path)


def _die_with_parent():
    # Should the test runner be killed (a ctest timeout), what it started
    # goes too instead of holding a display.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_until(condition, timeout, describe):
    """Polls condition() until it returns something true, and returns that.
    On timeout fails with describe(), which may report the last state."""
    deadline = time.monotonic() + timeout
    delay = 0.01
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise AssertionError(f"after {timeout:.0f} s: {describe()}")
        time.sleep(delay)
        delay = min(delay * 2, 0.1)


def stop_process(process, timeout=STOP_TIMEOUT):
    """Ends a process we started: terminate, then kill after the deadline."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout)
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


class Window:
    """An X client window as the window manager has placed it."""

    def __init__(self, session, wid):
        self.session = session
        self.wid = wid

    def __repr__(self):
        return f"Window(0x{self.wid:x})"

    def __eq__(self, other):
        return isinstance(other, Window) and other.wid == self.wid

    def __hash__(self):
        return self.wid

    def _xprop(self, *args):
        result = self.session.run(["xprop", "-id", str(self.wid), *args])
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""

    def property_numbers(self, name):
        """The property's values as numbers; [] when it is not set."""
        text = self._xprop("-notype", name)
        match = re.match(rf"{re.escape(name)}\s*=\s*(.*)", text.strip())
        if not match:
            return []
        return [int(value, 0) for value in match.group(1).split(",")]

    def property_text(self, name):
        """(type, raw bytes) of a text property; (None, b"") when not set."""
        text = self._xprop("-f", name, "8x", name).strip()
        match = re.match(rf"{re.escape(name)}\((\w+)\)\s*=\s*(.*)", text)
        if not match:
            return None, b""
        values = [value for value in match.group(2).split(",") if value.strip()]
        return match.group(1), bytes(int(value, 16) for value in values)

    def property_string(self, name):
        """A text property as Xlib decodes it for a UTF-8 locale, whatever its
        type (STRING, COMPOUND_TEXT, UTF8_STRING); None when not set."""
        text = self._xprop(name).strip()
        match = re.match(rf'{re.escape(name)}\(\w+\)\s*=\s*"(.*)"$', text, re.S)
        return match.group(1) if match else None

    def net_wm_state(self):
        text = self._xprop("-notype", "_NET_WM_STATE")
        match = re.match(r"_NET_WM_STATE\s*=\s*(.*)", text.strip())
        if not match:
            return set()
        return {atom.strip() for atom in match.group(1).split(",") if atom.strip()}

    def is_viewable(self):
        return "Map State: IsViewable" in self._xwininfo()

    def _xwininfo(self):
        result = self.session.run(["xwininfo", "-id", str(self.wid)])
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""

    def client_geometry(self):
        """(x, y, width, height) of the client area, on the screen."""
        info = self._xwininfo()

        def field(label):
            match = re.search(rf"{label}:\s*(-?\d+)", info)
            if not match:
                raise AssertionError(f"xwininfo for {self!r} lacks {label!r}:\n{info}")
            return int(match.group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's frame."""
        extents = self.property_numbers("_NET_FRAME_EXTENTS")
        return tuple(extents) if len(extents) == 4 else (0, 0, 0, 0)

    def outer_geometry(self):
        """(x, y, width, height) of the window with its frame."""
        x, y, width, height = self.client_geometry()
        left, right, top, bottom = self.frame_extents()
        return (x - left, y - top, width + left + right, height + top + bottom)


class XSession:
    """Xvfb on a display it picks itself, with openbox managing it."""

    def __init__(self, width=1280, height=800):
        self.screen = f"{width}x{height}x24"
        self.display = None
        self.env = None
        self._processes = []
        self._clipboard_servers = []
        self._runtime_dir = None
        self._log_dir = None

    # -- lifetime -------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self._runtime_dir = tempfile.mkdtemp(prefix="markquill-e2e-run-")
        os.chmod(self._runtime_dir, 0o700)
        self._log_dir = tempfile.mkdtemp(prefix="markquill-e2e-log-")
        self._start_xvfb()
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        # A UTF-8 locale, as a desktop has; xprop decodes titles by it.
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=self._runtime_dir,
                        QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self._start_openbox()

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            # Without -noreset the server resets when its last client leaves,
            # and drops a client that is connecting at that moment: the
            # window manager, after a probe, or anything after markquill quit.
            xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                self.screen, "-nolisten", "tcp", "-noreset"],
                               name="xvfb", env=os.environ, pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + START_TIMEOUT
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or xvfb.poll() is not None:
                    raise RuntimeError(f"Xvfb reported no display: {self._log('xvfb')}")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        raise RuntimeError(f"Xvfb closed its display fd: {self._log('xvfb')}")
                    number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _start_openbox(self):
        openbox = self._spawn(["openbox", "--sm-disable",
                               "--config-file", "/etc/xdg/openbox/rc.xml"], name="openbox")

        def managing():
            if openbox.poll() is not None:
                raise RuntimeError(f"openbox ended: {self._log('openbox')}\n"
                                   f"Xvfb: {self._log('xvfb')}")
            root = self.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"])
            return b"window id #" in root.stdout

        wait_until(managing, START_TIMEOUT, lambda: "openbox did not take the screen")

    def close(self):
        for server in self._clipboard_servers:
            stop_process(server)
        self._clipboard_servers.clear()
        # Clients first, the window manager next, the server last.
        for process in reversed(self._processes):
            stop_process(process)
        self._processes.clear()
        for folder in (self._runtime_dir, self._log_dir):
            if folder:
                shutil.rmtree(folder, ignore_errors=True)
        self._runtime_dir = self._log_dir = None

    # -- processes ------------------------------------------------------

    def _spawn(self, args, name, env=None, **kwargs):
        """Starts a tracked process whose output goes to a log file."""
        log = open(os.path.join(self._log_dir, name + ".log"), "ab")
        try:
            process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=subprocess.STDOUT,
                                       preexec_fn=_die_with_parent, **kwargs)
        finally:
            log.close()
        process.log_name = name
        self._processes.append(process)
        return process

    def _log(self, name):
        try:
            with open(os.path.join(self._log_dir, name + ".log"), "rb") as log:
                return log.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def output_of(self, process):
        """What a process started by start() has written so far."""
        return self._log(process.log_name)

    def start(self, args, name=None):
        return self._spawn(args, name=name or os.path.basename(args[0]) + str(len(self._processes)))

    def run(self, args, timeout=STEP_TIMEOUT):
        """Runs a short command on this display and waits for it."""
        return subprocess.run(args, env=self.env, capture_output=True, timeout=timeout,
                              check=False)

    # -- markquill ------------------------------------------------------

    def start_markquill(self):
        """Starts markquill and returns (process, main window) once the main
        window is mapped and has the keyboard focus."""
        process = self.start([markquill_path()], name="markquill")
        window = self.wait_for_window(process, TITLE, START_TIMEOUT)
        self.wait_for_active(window)
        return process, window

    def windows_of(self, process, title=None):
        """The mapped client windows of a process, optionally by exact title."""
        result = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)])
        windows = [Window(self, int(line)) for line in result.stdout.split()]
        if title is not None:
            expected = title.encode()
            windows = [w for w in windows if w.property_text("_NET_WM_NAME")[1] == expected]
        return windows

    def wait_for_window(self, process, title, timeout=STEP_TIMEOUT):
        def mapped():
            if process.poll() is not None:
                raise AssertionError(f"{process.args[0]} ended with {process.returncode}:\n"
                                     f"{self.output_of(process)}")
            windows = [w for w in self.windows_of(process, title) if w.is_viewable()]
            return windows[0] if windows else None

        return wait_until(mapped, timeout, lambda: f"no mapped window titled {title!r}")

    def active_window(self):
        result = self.run(["xdotool", "getactivewindow"])
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def wait_for_active(self, window, timeout=STEP_TIMEOUT):
        wait_until(lambda: self.active_window() == window.wid, timeout,
                   lambda: f"{window!r} is not active; active: {self.active_window()!r}")

    def wait_for_exit(self, process, timeout=STEP_TIMEOUT):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{process.args[0]} still runs after {timeout:.0f} s")

    # -- keyboard -------------------------------------------------------

    def key(self, *keys):
        """Presses key chords in turn, as xdotool names them (ctrl+shift+Tab)."""
        result = self.run(["xdotool", "key", "--clearmodifiers", "--delay", "40", *keys])
        if result.returncode != 0:
            raise AssertionError(f"xdotool key {keys}: {result.stderr!r}")

    def type(self, text):
        result = self.run(["xdotool", "type", "--clearmodifiers", "--delay", "20", text])
        if result.returncode != 0:
            raise AssertionError(f"xdotool type {text!r}: {result.stderr!r}")

    # -- clipboard ------------------------------------------------------

    def clipboard_set(self, data, target="UTF8_STRING"):
        """Makes an xclip process own the clipboard with data, and returns
        it; it serves until another client takes the clipboard."""
        server = subprocess.Popen(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        self._clipboard_servers.append(server)
        server.stdin.write(data)
        server.stdin.close()
        self.wait_for_clipboard(data, target=target)
        return server

    def clipboard_get(self, target="UTF8_STRING"):
        """(exit status, bytes) of xclip reading the clipboard."""
        result = self.run(["xclip", "-selection", "clipboard", "-o", "-t", target])
        return result.returncode, result.stdout

    def wait_for_clipboard(self, expected, timeout=STEP_TIMEOUT, target="UTF8_STRING"):
        last = [None]

        def holds():
            last[0] = self.clipboard_get(target)
            return last[0] == (0, expected)

        def describe():
            status, actual = last[0]
            return (f"clipboard ({target}) does not hold the expected text\n"
                    f"expected: {expected.decode('utf-8', 'replace')!r}\n"
                    f"actual:   {actual.decode('utf-8', 'replace')!r} (xclip status {status})")

        wait_until(holds, timeout, describe)


class MarkquillCase(unittest.TestCase):
    """Each test gets its own X server, window manager and markquill."""

    def setUp(self):
        self.session = XSession()
        self.session.__enter__()
        self.addCleanup(self.session.close)
        self.markquill, self.main_window = self.session.start_markquill()

    def key(self, *keys):
        self.session.key(*keys)

    def type(self, text):
        self.session.type(text)

    def wait_for_keys_handled(self):
        """Returns once every key sent so far has been handled: keys are
        handled in order, and the stay-on-top toggle (View, item F) shows
        on the window. Each call flips stay-on-top."""
        window = self.main_window
        above = "_NET_WM_STATE_ABOVE" in window.net_wm_state()
        self.key("alt+v", "f")
        wait_until(lambda: ("_NET_WM_STATE_ABOVE" in window.net_wm_state()) != above, 10,
                   lambda: "the stay-on-top toggle sent after the keys was not handled")

    def assert_quits_with_success(self):
        status = self.session.wait_for_exit(self.markquill)
        self.assertEqual(status, 0, self.session.output_of(self.markquill))
        self.assertEqual(self.session.windows_of(self.markquill), [])


def main(argv):
    if "--" not in argv:
        print(f"usage: {argv[0]} -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    command = argv[argv.index("--") + 1:]
    with XSession() as session:
        process = subprocess.Popen(command, env=session.env)
        try:
            return process.wait()
        except KeyboardInterrupt:
            process.send_signal(signal.SIGINT)
            return process.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
