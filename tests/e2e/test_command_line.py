"""markquill's command line as a shell user meets it: --help and --version
answer where there is no display at all, Qt's own options still reach Qt,
and anything else is refused with one line and status 2, there too."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from xsession import markquill_path, wait_until

# Where there is no display: neither X11 nor Wayland named.
NO_DISPLAY = {name: value for name, value in os.environ.items()
              if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

HELP_NAMES = ["--help", "--version", "-platform", "-display", "-style", "-style=Fusion",
              "-display=<name>", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_IM_MODULE",
              "QT_LOGGING_RULES", "markquill.clipboard", "Exit status", "3  The last text"]

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def catches_sigterm(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        caught = next(int(line.split()[1], 16) for line in status if line.startswith("SigCgt:"))
    return bool(caught & (1 << (signal.SIGTERM - 1)))


# Each source's list of exit statuses, as {status: its text in lower case,
# one space between words}.
def listed(pairs):
    return {status: " ".join(text.lower().split()) for status, text in pairs}


def help_statuses(text):
    section = text.split("\nExit status:\n")[1]
    return listed(re.findall(r"^  (\d)  (.*(?:\n     .*)*)", section, re.M))


def manual_statuses(text):
    section = text.split("\n.SH EXIT STATUS\n")[1].split("\n.SH ")[0]
    return listed(re.findall(r"^\.TP\n\.B (\d)\n(.*?)(?=^\.TP|\Z)", section, re.M | re.S))


def reliability_statuses(text):
    paragraph = next(part for part in text.split("\n\n") if "`0`" in part)
    return listed(re.findall(r"`(\d)` (.*?)(?=; `\d`|\Z)", paragraph, re.S))


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        return source.read()


def run(args, env=None):
    return subprocess.run([markquill_path(), *args], env={**NO_DISPLAY, **(env or {})},
                          capture_output=True, timeout=30, check=False)


class CommandLine(unittest.TestCase):
    def test_help_and_version_need_no_display(self):
        version = f"markquill {os.environ['MARKQUILL_VERSION']}\n".encode()
        # args: what stdout holds
        cases = {
            ("--help",): HELP_NAMES,
            ("-h",): HELP_NAMES,
            # Qt's options are Qt's to take, but only once it has a display.
            ("-display", ":99", "-style", "Fusion", "--help"): HELP_NAMES,
            ("-qwindowtitle", "--version", "-help"): HELP_NAMES,
            ("-style=Fusion", "-version"): [version],
            ("--version",): [version],
            ("-v",): [version],
        }
        for args, expected in cases.items():
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                for text in expected:
                    self.assertIn(text.encode() if isinstance(text, str) else text,
                                  result.stdout)
        self.assertTrue(run(["--help"]).stdout.startswith(b"Usage: markquill [options]\n"))

    def test_anything_else_is_refused_in_one_line(self):
        # Judged before anything needs a display: none is named here, and
        # Qt, asked for one, would abort with lines of its own.
        # args: what the error names
        cases = {
            ("--no-such-option",): b"'no-such-option'",
            ("-bogus", "-style", "Fusion"): b"'bogus'",
            ("-style=Fusion", "--bogus"): b"'bogus'",
            ("notes.html",): b"'notes.html'",
            ("-style", "Fusion", "notes.html"): b"'notes.html'",
            ("-platform",): b"'-platform'",
            # Qt would leave it and open DISPLAY's display without a word.
            ("-display=:5",): b"'-display :5'",
            ("-reverse=yes",): b"'-reverse' without a value",
            ("-qmljsdebugger",): b"'-qmljsdebugger'",
            # After "--" all is an argument, options and --help too.
            ("--", "notes.html"): b"'notes.html'",
            ("--", "--help"): b"'--help'",
            ("-style", "Fusion", "--", "-reverse"): b"'-reverse'",
        }
        for args, named in cases.items():
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.startswith(b"markquill: "), result.stderr)
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertIn(named, result.stderr)

    def test_exit_statuses_agree(self):
        sources = {
            "--help": help_statuses(run(["--help"]).stdout.decode()),
            "manual page": manual_statuses(read("packaging/markquill.1.in")),
            "docs/reliability.md": reliability_statuses(read("docs/reliability.md")),
        }
        for source, statuses in sources.items():
            with self.subTest(source):
                self.assertEqual(sorted(statuses), ["0", "1", "2", "3"])
                self.assertIn("display was lost", statuses["1"])
                self.assertIn("could not be kept", statuses["3"])
                self.assertIn("one line", statuses["3"])

    def test_qt_options_reach_qt(self):
        # Offscreen by -platform alone; -display does nothing there, as Qt
        # has it, and is no error. A value is the next argument whatever it
        # is, as Qt reads it: no --help or --version answered there.
        cases = [
            ("-style", "Fusion", "-display", ":99"),
            ("-qmljsdebugger", "port:1234"),
            ("-qmljsdebugger=port:1234", "-stylesheet", "none.qss"),
            ("-qwindowtitle", "--help"),
            ("-style", "-version"),
            ("-reverse", "--"),
        ]
        for args in cases:
            with self.subTest(args=args):
                self.assert_runs(["-platform", "offscreen", *args])

    def assert_runs(self, args):
        process = subprocess.Popen(
            [markquill_path(), *args], env={**NO_DISPLAY, "XDG_RUNTIME_DIR": self.runtime_dir()},
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # Refused, the options would have ended it before it catches
            # signals.
            wait_until(lambda: process.poll() is not None or catches_sigterm(process.pid), 20,
                       lambda: "markquill does not catch SIGTERM")
            if process.poll() is not None:
                self.fail(f"ended with {process.returncode}: {process.stdout.read()!r} "
                          f"{process.stderr.read()!r}")
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(10), 0, process.stderr.read())
            self.assertEqual(process.stdout.read(), b"")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdout.close()
            process.stderr.close()

    def runtime_dir(self):
        folder = tempfile.mkdtemp(prefix="markquill-cli-run-")
        os.chmod(folder, 0o700)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder


if __name__ == "__main__":
    unittest.main()
