#!/usr/bin/python3
"""Prints what a screen reader gets of the running programs: every accessible
object of every application registered on the accessibility bus, one line
each, as

    <depth> <role> | <name> | <description> | <text> | <x> <y> <width> <height>

("-" for an empty name or description; text: what its Text interface holds,
"-" without one; the extents in screen pixels, "-" without a Component
interface). The accessibility bus is found
through the session bus, as assistive technologies find it. With --wait ERE
it polls until a line matches ERE (or SECONDS pass, exit status 1).

    atspi-tree.py [--app NAME] [--wait ERE [--seconds SECONDS]]
"""
import argparse
import re
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
ROOT = "/org/a11y/atspi/accessible/root"


def a11y_bus():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


def clean(value):
    return " ".join(str(value).split()) or "-"


def describe(bus, name, path, depth, lines):
    node = bus.get_object(name, path, introspect=False)
    props = dbus.Interface(node, "org.freedesktop.DBus.Properties")
    interfaces = [str(i) for i in node.GetInterfaces(dbus_interface=ACCESSIBLE)]
    text = "-"
    if "org.a11y.atspi.Text" in interfaces:
        text = clean(node.GetText(0, -1, dbus_interface="org.a11y.atspi.Text"))
    extents = "-"
    if "org.a11y.atspi.Component" in interfaces:
        extents = " ".join(str(int(v)) for v in node.GetExtents(dbus.UInt32(0), dbus_interface="org.a11y.atspi.Component"))
    role = clean(node.GetRoleName(dbus_interface=ACCESSIBLE))
    label = clean(props.Get(ACCESSIBLE, "Name"))
    description = clean(props.Get(ACCESSIBLE, "Description"))
    lines.append(f"{depth} {role} | {label} | {description} | {text} | {extents}")
    for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE):
        describe(bus, str(child_name), str(child_path), depth + 1, lines)


def snapshot(bus, app):
    registry = bus.get_object("org.a11y.atspi.Registry", ROOT, introspect=False)
    lines = []
    for name, path in registry.GetChildren(dbus_interface=ACCESSIBLE):
        node = bus.get_object(str(name), str(path), introspect=False)
        label = str(dbus.Interface(node, "org.freedesktop.DBus.Properties").Get(ACCESSIBLE, "Name"))
        if app is None or label == app:
            describe(bus, str(name), str(path), 0, lines)
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app")
    parser.add_argument("--wait")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    deadline = time.monotonic() + args.seconds
    lines, error = [], None
    while True:
        try:
            lines = snapshot(a11y_bus(), args.app)
            error = None
        except dbus.DBusException as failure:  # not up yet, or an object went away while read
            error = failure
        if args.wait is None and error is None:
            break
        if args.wait is not None and any(re.search(args.wait, line) for line in lines):
            break
        if time.monotonic() > deadline:
            print("\n".join(lines))
            print(f"atspi-tree: {'nothing matched ' + args.wait if args.wait else error}", file=sys.stderr)
            return 1
        time.sleep(0.3)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
