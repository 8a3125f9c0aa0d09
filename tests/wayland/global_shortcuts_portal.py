"""A desktop's GlobalShortcuts portal, for python3-dbusmock.

It answers CreateSession and BindShortcuts through Request objects as the real portal does,
remembers what was bound and which application registered, and lets a test press and release a
bound shortcut through the control interface below. Parameters: "registry" (bool, default true)
offers the host application registry of newer portals; "bind_response" (int, default 0) is the
response to BindShortcuts (1: the user declined).
"""

import dbus
import dbus.service
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.GlobalShortcuts"
SYSTEM_BUS = False

REGISTRY_IFACE = "org.freedesktop.host.portal.Registry"
REQUEST_IFACE = "org.freedesktop.portal.Request"
SESSION_IFACE = "org.freedesktop.portal.Session"
CONTROL_IFACE = "org.quorvel.test.PortalControl"


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({"version": dbus.UInt32(1)}, signature="sv"))
    mock.registry = parameters.get("registry", True)
    mock.bind_response = parameters.get("bind_response", 0)
    mock.registered = []
    mock.bindings = []  # (session, shortcut id, preferred trigger), oldest first
    mock.sessions = []  # open sessions, oldest first
    mock.closed = []


def sender_part(sender):
    return sender[1:].replace(".", "_")


def answer(path, response, results):
    """The Response of a Request object, sent once the method call has returned."""
    mockobject.objects[MAIN_OBJ].AddObject(path, REQUEST_IFACE, {}, [])

    def emit():
        mockobject.objects[path].EmitSignal(
            REQUEST_IFACE, "Response", "ua{sv}", [dbus.UInt32(response), results]
        )
        return False

    GLib.idle_add(emit)


@dbus.service.method(REGISTRY_IFACE, in_signature="sa{sv}", out_signature="")
def Register(self, app_id, options):
    if not self.registry:
        raise dbus.exceptions.DBusException(
            "No such interface", name="org.freedesktop.DBus.Error.UnknownMethod"
        )
    if self.sessions:
        raise dbus.exceptions.DBusException(
            "registered after the first portal call", name="org.freedesktop.portal.Error.Failed"
        )
    self.registered.append(str(app_id))


@dbus.service.method(MAIN_IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
def CreateSession(self, options, sender):
    part = sender_part(sender)
    request = f"{MAIN_OBJ}/request/{part}/{options['handle_token']}"
    session = f"{MAIN_OBJ}/session/{part}/{options['session_handle_token']}"
    self.sessions.append(session)
    portal = self

    def close(_session_object):
        portal.sessions.remove(session)
        portal.closed.append(session)

    self.AddObject(session, SESSION_IFACE, {}, [])
    mockobject.objects[session].AddMethod(SESSION_IFACE, "Close", "", "", close)
    answer(request, 0, dbus.Dictionary({"session_handle": session}, signature="sv"))
    return dbus.ObjectPath(request)


@dbus.service.method(
    MAIN_IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender"
)
def BindShortcuts(self, session, shortcuts, parent_window, options, sender):
    request = f"{MAIN_OBJ}/request/{sender_part(sender)}/{options['handle_token']}"
    bound = []
    for shortcut_id, properties in shortcuts:
        trigger = str(properties.get("preferred_trigger", ""))
        if self.bind_response == 0:
            self.bindings.append((str(session), str(shortcut_id), trigger))
        bound.append(
            dbus.Struct(
                (
                    shortcut_id,
                    dbus.Dictionary(
                        {
                            "description": properties.get("description", ""),
                            "trigger_description": trigger,
                        },
                        signature="sv",
                    ),
                ),
                signature="sa{sv}",
            )
        )
    results = {}
    if self.bind_response == 0:
        results["shortcuts"] = dbus.Array(bound, signature="(sa{sv})")
    answer(request, self.bind_response, dbus.Dictionary(results, signature="sv"))
    return dbus.ObjectPath(request)


def emit_shortcut(self, signal, shortcut_id):
    session = self.bindings[-1][0]
    self.EmitSignal(
        MAIN_IFACE,
        signal,
        "osta{sv}",
        [dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv")],
    )


@dbus.service.method(CONTROL_IFACE, in_signature="s", out_signature="")
def Activate(self, shortcut_id):
    """The user pressed the shortcut bound last under this id."""
    emit_shortcut(self, "Activated", shortcut_id)


@dbus.service.method(CONTROL_IFACE, in_signature="s", out_signature="")
def Deactivate(self, shortcut_id):
    emit_shortcut(self, "Deactivated", shortcut_id)


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="a(sss)")
def GetBindings(self):
    return dbus.Array(self.bindings, signature="(sss)")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="as")
def GetRegistered(self):
    return dbus.Array(self.registered, signature="s")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="as")
def GetClosedSessions(self):
    return dbus.Array(self.closed, signature="s")
