#!/usr/bin/env python3
"""Builds the bundled sample BBS in examples/sample-bbs/.

The binary WWIV files (CONFIG.DAT, DATA/NETWORKS.DAT) are always written. With --text
the sample's own text files are rewritten as well: the extra node list bbslist.1, the
sub information files subs.inf, vsubs.inf and sub_.inf, header1.txt, footer.txt and
GFILES/vulgar.txt. The network's real node list, category table and connection list
(bbslist.net, categ.net, connect.net) are copied byte for byte from --realdata DIR when
it is given. --check writes nothing and reports every file that differs.

  python3 tools/make_sample_bbs.py                    # the binary files only
  python3 tools/make_sample_bbs.py --text             # and the text fixtures
  python3 tools/make_sample_bbs.py --check --text     # is the checkout up to date?

Standard library only.
"""

import argparse
import os
import struct
import sys

NETWORK_NAME = "RushNet"
NETWORK_DIR = "NET\\"
GFILES_DIR = "GFILES\\"
DATA_DIR = "DATA\\"
SYSOP_NAME = "Odalys Wrenfield"
REAL_FILES = ("bbslist.net", "categ.net", "connect.net")

# --- Binary WWIV files -------------------------------------------------------------

CONFIG_SIZE = 5660
CONFIG_FIELDS = {  # name: (offset, size)
    "gfilesdir": (123, 81),
    "datadir": (204, 81),
    "sysopname": (836, 51),
}


def put_string(buf, offset, size, text):
    raw = text.encode("ascii")
    if len(raw) >= size:
        raise ValueError("%r does not fit a %d-byte field" % (text, size))
    buf[offset:offset + len(raw)] = raw


def config_dat():
    buf = bytearray(CONFIG_SIZE)
    put_string(buf, *CONFIG_FIELDS["gfilesdir"], GFILES_DIR)
    put_string(buf, *CONFIG_FIELDS["datadir"], DATA_DIR)
    put_string(buf, *CONFIG_FIELDS["sysopname"], SYSOP_NAME)
    return bytes(buf)


def networks_dat(sysnum):
    rec = bytearray(100)
    rec[0] = 0  # a WWIV network
    put_string(rec, 1, 16, NETWORK_NAME)
    put_string(rec, 17, 69, NETWORK_DIR)
    rec[86:88] = struct.pack("<H", sysnum)
    return bytes(rec)


def coordinator(bbslist_bytes):
    """The node whose marker field holds "&": the text after the first space of a node
    line, leading "*" skipped, up to the next "*"."""
    for line in bbslist_bytes.decode("latin-1").splitlines():
        if not line.startswith("@") or " " not in line:
            continue
        marker = line.split(" ", 1)[1].lstrip("*").split("*", 1)[0]
        if "&" in marker:
            digits = ""
            for ch in line[1:]:
                if not ch.isdigit():
                    break
                digits += ch
            return int(digits or "0") & 0xFFFF
    return None


# --- Our own node list --------------------------------------------------------------

