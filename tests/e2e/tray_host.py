#!/usr/bin/python3
"""A minimal StatusNotifier tray host for the end-to-end tests.

Needs Debian's python3-dbus and python3-gi (run it with /usr/bin/python3) and
a session bus (DBUS_SESSION_BUS_ADDRESS), normally a private one.

  tray_host.py serve [--no-host]
      Owns org.kde.StatusNotifierWatcher on the session bus and records the
      items that register. Prints "ready" once the name is owned, then one
      line per change: "registered SERVICE PATH" / "unregistered SERVICE PATH".
      It is also the host that shows the items, unless --no-host: then it is
      a watcher alone, as a desktop whose panel has gone. The lines "host" and
      "no-host" on its standard input make the host come and go, through the
      watcher's IsStatusNotifierHostRegistered and its
      StatusNotifierHostRegistered / StatusNotifierHostUnregistered signals;
      it answers each with "host on" / "host off".
      Runs until SIGTERM / SIGINT or until its standard input is closed (give
      it a pipe, so it never outlives the test that started it).

The other commands talk to the first registered item, waiting for one to
appear for up to --timeout seconds (default 5), and exit with status 1 and a
message on stderr when there is none or the request fails:

  tray_host.py item      JSON object: service, path and the item's properties
                         (Id, Title, IconName, Status, Category, Menu).
  tray_host.py layout    JSON list of the menu's top-level entries, in order:
                         {"id", "type", "label", "enabled", "visible",
                          "icon_size": [w, h] of the icon-data PNG, or null}.
  tray_host.py click LABEL
                         Sends a "clicked" event to the entry with that label.
"""

import argparse
import json
import signal
import struct
import sys
import time

import dbus
import dbus.service

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_IFACE = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
ITEM_PROPERTIES = ("Id", "Title", "IconName", "Status", "Category", "Menu")


class Watcher(dbus.service.Object):
    def __init__(self, bus, host):
        super().__init__(bus, WATCHER_PATH)
        self.bus = bus
        self.host = host
        self.items = []  # "SERVICE/PATH" strings, as KDE's watcher lists them
        bus.add_signal_receiver(self._owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus", path="/org/freedesktop/DBus")

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service_or_path, sender=None):
        # AppIndicator passes its object path; others pass a bus name and use
        # the conventional path.
        if service_or_path.startswith("/"):
            service, path = sender, service_or_path
        else:
            service, path = service_or_path, "/StatusNotifierItem"
        entry = service + path
        if entry not in self.items:
            self.items.append(entry)
            print("registered", service, path, flush=True)
            self.StatusNotifierItemRegistered(entry)

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemRegistered(self, entry):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemUnregistered(self, entry):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    def set_host(self, present):
        self.host = present
        if present:
            self.StatusNotifierHostRegistered()
        else:
            self.StatusNotifierHostUnregistered()
        print("host", "on" if present else "off", flush=True)

    def _properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        properties = self._properties()
        if interface != WATCHER_IFACE or name not in properties:
            raise dbus.exceptions.DBusException("no such property " + name,
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return properties[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._properties() if interface == WATCHER_IFACE else {}

    def _owner_changed(self, name, old_owner, new_owner):
        if new_owner:
            return
        for entry in [e for e in self.items if e.startswith(name + "/")]:
            self.items.remove(entry)
            print("unregistered", name, entry[len(name):], flush=True)
            self.StatusNotifierItemUnregistered(entry)


def serve(host):
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, host)
    result = bus.request_name(WATCHER_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if result not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
        print("could not own " + WATCHER_NAME, file=sys.stderr)
        return 1
    if host:
        watcher.StatusNotifierHostRegistered()

    loop = GLib.MainLoop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, loop.quit)

    pending = bytearray()

    def stdin_event(channel, condition):
        data = sys.stdin.buffer.raw.read(4096) if condition & GLib.IO_IN else b""
        if not data:
            loop.quit()
            return False
        pending.extend(data)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            command = line.decode().strip()
            if command in ("host", "no-host"):
                watcher.set_host(command == "host")
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, stdin_event)
    print("ready", flush=True)
    loop.run()
    return 0


