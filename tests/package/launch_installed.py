#!/usr/bin/python3
"""Starts the installed launcher as the desktop does, from its desktop
entry's Exec line with a desktop user's PATH (Debian's includes /usr/games),
under Xvfb, and checks that its window appears with the entry's
StartupWMClass as both parts of WM_CLASS.

Usage: launch_installed.py /usr/share/applications/orvane-studio-launcher.desktop
"""
import os
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from check_install_tree import read_desktop_entry  # noqa: E402

# The PATH of a desktop session on Debian (/etc/profile for a user).
DESKTOP_PATH = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games"


def main():
    entry = read_desktop_entry(sys.argv[1])
    argv = shlex.split(entry["Exec"])
    if any(arg.startswith("%") for arg in argv):
        print("FAULT: Exec has field codes: %r" % entry["Exec"])
        return 1
    with harness.Desktop() as desktop:
        desktop.env["PATH"] = DESKTOP_PATH
        # The harness hands Popen the program name; Popen looks it up in the
        # PATH above, as the desktop's launcher would.
        with desktop.start(binary=argv[0]) as launcher:
            window = launcher.wait_window()
            wm_class = desktop.x("xprop", "-id", window, "WM_CLASS").strip()
            pid = desktop.x("xdotool", "getwindowpid", window).strip()
            exe = os.readlink("/proc/%s/exe" % pid)
    want = 'WM_CLASS(STRING) = "%s", "%s"' % (entry["StartupWMClass"], entry["StartupWMClass"])
    print("install-test: %s started %s; %s" % (entry["Exec"], exe, wm_class))
    if wm_class != want:
        print("FAULT: expected %s" % want)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