# A regional list of the network's newer nodes, in the shape of the real bbslist.net.
# No "&" anywhere: this file sorts before bbslist.net, and a "&" in a marker field here
# would make another node the coordinator.
EXTRA_NODES = [
    (1001, "503-000-0101", 33600, "97201", "Lighthouse Point BBS"),
    (1002, "503-000-0102", 28800, "97201", "The Copper Kettle"),
    (1003, "503-000-0103", 33600, "97214", "Byte Harbor"),
    (1005, "503-000-INET", 33600, "97214", "Midnight Oil BBS"),
    (1008, "541-000-0108", 14400, "97330", "Prairie Wind"),
    (1010, "541-000-INET", 33600, "97330", "The Static Garden"),
    (1013, "360-000-0113", 33600, "98501", "Northern Relay"),
    (1020, "360-000-0120", 28800, "98501", "The Quiet Terminal"),
    (1021, "360-000-INET", 33600, "", "Harborlight"),
    (1034, "208-000-0134", 33600, "83702", "Rusty Modem BBS"),
    (1100, "208-000-INET", 33600, "83702", "Tin Can Telegraph"),
    (1101, "406-000-0201", 14400, "59601", "Blue Fern BBS"),
    (1150, "406-000-INET", 33600, "59601", "Cedar Hollow"),
    (1200, "307-000-0301", 33600, "", "The Drowsy Owl"),
    (1202, "307-000-INET", 33600, "82001", "Pixel Orchard"),
    (1250, "701-000-0401", 28800, "58501", "Keystone Exchange"),
    (1310, "701-000-INET", 33600, "58501", "Gravel Road BBS"),
    (1311, "605-000-0501", 33600, "57501", "Solder and Flux"),
    (1400, "605-000-INET", 33600, "", "Overland Station"),
    (1450, "402-000-0601", 33600, "68501", "Amber Lantern"),
]


def bbslist_1():
    lines = ["~1796083200", ""]
    for node, phone, speed, zipcode, name in EXTRA_NODES:
        lines.append('@%-4d *%s #%d %-3s [%5s]  "%s"' % (node, phone, speed, "!", zipcode, name))
    return ("\n".join(lines) + "\n\n").encode("ascii")


# --- Sub information ---------------------------------------------------------------

