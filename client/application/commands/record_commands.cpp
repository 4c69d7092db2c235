/*
 * Reads one script property of a record by name and turns the answer into commands that belong to
 * that record and its session.
 */
#include "client/application/commands/record_commands.h"

#include <string>

#include "client/marshalling/script_calls.h"
#include "client/records/core/data_record.h"

namespace velmoran {

namespace {

TCommandArray CommandsOfMember(TDataRecord* record, const std::string& member) {
  // A null record gives an empty array before any script property is read.
  if (!record) return {};
  const Variant value = Tv8ObjectHelper::Get<Variant>(record, member);
  return TCommand::FromArray(record->RecordSession(), record, value);
}

}  // namespace

TCommandArray RecordCommands(TDataRecord* record) { return CommandsOfMember(record, "commands"); }

TCommandArray RecordFileCommands(TDataRecord* record) { return CommandsOfMember(record, "fileCommands"); }

}  // namespace velmoran
