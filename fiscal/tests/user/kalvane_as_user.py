#!/usr/bin/python3
"""Kalvane driven as a person would: on a virtual X server, through the
accessibility bus. Refreshes a fresh simulated fiscal printer, gives it its
serial number with the set-up dialog's fields and buttons, reads the progress
texts and the final message from the windows, and checks the refreshed serial.

Run inside its own session bus: dbus-run-session -- kalvane_as_user.py KALVANE QVSIM_FISCAL
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def norm(text):
    return " ".join((text or "").replace("&", "").split())


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def check(ok, what):
    # Not `assert`: the checks must hold under PYTHONOPTIMIZE as well.
    if not ok:
        raise SystemExit("check failed: %s" % (what,))


def wait_for(what, find, limit=60.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    raise AssertionError("not found in time: " + what)


class Kalvane:
    def __init__(self, pid):
        self.pid = pid

    def app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            try:
                if a is not None and a.get_process_id() == self.pid:
                    # Texts change while we look: read them, not a cache of them.
                    a.set_cache_mask(Atspi.Cache.NONE)
                    return a
            except Exception:
                pass
        return None

    def find(self, role, name=None, contains=None, within=None):
        root = within or self.app()
        for node in walk(root):
            try:
                if node.get_role_name() != role:
                    continue
                n = norm(node.get_name())
                if name is not None and n != norm(name):
                    continue
                if contains is not None and norm(contains) not in n:
                    continue
                return node
            except Exception:
                continue
        return None

    def window(self, title):
        return wait_for("window " + title, lambda: self.find_window(title))

    def find_window(self, title):
        a = self.app()
        if a is None:
            return None
        for i in range(a.get_child_count()):
            w = a.get_child_at_index(i)
            if w is not None and norm(title) in norm(w.get_name()):
                return w
        return None

    def press(self, name, within=None):
        button = wait_for("button " + name, lambda: self.find("push button", name=name, within=within))
        Atspi.Action.do_action(button, 0)

    def edit_text(self, label, within=None):
        edit = wait_for("edit " + label, lambda: self.find("text", name=label, within=within))
        return Atspi.Text.get_text(edit, 0, Atspi.Text.get_character_count(edit))

    def label_texts(self, within=None):
        texts = []
        for node in walk(within or self.app()):
            try:
                if node.get_role_name() == "label":
                    texts.append(norm(node.get_name()))
            except Exception:
                pass
        return texts

    def message(self, contains):
        """The coloured message window's text, once it shows `contains`; then closes it."""
        def find():
            for t in self.label_texts():
                if norm(contains) in t:
                    return t
            return None
        text = wait_for("message " + contains, find, limit=120)
        self.press("Tamam")
        wait_for("message closed", lambda: None if find() else True)
        return text


def main():
    kalvane, qvsim = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="kalvane-user-")
    ports = os.path.join(work, "ports")
    os.makedirs(ports)
    procs = []
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE)
        procs.append(xvfb)
        display = ":" + xvfb.stdout.readline().decode().strip()
        sim = subprocess.Popen([qvsim, "--link", os.path.join(ports, "COM1"), "--long-delay-ms", "3000"])
        procs.append(sim)
        wait_for("simulated printer", lambda: True if os.path.islink(os.path.join(ports, "COM1")) else None)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", QV_PORT_DIR=ports, XDG_CONFIG_HOME=os.path.join(work, "cfg"),
                   QV_LOCK_DIR=work, TMPDIR=work, LANG="C.UTF-8")
        app = subprocess.Popen([kalvane], cwd=work, env=env)
        procs.append(app)
        k = Kalvane(app.pid)
        main_window = k.window("Mali Yazıcı Fabrika Ayar Uygulaması")

        # Refresh: a fresh unit has no serial number yet.
        k.press("Bilgileri Güncelle", main_window)
        memory = wait_for("fiscal memory", lambda: k.edit_text("Mali Bellek", main_window) or None)
        check(memory.startswith("4 - "), memory)
        # Turkish dates on a system without a language (LANG=C.UTF-8), as the windows are Turkish.
        clock = k.edit_text("Mali Kart Saati", main_window)
        check(clock == "1.01.2025 12:00", clock)
        check(k.edit_text("Mali Seri No", main_window) == "", "serial before set-up")

        # The set-up, by the dialog's field and buttons.
        k.press("Mali Seri No Ayarla", main_window)
        dialog = k.window("Mali Seri Numarası Ayarlama")
        field = wait_for("serial field", lambda: k.find("text", within=dialog))
        Atspi.EditableText.set_text_contents(field, "12345678")
        k.press("Başlat", dialog)
        question = wait_for("question", lambda: k.find("label", contains="olarak ayarlanacak"))
        check("KJ12345678" in norm(question.get_name()), question.get_name())
        k.press("Evet")  # the toolkit's own box, in Turkish like the windows

        seen = []
        done = "Seri numarası ayarlama işlemi başarıyla tamamlandı."
        deadline = time.monotonic() + 180
        final = None
        while time.monotonic() < deadline and final is None:
            for t in k.label_texts():
                if t.startswith("Seri numarası ayarla") or t.endswith("Lütfen bekleyin...") or "tamamlandı..." in t:
                    if t not in seen and t != norm(done):
                        seen.append(t)
                if t == norm(done):
                    final = t
            time.sleep(0.1)
        check(final is not None, "no final message; progress seen: %r" % seen)
        # Under load a short step can pass between two looks: some waiting text and the last one must show.
        check(any(t.endswith("Lütfen bekleyin...") for t in seen), seen)
        check("İşlemler tamamlandı..." in seen, seen)
        k.message(done)

        k.press("Bilgileri Güncelle", main_window)
        serial = wait_for("serial after set-up", lambda: k.edit_text("Mali Seri No", main_window) or None)
        check(serial == "KJ12345678", serial)
        check(k.edit_text("Eğitim Modu", main_window) == "Açık", "training mode after set-up")

        app.send_signal(signal.SIGTERM)
        check(app.wait(60) == 0, "Kalvane's exit status after SIGTERM")
        log = open(os.path.join(work, "KALVANE.LOG"), encoding="utf-8").read()
        check("Seri No: KJ12345678" in log and "Eğitim modu başlatıldı." in log, log)
        print("progress seen:", seen)
        return 0
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