# One host's reply: (host, [(type, options, description, category, faults)]).
# `faults` names what the sample means the record to show, for the self-check below:
#   host   the host is in no node list        dtype  the type is another host's, earlier
#   ddesc  an earlier record has this text    nodesc description of one character or none
#   vulgar a VULGAR.TXT word is in the text   cat0   category 0
#   cathi  category above the highest one     catgap a category that categ.net skips
# Lines go out in reply order, as the network software appends them.
SUBS_INF = [
    (5, [
        ("AVIATN", "R", "Aviation and Flight Simulators", 11, ""),
        ("HAMRAD", "R", "Amateur Radio Discussion", 11, ""),
        ("MILHIST", "R", "Military History", 12, ""),
        ("VA757", "", "Tidewater Area Chat", 5, ""),
        ("GENCHAT", "R", "General Chat from the Coast", 2, ""),  # GENCHAT @1 comes later
    ]),
    (2, [
        ("WWIVDEV", "RT", "BBS Software Development", 3, ""),
        ("MODDING", "R", "Mods, Patches and Source Tinkering", 3, ""),
        ("CPLUS", "R", "C and C++ Programming", 3, ""),
        ("LINUXBB", "R", "Running a BBS on Linux", 1, ""),
        ("NETSOFT", "RN", "Network Software Support", 1, ""),
    ]),
    (1003, [
        ("LINUX", "R", "Linux and Open Source", 3, ""),
        ("NETWORK", "R", "Home Networking", 3, ""),
        ("PRIVACY", "", "Online Privacy", 8, ""),
        ("NEWSGRP", "G", "Gated Newsgroup Digest", 17, ""),
        ("COMPSCI", "RG", "Computer Science Theory", 3, ""),
    ]),
    (1, [
        ("RUSHSYS", "RN", "RushNet Sysops Only", 4, ""),
        ("RUSHNEW", "R", "RushNet News and Announcements", 4, ""),
        ("RUSHADM", "RN", "Node Applications and Network Admin", 4, ""),
        ("GENCHAT", "R", "General Chit Chat", 2, "dtype"),
        ("SUBREQ", "R", "Sub Requests and Sub List Questions", 4, ""),
        ("TESTMSG", "", "Message Test Area", 4, ""),
    ]),
    (777, [
        ("OLDNODE", "R", "Left Behind Sub", 2, "host"),
        ("ORPHAN", "", "Orphaned Discussion", 2, "host"),
    ]),
    (3, [
        ("DOGS", "R", "Dog Owners' Kennel Talk", 11, ""),
        ("CATS", "R", "Cat Lovers Corner", 11, ""),
        ("PETS", "R", "Pets of Every Kind", 11, ""),
        ("GARDEN", "", "Backyard Gardening", 11, ""),
        ("RECIPES", "R", "Darn Good Recipes", 11, "vulgar"),
    ]),
    (11, [
        ("WEATHER", "R", "Weather Watchers", 11, ""),
        ("STORMS", "R", "Storm Chasing and Severe Weather", 11, ""),
        ("CLIMATE", "", "Climate Science Debate", 8, ""),
        ("HAMWX", "R", "amateur radio discussion", 11, "ddesc"),
    ]),
    (1001, [
        ("LIGHTHS", "R", "Lighthouses and Coastal History", 11, ""),
        ("BOATING", "R", "Sailing and Boating", 11, ""),
        ("TRADE", "R", "Swap Meet - Buy, Sell and Trade", 7, ""),
        ("RETRO", "R", "Vintage Computers", 3, ""),
    ]),
    (50, [
        ("MTNAREA", "", "Mountain Empire Regional Chat", 5, ""),
        ("HIKING", "R", "Hiking and Trail Reports", 11, ""),  # moved here from @3
        ("FISHING", "R", "Fishing Stories", 11, ""),
        ("SPARE", "", "", 2, "nodesc"),
    ]),
    (100, [
        ("TALTEST", "", "x", 4, "nodesc"),
        ("BETA", "R", "Beta Testers Lounge", 3, ""),
        ("SECURE", "RN", "BBS Security and Hardening", 1, ""),
    ]),
    (1100, [
        ("JOKES", "RT", "Jokes and Humor", 10, ""),
        ("TRIVIA", "R", "Trivia Challenge", 10, ""),
        ("TEENS", "A", "Teen Hangout", 14, ""),
        ("SENIORS", "", "Over Fifty Club", 14, ""),
        ("WORDPLY", "", "Word Games and Puzzles", 0, "cat0"),
    ]),
    (509, [
        ("SPACE", "R", "Space Exploration News", 6, ""),
        ("CLOUDCC", "", "Cloud City Lobby", 2, ""),
        ("retro", "R", "Retro Computing and Vintage Hardware", 3, "dtype"),
        ("DOORS", "R", "Door Games and Door Game Help", 10, ""),
    ]),
    (900, [
        ("GUITAR", "R", "Guitar Players", 16, ""),
        ("MOVIES", "R", "Movie Reviews", 16, ""),
        ("CLASSIC", "R", "Classic Rock", 16, ""),
        ("TVSHOW", "", "Television Talk", 16, ""),
        ("JUKEBOX", "", "Song Requests", 15, "catgap"),
    ]),
    (1000, [
        ("VAMPIRE", "R", "Gothic Horror Fiction", 6, ""),
        ("DUNGEON", "R", "Dungeon Masters Guild", 6, ""),
        ("LARP", "", "Live Action Role Play", 6, ""),
        ("POETRY", "R", "Poetry Circle", 11, ""),
        ("HORROR", "", "What the Heck Was That Noise", 10, "vulgar"),
    ]),
    (6, [
        ("SCIFI", "R", "Science Fiction Books and Films", 6, ""),
        ("UFO", "R", "UFOs and the Unexplained", 6, ""),
        ("RPGTALK", "R", "Tabletop Role Playing Games", 6, ""),
        ("ANSIART", "RT", "ANSI Art and Artists", 10, ""),
        ("ASTRO", "R", "Astronomy and Stargazing", 6, ""),
    ]),
    (4242, [
        ("ANSWERS", "R", "Questions and Answers", 2, "host"),
    ]),
    (1202, [
        ("PIXELS", "R", "Pixel Art and Game Graphics", 10, ""),
        ("GAMEDEV", "R", "Indie Game Development", 3, ""),
        ("EMULATE", "", "Emulators and Classic Consoles", 100, "cathi"),
        # "heck" inside "Checkers": the word list matches inside words too.
        ("CHECKRS", "R", "Checkers and Chess Corner", 11, "vulgar"),
    ]),
    (2424, [
        ("OLDVER", "RN", "Legacy Version Support", 1, ""),
        ("PORTING", "R", "Porting Old Code", 3, ""),
    ]),
    (1310, [
        ("FARMING", "R", "Farm and Ranch Life", 11, ""),
        ("TRUCKS", "", "Pickups and Four Wheeling", 11, ""),
        ("BARTER", "R", "Swap Meet - Buy, Sell and Trade", 7, "ddesc"),
        ("COUNTRY", "", "Country Music", 42, "catgap"),
    ]),
    (1010, [
        ("PHILO", "", "Philosophy Cafe", 9, ""),
        ("FAITH", "A", "Faith and Spirituality", 9, ""),
        ("DEBATE", "", "Politics and Current Events", 8, ""),
        ("BOOKS", "R", "Book Club", 11, ""),
    ]),
    (9999, [
        ("DEVTEST", "", "Development Test Sub", 4, ""),
        ("DEVNULL", "", "-", 4, "nodesc"),
    ]),
    (1450, [
        ("SOCIAL", "", "Singles and Friendship", 13, ""),
        ("PARENTS", "R", "Parenting", 13, ""),
        ("COOKING", "R", "Home Cooking", 11, ""),
        ("MISC", "", "Anything Goes", 99, ""),
        ("GIFTS", "", "Crafts and Handmade Gifts", 0, "cat0"),
    ]),
]

