#!/usr/bin/python3
"""Listens on the AT-SPI bus to the running window (atspi.sh types into it meanwhile): what a
screen reader, or any program of the user, hears. Prints one line per finding; exits 1 on a fault.
Usage: atspi.py SECONDS TYPED_TEXT SITE  (it prints "listening" once its listeners are registered)."""
import sys

import pyatspi
from gi.repository import GLib

seconds, typed, site = float(sys.argv[1]), sys.argv[2], sys.argv[3]
faults = []
heard = []


def window_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "morlix":
            return app
    return None


def walk(node, found):
    found.append(node)
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, found)
    return found


def on_event(event):
    try:
        role = event.source.getRole()
        name = event.source.name
        said = str(event.any_data)
        # A changed name or description is read from the object, as a screen reader does.
        if event.type.endswith("accessible-description"):
            said = event.source.description
        elif event.type.endswith("accessible-name"):
            said = name
    except Exception:  # the object went meanwhile
        role, name, said = None, "", ""
    heard.append((event.type, role, name, said))


app = window_app()
if app is None:
    print("FAIL: no application 'morlix' on the accessibility bus")
    sys.exit(1)
pyatspi.Registry.registerEventListener(
    on_event, "object:text-changed", "object:property-change", "object:state-changed:focused", "focus:")
print("listening", flush=True)
GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
pyatspi.Registry.start()

# Every control the keyboard reaches, on screen, has a name a screen reader can say (a combo box
# says its label, through the labelled-by relation).
objects = walk(app, [])
named = 0
for node in objects:
    states = node.getState()
    if not (states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)):
        continue
    role = node.getRole()
    if role in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL,
                pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_LIST):
        continue  # items name themselves; scroll bars and a combo box's list belong to their owners
    name = node.name
    if role == pyatspi.ROLE_COMBO_BOX:
        labels = [r for r in node.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        name = labels[0].getTarget(0).name if labels else ""
    if not name:
        faults.append("a focusable %s has no name" % node.getRoleName())
    named += 1
print("named: %d focusable controls on screen" % named)

fields = [n for n in objects if n.getRole() == pyatspi.ROLE_PASSWORD_TEXT]
if len(fields) != 1 or fields[0].name != "Password":
    faults.append("password fields on the bus: %s" % [f.name for f in fields])

from_field = [h for h in heard if h[0].startswith("object:text-changed") and h[1] == pyatspi.ROLE_PASSWORD_TEXT]
print("text-changed events from the password field: %d" % len(from_field))
if len(from_field) < len(typed):
    faults.append("only %d text-changed events for %d typed characters" % (len(from_field), len(typed)))
for event in heard:
    # The result box says the made password, which may hold any character: that is its purpose.
    if event[0].startswith("object:text-changed") and event[2] == "Current Hash Password":
        continue
    if any(character in event[3] for character in typed):
        faults.append("%s from a %s carried '%s'" % (event[0], event[1], event[3]))

made = [h for h in heard if "Password made for %s:" % site in h[3]]
print("announcements of the password made: %d" % len(made))
if not made:
    faults.append("nothing said 'Password made for %s'" % site)

if faults:
    for event in heard:
        print("heard: %s %s '%s' %s" % event)
for fault in faults:
    print("FAIL: " + fault)
sys.exit(1 if faults else 0)
