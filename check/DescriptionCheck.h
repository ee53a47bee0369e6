#pragma once
// The checks of a description file: what the plug-in would silently skip, refuse or show wrong.
// The plug-in's units must be loaded (LoadUnits): the registered topic kinds are the plug-in's.
#include <string>

#include "check/Findings.h"

namespace vindra::check {

struct tDescriptionOptions {
  // The host's working directory, from which the plug-in takes relative document paths;
  // empty: the description file's own folder.
  std::string HostDirectory;
  // Connect each connection section once and prepare every search and list statement.
  bool Connect = false;
};

struct tDescriptionCounts {
  int Connections = 0;  // connection sections tried
  int Statements = 0;   // statements prepared
};

// Checks the file at `path` (named so in the findings) and adds what it finds.
tDescriptionCounts CheckDescription(const std::string& path, const tDescriptionOptions& options, tFindings& findings);

}  // namespace vindra::check
