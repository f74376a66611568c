#!/usr/bin/env python3
"""Checks that a picture of the history is SVG 1.1 that any browser shows.

Usage: check_svg.py FILE [NAME=COUNT ...] [--text TEXT ...]

FILE must parse as XML; its root must be an SVG 1.1 element with a width, a
height and a view box, its first child a title; every coordinate a finite
number inside the picture. NAME=COUNT: the count of elements whose class is
NAME ("series", "best", "unverified"). --text TEXT: a text element whose
text is TEXT (after XML's escapes are undone).
"""
import math
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def fail(message):
    print(f"check_svg.py: {sys.argv[1]}: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    path = sys.argv[1]
    counts = {}
    texts = []
    args = sys.argv[2:]
    while args:
        arg = args.pop(0)
        if arg == "--text":
            texts.append(args.pop(0))
        else:
            name, count = arg.split("=")
            counts[name] = int(count)
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        fail(f"not XML: {error}")
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        fail("the root is not an SVG 1.1 element")
    width, height = float(root.get("width")), float(root.get("height"))
    if root.get("viewBox") != f"0 0 {root.get('width')} {root.get('height')}":
        fail("no view box of the picture's size")
    if len(root) == 0 or root[0].tag != SVG + "title" or not root[0].text:
        fail("no title")
    for element in root.iter():
        if not element.tag.startswith(SVG):
            fail(f"an element outside SVG: {element.tag}")
        for name in ("x", "y", "x1", "y1", "x2", "y2", "cx", "cy"):
            value = element.get(name)
            if value is None:
                continue
            number = float(value)
            limit = width if name.startswith(("x", "cx")) else height
            if not math.isfinite(number) or not 0 <= number <= limit:
                fail(f"{element.tag} has {name}={value}, outside the picture")
        points = element.get("points")
        for point in points.split() if points else []:
            x, y = (float(v) for v in point.split(","))
            if not (0 <= x <= width and 0 <= y <= height):
                fail(f"a point {point} outside the picture")
    for name, count in counts.items():
        found = sum(1 for e in root.iter() if e.get("class") == name)
        if found != count:
            fail(f"{found} elements of class {name}, not {count}")
    shown = {e.text for e in root.iter(SVG + "text")}
    for text in texts:
        if text not in shown:
            fail(f"no text {text!r}")
    print(f"{path}: SVG 1.1, {sum(1 for _ in root.iter())} elements")


main()