class HostError(Exception):
    pass


def first_item(bus, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            watcher = bus.get_object(WATCHER_NAME, WATCHER_PATH)
            items = watcher.Get(WATCHER_IFACE, "RegisteredStatusNotifierItems", dbus_interface=PROPS_IFACE)
            if items:
                entry = str(items[0])
                slash = entry.index("/")
                return entry[:slash], entry[slash:]
        except dbus.exceptions.DBusException:
            pass
        if time.monotonic() >= deadline:
            raise HostError("no item registered within %.1f s" % timeout)
        time.sleep(0.05)


def item_properties(bus, service, path):
    item = bus.get_object(service, path)
    properties = {"service": service, "path": path}
    for name in ITEM_PROPERTIES:
        properties[name] = plain(item.Get(ITEM_IFACE, name, dbus_interface=PROPS_IFACE))
    return properties


def plain(value):
    """dbus-python values as JSON-friendly Python values."""
    if isinstance(value, (dbus.Boolean,)):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    return value


def png_size(data):
    data = bytes(data)
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return list(struct.unpack(">II", data[16:24]))


def without_mnemonics(label):
    # dbusmenu labels mark the access key with "_" and write a literal one as "__".
    out, i = [], 0
    while i < len(label):
        if label[i] == "_":
            if label[i + 1:i + 2] == "_":
                out.append("_")
                i += 2
                continue
            i += 1
            continue
        out.append(label[i])
        i += 1
    return "".join(out)


def menu_entries(bus, service, menu_path):
    menu = dbus.Interface(bus.get_object(service, menu_path), MENU_IFACE)
    _revision, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
    entries = []
    for child in root[2]:
        entry_id, props = int(child[0]), child[1]
        icon = props.get("icon-data")
        entries.append({
            "id": entry_id,
            "type": str(props.get("type", "standard")),
            "label": without_mnemonics(str(props.get("label", ""))),
            "enabled": bool(props.get("enabled", True)),
            "visible": bool(props.get("visible", True)),
            "icon_size": png_size(icon) if icon is not None else None,
        })
    return menu, entries


def item_menu(bus, service, path):
    """The first item's menu interface and its top-level entries."""
    menu_path = str(bus.get_object(service, path).Get(ITEM_IFACE, "Menu", dbus_interface=PROPS_IFACE))
    return menu_entries(bus, service, menu_path)


def entry_clicker(menu, entries, label):
    """A function that sends one "clicked" event to the entry with that label
    (the benchmark times many clicks, so the lookup is done once)."""
    matches = [e for e in entries if e["label"] == label and e["type"] != "separator"]
    if not matches:
        raise HostError("no menu entry labelled %r" % label)
    entry_id = dbus.Int32(matches[0]["id"])
    return lambda: menu.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1),
                              dbus.UInt32(int(time.time()) & 0xFFFFFFFF))


def client(command, args):
    bus = dbus.SessionBus()
    service, path = first_item(bus, args.timeout)
    if command == "item":
        print(json.dumps(item_properties(bus, service, path)))
        return 0
    menu, entries = item_menu(bus, service, path)
    if command == "layout":
        print(json.dumps(entries))
        return 0
    entry_clicker(menu, entries, args.label)()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--timeout", type=float, default=5.0, help="seconds to wait for a registered item")
    commands = parser.add_subparsers(dest="command", required=True)
    serve_parser = commands.add_parser("serve")
    serve_parser.add_argument("--no-host", action="store_true", help="a watcher with no host")
    commands.add_parser("item")
    commands.add_parser("layout")
    click = commands.add_parser("click")
    click.add_argument("label")
    args = parser.parse_args()
    if args.command == "serve":
        return serve(not args.no_host)
    try:
        return client(args.command, args)
    except (HostError, dbus.exceptions.DBusException) as error:
        print("tray_host: %s" % error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
