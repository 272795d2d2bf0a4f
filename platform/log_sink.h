// The platform's log line sink. Platform services (the headless dialog
// service, for one) report through PlatformLog; a host or the general
// runtime package installs a sink that writes the lines to its own log.
#pragma once

#include <functional>

#include "platform/base_types.h"

namespace cv7 {

using LogSink = std::function<void(WideView line)>;

// Passes one line to the installed sink. The default sink drops lines.
// Thread-safe; the sink is called outside the internal lock, so a sink may
// itself log or replace the sink.
void PlatformLog(WideView line);

// Installs a sink (an empty function restores the dropping default) and
// answers the previous one.
LogSink SetLogSink(LogSink sink);

}  // namespace cv7
