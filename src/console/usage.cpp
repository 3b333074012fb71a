// The usage text of --help. It names every option a user can type, so that the help
// screen of /? (whose example lacks /N) is not where a Linux user starts.
#include "console/usage.h"

#include "include/quilmark.h"

namespace qm {

namespace {

// Holds the whole --help text as one constant and hands it out under a version line; nothing is
// printed here, so output is up to the caller. The compiler joins the adjacent literals into a
// single string, so each line needs its own \n (without it two lines run together) and must stay
// within the 80 columns usage.h promises. The numbers are typed by hand: a change to the fault
// bits, errorlevels or table limits in quilmark.h must be repeated here. Masks are sums of fault
// bits: 63 is all six, 62 leaves out bit 1, and the example's /E:40 is 32 + 8, bad category and
// missing description.
constexpr const char kText[] =
    "Usage: quilmark /N:NETWORK [SWITCH]... [OPTION]...\n"
    "Builds, checks and publishes the sub list of a WWIV network, for its Subs\n"
    "Coordinator. Run it in the BBS main directory (the one that holds config.json or\n"
    "CONFIG.DAT); it never waits for input and ends with an errorlevel.\n"
    "\n"
    "Switches: a letter in either case, some followed by +, - or :number.\n"
    "  /N:name        the network, as named in networks.json or NETWORKS.DAT (needed)\n"
    "  /N             send an update through the commands of QUILMARK.CMD instead\n"
    "  /A:n           update when the published list is n days old (/A: every run)\n"
    "  /D:n           update on day n (1 to 28) of each month\n"
    "  /E[:mask]      fault SSMs to the hosts for the faults of mask (default 62)\n"
    "  /R[:mask]      the faults of mask into QUILMARK.LOG (default 63)\n"
    "  /O[:mask]      leave records with the faults of mask out of the list (63)\n"
    "  /SSM[:n]       fault SSMs only on day n (/D) or at list age n (/A)\n"
    "  /S, /S-        kudo SSMs and the report to the coordinator: every run, or\n"
    "                 (/S-) update runs only\n"
    "  /I, /I:n, /I+  split the list: a file a category, n categories a file, or\n"
    "                 files under 35 KB (a WWIV 5 node keeps only the last file)\n"
    "  /C:n           a bad category's records: -1 a section first (default), 0 a\n"
    "                 section last, n into category n\n"
    "  /G, /G+, /G-   leave out the added and deleted sections, only the added, only\n"
    "                 the deleted\n"
    "  /H, /H+, /H-   hosting report: neither part, the hosting part, the other part\n"
    "  /L, /L-        write NODELIST.TXT; /L- also stops a run that is no update\n"
    "  /M             write NO_HOST.NMM (the nodes that host nothing) in gfiles\n"
    "  /K             free memory on every log line, and the environment in the log\n"
    "  /U             no announcement to every node after an update\n"
    "  /V             censor the words of VULGAR.TXT in descriptions\n"
    "  /B             no usage notice, on any node and any day\n"
    "  /SEND[:n[-m]]  send the published list files (all, 0 SUBS.LST, n SUBS.n, or\n"
    "                 n to m) and stop\n"
    "  /?             the DOS help screen (errorlevel 5)\n"
    "  /VERSION       the version and build date (as the first argument)\n"
    "Fault bits for the masks: 1 unknown host, 2 duplicate type, 4 duplicate\n"
    "description, 8 missing description, 16 vulgar word, 32 bad category.\n"
    "/SSM also reads as /S with \"S\" after it, which turns kudos off: put /S after it.\n"
    "\n"
    "Options, anywhere on the line:\n"
    "  --dry-run[=DIR]  change nothing; show in DIR (quilmark-dry-run/) what the run\n"
    "                   would write and send\n"
    "  --export=DIR     also write the list to DIR as subs.json, subs.html, subs.na\n"
    "  --accept-drop    publish an update held back because the new list would drop\n"
    "                   too many subs\n"
    "  --quiet          nothing on standard output; on standard error only warnings\n"
    "                   and, for an errorlevel other than 0 and 4, the cause and the\n"
    "                   summary (cron then mails only what needs the sysop)\n"
    "  --screen         the full-screen status display, whatever standard output is\n"
    "  --no-screen      plain lines, even on a terminal\n"
    "  --help           this text\n"
    "  --version        the version and build date\n"
    "\n"
    "Errorlevels:\n"
    "  0  normal end\n"
    "  3  no usable configuration or network, an input that cannot be read, a file\n"
    "     not written, another run in this directory, the network software busy\n"
    "     for 60 seconds, or a program of QUILMARK.CMD failed\n"
    "  4  SUBS.INF missing: usual the night after an update, until a host replies\n"
    "  5  the help screen, or an unknown --option or a mistyped dry run (nothing\n"
    "     was run)\n"
    "  6  no nodes in the BBSLIST files\n"
    "  7  not enough memory, or more than 4000 nodes or 5000 records\n"
    "  8  an update held back: the new list would drop too many subs\n"
    "\n"
    "A nightly run: a new list on the 1st, kudos and the report that day; every fault\n"
    "logged; on the 25th, hosts told of missing descriptions and bad categories (of\n"
    "every fault on the 1st); subs without a description left out of the list.\n"
    "  cd /srv/wwiv && quilmark --quiet /N:RUSHNET /D:1 /SSM:25 /S- /E:40 /R /O:8\n"
    "\n"
    "man quilmark tells more; quilmark-pkt lists the packets a run left in P100.NET.\n";

}  // namespace

// Returns a new string on each call, which the caller owns. The first piece has to be a
// std::string, because + does not join two character arrays; every later + then appends to that
// string. With kVersion at "4.40" the result starts "Quilmark v4.40", a line end, then "Usage:
// quilmark", so a new version shows up here without an edit to the text. kText is read up to its
// terminating zero byte, so a zero byte placed inside it would cut the help short there. It
// already ends in a line end, and none is added after it.
std::string usage_text() {
  return std::string("Quilmark v") + kVersion + "\n" + kText;
}

}  // namespace qm
