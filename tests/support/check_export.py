#!/usr/bin/env python3
"""Checks of the exported list that need a JSON Schema validator or an HTML parser.

  check_export.py schema SUBS_JSON SCHEMA     validates the file against the schema
  check_export.py html SUBS_HTML NETWORK DATE checks the page; prints its text, a node a line
  check_export.py png FILE                    checks that a PNG image is not blank

Exit status 0 when the check passes, 1 with the faults on standard error when it does not,
2 when a tool it needs is missing.
"""

import html.parser
import json
import struct
import sys
import zlib

# Elements without an end tag in HTML.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# What a page that loads nothing and runs nothing never holds.
FORBIDDEN = {"script", "link", "iframe", "img", "object", "embed", "frame", "base", "form",
             "input", "audio", "video", "source"}


def check_schema(document, schema):
    try:
        import jsonschema
    except ImportError:
        print("python3-jsonschema is missing: apt-get install python3-jsonschema",
              file=sys.stderr)
        return 2
    with open(schema, encoding="utf-8") as f:
        schema_doc = json.load(f)
    with open(document, encoding="utf-8") as f:
        data = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema_doc)
    errors = list(jsonschema.Draft202012Validator(schema_doc).iter_errors(data))
    for e in errors:
        print("%s: %s" % ("/".join(str(p) for p in e.absolute_path), e.message), file=sys.stderr)
    return 1 if errors else 0


class PageChecker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.faults = []
        self.stack = []
        self.texts = []
        self.ids = set()
        self.links = []
        self.title = ""
        self.meta = {}
        self.lang = None
        self.doctype = False

    def fault(self, text):
        self.faults.append("line %d: %s" % (self.getpos()[0], text))

    def attributes(self, tag, attrs):
        if tag in FORBIDDEN:
            self.fault("<%s> in the page" % tag)
        for name, value in attrs:
            if name.startswith("on") or name in ("src", "srcset", "action", "formaction"):
                self.fault("attribute %s on <%s>" % (name, tag))
            if name == "style":
                self.fault("a style attribute on <%s>: the CSS belongs in <style>" % tag)
            if name == "id":
                if value in self.ids:
                    self.fault("id %r twice" % value)
                self.ids.add(value)
            if name == "href":
                self.links.append(value)
        if tag == "html":
            self.lang = dict(attrs).get("lang")
        if tag == "meta":
            a = dict(attrs)
            if "charset" in a:
                self.meta["charset"] = a["charset"]
            if "name" in a:
                self.meta[a["name"]] = a.get("content", "")

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        self.attributes(tag, attrs)
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.attributes(tag, attrs)
        if "svg" not in self.stack:
            self.fault("<%s/> outside SVG" % tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            self.fault("</%s> of a void element" % tag)
        elif not self.stack or self.stack[-1] != tag:
            self.fault("</%s> closes <%s>" % (tag, self.stack[-1] if self.stack else "nothing"))
        else:
            self.stack.pop()

    def handle_data(self, data):
        if self.stack and self.stack[-1] == "title":
            self.title += data
        if data.strip():
            self.texts.append(data)


def check_html(page, network, date):
    with open(page, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        print("not UTF-8: %s" % e, file=sys.stderr)
        return 1
    p = PageChecker()
    p.feed(text)
    p.close()
    if not p.doctype:
        p.faults.append("no <!DOCTYPE html>")
    if p.stack:
        p.faults.append("left open: %s" % " ".join(p.stack))
    if not p.lang:
        p.faults.append("<html> without lang")
    if p.meta.get("charset", "").lower() != "utf-8":
        p.faults.append("no <meta charset=utf-8>")
    if "width=device-width" not in p.meta.get("viewport", ""):
        p.faults.append("no viewport meta line")
    if network not in p.title or date not in p.title:
        p.faults.append("title %r names not %r and %r" % (p.title, network, date))
    for link in p.links:
        if not link.startswith("#") or link[1:] not in p.ids:
            p.faults.append("link %r leads out of the page or nowhere" % link)
    for fault in p.faults:
        print(fault, file=sys.stderr)
    if p.faults:
        return 1
    sys.stdout.write("".join(t.replace("\n", " ") + "\n" for t in p.texts))
    return 0


def png_pixels(path):
    """Width, height and the rows of an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("an image of depth %d, colour type %d" % (depth, colour))
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = prev[i]
            c = prev[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, step, rows


def check_png(path):
    width, height, step, rows = png_pixels(path)
    colours, inked = set(), 0
    for row in rows:
        for x in range(0, len(row), step):
            px = row[x:x + 3]
            colours.add(px)
            inked += px != b"\xff\xff\xff"
    if width < 100 or height < 100 or len(colours) < 3 or inked < width * height // 100:
        print("a blank image: %dx%d, %d colours, %d pixels not white"
              % (width, height, len(colours), inked), file=sys.stderr)
        return 1
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "schema":
        return check_schema(argv[2], argv[3])
    if len(argv) == 5 and argv[1] == "html":
        return check_html(argv[2], argv[3], argv[4])
    if len(argv) == 3 and argv[1] == "png":
        return check_png(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