# Subs the coordinator keeps across updates.
VSUBS_INF = [
    (7, [
        ("ALIENS", "R", "Alien Encounters", 6, ""),
        ("WEATHER", "", "Weather Talk from the Alcove", 11, "dtype"),
    ]),
    (101, [
        ("HAPPY", "R", "HappyLand Lounge", 2, ""),
        ("KIDS", "A", "Kids Korner", 14, ""),
    ]),
    (2430, [
        ("V430", "RN", "Version 4.30 Support", 1, ""),
    ]),
    (2500, [
        ("V5SUP", "RN", "Version 5 Support", 1, ""),
        ("V5DEV", "RT", "Version 5 Development", 3, ""),
    ]),
    (2501, [
        ("V5TEST", "", "Version 5 Test Area", 4, ""),
    ]),
    (1005, [
        ("NIGHTOW", "R", "Night Owls", 2, ""),
        ("COFFEE", "R", "Coffee and Late Night Talk", 13, ""),
        ("USENETG", "G", "Usenet Gateway Digest", 17, ""),
    ]),
    (1013, [
        ("NORTH", "", "Northern Region Chat", 5, ""),
        ("SNOW", "R", "Snow Sports and Winter Fun", 11, ""),
        ("CRUDBOX", "", "Crud Box - Junk Drawer Sales", 7, "vulgar"),
    ]),
    (31000, [
        ("GHOST", "", "Ghost Node Relay", 150, "host cathi"),
    ]),
    (1150, [
        ("CAMPING", "R", "Camping and Outdoor Cooking", 11, ""),
        ("MOVIES", "R", "Film Buffs", 16, "dtype"),
        ("ASTRONO", "", "Astronomy and Stargazing", 6, "ddesc"),
    ]),
]

# The previous update's SUBS.INF: replies in another order; HIKING still at @3; a few
# subs since dropped; the subs new in SUBS.INF missing; DOGS with its old description.
NEW_SINCE = {("GENCHAT", 5), ("CHECKRS", 1202), ("PARENTS", 1450), ("EMULATE", 1202),
             ("ANSWERS", 4242)}
