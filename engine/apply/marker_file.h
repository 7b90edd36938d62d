#pragma once

#include <string>

// The marker files through which the server asks the engine for work: their existence is the
// request. Taking a request removes the marker first, so that a request made while the work runs
// leaves a new marker and is not lost.
namespace marker_file {

// True when a marker is there (the request is pending).
bool Exists(const std::string& path);
// True when a marker was there and is now removed (the request is ours).
bool Take(const std::string& path);
// Makes the request pending again (the work failed). True when a newer request had already raised
// the marker again meanwhile, which is then left as it is.
bool Restore(const std::string& path);

}  // namespace marker_file
