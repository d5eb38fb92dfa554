"""A StatusNotifierWatcher of our own, as a panel (Plasma, waybar, GNOME's
AppIndicator extension) runs one, and what a host asks of an item.

    python3 sni.py watch    owns org.kde.StatusNotifierWatcher on the session bus,
                            says "host" once it does, then one line per item that
                            registers: "item <bus name> <object path>"

The functions below are for the tests themselves (Gio calls, no main loop).
"""

import re
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def watch():
    items = []
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)

    def call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # An item may name itself by its path only; then the sender is its bus name.
            name, obj = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(name + obj)
            print("item", name, obj, flush=True)
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (name + obj,)))
        invocation.return_value(None)

    def prop(conn, sender, path, iface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    def acquired(conn, name):
        conn.register_object("/StatusNotifierWatcher", node.interfaces[0], call, prop, None)

    def owned(conn, name):
        print("host", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                     acquired, owned, lambda *a: sys.exit(1))
    GLib.MainLoop().run()


def bus(address):
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def get(conn, name, path, prop, iface=ITEM):
    reply = conn.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (iface, prop)),
                           None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def call(conn, name, path, method, args=None, signature=None, iface=ITEM):
    params = GLib.Variant(signature, args) if signature else None
    return conn.call_sync(name, path, iface, method, params, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()


def tip_text(conn, name, path):
    """The tool tip's text as a host shows it: the markup's tags dropped, entities read."""
    _icon, _pixmaps, title, text = get(conn, name, path, "ToolTip")
    shown = text or title
    shown = re.sub(r"<br\s*/?>", "\n", shown)
    shown = re.sub(r"<[^>]+>", "", shown)
    for entity, char in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&#39;", "'"), ("&amp;", "&")):
        shown = shown.replace(entity, char)
    return shown


def menu_labels(conn, name, menu_path):
    """The labels of the exported menu's top-level entries, in order ("" for a separator)."""
    _revision, layout = call(conn, name, menu_path, "GetLayout", (0, -1, []), "(iias)", iface=MENU)
    labels = []
    for child in layout[2]:
        props = child[1]
        labels.append("" if props.get("type") == "separator" else props.get("label", ""))
    return labels, layout


def menu_click(conn, name, menu_path, label):
    _labels, layout = menu_labels(conn, name, menu_path)
    for child in layout[2]:
        if child[1].get("label") == label:
            call(conn, name, menu_path, "Event", (child[0], "clicked", GLib.Variant("i", 0), 0), "(isvu)", iface=MENU)
            return True
    return False


if __name__ == "__main__":
    if sys.argv[1:] == ["watch"]:
        watch()
