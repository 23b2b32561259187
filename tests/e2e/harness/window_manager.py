"""Requests to the window manager that the X command-line tools cannot send: the EWMH client
messages that maximise a window or ask it to close, as a taskbar or a pager would send them.
Sent through libX11 by ctypes, so nothing beyond the X libraries the program uses is needed."""

import ctypes
import ctypes.util

from steps import StepFailed

_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_CLIENT_MESSAGE = 33
_NET_WM_STATE_ADD = 1
_SOURCE_PAGER = 2


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    path = ctypes.util.find_library("X11")
    if path is None:
        raise StepFailed("libX11 is not installed")
    lib = ctypes.CDLL(path)
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def _send_to_root(display_name, window_id, message, *values):
    """Sends an EWMH client message about window_id to the root window, where the window
    manager listens; values name atoms (str) or are numbers."""
    lib = _xlib()
    display = lib.XOpenDisplay(display_name.encode())
    if not display:
        raise StepFailed(f"cannot open display {display_name}")
    try:
        def atom(name):
            return lib.XInternAtom(display, name.encode(), 0)

        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.send_event = 1
        event.client.window = window_id
        event.client.message_type = atom(message)
        event.client.format = 32
        for index, value in enumerate(values):
            event.client.data[index] = atom(value) if isinstance(value, str) else value
        if not lib.XSendEvent(display, lib.XDefaultRootWindow(display), 0,
                              _SUBSTRUCTURE_REDIRECT | _SUBSTRUCTURE_NOTIFY,
                              ctypes.byref(event)):
            raise StepFailed(f"{message} could not be sent")
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


def maximise(display_name, window_id):
    _send_to_root(display_name, window_id, "_NET_WM_STATE", _NET_WM_STATE_ADD,
                  "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", _SOURCE_PAGER)


def request_close(display_name, window_id):
    """What a taskbar's close does: the window manager asks the window to close."""
    _send_to_root(display_name, window_id, "_NET_CLOSE_WINDOW", 0, _SOURCE_PAGER)