GONE_SINCE = {
    1: [("OLDNEWS", "R", "Old Network News", 4, "")],
    3: [("HIKING", "R", "Hiking and Trail Reports", 11, "dtype ddesc")],
    50: [("CHESS", "R", "Chess by Mail", 11, "")],
    1450: [("QUILTNG", "", "Quilting Bee", 11, "")],
}
CHANGED_SINCE = {("DOGS", 3): "Dog Talk"}
PREVIOUS_ORDER = [1, 2, 3, 5, 6, 11, 50, 100, 509, 900, 1000, 2424, 9999, 1001, 1003, 1010,
                  1100, 1202, 1310, 1450, 777]

VULGAR_WORDS = ["darn", "heck", "crud", "dagnabbit"]

HEADER1 = """\
 Welcome to the RushNet list of subs.  To join a sub, use your BBS's network
 sub request with the sub type shown, or write to the sysop of the host.
 Hosts: your BBS sends its sub information on its own when it answers the
 monthly ping; a sub that is left out has been reported to its host.
 Questions about this list go to the Subs Coordinator, #1 @1.

"""

FOOTER = """\

 ---------------------------------------------------------------------------
  That is the whole list.  New subs, changes and removals reach the list on
  their own when your BBS answers the next ping.  Thank you for hosting!
 ---------------------------------------------------------------------------
"""


def sub_line(sub_type, host, options, desc, categ):
    return "%-7s %5u %-5s %s~%u" % (sub_type, host, options, desc, categ)


def records(replies):
    for host, subs in replies:
        for sub_type, options, desc, categ, faults in subs:
            yield sub_type, host, options, desc, categ, faults


