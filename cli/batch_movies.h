#pragma once

#include <string>
#include <vector>

namespace gleam::cli {

// One movie of a batch.
struct BatchMovie {
  std::string path;           // absolute and lexically normal, as it was listed (links kept)
  std::string output_folder;  // relative to the batch's output folder; unique within the batch
};

// The movies of a batch, sorted by path, each listed once. `list` is either a folder, searched
// recursively for files ending in .swf (any case), or a text file of movie paths, one a line
// (or separated by NUL characters when the file holds any, as `find -print0` writes), blank
// lines ignored. A relative path in a list is taken from the list's folder.
//
// A movie's output folder is its path relative to the folder searched or the list's folder,
// file name included (a/intro.swf goes to a/intro.swf/), so movies of the same name in
// different folders never share one. A movie outside that folder goes under "_outside/" by its
// absolute path. No output folder is ever outside the batch's output folder, none is the name
// of a results file, and the rare clash left (a real folder named "_outside") gets "~2", "~3"...
// on the later one in sorted order. Throws CliError when `list` cannot be read.
std::vector<BatchMovie> ReadBatchMovies(const std::string& list);

// True for the names the batch keeps for itself at the top of its output folder.
bool IsBatchResultsName(const std::string& name);

}  // namespace gleam::cli
