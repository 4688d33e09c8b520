"""Prints, a JSON line each, the popup menus that the programs on the session
bus show, as a screen reader is told of them: the program's process id and
the names of the menu's items. Prints "ready" once it listens, and runs until
it is stopped. Run by Debian's python3, which has pyatspi:
    /usr/bin/python3 popup_menus.py
A shown popup is no child of its program's accessible, so only its event
tells of it."""

import json

import pyatspi


def shown(event):
    menu = event.source
    if not event.detail1 or menu.getRoleName() != "popup menu":
        return
    items = [menu.getChildAtIndex(index) for index in range(menu.childCount)]
    print(json.dumps({"pid": menu.get_process_id(),
                      "items": [item.name for item in items if item.getRoleName() == "menu item"]},
                     ensure_ascii=False), flush=True)


def main():
    pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
