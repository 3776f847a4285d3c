#!/usr/bin/python3
"""Qtractor's own windows, read and worked through the desktop's accessibility interface (AT-SPI),
the way a screen reader sees them: what Qtractor shows is read from its widgets, not guessed from
pixels. Qt offers its widgets there when QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and an accessibility
bus runs on the session's D-Bus (run.sh starts both).

  qtractor_ui.py item NAME
      waits for the plug-in NAME in the Master bus's output strip of the mixer, prints the centre
      of its entry on the screen ("x y")
  qtractor_ui.py form TITLE
      waits for Qtractor's own form of a plug-in (its window title is TITLE), prints one line per
      control it shows: "SHOWN name position text" with the control's position from its lowest to
      its highest (0..1) and the value text Qtractor writes beside it
  qtractor_ui.py set TITLE NAME POSITION
      moves the form's control for NAME to POSITION (0..1) as a user's hand would, then prints
      the form again once Qtractor has written a new value beside it (or after 15 s)

Uses Debian's python3-gi and gir1.2-atspi-2.0, so it runs on /usr/bin/python3.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WAIT_S = 15.0
POLL_S = 0.25


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except gi.repository.GLib.Error:
        return []


def walk(node):
    yield node
    for child in children(node):
        if child is not None:
            yield from walk(child)


def qtractor():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and app.get_name().lower() == "qtractor":
            return app
    return None


def role(node):
    return node.get_role_name()


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def centre(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x + e.width // 2, e.y + e.height // 2


def wait_for(find, what):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        app = qtractor()
        found = find(app) if app is not None else None
        if found is not None:
            return found
        time.sleep(POLL_S)
    print("NOT-FOUND %s (Qtractor %s on the accessibility bus)" % (what, "is" if qtractor() else "is not"))
    sys.exit(1)


def find_item(app, name):
    for mixer in walk(app):
        if role(mixer) == "frame" and mixer.get_name() == "Mixer" and showing(mixer):
            for outputs in walk(mixer):
                if role(outputs) == "frame" and outputs.get_name() == "Outputs":
                    for item in walk(outputs):
                        if role(item) == "list item" and item.get_name() == name and showing(item):
                            return item
    return None


def find_form(app, title):
    """The window titled TITLE that holds controls: the plug-in's own editor has the same title."""
    for node in walk(app):
        if node.get_name() == title and role(node) in ("filler", "frame", "dialog") and showing(node) and rows(node):
            return node
    return None


def position(slider):
    low, high = slider.get_minimum_value(), slider.get_maximum_value()
    return (slider.get_current_value() - low) / (high - low) if high > low else float("nan")


def rows(form):
    """Each control row of the form: its name, its control and what shows its value as text.

    Qtractor lays a row out by what the plug-in says of the parameter: "Name:", a slider and the
    value as a label (a CLAP or VST 2 parameter) or as a spin box (an LV2 property); a toggle as a
    check box with the name, and a label beside it or nothing."""
    found = []
    for row in walk(form):
        kids = [k for k in children(row) if k is not None]
        roles = [role(k) for k in kids]
        if roles in (["label", "slider", "label"], ["label", "slider", "spin button"]) and kids[0].get_name().endswith(":"):
            found.append((kids[0].get_name()[:-1], kids[1], kids[2]))
        elif roles in (["check box", "label"], ["check box"]):
            found.append((kids[0].get_name(), kids[0], kids[-1]))
    return found


def text_of(widget):
    if role(widget) == "spin button":
        return widget.get_text(0, -1)
    if role(widget) == "check box":
        return "on" if widget.get_state_set().contains(Atspi.StateType.CHECKED) else "off"
    return widget.get_name()


def print_form(form):
    for name, control, text in rows(form):
        if role(control) == "check box":
            on = control.get_state_set().contains(Atspi.StateType.CHECKED)
            print("SHOWN %s %d %s" % (name.replace(" ", "_"), 1 if on else 0, text_of(text)))
        else:
            print("SHOWN %s %.6g %s" % (name.replace(" ", "_"), position(control), text_of(text)))


def main(argv):
    if len(argv) == 3 and argv[1] == "item":
        item = wait_for(lambda app: find_item(app, argv[2]), "the mixer's entry for " + argv[2])
        print("%d %d" % centre(item))
    elif len(argv) == 3 and argv[1] == "form":
        form = wait_for(lambda app: find_form(app, argv[2]), "the form " + argv[2])
        print_form(form)
    elif len(argv) == 5 and argv[1] == "set":
        form = wait_for(lambda app: find_form(app, argv[2]), "the form " + argv[2])
        target = float(argv[4])
        for name, control, text in rows(form):
            if name == argv[3] and role(control) == "slider":
                low, high = control.get_minimum_value(), control.get_maximum_value()
                before = text_of(text)
                # Qtractor writes the value beside the slider on its next refresh of the form. A
                # value set through the accessibility bus while the form is still settling can be
                # lost on a busy machine (seen once in a run of the whole suite): set it again
                # until the form shows a change, within the same overall wait.
                deadline = time.monotonic() + WAIT_S
                while text_of(text) == before and time.monotonic() < deadline:
                    control.set_current_value(low + target * (high - low))
                    settle = min(deadline, time.monotonic() + WAIT_S / 3)
                    while text_of(text) == before and time.monotonic() < settle:
                        time.sleep(0.1)
                print_form(form)
                return 0
        print("NOT-FOUND a control for %s in %s" % (argv[3], argv[2]))
        return 1
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
