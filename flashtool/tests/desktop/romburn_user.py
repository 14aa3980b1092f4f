#!/usr/bin/python3
"""Drives a running Romburn through the accessibility bus as a person would:
English from the View menu, a setup file opened from the File menu, the write
sheet, Execute, every box answered. Prints each box's text; exits 0 when the
run's result box says the write succeeded."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

SETUP_FILE = sys.argv[1]
DEADLINE = time.monotonic() + 150


def log(text):
    print(text, flush=True)


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        yield from walk(child, depth + 1)


def name(node):
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def role(node):
    try:
        return node.get_role_name() or ""
    except GLib.Error:
        return ""


def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and name(a) == "Romburn":
            a.clear_cache()  # names change with the language: never read an old one
            return a
    return None


def wait_for(find, what, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    for n in walk(app()):
        log("  %s: %r" % (role(n), name(n)))
    raise SystemExit("not found: " + what)


def find(root, roles, label, exact=True):
    for n in walk(root):
        if role(n) in roles and (name(n) == label if exact else label in name(n)):
            return n
    return None


def press(node):
    action = node.get_action_iface()
    names = [action.get_action_name(i).lower() for i in range(action.get_n_actions())]
    index = next((i for i, a in enumerate(names) if a in ("press", "click", "activate", "toggle")), 0)
    try:
        action.do_action(index)
    except GLib.Error:
        pass  # the item opened a modal window: its reply comes when that closes


def find_enabled(root, label):
    button = find(root, ("push button",), label)
    if button is None:
        return None
    button.clear_cache()
    states = button.get_state_set()
    if states.contains(Atspi.StateType.ENABLED) or states.contains(Atspi.StateType.SENSITIVE):
        return button
    return None


MENU_ITEM = ("menu item", "check menu item", "radio menu item")


def choose_menu(label):
    item = wait_for(lambda: find(app(), MENU_ITEM, label), "menu item " + label)
    press(item)


def main():
    wait_for(app, "the Romburn application")
    log("window: " + ", ".join(name(n) for n in walk(app()) if role(n) == "frame"))
    # The window starts in Japanese; English is chosen from the View menu.
    choose_menu("English(E)")
    wait_for(lambda: find(app(), ("page tab",), "Execute"), "the English sheet captions")
    choose_menu("Open setup file...")
    dialog = wait_for(lambda: find(app(), ("dialog", "file chooser"), "", exact=False) and next(
        (n for n in walk(app()) if role(n) in ("dialog", "file chooser")), None), "the file chooser")
    entry = None
    for n in walk(dialog):
        if role(n) == "text" and n.get_editable_text_iface() is not None:
            entry = n
            if "name" in name(n).lower():
                break
    if entry is None:
        raise SystemExit("no file name field in the chooser")
    entry.get_editable_text_iface().set_text_contents(SETUP_FILE)
    press(wait_for(lambda: find(dialog, ("push button",), "Open"), "the chooser's Open button"))
    wait_for(lambda: None if any(role(n) in ("dialog", "file chooser") for n in walk(app())) else True,
             "the chooser to close")
    press(wait_for(lambda: find(app(), ("page tab",), "Execute"), "the Execute sheet"))
    log("file: " + name(wait_for(lambda: find(app(), ("label",), ".mot", exact=False), "the file label")))
    press(wait_for(lambda: find(app(), ("push button",), "Execute"), "the Execute button"))

    # Answer every box until the run is over: Execute can be pressed again.
    results = []
    while time.monotonic() < DEADLINE:
        box = next((n for n in walk(app()) if role(n) in ("alert", "dialog")), None)
        if box is None:
            if find_enabled(app(), "Execute") is not None:
                break
            time.sleep(0.3)
            continue
        text = " ".join(name(n) for n in walk(box) if role(n) == "label" and name(n))
        log("box: " + text)
        buttons = {name(n).replace("&", ""): n for n in walk(box) if role(n) == "push button"}
        button = buttons.get("Yes") or buttons.get("OK")
        if button is None:
            raise SystemExit("a box without Yes or OK: " + text)
        if "Yes" not in buttons:
            results.append(text)  # no question: a result of the run
        press(button)
        time.sleep(1)
    else:
        raise SystemExit("the run did not end within the time")
    outcome = results[0] if results else ""
    press(wait_for(lambda: find(app(), MENU_ITEM, "Exit"), "the File menu's Exit"))
    return 0 if "successful" in outcome else 1


sys.exit(main())
