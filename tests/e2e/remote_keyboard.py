"""A keyboard on GNOME's headless compositor, through its remote-desktop
service (org.gnome.Mutter.RemoteDesktop), whose seat has none of its own:
    remote_keyboard.py hold           keeps a keyboard on the seat until ended
    remote_keyboard.py press CHORD... presses chords in turn, each of Linux input
                                      event codes joined by '+' (29+42+15 is
                                      Ctrl+Shift+Tab)
Run by Debian's python3, which has gi."""

import sys
import time

from gi.repository import Gio, GLib

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"
SHIFT = 42


def call(bus, path, interface, method, args=None, reply=None):
    return bus.call_sync(SERVICE, path, interface, method, args,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                         5000, None)


def keyboard(bus):
    """A started remote-desktop session: its keyboard lasts as long as the
    session, which ends with this process's bus connection."""
    path = call(bus, "/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", None, "(o)")[0]
    call(bus, path, SESSION, "Start")
    return path


def key(bus, session, code, pressed):
    call(bus, session, SESSION, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))


def main(argv):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session = keyboard(bus)
    if argv[1:2] == ["hold"]:
        # The seat shows a keyboard once a key has come from it.
        key(bus, session, SHIFT, True)
        key(bus, session, SHIFT, False)
        print("ready", flush=True)
        GLib.MainLoop().run()
    elif argv[1:2] == ["press"]:
        for chord in argv[2:]:
            codes = [int(code) for code in chord.split("+")]
            for code in codes:
                key(bus, session, code, True)
            for code in reversed(codes):
                key(bus, session, code, False)
            time.sleep(0.04)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
