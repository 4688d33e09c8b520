"""Prints, as JSON, what a screen reader sees of a program's windows: every
showing widget's role, name, extents on the screen and whether it has the
focus, as AT-SPI reports them. Run by Debian's python3, which has pyatspi:
    /usr/bin/python3 accessible_extents.py PID
The lists of a closed combo box are left out: Qt reports their items at
the popup's last place."""

import json
import sys

import pyatspi


def showing(accessible, path, found):
    states = accessible.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    role = accessible.getRoleName()
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    found.append({"role": role, "name": accessible.name, "path": path,
                  "extents": [extents.x, extents.y, extents.width, extents.height],
                  "focused": states.contains(pyatspi.STATE_FOCUSED)})
    if role == "combo box":
        return
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            showing(child, f"{path}/{child.getRoleName()}[{index}]", found)


def main(pid):
    found = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            for index in range(application.childCount):
                window = application.getChildAtIndex(index)
                showing(window, f"{window.getRoleName()}[{index}]", found)
    json.dump(found, sys.stdout, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main(int(sys.argv[1]))
