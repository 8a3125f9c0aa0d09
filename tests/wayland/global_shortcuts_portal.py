"""A desktop's GlobalShortcuts portal, for python3-dbusmock.

It answers CreateSession, ListShortcuts and BindShortcuts through Request objects as the real
portal does, keeps the keys bound under each session name across sessions as a desktop keeps
them, and lets a test press and release a bound shortcut and change its keys through the control
interface below. Parameters:
- "backend" (default "binds"): "binds" binds through BindShortcuts, as GNOME 48 and Plasma 6.1
  and later do; "plasma5" binds the shortcuts given to CreateSession and answers BindShortcuts
  only by opening its settings window, as Plasma 5.27 to 6.0 do.
- "taken" (list of triggers, default none): keys other programs hold, which a binding gets none
  of.
- "registry" (bool, default true) offers the host application registry of newer portals.
- "bind_response" (int, default 0) is the response to BindShortcuts (1: the user declined).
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
    mock.backend = parameters.get("backend", "binds")
    mock.taken = set(parameters.get("taken", []))
    mock.registry = parameters.get("registry", True)
    mock.bind_response = parameters.get("bind_response", 0)
    mock.registered = []
    mock.bindings = []  # (session, shortcut id, trigger) of every shortcut bound, oldest first
    mock.stored = {}  # session token → {shortcut id: (description, trigger)}
    mock.tokens = {}  # open session → its token
    mock.sessions = []  # open sessions, oldest first
    mock.closed = []
    mock.settings_opened = []  # sessions whose BindShortcuts opened the settings window
    mock.created_with = []  # the shortcut ids given to each CreateSession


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


def listing(portal, session):
    shortcuts = portal.stored.get(portal.tokens.get(str(session)), {})
    return dbus.Array(
        [
            dbus.Struct(
                (
                    shortcut_id,
                    dbus.Dictionary(
                        {"description": description, "trigger_description": trigger},
                        signature="sv",
                    ),
                ),
                signature="sa{sv}",
            )
            for shortcut_id, (description, trigger) in shortcuts.items()
        ],
        signature="(sa{sv})",
    )


def bind(portal, session, shortcuts):
    """Binds each shortcut the session's name has no keys stored for, as a desktop would."""
    stored = portal.stored.setdefault(portal.tokens[str(session)], {})
    for shortcut_id, properties in shortcuts:
        description = str(properties.get("description", ""))
        if str(shortcut_id) in stored:
            trigger = stored[str(shortcut_id)][1]
        else:
            trigger = str(properties.get("preferred_trigger", ""))
            if trigger in portal.taken:
                trigger = ""
        stored[str(shortcut_id)] = (description, trigger)
        portal.bindings.append((str(session), str(shortcut_id), trigger))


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
    token = str(options["session_handle_token"])
    session = f"{MAIN_OBJ}/session/{part}/{token}"
    if session in self.sessions:
        raise dbus.exceptions.DBusException(
            "a session of this name is open", name="org.freedesktop.portal.Error.Failed"
        )
    self.sessions.append(session)
    self.tokens[session] = token
    given = options.get("shortcuts", [])
    self.created_with.append(",".join(str(shortcut_id) for shortcut_id, _ in given))
    if self.backend == "plasma5":
        bind(self, session, given)
    portal = self

    def close(_session_object):
        portal.sessions.remove(session)
        portal.closed.append(session)
        # Gone once this call has answered, unless a session of the same name came first.
        def remove():
            if session not in portal.sessions:
                portal.RemoveObject(session)
            return False

        GLib.idle_add(remove)

    # A client may ask again as soon as Close has answered, before that session's object is gone.
    if session in mockobject.objects:
        self.RemoveObject(session)
    self.AddObject(session, SESSION_IFACE, {}, [])
    mockobject.objects[session].AddMethod(SESSION_IFACE, "Close", "", "", close)
    answer(request, 0, dbus.Dictionary({"session_handle": session}, signature="sv"))
    return dbus.ObjectPath(request)


@dbus.service.method(
    MAIN_IFACE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender"
)
def ListShortcuts(self, session, options, sender):
    request = f"{MAIN_OBJ}/request/{sender_part(sender)}/{options['handle_token']}"
    answer(request, 0, dbus.Dictionary({"shortcuts": listing(self, session)}, signature="sv"))
    return dbus.ObjectPath(request)


@dbus.service.method(
    MAIN_IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender"
)
def BindShortcuts(self, session, shortcuts, parent_window, options, sender):
    request = f"{MAIN_OBJ}/request/{sender_part(sender)}/{options['handle_token']}"
    if self.backend == "plasma5":
        self.settings_opened.append(str(session))
    elif self.bind_response == 0:
        bind(self, session, shortcuts)
    results = {}
    if self.bind_response == 0:
        results["shortcuts"] = listing(self, session)
    answer(request, self.bind_response, dbus.Dictionary(results, signature="sv"))
    return dbus.ObjectPath(request)


def emit_shortcut(self, signal, shortcut_id):
    session = self.sessions[-1]
    self.EmitSignal(
        MAIN_IFACE,
        signal,
        "osta{sv}",
        [dbus.ObjectPath(session), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv")],
    )


@dbus.service.method(CONTROL_IFACE, in_signature="s", out_signature="")
def Activate(self, shortcut_id):
    """The user pressed the shortcut in the session opened last."""
    emit_shortcut(self, "Activated", shortcut_id)


@dbus.service.method(CONTROL_IFACE, in_signature="s", out_signature="")
def Deactivate(self, shortcut_id):
    emit_shortcut(self, "Deactivated", shortcut_id)


@dbus.service.method(CONTROL_IFACE, in_signature="ss", out_signature="")
def SetTrigger(self, shortcut_id, trigger):
    """The user gave the shortcut other keys in the desktop's settings."""
    session = self.sessions[-1]
    stored = self.stored[self.tokens[session]]
    stored[str(shortcut_id)] = (stored[str(shortcut_id)][0], str(trigger))
    self.EmitSignal(
        MAIN_IFACE, "ShortcutsChanged", "oa(sa{sv})", [dbus.ObjectPath(session), listing(self, session)]
    )


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="a(sss)")
def GetBindings(self):
    return dbus.Array(self.bindings, signature="(sss)")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="as")
def GetRegistered(self):
    return dbus.Array(self.registered, signature="s")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="as")
def GetClosedSessions(self):
    return dbus.Array(self.closed, signature="s")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="as")
def GetSettingsOpened(self):
    return dbus.Array(self.settings_opened, signature="s")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="as")
def GetCreatedWith(self):
    return dbus.Array(self.created_with, signature="s")


@dbus.service.method(CONTROL_IFACE, in_signature="", out_signature="a{ss}")
def GetDescriptions(self):
    """The description stored for each shortcut of the session opened last."""
    stored = self.stored.get(self.tokens[self.sessions[-1]], {})
    return dbus.Dictionary(
        {shortcut_id: description for shortcut_id, (description, _) in stored.items()},
        signature="ss",
    )
