// The commands of a data record: what its script object's "commands" and "fileCommands"
// answer, as commands whose owner is the record (each function of a command is called with
// the record as `this` and as its argument). They live here, beside the commands, because
// records come before commands in the layers.
//
// Threads: the thread of the session's script context.
#pragma once

#include "client/application/commands/command.h"

namespace velmoran {

class TDataRecord;

// The record's script property "commands" as commands; an empty or null answer gives none,
// anything but an array raises the command error of TCommand::FromArray.
// A free function for the record's Commands: records lie below commands and may not include them.
TCommandArray RecordCommands(TDataRecord* record);
// The same for the script property "fileCommands", the commands offered on its files.
// A free function for the record's FileCommands, for the same layer order.
TCommandArray RecordFileCommands(TDataRecord* record);

}  // namespace velmoran
