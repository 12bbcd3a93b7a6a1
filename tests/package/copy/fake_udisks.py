#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for UDisks2 on a private bus, for the drive list's tests: two drives, a USB
stick with a mounted partition and a fixed disk, and the Unmount and PowerOff calls
written one per line to LOG.

    fake_udisks.py BUS_ADDRESS MOUNT_POINT LOG
"""
import sys

import dbus
import dbus.bus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
address, mount_point, log = sys.argv[1:4]
bus = dbus.bus.BusConnection(address)
name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
ROOT = "/org/freedesktop/UDisks2"


def ay(text):
    return dbus.Array([dbus.Byte(b) for b in text.encode() + b"\0"], signature="y")


def record(line):
    with open(log, "a") as f:
        f.write(line + "\n")


OBJECTS = {
    ROOT + "/drives/Stick": {
        "org.freedesktop.UDisks2.Drive": {"Removable": True, "MediaRemovable": True, "ConnectionBus": "usb",
                                          "Vendor": "Acme", "Size": dbus.UInt64(8 << 30)},
    },
    ROOT + "/drives/Fixed": {
        "org.freedesktop.UDisks2.Drive": {"Removable": False, "MediaRemovable": False, "ConnectionBus": ""},
    },
    ROOT + "/block_devices/sdb1": {
        "org.freedesktop.UDisks2.Block": {"Device": ay("/dev/sdb1"), "IdLabel": "STICK 1", "IdType": "vfat",
                                          "Size": dbus.UInt64(8 << 30), "HintIgnore": False,
                                          "Drive": dbus.ObjectPath(ROOT + "/drives/Stick"),
                                          "Symlinks": dbus.Array([ay("/dev/disk/by-label/STICK")], signature="ay")},
        "org.freedesktop.UDisks2.Filesystem": {"MountPoints": dbus.Array([ay(mount_point)], signature="ay"),
                                               "Size": dbus.UInt64(8 << 30)},
        "org.freedesktop.UDisks2.Partition": {"Number": dbus.UInt32(1)},
    },
    ROOT + "/block_devices/sda1": {
        "org.freedesktop.UDisks2.Block": {"Device": ay("/dev/sda1"), "IdLabel": "", "IdType": "ext4",
                                          "Size": dbus.UInt64(100 << 30), "HintIgnore": False,
                                          "Drive": dbus.ObjectPath(ROOT + "/drives/Fixed")},
        "org.freedesktop.UDisks2.Filesystem": {"MountPoints": dbus.Array([ay("/")], signature="ay")},
    },
    ROOT + "/block_devices/sdb": {  # the stick's whole disk: no file system
        "org.freedesktop.UDisks2.Block": {"Device": ay("/dev/sdb"), "Size": dbus.UInt64(8 << 30),
                                          "Drive": dbus.ObjectPath(ROOT + "/drives/Stick")},
    },
}


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.ObjectManager", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        return dbus.Dictionary({dbus.ObjectPath(p): dbus.Dictionary(
            {i: dbus.Dictionary(props, signature="sv") for i, props in ifaces.items()}, signature="sa{sv}")
            for p, ifaces in OBJECTS.items()}, signature="oa{sa{sv}}")


class Filesystem(dbus.service.Object):
    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}")
    def Unmount(self, options):
        record("Unmount " + self._object_path)


class Drive(dbus.service.Object):
    @dbus.service.method("org.freedesktop.UDisks2.Drive", in_signature="a{sv}")
    def PowerOff(self, options):
        if self._object_path.endswith("Fixed"):
            raise dbus.exceptions.DBusException("Not a removable drive",
                                                name="org.freedesktop.UDisks2.Error.Failed")
        record("PowerOff " + self._object_path)


Manager(bus, ROOT)
for path in OBJECTS:
    if "/block_devices/" in path:
        Filesystem(bus, path)
    else:
        Drive(bus, path)
GLib.MainLoop().run()
