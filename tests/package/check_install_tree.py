#!/usr/bin/python3
"""Checks an installed tree of the launcher (a DESTDIR install or an unpacked
package) for the names and numbers that must agree:

- the program's file name, the desktop entry's Exec, TryExec,
  StartupWMClass and Icon: the window class and the Wayland app id are the
  program's file name, and the desktop shell matches them to the entry;
- an icon of that name in every hicolor size, each PNG as large as its folder
  says;
- the AppStream launchable and provided binary;
- one version everywhere: the program's own, the AppStream release, the
  changelog's newest entry, the manual page and (when given) the package's;
- the licence texts (copyright, the agreement in both languages) in the
  documentation folder or, with --licences DIR, in DIR.

Usage: check_install_tree.py ROOT [--version V] [--bindir usr/games] [--licences usr/share/licenses/NAME]
(ROOT holds usr/: a DESTDIR install with prefix /usr, or an unpacked package.)
Exits 1 and names every disagreement.
"""
import argparse
import configparser
import glob
import gzip
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

NAME = "orvane-studio-launcher"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check(root, bindir, package_version, licences=None):
    faults = []
    share = os.path.join(root, "usr", "share")
    program = os.path.join(root, bindir, NAME)
    if not os.access(program, os.X_OK):
        faults.append("no executable program at %s" % program)

    entries = glob.glob(os.path.join(share, "applications", "*.desktop"))
    if [os.path.basename(e) for e in entries] != [NAME + ".desktop"]:
        faults.append("expected exactly %s.desktop, found %s" % (NAME, entries))
        return faults
    entry = read_desktop_entry(entries[0])
    for key in ("Exec", "TryExec", "StartupWMClass", "Icon"):
        if entry.get(key) != NAME:
            faults.append("desktop entry %s is %r, the program is %r" % (key, entry.get(key), NAME))

    for size in ICON_SIZES:
        icon = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps", entry.get("Icon", "") + ".png")
        if not os.path.isfile(icon):
            faults.append("no %dx%d icon named %r" % (size, size, entry.get("Icon")))
        elif png_size(icon) != (size, size):
            faults.append("%s is %s, not %dx%d" % (icon, png_size(icon), size, size))

    metainfo = glob.glob(os.path.join(share, "metainfo", "*.metainfo.xml"))
    if len(metainfo) != 1:
        faults.append("expected one metainfo file, found %s" % metainfo)
        return faults
    component = ET.parse(metainfo[0]).getroot()
    component_id = component.findtext("id")
    if os.path.basename(metainfo[0]) != component_id + ".metainfo.xml":
        faults.append("metainfo file %s does not carry its id %s" % (metainfo[0], component_id))
    if component.findtext("launchable[@type='desktop-id']") != NAME + ".desktop":
        faults.append("AppStream launchable is not %s.desktop" % NAME)
    if component.findtext("provides/binary") != NAME:
        faults.append("AppStream provides/binary is not %s" % NAME)

    versions = {}
    releases = component.findall("releases/release")
    versions["AppStream release"] = releases[0].get("version") if releases else None
    doc = os.path.join(share, "doc", NAME)
    with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
        first = f.readline()
    m = re.match(r"%s \(([^)]+)\)" % re.escape(NAME), first)
    versions["changelog"] = m.group(1) if m else None
    with gzip.open(os.path.join(share, "man", "man6", NAME + ".6.gz"), "rt", encoding="utf-8") as f:
        th = next((line for line in f if line.startswith(".TH ")), "")
    m = re.search(r'"Orvane Studio Launcher ([^"]+)"', th)
    versions["manual page"] = m.group(1) if m else None
    if os.path.isfile(program):
        with open(program, "rb") as f:
            data = f.read()
        # The program's CURRENT_VERSION is a C string in its read-only data:
        # look for the AppStream number there, whole (not the tail of a
        # longer number).
        wanted = re.escape((versions["AppStream release"] or "?").encode())
        found = re.search(rb"(?<![0-9.])" + wanted + rb"\0", data)
        versions["program"] = versions["AppStream release"] if found else None
    if package_version:
        versions["package"] = package_version
    if len(set(versions.values())) != 1 or None in versions.values():
        faults.append("versions disagree: %s" % versions)

    licence_dir = os.path.join(root, licences) if licences else doc
    for name in ("copyright", "eula_en.txt", "eula_fr.txt"):
        if not os.path.isfile(os.path.join(licence_dir, name)):
            faults.append("no %s in %s" % (name, licence_dir))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--bindir", default="usr/bin")
    parser.add_argument("--version", default=None, help="the package's version")
    parser.add_argument("--licences", default=None, help="the folder of the licence texts, if not the documentation's")
    args = parser.parse_args()
    faults = check(args.root, args.bindir, args.version, args.licences)
    for fault in faults:
        print("FAULT: " + fault)
    if faults:
        return 1
    print("install tree %s: names, icons and version agree" % args.root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
