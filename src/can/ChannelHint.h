#pragma once

#include <QString>
#include <cstdint>

// What to do when a channel could not be opened, in the user's language: for a SocketCAN interface the
// commands that show and set it up, for any channel where it is chosen, and the simulated bus to try the
// program without hardware. detail is what the driver said; when it already names the commands to run,
// nothing is added.
namespace ChannelHint {

// Where the channel is chosen: the settings dialog, or --channel on the command line.
enum class ChosenIn { Settings, CommandLine };

QString InitFailed(const QString& channel, uint32_t bitRate, const QString& detail, ChosenIn chosenIn);

}  // namespace ChannelHint
