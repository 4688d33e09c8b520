"""A private X server with a real window manager, and the tools to drive
markquill on it by keyboard and to read the clipboard from another process.

Used as a module by the tests and as a small command line:
    python3 xsession.py -- COMMAND [ARG...]
runs COMMAND on a fresh server and exits with its status.
"""

import ctypes
import glob
import json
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


def header(description="", keyword="", stylesheet="", title=""):
    """The HEADER page's text with these fields set and the rest as started."""
    lines = [
        '<?xml version="1.0" encoding="SHIFT_JIS"?>',
        '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN"',
        '   "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">',
        '<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="ja">',
        '<head>',
        '  <meta http-equiv="Content-Type" content="text/html; charset=SHIFT_JIS" />',
        '  <meta http-equiv="Content-Style-Type" content="text/css" />',
    ]
    if description:
        lines.append(f'  <meta name="description" content="{description}" />')
    if keyword:
        lines.append(f'  <meta name="keyword" content="{keyword}" />')
    lines.append('  <meta name="generator" content="MARKQUILL for XHTML1.1/CSS1 Ver.2.01" />')
    if stylesheet:
        lines.append(f'  <link rel="stylesheet" href="{stylesheet}" />')
    lines += [f'  <title>{title}</title>', '  <style type="text/css">', '  <!--', '  -->',
              '  </style>', '</head>', '', '<body>', '', '</body>', '</html>']
    return "".join(line + "\r\n" for line in lines)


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


def peer_path():
    """tests/e2e/clipboard_peer.cpp, built: the other clients on the clipboard."""
    path = os.environ.get("CLIPBOARD_PEER")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "..", "..", "build", "tests", "clipboard_peer")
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


def signal_process(process, number):
    """Signals a process we started, or its whole group when it leads one."""
    try:
        if getattr(process, "group", False):
            os.killpg(process.pid, number)
        else:
            process.send_signal(number)
    except ProcessLookupError:
        pass


