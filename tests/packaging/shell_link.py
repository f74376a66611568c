#!/usr/bin/env python3
"""Prints the target and the working folder of a Windows shortcut (.lnk).

Usage: shell_link.py FILE
Prints two lines, "target: PATH" and "working folder: PATH", and fails on a
file that is not a shell link. Reads the binary shell link format: a fixed
header, an optional item list, an optional link-info block holding the
target's local path, then counted strings (name, relative path, working
folder, arguments, icon), each present when its flag is set.
"""
import struct
import sys

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80

VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    end = data.index(b"\0", offset)
    return data[offset:end].decode("latin-1")


def link_info_path(data, offset):
    """The target's local path from the link-info block, or None."""
    header_size, flags = struct.unpack_from("<4xII", data, offset)
    if not flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return None
    if header_size >= 0x24:
        (wide_offset,) = struct.unpack_from("<I", data, offset + 0x1C)
        return c_string(data, offset + wide_offset, True)
    (ansi_offset,) = struct.unpack_from("<I", data, offset + 0x10)
    return c_string(data, offset + ansi_offset, False)


def read(data):
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE \
            or data[4:20] != LINK_CLSID:
        raise ValueError("not a shell link")
    (flags,) = struct.unpack_from("<I", data, 0x14)
    offset = HEADER_SIZE
    if flags & HAS_ID_LIST:
        (size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    target = None
    if flags & HAS_LINK_INFO:
        (size,) = struct.unpack_from("<I", data, offset)
        target = link_info_path(data, offset)
        offset += size
    strings = {}
    wide = bool(flags & IS_UNICODE)
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS,
                 HAS_ICON_LOCATION):
        if flags & flag:
            (count,) = struct.unpack_from("<H", data, offset)
            offset += 2
            size = count * (2 if wide else 1)
            raw = data[offset:offset + size]
            # Wine counts the terminating NUL, which the format leaves out.
            text = raw.decode("utf-16-le") if wide else raw.decode("latin-1")
            strings[flag] = text.rstrip("\0")
            offset += size
    return target, strings.get(HAS_WORKING_DIR)


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        target, working_dir = read(data)
    except (ValueError, struct.error, IndexError) as error:
        sys.exit(f"{sys.argv[1]}: {error}")
    print(f"target: {target or ''}")
    print(f"working folder: {working_dir or ''}")


if __name__ == "__main__":
    main()