def dos_text(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def previous_replies():
    replies = dict(SUBS_INF)
    out = []
    for host in PREVIOUS_ORDER:
        subs = [s for s in replies[host] if (s[0], host) not in NEW_SINCE]
        subs = [(t, o, CHANGED_SINCE.get((t, host), d), c, f) for t, o, d, c, f in subs]
        subs = [s for s in subs if not (s[0] == "HIKING" and host == 50)]
        out.append((host, subs + GONE_SINCE.get(host, [])))
    return out


# --- Self-check of the faults the sample is meant to show -----------------------------

def node_numbers(bbslist_bytes):
    nodes = set()
    for line in bbslist_bytes.decode("latin-1").splitlines():
        if line.startswith("@"):
            digits = ""
            for ch in line.split(" ", 1)[0][1:]:
                if not ch.isdigit():
                    break
                digits += ch
            nodes.add(int(digits or "0") & 0xFFFF)
    return nodes


def categories(categ_bytes):
    cats = set()
    for line in categ_bytes.decode("latin-1").splitlines():
        number = line.lstrip(".").split(".", 1)[0].strip()
        if number.isdigit():
            cats.add(int(number))
    cats.discard(0)
    return cats


def check_faults(nodes, cats):
    """Finds the faults of the sample's records as the list maker would, in its table
    order (SUBS.INF, then the subs gone from SUB_.INF, then VSUBS.INF), and compares them
    with the faults the data names. Returns a list of complaints."""
    current = {(t, h) for t, h, _, _, _, _ in records(SUBS_INF)}
    gone = [r for r in records(previous_replies()) if (r[0], r[1]) not in current]
    table = [(r, False) for r in records(SUBS_INF)] + [(r, True) for r in gone]
    table += [(r, False) for r in records(VSUBS_INF)]
    found = [set() for _ in table]
    hicat = max(cats)
    words = [w.upper() for w in VULGAR_WORDS]
    for k, ((t, h, _, d, c, _), deleted) in enumerate(table):
        for j in range(k + 1, len(table)):
            q = table[j][0]
            if t.upper() == q[0].upper() and h != q[1]:
                found[j].add("dtype")
            if d and d.upper() == q[3].upper():
                found[j].add("ddesc")
        if deleted:
            continue
        if h not in nodes:
            found[k].add("host")
        if len(d) <= 1:
            found[k].add("nodesc")
        if any(w in d.upper() for w in words):
            found[k].add("vulgar")
        if c <= 0:
            found[k].add("cat0")
        elif c > hicat:
            found[k].add("cathi")
        elif c not in cats:
            found[k].add("catgap")
    complaints = []
    tally = {}
    for ((t, h, _, _, _, faults), _), got in zip(table, found):
        want = set(faults.split())
        if want != got:
            complaints.append("%s @%u: meant %s, shows %s" % (t, h, sorted(want), sorted(got)))
        for f in got:
            tally[f] = tally.get(f, 0) + 1
    for f in ("host", "dtype", "ddesc", "nodesc", "vulgar", "cat0", "cathi", "catgap"):
        if tally.get(f, 0) < 2:
            complaints.append("fewer than two records show %s" % f)
    return complaints, tally, len(table)


# --- Output -----------------------------------------------------------------------

def text_files():
    return {
        "NET/bbslist.1": bbslist_1(),
        "NET/subs.inf": dos_text(sub_line(*r[:5]) for r in records(SUBS_INF)),
        "NET/vsubs.inf": dos_text(sub_line(*r[:5]) for r in records(VSUBS_INF)),
        "NET/sub_.inf": dos_text(sub_line(*r[:5]) for r in records(previous_replies())),
        "NET/header1.txt": HEADER1.replace("\n", "\r\n").encode("ascii"),
        "NET/footer.txt": FOOTER.replace("\n", "\r\n").encode("ascii"),
        "GFILES/vulgar.txt": dos_text(VULGAR_WORDS),
    }


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description="Builds the sample BBS of the repository.")
    ap.add_argument("--out", default=os.path.join(top, "examples", "sample-bbs"),
                    help="the sample's directory (default: examples/sample-bbs)")
    ap.add_argument("--text", action="store_true", help="rewrite the text fixtures too")
    ap.add_argument("--realdata", metavar="DIR",
                    help="copy bbslist.net, categ.net and connect.net from DIR")
    ap.add_argument("--check", action="store_true",
                    help="write nothing; list the files that differ (exit status 1)")
    args = ap.parse_args()

    files = {}
    if args.realdata:
        for name in REAL_FILES:
            data = read_bytes(os.path.join(args.realdata, name))
            if data is None:
                sys.exit("make_sample_bbs: cannot read %s" % os.path.join(args.realdata, name))
            files["NET/" + name] = data
    net = {name: files.get("NET/" + name) or read_bytes(os.path.join(args.out, "NET", name))
           for name in REAL_FILES}
    missing = [n for n, d in net.items() if d is None]
    if missing:
        sys.exit("make_sample_bbs: %s missing in %s/NET; give --realdata DIR"
                 % (", ".join(missing), args.out))

    sysnum = coordinator(net["bbslist.net"])
    if sysnum is None:
        sys.exit("make_sample_bbs: bbslist.net marks no coordinator")
    own = bbslist_1()
    if coordinator(own) is not None:
        sys.exit("make_sample_bbs: bbslist.1 would mark another coordinator")

    if args.text:
        complaints, tally, count = check_faults(node_numbers(net["bbslist.net"]) |
                                                node_numbers(own), categories(net["categ.net"]))
        if complaints:
            sys.exit("make_sample_bbs: the sample's faults are not as meant:\n  " +
                     "\n  ".join(complaints))
        files.update(text_files())
        print("%d records; faults: %s" % (count, ", ".join(
            "%s %d" % (f, n) for f, n in sorted(tally.items()))))

    files["CONFIG.DAT"] = config_dat()
    files["DATA/NETWORKS.DAT"] = networks_dat(sysnum)

    differ = []
    for rel, data in sorted(files.items()):
        path = os.path.join(args.out, *rel.split("/"))
        if read_bytes(path) == data:
            continue
        differ.append(rel)
        if not args.check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if args.check:
        for rel in differ:
            print("differs: " + rel)
        return 1 if differ else 0
    print("%s: network %s in %s as node %u; %d file(s) written"
          % (args.out, NETWORK_NAME, NETWORK_DIR, sysnum, len(differ)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
