"""Reads the running program as a screen reader does (AT-SPI), in a child
process, so that every desktop can have a session bus of its own.

    python3 a11y.py dump            the tree of every Nurevo window as JSON
    python3 a11y.py press ROLE NAME presses the first control with that role and name
    python3 a11y.py menu            the entries of the open pop-up menu as JSON (a pop-up is no
                                    child of the application, so it is read from its own focus event)
"""

import json
import sys


def walk(node, depth=0):
    try:
        item = {"role": node.getRoleName(), "name": node.name or "", "description": node.description or "",
                "children": []}
        try:
            import pyatspi
            e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            item["extents"] = [e.x, e.y, e.width, e.height]
        except Exception:
            pass
        try:
            states = node.getState()
            import pyatspi
            item["showing"] = states.contains(pyatspi.STATE_SHOWING)
            item["selected"] = states.contains(pyatspi.STATE_SELECTED)
            item["focused"] = states.contains(pyatspi.STATE_FOCUSED)
        except Exception:
            pass
        if item["role"] == "text":
            try:
                item["text"] = node.queryText().getText(0, -1)
            except Exception:
                pass
        if depth < 12:
            for child in node:
                if child is not None:
                    item["children"].append(walk(child, depth + 1))
        return item
    except Exception as e:  # a window that went away while we read it
        return {"role": "gone", "name": str(e), "children": []}


def find(node, role, name, depth=0):
    try:
        if node.getRoleName() == role and (node.name or "") == name:
            return node
        if depth < 12:
            for child in node:
                if child is not None:
                    hit = find(child, role, name, depth + 1)
                    if hit is not None:
                        return hit
    except Exception:
        pass
    return None


def apps():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    return [a for a in desktop if a is not None and a.name == "Nurevo"]


def open_menu():
    """Moves the highlight onto the open pop-up menu and reads the menu from that event."""
    import subprocess
    import pyatspi
    from gi.repository import GLib
    found = []

    def on_event(event):
        try:
            src = event.source
            menu = src if src.getRoleName() == "menu" else src.parent
            if src.getRoleName() in ("menu", "menu item") and not found:
                found.extend(walk(child) for child in menu)
                pyatspi.Registry.stop()
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:state-changed:selected")
    # Twice, in case the first press came before the listener was in place.
    GLib.timeout_add(300, lambda: subprocess.run(["xdotool", "key", "Down"]) and False)
    GLib.timeout_add(1500, lambda: subprocess.run(["xdotool", "key", "Down"]) and False)
    GLib.timeout_add(8000, lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    return found


def main():
    if sys.argv[1] == "dump":
        print(json.dumps([walk(a) for a in apps()], ensure_ascii=False))
        return 0
    if sys.argv[1] == "press":
        for a in apps():
            hit = find(a, sys.argv[2], sys.argv[3])
            if hit is not None:
                hit.queryAction().doAction(0)
                return 0
        return 1
    if sys.argv[1] == "menu":
        print(json.dumps(open_menu(), ensure_ascii=False))
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())
