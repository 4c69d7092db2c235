// The application kind of the system data classes: records of "SYS$APP" are built as
// TApplication, its record lists as TApplications (client/records/record/system_record_classes.h).
// The program puts them into the record options of its sessions
// (programs/velmoran_command/session_creator.h), a test into those of the session it builds.
#pragma once

namespace velmoran {

struct TRecordSessionOptions;

// Fills the application classes of the options.
void AddApplicationRecordClasses(TRecordSessionOptions& options);

}  // namespace velmoran
