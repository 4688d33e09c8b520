"""Prints a digest of the screen's pixels in a rectangle, as the X server of
DISPLAY holds them: what a user sees there, whether or not its program is
answering at the moment.

    screen_region.py X Y WIDTH HEIGHT"""

import ctypes
import hashlib
import sys

Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(-1).value


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels' layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def main(x, y, width, height):
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("screen_region: cannot open the display")
    image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height,
                           ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("screen_region: no image of that rectangle")
    pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
    print(hashlib.sha256(pixels).hexdigest())
    xlib.XFree(image.contents.data)
    xlib.XFree(image)


if __name__ == "__main__":
    main(*map(int, sys.argv[1:5]))
