#!/usr/bin/python3
"""A desktop's GlobalShortcuts backend for xdg-desktop-portal, as a desktop would offer it, on the
session bus it is started on.

    fake_shortcuts_backend.py BUS_NAME LOG_FILE

Takes every shortcut with its preferred trigger and writes each call to LOG_FILE, one JSON object
a line. Its own method org.listamo.test.FakeShortcuts.Press stands for the user pressing the keys:
it emits Activated and Deactivated for every bound shortcut and answers how many there were.
"""

import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
PATH = "/org/freedesktop/portal/desktop"


class Backend(dbus.service.Object):
    def __init__(self, bus, log_file):
        super().__init__(bus, PATH)
        self.log_file = log_file
        self.bound = {}  # session handle -> shortcut ids

    def note(self, **fields):
        with open(self.log_file, "a") as f:
            f.write(json.dumps(fields) + "\n")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.bound[str(session_handle)] = []
        self.note(call="CreateSession", session=str(session_handle))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        taken = [(str(i), str(p.get("description", "")), str(p.get("preferred_trigger", "")))
                 for i, p in shortcuts]
        self.bound[str(session_handle)] = [i for i, _, _ in taken]
        self.note(call="BindShortcuts", session=str(session_handle),
                  shortcuts=[{"id": i, "description": d, "preferred_trigger": t} for i, d, t in taken])
        results = dbus.Array([dbus.Struct((i, dbus.Dictionary({"description": d, "trigger_description": t},
                                                                signature="sv")))
                              for i, d, t in taken], signature="(sa{sv})")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": results}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == IMPL and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException(f"no property {name}",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary({"version": dbus.UInt32(1)} if interface == IMPL else {}, signature="sv")

    @dbus.service.method("org.listamo.test.FakeShortcuts", in_signature="", out_signature="u")
    def Press(self):
        count = 0
        stamp = dbus.UInt64(int(time.monotonic() * 1000))
        for session, ids in self.bound.items():
            for i in ids:
                self.Activated(dbus.ObjectPath(session), i, stamp, dbus.Dictionary({}, signature="sv"))
                self.Deactivated(dbus.ObjectPath(session), i, stamp, dbus.Dictionary({}, signature="sv"))
                count += 1
        self.note(call="Press", activated=count)
        return dbus.UInt32(count)


def main():
    name, log_file = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus, log_file)
    owned = dbus.service.BusName(name, bus, do_not_queue=True)  # noqa: F841 - held while it runs
    print(f"serving {name}", flush=True)
    GLib.MainLoop().run()
    del backend


if __name__ == "__main__":
    main()
