#pragma once

#include <cstddef>
#include <string>

namespace cadrelo {

// Seams of the new files (platform/NewFile.h) for the tests and the benchmarks, never for the
// program: they make a path of that code happen on any file system, and watch its steps in their
// order.
namespace newfileseams {
// When set, new files get a temporary name as on a file system without unnamed files.
extern bool NoUnnamedFiles;
// When set, two names are never exchanged in one step, as on a file system that cannot.
extern bool NoExchange;
// When set, there are neither hard links nor renames that never replace, as on exFAT; with
// NoUnnamedFiles, every new file takes its name by the way that file system leaves.
extern bool NoLinks;
// When set, nothing is flushed: for measuring what the flushes cost, never for real files.
extern bool NoFlush;
// Windows: when set, the data-only flush is taken for missing, and each file is flushed in full.
extern bool NoDataOnlyFlush;
// Counts the requests that flush a device's cache (a file's full flush, a file system's sync).
extern std::size_t DeviceFlushes;
// When set, called just before each step that reaches the disk: "flush" (the bytes of the file
// `path` go to disk), "name" (the file takes the name `path`).
extern void (*OnStep)(const char* step, const std::string& path);
} // namespace newfileseams

// Windows: true once a flush has found the system's data-only flush working; false before, on
// a system without it, and on other hosts, which have no such flush.
bool DataOnlyFlushWorks();

} // namespace cadrelo
