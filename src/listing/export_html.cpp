// subs.html: the header and footer texts, a table of contents, a bar chart of the subs per
// category in inline SVG, a table for each section of the list and the hosting report.
// Every text from the network goes through append_html_text; the markup around it is this
// file's own, and every element it opens it closes.
#include "listing/export_html.h"

#include <algorithm>
#include <map>
#include <vector>

#include "include/cp437.h"
#include "include/quilmark.h"
#include "listing/header_footer.h"
#include "listing/list_sections.h"

namespace qm {

namespace {

// Sizes only in relative units, so that the page narrows to a phone; a print style
// without the screen's backgrounds.
constexpr std::string_view kStyle =
    "body{margin:0 auto;max-width:64rem;padding:0 1rem 2rem;color:#1c1c1c;background:#fff;"
    "overflow-wrap:anywhere;"
    "font:1rem/1.45 system-ui,-apple-system,\"Segoe UI\",Roboto,Arial,sans-serif}\n"
    "h1{font-size:1.7rem;margin:1.5rem 0 .3rem}\n"
    "h2{font-size:1.3rem;margin:2.2rem 0 .6rem;padding-bottom:.25rem;"
    "border-bottom:2px solid #1f5f8b}\n"
    "h3{font-size:1.1rem;margin:1.5rem 0 .5rem}\n"
    "a{color:#1f5f8b}\n"
    "pre{margin:1rem 0;padding:.6rem .8rem;background:#f3f5f7;border-radius:4px;"
    "font:.9rem/1.35 ui-monospace,\"DejaVu Sans Mono\",Menlo,Consolas,monospace;"
    "white-space:pre-wrap;overflow-wrap:anywhere}\n"
    ".dated,.note,.count,figcaption,.made{color:#555}\n"
    "dl.flags{display:grid;grid-template-columns:auto 1fr;gap:.2rem .8rem;margin:1rem 0}\n"
    "dl.flags dt{font-weight:700;font-family:ui-monospace,Menlo,Consolas,monospace}\n"
    "dl.flags dd{margin:0}\n"
    "nav ol{padding-left:1.6rem;columns:20rem auto;column-gap:2rem}\n"
    "nav li{break-inside:avoid;overflow-wrap:anywhere}\n"
    "figure{margin:1.5rem 0}\n"
    "svg{display:block;width:100%;max-width:30rem;height:auto}\n"
    "svg .bar{fill:#1f5f8b}\n"
    "svg text{font-size:11px;fill:#1c1c1c}\n"
    "table{width:100%;border-collapse:collapse;margin:.4rem 0 1rem}\n"
    "th,td{padding:.35rem .5rem;text-align:left;vertical-align:top;"
    "border-bottom:1px solid #dde2e6}\n"
    "thead th{background:#eef2f5;font-weight:600}\n"
    "td{overflow-wrap:anywhere}\n"
    "table.subs{table-layout:fixed}\n"
    ".subs .c-type{width:15%}.subs .c-host{width:27%}.subs .c-opts{width:10%}\n"
    "td.type{font-family:ui-monospace,Menlo,Consolas,monospace;font-weight:600;"
    "white-space:nowrap}\n"
    "td.host{white-space:nowrap}\n"
    ".bbs{display:block;color:#555;font-size:.85rem;white-space:normal}\n"
    "th.num,td.num{text-align:right}\n"
    "tr.gone td{color:#777}\n"
    "ul.nodes{columns:16rem auto;padding-left:1.2rem}\n"
    "@media (max-width:36rem){body{padding:0 .6rem 1.5rem}th,td{padding:.3rem .25rem}"
    "table.subs{table-layout:auto}td.host{white-space:normal}}\n"
    "@media print{body{max-width:none;padding:0;font-size:10pt}"
    "a{color:inherit;text-decoration:none}pre,thead th{background:none}"
    "pre{border:1px solid #999}h2,h3{break-after:avoid}tr,figure{break-inside:avoid}"
    "thead{display:table-header-group}}\n";

// The chart's layout in its own units: labels end at kLabelEnd, bars start at kBarStart
// and the longest is kBarWidth long.
constexpr int kChartWidth = 360;
constexpr int kLabelEnd = 150;
constexpr int kBarStart = 156;
// The longest bar ends at 156 + 170 = 326 and its count starts 4 units on, at 330, which leaves 30
// of the chart's 360 units for the digits. A longer bar needs a larger kChartWidth as well, or the
// count is cut off at the edge.
constexpr int kBarWidth = 170;
constexpr int kRow = 20;
constexpr size_t kLabelBytes = 18;  // of a category's name; a longer one is cut

// For texts set inside a longer concatenation. The result is finished markup: passing it through
// here again would show its entities as text.
std::string html(std::string_view cp437) {
  std::string out;
  append_html_text(&out, cp437);
  return out;
}

std::string node_text(uint16_t node) {
  return "@" + std::to_string(node);
}

// The anchor of each section: "added", "deleted", "invalid", "cat-4"; a category that
// CATEG.NET lists twice gets "cat-4-2" the second time.
std::vector<std::string> section_ids(const ExportedList& list) {
  std::vector<std::string> ids;
  // Counts by section number, so a repeated section of whatever kind gets an id of its own; an id
  // used twice would send both links of the contents to the first section.
  std::map<int, int> seen;
  for (const ExportSection& s : list.sections) {
    std::string id;
    if (s.cat == kInvalidSection) {
      id = "invalid";
    } else if (s.cat == kAddedSection) {
      id = "added";
    } else if (s.cat == kDeletedSection) {
      id = "deleted";
    } else {
      id = "cat-" + std::to_string(s.cat);
    }
    // The map starts a new number at 0, so the first category 4 gives n = 1 and keeps "cat-4", and
    // the second gives n = 2 and becomes "cat-4-2".
    const int n = ++seen[s.cat];
    if (n > 1) id += "-" + std::to_string(n);
    ids.push_back(std::move(id));
  }
  return ids;
}

// A section's name as its heading and its line in the contents show it.
std::string section_title(const ExportSection& s) {
  std::string out;
  if (s.is_category()) out = "<span class=\"num\">" + std::to_string(s.cat) + "</span> ";
  // The name is escaped here and the span is not, so callers add the result to the page as it is.
  return out + html(s.name);
}

// A sysop's text as a <pre>, without the blank lines at its end.
void append_pre(std::string_view text, std::string* out) {
  // Only newlines are trimmed: "Hi\n\n" gives end = 1 and keeps "Hi", while a last line holding a
  // blank stays. A text that is empty or all newlines finds nothing and gets no <pre> at all.
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string_view::npos) return;
  *out += "<pre>";
  // With `lines` true the line breaks and tabs stay as they are, for the <pre> to lay out; other
  // control characters still become visible symbols.
  append_html_text(out, text.substr(0, end + 1), true);
  *out += "</pre>\n";
}

std::string count_text(size_t n) {
  return std::to_string(n) + (n == 1 ? " sub" : " subs");
}

void append_header(const ExportedList& list, std::string* out) {
  *out += "<header>\n<h1>" + html(list.network) + " sub list</h1>\n";
  *out += "<p class=\"dated\">Dated " + list.iso_date() + " &middot; compiled by " +
          html(list.sysop) + " #1 " + node_text(list.own_node) + " &middot; Quilmark " + kVersion +
          "</p>\n";
  if (!list.update) {
    *out +=
        "<p class=\"note\">The coordinator's work list: the next update publishes it to the "
        "network.</p>\n";
  }
  append_pre(list.header1, out);
  // The legend's lines read " A -  what A means".
  *out += "<dl class=\"flags\">\n";
  // Each legend line, the last included, must end in a newline: only then does end + 1 reach the
  // legend's size and stop the loop.
  for (size_t at = 0; at < kFlagLegend.size();) {
    const size_t end = kFlagLegend.find('\n', at);
    // In " A -  what" the letter is at index 1 and the meaning starts at index 6. A line shorter
    // than 6 characters would make substr(6) throw, so a change of the legend's layout has to be
    // matched here.
    const std::string_view line = kFlagLegend.substr(at, end - at);
    at = end + 1;
    *out += "<dt>" + html(line.substr(1, 1)) + "</dt><dd>" + html(line.substr(6)) + "</dd>\n";
  }
  *out += "</dl>\n";
  append_pre(list.header2, out);
  *out += "</header>\n";
}

// `ids` runs parallel to list.sections and is the same vector the sections take their ids from,
// which keeps each link and its target alike. Empty sections are linked too, since append_section
// writes those as well.
void append_contents(const ExportedList& list, const std::vector<std::string>& ids,
                     std::string* out) {
  *out += "<nav aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n<ol>\n";
  for (size_t i = 0; i < list.sections.size(); ++i) {
    const ExportSection& s = list.sections[i];
    *out += "<li><a href=\"#" + ids[i] + "\">" + section_title(s) + "</a> <span class=\"count\">" +
            count_text(s.subs.size()) + "</span></li>\n";
  }
  *out += "<li><a href=\"#hosting\">Hosting</a></li>\n</ol>\n</nav>\n";
}

// Takes two passes: the first gathers the category sections and the largest count, which sets the
// scale, and the second draws a row for each. The invalid, added and deleted sections have no bar,
// and a list without categories gets no figure.
void append_chart(const ExportedList& list, std::string* out) {
  std::vector<const ExportSection*> bars;
  size_t most = 0;
  for (const ExportSection& s : list.sections) {
    if (!s.is_category()) continue;
    bars.push_back(&s);
    most = std::max(most, s.subs.size());
  }
  if (bars.empty()) return;
  // Five units are left free above the first row and below the last: 3 categories make 3 * 20 + 10
  // = 70.
  const int height = static_cast<int>(bars.size()) * kRow + 10;
  *out += "<figure>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
          std::to_string(kChartWidth) + " " + std::to_string(height) +
          "\" role=\"img\" aria-labelledby=\"chart-title\">\n"
          "<title id=\"chart-title\">Subs per category</title>\n";
  for (size_t i = 0; i < bars.size(); ++i) {
    const ExportSection& s = *bars[i];
    // The first row starts at 5, the second at 25. In a row the bar covers units 3 to 17, and the
    // baseline at 14 puts the label and the count beside it.
    const int top = 5 + static_cast<int>(i) * kRow;
    const std::string baseline = std::to_string(top + 14);
    std::string label = std::to_string(s.cat) + " ";
    // The name is cut before it is escaped, so the cut cannot fall inside an entity or a UTF-8
    // sequence: in CP437 a byte is a character.
    append_html_text(&label, std::string_view(s.name).substr(0, kLabelBytes));
    if (s.name.size() > kLabelBytes) label += "&hellip;";
    *out += "<text x=\"" + std::to_string(kLabelEnd) + "\" y=\"" + baseline +
            "\" text-anchor=\"end\">" + label + "</text>";
    // Scaled to the largest category and rounded to the nearest unit: with most = 40, 13 subs give
    // (2210 + 20) / 40 = 55 and 40 subs give the full 170. When every category is empty `most` is
    // 0, and the test avoids the division.
    const int width =
        most == 0 ? 0 : static_cast<int>((s.subs.size() * kBarWidth + most / 2) / most);
    // A very small share rounds to 0, as 1 of 400 does: (170 + 200) / 400. It gets no bar, but its
    // count is still written.
    if (width > 0) {
      *out += "<rect class=\"bar\" x=\"" + std::to_string(kBarStart) + "\" y=\"" +
              std::to_string(top + 3) + "\" width=\"" + std::to_string(width) +
              "\" height=\"14\"></rect>";
    }
    *out += "<text x=\"" + std::to_string(kBarStart + width + 4) + "\" y=\"" + baseline + "\">" +
            std::to_string(s.subs.size()) + "</text>\n";
  }
  *out += "</svg>\n<figcaption>Subs listed in each category.</figcaption>\n</figure>\n";
}

void append_host_cell(const ExportedList& list, uint16_t node, std::string* out) {
  *out += "<td class=\"host\">" + node_text(node);
  const std::string_view name = list.name_of(node);
  if (!name.empty()) *out += "<span class=\"bbs\">" + html(name) + "</span>";
  *out += "</td>";
}

void append_section(const ExportedList& list, const ExportSection& s, const std::string& id,
                    std::string* out) {
  *out += "<section id=\"" + id + "\">\n<h2>" + section_title(s) + " <span class=\"count\">" +
          count_text(s.subs.size()) + "</span></h2>\n";
  if (s.cat == kInvalidSection) {
    *out +=
        "<p class=\"note\">Subs whose category number CATEG.NET does not list (the number sent "
        "in brackets).</p>\n";
  }
  // An empty section keeps its heading and id, since the contents link to it. This branch closes
  // the section itself before it returns.
  if (s.subs.empty()) {
    *out += "<p class=\"note\">None.</p>\n</section>\n";
    return;
  }
  *out +=
      "<table class=\"subs\">\n<thead><tr><th scope=\"col\" class=\"c-type\">Type</th>"
      "<th scope=\"col\" class=\"c-host\">Host</th><th scope=\"col\" class=\"c-opts\">Options"
      "</th><th scope=\"col\">Description</th></tr></thead>\n<tbody>\n";
  for (int i : s.subs) {
    // Sections hold indexes into list.subs, not copies, so one sub can stand in several tables.
    const ExportSub& sub = list.subs[static_cast<size_t>(i)];
    *out += s.cat == kDeletedSection ? "<tr class=\"gone\">" : "<tr>";
    *out += "<td class=\"type\">" + html(sub.type) + "</td>";
    append_host_cell(list, sub.host, out);
    *out += "<td>" + html(sub.options) + "</td><td>" + html(sub.description);
    // The number is shown just in the invalid section, after the description; a sub whose number
    // is 0 gets no brackets.
    if (s.cat == kInvalidSection && sub.categ != 0) *out += " (" + std::to_string(sub.categ) + ")";
    *out += "</td></tr>\n";
  }
  *out += "</tbody>\n</table>\n</section>\n";
}

// The id "hosting" is the fixed one the contents link to, so the section is written even without a
// single host; the table and the "Not hosting" list are each left out when empty.
void append_hosting(const ExportedList& list, std::string* out) {
  int total = 0;
  for (const ExportHost& h : list.hosts)
    total += h.subs;
  *out += "<section id=\"hosting\">\n<h2>Hosting</h2>\n<p>" + count_text(total) +
          " listed, hosted by " + std::to_string(list.hosts.size()) +
          (list.hosts.size() == 1 ? " BBS" : " BBSes") + "; " +
          std::to_string(list.not_hosting.size()) +
          (list.not_hosting.size() == 1 ? " BBS hosts" : " BBSes host") + " none.</p>\n";
  if (!list.hosts.empty()) {
    *out +=
        "<table>\n<thead><tr><th scope=\"col\">Host</th><th scope=\"col\" class=\"num\">Subs</th>"
        "</tr></thead>\n<tbody>\n";
    for (const ExportHost& h : list.hosts) {
      *out += "<tr>";
      append_host_cell(list, h.node, out);
      *out += "<td class=\"num\">" + std::to_string(h.subs) + "</td></tr>\n";
    }
    *out += "</tbody>\n</table>\n";
  }
  if (!list.not_hosting.empty()) {
    *out += "<h3 id=\"not-hosting\">Not hosting</h3>\n<ul class=\"nodes\">\n";
    for (uint16_t node : list.not_hosting) {
      *out += "<li>" + node_text(node);
      const std::string_view name = list.name_of(node);
      if (!name.empty()) *out += " " + html(name);
      *out += "</li>\n";
    }
    *out += "</ul>\n";
  }
  *out += "</section>\n";
}

}  // namespace

