#pragma once

#include "core/control/RunControls.h"

#include <cstdint>

namespace ovalis::device {
class SharedState;
}

namespace ovalis::control {

/// The run commands a window writes into a channel's request slot. The main window's run
/// buttons and the measurement window's start, stop and monitoring follow the same rules.
enum class ChannelCommand {
    Start, ///< (2, 0)
    Stop, ///< (0, 0)
    Load, ///< (3, 0)
    Monitor, ///< (1, 0)
    Pause, ///< (4, 0)
    Next, ///< (5, 0)
    Reverse, ///< (10, 0)
    SetValue, ///< (11, 0)
    FinishCycle, ///< (12, 0)
};

/// The action code a command writes.
std::int32_t commandAction(ChannelCommand command);

/// Whether the command may be written now for a channel in `view`: present and enabled, and
/// the command's own conditions on the channel state, the slot, the link and the connection.
bool commandAllowed(
        ChannelCommand command, const ChannelView &view, bool linkUp, bool connectionReady);

/// Writes (code, 0) into the channel's slot when the command is allowed. The slot is written
/// only if the device thread has not changed it since it was judged; false when nothing was
/// written.
bool postChannelCommand(device::SharedState &state, int ch, ChannelCommand command);

} // namespace ovalis::control
