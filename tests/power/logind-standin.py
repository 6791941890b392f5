#!/usr/bin/python3
"""A stand-in for logind's inhibitor locks on a private system bus.

Answers org.freedesktop.login1.Manager.Inhibit as logind does: it hands out
one end of a pipe and holds the lock until every copy of that end is closed.
ListInhibitors lists the locks still held, looking for closed ones first, so
a caller that closed its lock and then asks sees it gone. A test may make it
refuse, as logind does when polkit says no, through SetRefusal on a test
interface of its own, and ask it for every lock it has handed out (Taken). Prints "ready" once it owns logind's name.
"""
import os
import select
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

LOGIND = "org.freedesktop.login1"
MANAGER = "org.freedesktop.login1.Manager"
CONTROL = "org.ovgauge.test.LogindStandIn"


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")
        self.held = []  # (read end, what, who, why, mode)
        self.taken = []  # (what, who, why, mode) of every lock handed out
        self.refusal = ""

    def _drop_released(self):
        still = []
        for lock in self.held:
            readable = select.select([lock[0]], [], [], 0)[0]
            if readable and os.read(lock[0], 1) == b"":
                os.close(lock[0])
            else:
                still.append(lock)
        self.held = still

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        if self.refusal:
            raise dbus.exceptions.DBusException(self.refusal, name="org.freedesktop.DBus.Error.AccessDenied")
        read_end, write_end = os.pipe()
        self.held.append((read_end, str(what), str(who), str(why), str(mode)))
        self.taken.append((str(what), str(who), str(why), str(mode)))
        handed = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return handed

    @dbus.service.method(MANAGER, in_signature="", out_signature="a(ssssuu)")
    def ListInhibitors(self):
        self._drop_released()
        return [(what, who, why, mode, dbus.UInt32(0), dbus.UInt32(0)) for _, what, who, why, mode in self.held]

    @dbus.service.method(CONTROL, in_signature="", out_signature="a(ssss)")
    def Taken(self):
        return self.taken

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def SetRefusal(self, message):
        self.refusal = str(message)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    manager = Manager(bus)
    name = dbus.service.BusName(LOGIND, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
