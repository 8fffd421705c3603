#pragma once
// One box of a site, connected once for everything a site run does to it: identify, then any
// number of reads and writes of indices, each through the device link's own sequences, so the
// box sees exactly the frames of the window's Read and Write. Runs a Qt event loop on the
// calling thread while it waits; a site run gives every box a thread of its own.
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/ValueReport.h"

namespace trevok::cli {

// Why a box could not go on; code is the exit status (2 port, 3 no answer, 4 file).
class SiteBoxError : public std::runtime_error {
public:
    SiteBoxError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

class TSiteBoxLink {
public:
    TSiteBoxLink();
    ~TSiteBoxLink();
    TSiteBoxLink(const TSiteBoxLink&) = delete;
    TSiteBoxLink& operator=(const TSiteBoxLink&) = delete;

    // Opens the port and waits for the box to say what it is. Throws SiteBoxError.
    Identity Open(const std::string& port);
    // The 22 values of memory index 1..10.
    Values Read(int index);
    void Write(int index, const Values& values);
    // Reads the index and keeps it as a safety copy; returns the copy's path. Throws
    // SiteBoxError (4) when no copy can be kept.
    std::string KeepSafetyCopy(int index);
    void Close();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace trevok::cli