// Turns CP437 bytes into UTF-8 that can stand in element text or a quoted attribute. The five
// markup characters become entities, and their `continue` goes on to the next byte, past the
// conversion below; the rest leave the switch and are converted there.
void append_html_text(std::string* out, std::string_view cp437, bool lines) {
  for (char ch : cp437) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for control
    // characters below.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        *out += "&amp;";
        continue;
      case '<':
        *out += "&lt;";
        continue;
      case '>':
        *out += "&gt;";
        continue;
      case '"':
        *out += "&quot;";
        continue;
      case '\'':
        *out += "&#39;";
        continue;
      default:
        break;
    }
    if (lines && (c == '\n' || c == '\t')) {
      out->push_back(ch);
    } else if (c < 0x20) {
      // A carriage return, 0x0D, becomes U+240D: HTML does not allow most raw control characters,
      // and this way they stay visible.
      append_utf8(out, static_cast<uint16_t>(0x2400 + c));  // the control pictures
    } else if (c == 0x7f) {
      // DEL lies outside the run that 0x2400 + c covers, so its picture is named by itself.
      append_utf8(out, 0x2421);
    } else {
      append_utf8(out, cp437_code_point(c));
    }
  }
}

std::string export_html(const ExportedList& list) {
  // Made once, before any output, because the contents and the sections below both index it by
  // section position.
  const std::vector<std::string> ids = section_ids(list);
  std::string out;
  // An estimate to save regrowing, not a limit: 100 subs reserve 24096 bytes, and a longer page
  // still grows.
  out.reserve(4096 + list.subs.size() * 200);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += std::string("<meta name=\"generator\" content=\"Quilmark ") + kVersion + "\">\n";
  out += "<title>" + html(list.network) + " sub list, " + list.iso_date() + "</title>\n";
  out += "<style>\n";
  // Added unescaped: a browser does not decode entities inside <style>, so the quotes around the
  // font names must stay raw.
  out += kStyle;
  out += "</style>\n</head>\n<body>\n";
  append_header(list, &out);
  append_contents(list, ids, &out);
  out += "<main>\n";
  append_chart(list, &out);
  for (size_t i = 0; i < list.sections.size(); ++i)
    append_section(list, list.sections[i], ids[i], &out);
  append_hosting(list, &out);
  out += "</main>\n<footer>\n";
  append_pre(list.footer, &out);
  out += "<p class=\"made\">Made by Quilmark " + std::string(kVersion) + " on " + list.iso_date() +
         ".</p>\n</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace qm
