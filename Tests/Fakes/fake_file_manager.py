#!/usr/bin/env python3
"""Scripted file manager for the end-to-end tests: owns org.freedesktop.FileManager1 on the
session bus, as desktop file managers do, and writes the items of every ShowItems call to a file,
one URI a line, so a test sees what the program asked to show. Nothing opens.

Usage: fake_file_manager.py RECORD (run with Debian's python3, which has python3-gi)."""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg name="uris" type="as" direction="in"/><arg name="startup_id" type="s" direction="in"/>
    </method>
    <method name="ShowFolders">
      <arg name="uris" type="as" direction="in"/><arg name="startup_id" type="s" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    record = sys.argv[1]
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        uris, _ = parameters.unpack()
        with open(record, "a", encoding="utf-8") as out:
            for uri in uris:
                out.write(method + " " + uri + "\n")
        invocation.return_value(None)

    def on_bus(connection, name):
        connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call,
                                   None, None)

    def on_name(connection, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1",
                     Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
