#pragma once

#include <filesystem>
#include <string_view>

namespace gleam::platform {

// Application menu groups: a group is a folder of desktop entries directly below
// ApplicationsMenuFolder(), which stands in for a program group of the Start Menu.

// ApplicationsMenuFolder() / group_name. Throws PlatformError for a name that is not one
// plain folder name (empty, ".", "..", or holding a "/").
std::filesystem::path MenuGroupFolder(std::string_view group_name);

// Stands in for the program-group service conversation ("ProgMan"): the service is
// reachable when the applications menu folder can be worked out (a home folder exists).
bool MenuGroupServiceAvailable();

// Removes the group folder with all its entries ("[DeleteGroup(name)]"). A missing group
// is not an error. Returns false when the folder could not be removed completely. A
// symbolic link in the group's place is removed itself; its target is left alone.
bool DeleteMenuGroup(std::string_view group_name);

}  // namespace gleam::platform
