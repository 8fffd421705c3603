#pragma once
// The site engine's seams over Qt: box threads with an event loop of their own, and each box's
// link over a real serial port.
#include <functional>
#include <memory>

#include "site/BoxThreads.h"
#include "site/SiteBoxRun.h"

namespace trevok::site {

// A QThread: a box's link waits in Qt event loops of its own thread.
[[nodiscard]] std::unique_ptr<IBoxThread> StartQtThread(std::function<void()> body);

// Makes each box's link: its own serial port, device link and operations runner on the
// calling thread's event loop, waiting at most the reply time-out for the box to identify.
[[nodiscard]] TSiteLinkFactory SerialSiteLinks();

}  // namespace trevok::site
