// The program's include graph, read from its sources and held against the
// layering HACKING.md gives, so that the document and the code cannot part.
//
// What it reads of a tree (a checkout, or a copy of one):
// - the top CMakeLists.txt: every marq_module(target folder links...) call,
//   the modules and the links the build gives them;
// - HACKING.md: the Links column of the table of modules, which must name
//   the same links; every table headed "Room", whose rows (`door/runtime/`,
//   ...) list a module's rooms from the ground up; the table headed "Unit |
//   includes | Why", the includes between rooms that run against that order
//   on purpose; the table headed "Circle | Why", the circles of includes
//   that are left for now;
// - every .cpp and .h of a module's folder and of its rooms one level down
//   (what the build compiles), and their #include "..." lines.
//
// A unit is a .cpp with its header (or either alone), named by its path
// without the extension ("door/screen/output"). What it finds wrong:
// - an include of a module that is not below in the links (directly or
//   through another), a file of no module, or a file that is not there;
// - an include of a room listed after the including unit's (a file directly
//   in the module's folder, door/door_wiring.cpp, stands above every room),
//   unless the exceptions table names that include;
// - a unit that includes itself through others (a circle), unless the
//   circles table names exactly those units;
// - a room the rooms table does not list, Links that differ from the
//   build's, and a line of either table of exceptions that nothing in the
//   sources needs any more.
#pragma once

#include <string>
#include <vector>

namespace marq::testing {

// One text for each fault in the tree at root; none where the tree keeps
// its layering.
std::vector<std::string> includeGraphFaults(const std::string& root);

// The folders of the modules the top CMakeLists.txt at root makes.
std::vector<std::string> moduleFolders(const std::string& root);

}  // namespace marq::testing
