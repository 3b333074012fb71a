// DOS directory strings and wildcard names as the network's files give them, mapped onto
// the Linux tree: pure functions of their text, with no file system behind them.
#pragma once

#include <string>
#include <string_view>

namespace qm::platform {

// Maps a directory string from CONFIG.DAT or NETWORKS.DAT ("C:\WWIV\NET\", "NET\",
// "/srv/bbs/net/", "data") to a host directory that ends in '/'. Backslashes become '/',
// a drive "X:" becomes $QUILMARK_DRIVE_X or is dropped. An empty string stays empty
// (the current directory).
std::string map_dir(std::string_view dos_dir);

// Maps a whole path the same way, without adding a trailing separator.
std::string map_path(std::string_view dos_path);

// Whether `name` matches a DOS wildcard pattern ("BBSLIST.*": '*' any run, '?' one
// byte), ignoring ASCII case.
bool name_matches(std::string_view pattern, std::string_view name);

}  // namespace qm::platform