def stop_process(process, timeout=STOP_TIMEOUT):
    """Ends a process we started: terminate, then kill after the deadline."""
    if process.poll() is None or getattr(process, "group", False):
        signal_process(process, signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            signal_process(process, signal.SIGKILL)
            process.wait(timeout)
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


def _ensure_x_socket_folder():
    """A booted system has the X socket folder, world-writable and sticky
    (systemd-tmpfiles, x11-common); a fresh container may not. GNOME's
    compositor then makes it itself, under the umask, and refuses it."""
    path = "/tmp/.X11-unix"
    os.makedirs(path, exist_ok=True)
    if os.stat(path).st_mode & 0o7777 != 0o1777 and os.stat(path).st_uid == os.getuid():
        os.chmod(path, 0o1777)


def _read_until_newline(fd, alive, describe):
    """A line written to a pipe by a process being started, without its
    newline; fails with describe() when the process ends first."""
    data = b""
    deadline = time.monotonic() + START_TIMEOUT
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not alive():
            raise RuntimeError(describe())
        ready, _, _ = select.select([fd], [], [], min(left, 0.1))
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(describe())
            data += chunk
    return data.decode().strip()


def _read_line(path):
    try:
        with open(path, encoding="ascii") as file:
            line = file.readline()
    except OSError:
        return None
    return line.strip() if line.endswith("\n") else None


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


DESKTOPS = ("openbox", "mutter", "kwin")
# A desktop's locale is UTF-8; xprop decodes titles by it.
DEFAULT_LOCALE = "C.UTF-8"


def desktop_kind():
    """The desktop the suites run under: MARKQUILL_DESKTOP, openbox by default."""
    kind = os.environ.get("MARKQUILL_DESKTOP", "openbox")
    if kind not in DESKTOPS:
        raise ValueError(f"MARKQUILL_DESKTOP={kind!r}: one of {', '.join(DESKTOPS)}")
    return kind


def session_locale():
    """The locale of the desktop and markquill: MARKQUILL_LOCALE, C.UTF-8 by
    default. Fails where the C library lacks it: everything would run under
    C instead, its text ASCII."""
    name = os.environ.get("MARKQUILL_LOCALE") or DEFAULT_LOCALE
    result = subprocess.run(["locale", "charmap"], env={"LC_ALL": name}, capture_output=True,
                            timeout=STEP_TIMEOUT, check=False)
    if result.stdout.strip() != b"UTF-8":
        raise RuntimeError(f"the locale {name} is not generated here "
                           f"(scripts/install-deps --tests generates ja_JP.UTF-8): "
                           f"{result.stderr.decode('utf-8', 'replace').strip()}")
    return name


class XSession:
    """A private desktop with a session bus, on an X display it picks itself:
    - openbox: Xvfb with openbox managing it;
    - mutter: GNOME's compositor, headless, with its XWayland, the
      environment as a GNOME Wayland session sets it;
    - kwin: KDE's compositor, likewise."""

    def __init__(self, kind=None, width=1280, height=800):
        self.kind = kind or desktop_kind()
        self.width, self.height = width, height
        self.display = None
        # The file of the cookie that lets a client in, as XAUTHORITY names it.
        self.authority = None
        self.env = None
        self._processes = []
        self._runtime_dir = None
        self._log_dir = None
        self._display_server = None
        self._desktop = None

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
        self.env = dict(os.environ)
        # LANGUAGE would pick Qt's language before the locale does.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                     "XDG_SESSION_TYPE", "MARKQUILL_DESKTOP", "MARKQUILL_LOCALE", "LANGUAGE"):
            self.env.pop(name, None)
        locale = session_locale()
        self.env.update(XDG_RUNTIME_DIR=self._runtime_dir, LANG=locale, LC_ALL=locale)
        _ensure_x_socket_folder()
        if self.kind == "openbox":
            self._display_server = self._start_xvfb()
            self.env.update(DISPLAY=self.display, XAUTHORITY=self.authority)
            # openbox drops a window mapped while it is still starting, after
            # it has claimed the screen; it runs the --startup command once it
            # manages windows.
            started = os.path.join(self._runtime_dir, "openbox-started")
            self._desktop = self._start_in_session_bus(
                ["openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml",
                 "--startup", f"touch {started}"], "openbox")
            wait_until(lambda: self._ended() or os.path.exists(started), START_TIMEOUT,
                       lambda: f"openbox did not start: {self._log('openbox')}")
        elif self.kind == "mutter":
            wayland = "wayland-markquill"
            self._desktop = self._display_server = self._start_in_session_bus(
                ["mutter", "--wayland", "--headless", "--virtual-monitor",
                 f"{self.width}x{self.height}", f"--wayland-display={wayland}"], "mutter")
            found = wait_until(
                lambda: self._ended() or re.search(r"Using public X11 display (:\d+)",
                                                   self._log("mutter")),
                START_TIMEOUT, lambda: f"mutter named no X display: {self._log('mutter')}")
            self.display = found.group(1)
            authority = wait_until(
                lambda: glob.glob(os.path.join(self._runtime_dir, ".mutter-Xwaylandauth.*")),
                START_TIMEOUT, lambda: "mutter made no X authority file")
            self.authority = authority[0]
            self.env.update(DISPLAY=self.display, XAUTHORITY=self.authority,
                            WAYLAND_DISPLAY=wayland, XDG_SESSION_TYPE="wayland")
        else:
            wayland = "wayland-markquill"
            # The installed binary carries file capabilities, which these
            # machines refuse to run; a copy has none.
            kwin = os.path.join(self._runtime_dir, "kwin_wayland")
            shutil.copy(shutil.which("kwin_wayland"), kwin)
            display_file = os.path.join(self._runtime_dir, "display")
            # Its fake input, the tests' keyboard for native Wayland windows,
            # is let in only by a desktop file naming it, or without checks.
            self._desktop = self._display_server = self._start_in_session_bus(
                ["env", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                 kwin, "--virtual", "--xwayland", "--socket", wayland, "--width", str(self.width),
                 "--height", str(self.height), "--no-lockscreen", "--exit-with-session",
                 f"sh -c 'echo \"$DISPLAY\" > {display_file}; exec sleep infinity'"], "kwin")
            self.display = wait_until(
                lambda: self._ended() or _read_line(display_file), START_TIMEOUT,
                lambda: f"kwin named no X display: {self._log('kwin')}")
            self.env.update(DISPLAY=self.display, WAYLAND_DISPLAY=wayland,
                            XDG_SESSION_TYPE="wayland")
        self._wait_for_window_manager()

    def _ended(self):
        """Fails when the desktop has ended; None while it runs."""
        if self._desktop.poll() is not None:
            raise RuntimeError(f"{self.kind} ended: {self._log(self.kind)}")
        return None

    def _start_in_session_bus(self, args, name):
        """Starts a desktop process inside a session bus of its own, as a login
        does, and takes the bus's address for every client."""
        read_end, write_end = os.pipe()
        try:
            # A process group of its own: the bus and the compositor's XWayland
            # end with it.
            process = self._spawn(
                ["dbus-run-session", "--", "sh", "-c",
                 f'echo "$DBUS_SESSION_BUS_ADDRESS" >&{write_end}; exec "$@"', "sh", *args],
                name=name, pass_fds=(write_end,), start_new_session=True)
            process.group = True
            os.close(write_end)
            write_end = None
            address = _read_until_newline(read_end, lambda: process.poll() is None,
                                          lambda: f"{name} started no bus: {self._log(name)}")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            return process
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _add_cookie(self, display, cookie):
        result = subprocess.run(["xauth", "-f", self.authority, "add", display,
                                 "MIT-MAGIC-COOKIE-1", cookie], env=os.environ,
                                capture_output=True, timeout=STEP_TIMEOUT, check=False)
        if result.returncode != 0:
            raise RuntimeError(f"xauth add {display}: {result.stderr!r}")

    def _start_xvfb(self):
        # A cookie, as a display manager gives the server and the session:
        # only clients that read it get in. The server takes every cookie of
        # its file at start, whatever display it is filed under; clients pick
        # theirs by the display's number, known only once the server runs.
        self.authority = os.path.join(self._runtime_dir, "Xauthority")
        cookie = os.urandom(16).hex()
        self._add_cookie(":0", cookie)
        read_end, write_end = os.pipe()
        try:
            # Without -noreset the server resets when its last client leaves,
            # and drops a client that is connecting at that moment: the
            # window manager, after a probe, or anything after markquill quit.
            xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-noreset",
                                "-auth", self.authority],
                               name="xvfb", env=os.environ, pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            number = _read_until_newline(read_end, lambda: xvfb.poll() is None,
                                         lambda: f"Xvfb reported no display: {self._log('xvfb')}")
            self.display = ":" + number
            self._add_cookie(self.display, cookie)
            return xvfb
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _wait_for_window_manager(self):
        def managing():
            self._ended()
            root = self.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"])
            return b"window id #" in root.stdout

        wait_until(managing, START_TIMEOUT, lambda: f"{self.kind} did not take the screen")

    def kill_display_server(self):
        """Ends the X server at once, as a crash would: Xvfb, or the
        compositor that runs XWayland."""
        signal_process(self._display_server, signal.SIGKILL)

    def start_accessibility_bus(self):
        """The accessibility bus on the session bus, as a desktop runs it for
        screen readers; programs started afterwards with
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 publish their widgets on it."""
        launcher = self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                              name="at-spi-bus-launcher")

        def registered():
            if launcher.poll() is not None:
                raise RuntimeError(f"at-spi-bus-launcher ended: {self.output_of(launcher)}")
            reply = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
            return reply.returncode == 0

        wait_until(registered, START_TIMEOUT, lambda: "the accessibility bus did not start")

    def close(self):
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

    def start(self, args, name=None, env=None, **popen):
        return self._spawn(args, name=name or os.path.basename(args[0]) + str(len(self._processes)),
                           env=env, **popen)

    def run(self, args, timeout=STEP_TIMEOUT):
        """Runs a short command on this display and waits for it."""
        return subprocess.run(args, env=self.env, capture_output=True, timeout=timeout,
                              check=False)

    # -- markquill ------------------------------------------------------

    def start_markquill(self, env=None, args=(), **popen):
        """Starts markquill with args, with env added to the session's
        environment (a None value removes the variable), and returns
        (process, main window) once the main window is mapped and has the
        keyboard focus."""
        environment = {name: value for name, value in {**self.env, **(env or {})}.items()
                       if value is not None}
        process = self.start([markquill_path(), *args], name="markquill", env=environment,
                             **popen)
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

        def describe():
            # Every window of the process, mapped or not.
            found = self.run(["xdotool", "search", "--pid", str(process.pid)]).stdout.split()
            windows = {window: (window.property_text("_NET_WM_NAME")[1].decode("utf-8", "replace"),
                                window.is_viewable())
                       for window in (Window(self, int(wid)) for wid in found)}
            return (f"no mapped window titled {title!r} on {self.display}; "
                    f"windows of the process (title, viewable): {windows}; "
                    f"its output:\n{self.output_of(process)}\n"
                    f"{self.kind}'s output:\n{self._log(self.kind)}")

        return wait_until(mapped, timeout, describe)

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

    def accessible_widgets(self, process):
        """What a screen reader sees of a process's showing widgets: dicts of
        role, name, path and screen extents (start_accessibility_bus first)."""
        here = os.path.dirname(os.path.abspath(__file__))
        result = self.run(["/usr/bin/python3", os.path.join(here, "accessible_extents.py"),
                           str(process.pid)], timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"accessible_extents: {result.stderr.decode('utf-8', 'replace')}")
        return json.loads(result.stdout)

    def watch_popup_menus(self):
        """Starts noting the popup menus shown from now on, for
        wait_for_popup_menu (start_accessibility_bus first). A program sends
        the bus only the events someone listens for, and learns of a new
        listener by a signal that may come after a key sent meanwhile: watch
        before the program starts."""
        here = os.path.dirname(os.path.abspath(__file__))
        watcher = self.start(["/usr/bin/python3", os.path.join(here, "popup_menus.py")],
                             name="popup_menus")
        wait_until(lambda: watcher.poll() is not None or "ready" in self.output_of(watcher),
                   START_TIMEOUT, lambda: "popup_menus did not start listening")
        if watcher.poll() is not None:
            raise AssertionError(f"popup_menus ended: {self.output_of(watcher)}")
        return watcher

    def wait_for_popup_menu(self, watcher, process):
        """The item names of the first popup menu a process has shown since
        watcher started, as a screen reader reads them."""
        def shown():
            # Whole lines only, as one may still be being written; among them
            # the AT-SPI library's warnings about other programs on the bus.
            for line in self.output_of(watcher).split("\n")[:-1]:
                menu = json.loads(line) if line.startswith("{") else {}
                if menu.get("pid") == process.pid:
                    return menu["items"]
            return None

        return wait_until(shown, STEP_TIMEOUT,
                          lambda: f"no popup menu shown; popup_menus: {self.output_of(watcher)}")

    # -- window manager -------------------------------------------------

    def close_active_window(self):
        """The window manager's close of the active window. Keys sent by XTest
        reach XWayland's clients but not the compositor's own key bindings,
        so there the close goes by the window manager's protocol."""
        if self.kind == "openbox":
            self.key("alt+F4")
        else:
            result = self.run(["wmctrl", "-c", ":ACTIVE:"])
            if result.returncode != 0:
                raise AssertionError(f"wmctrl -c: {result.stderr!r}")

    def click_close_box(self, window):
        """Clicks the close box of a window's frame. A compositor takes no
        pointer from XTest on the frames it draws; there the window manager's
        close stands in, which sends the window the same request."""
        if self.kind == "openbox":
            x, y, width, _ = window.outer_geometry()
            _, right, top, _ = window.frame_extents()
            self.run(["xdotool", "mousemove", str(x + width - right - 8), str(y + top // 2),
                      "click", "1"])
        else:
            self.run(["wmctrl", "-i", "-c", str(window.wid)])

    def switch_to(self, window):
        """Makes another window active, as Alt+Tab does."""
        if self.kind == "openbox":
            self.key("alt+Tab")
        else:
            self.run(["xdotool", "windowactivate", str(window.wid)])
        self.wait_for_active(window)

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

    def offer(self, data, target="UTF8_STRING", whole=False):
        """Makes another program own the clipboard with data as target, and
        returns it once it owns it; it serves, any number of requestors at
        once, until another client takes the clipboard, and then ends. It
        answers in one property up to a megabyte, by INCR beyond; whole, in
        one property as far as a request carries, as Qt does.
        Not xclip: it serves one large transfer at a time, and GNOME's
        compositor starts one of its own on every new clipboard text."""
        name = f"offer{time.monotonic_ns()}"
        path = os.path.join(self._log_dir, name + ".data")
        with open(path, "wb") as out:
            out.write(data)
        mode = "offer-whole" if whole else "offer"
        owner = self.start([peer_path(), mode, path, target], name=name)
        wait_until(lambda: "ready" in self.output_of(owner) or owner.poll() is not None,
                   STEP_TIMEOUT, lambda: f"the clipboard peer did not offer {target}")
        if owner.poll() is not None:
            raise AssertionError(f"the clipboard peer ended: {self.output_of(owner)}")
        return owner

    def clipboard_set(self, data, target="UTF8_STRING"):
        """offer(), and once another program reads the text back."""
        owner = self.offer(data, target)
        self.wait_for_clipboard(data, target=target)
        return owner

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
    """Each test gets its own desktop and markquill; with ACCESSIBLE, also
    the accessibility bus, and markquill publishes its widgets there."""

    ACCESSIBLE = False

    def setUp(self):
        self.session = XSession()
        self.session.__enter__()
        self.addCleanup(self.session.close)
        env = None
        if self.ACCESSIBLE:
            self.session.start_accessibility_bus()
            env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        self.markquill, self.main_window = self.start_markquill(env)

    def start_markquill(self, env=None):
        """markquill on this test's desktop: (process, main window)."""
        return self.session.start_markquill(env)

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
