#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gleam::uninstall {

// What the installer leaves for the uninstaller: the uninstall list file, the per-user
// uninstall key and the menu group, and the settings of the build they name.

inline constexpr std::string_view kUninstallListName = "Uninstall.txt";
inline constexpr std::string_view kUninstallMarker = "Lumenrook Uninstall";
inline constexpr std::string_view kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnwellGleamcast";
inline constexpr std::string_view kProductName = "Tarnwell Gleamcast Converter";
inline constexpr std::string_view kMenuGroupName = "Tarnwell Gleamcast Converter";
inline constexpr std::string_view kConverterFileName = "Gleamcast";
inline constexpr std::string_view kUninstallerFileName = "Unspool";
inline constexpr std::string_view kTemporaryCopyName = "TarnwellUtemp";

// Settings of the build: the maker's addresses and the publisher text.
inline constexpr std::string_view kMakerWebSite = "https://www.tarnwell.example/";
inline constexpr std::string_view kProductPage = "https://www.tarnwell.example/gleamcast/";
inline constexpr std::string_view kFarewellPage = "https://www.tarnwell.example/gleamcast/uninstalled.html";
inline constexpr std::string_view kPublisher = "Tarnwell Software. All rights reserved.";

// The list file's text: every line ended by a carriage return and a line feed, UTF-8.
std::string FormatUninstallList(const std::vector<std::string>& lines);

// The lines of a list file (CR LF or LF endings). nullopt unless the first line is exactly
// the marker.
std::optional<std::vector<std::string>> ParseUninstallList(std::string_view content);

}  // namespace gleam::uninstall
