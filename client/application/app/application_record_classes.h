// The application kind of the system data classes: records of "SYS$APP" are built as
// TApplication, its record lists as TApplications (client/records/classes/data_record_class.h).
// The program installs it once, with the script interface, before any session logs in.
#pragma once

namespace velmoran {

void InstallApplicationRecordClasses();

}  // namespace velmoran
