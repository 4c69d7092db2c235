// The listener interfaces of the events only data records have: permanent add, change and
// delete on the server, check-out, check-in and undo, changes of a document's file list,
// and changes of the logged user's access status. Subscribers match them by these
// identifiers, which stay exactly as they are; each differs from every identifier of the
// base record events (common/model/record_event_listeners.h), so a subscriber hears
// exactly the events of the interfaces it answers.
#pragma once

#include <cstdint>

#include "common/base/base_interface.h"

namespace velmoran {

class TDataRecord;
class TDocumentFiles;
class TDocumentFile;

// {ED000000-D0C1-0000-0000-000000000002}
inline constexpr const char* IID_IOnBeforePermanentAdd = "{ED000000-D0C1-0000-0000-000000000002}";
class IOnBeforePermanentAdd : public virtual IInterface {
public:
  virtual void OnBeforePermanentAdd(TDataRecord* sender) = 0;
};

// {FD919FA0-7E94-4C14-AF9E-CE29BCD700C4}
inline constexpr const char* IID_IOnAfterPermanentAdd = "{FD919FA0-7E94-4C14-AF9E-CE29BCD700C4}";
class IOnAfterPermanentAdd : public virtual IInterface {
public:
  virtual void OnAfterPermanentAdd(TDataRecord* sender) = 0;
};

// {ED000000-D0C1-0000-0000-000000000001}
inline constexpr const char* IID_IOnBeforePermanentChange = "{ED000000-D0C1-0000-0000-000000000001}";
class IOnBeforePermanentChange : public virtual IInterface {
public:
  virtual void OnBeforePermanentChange(TDataRecord* sender) = 0;
};

// {ABA4D479-B9E3-4565-BA94-0123FFABE0DF}
inline constexpr const char* IID_IOnAfterPermanentChange = "{ABA4D479-B9E3-4565-BA94-0123FFABE0DF}";
class IOnAfterPermanentChange : public virtual IInterface {
public:
  virtual void OnAfterPermanentChange(TDataRecord* sender) = 0;
};

// {ED000000-D0C1-0000-0000-000000000003}
inline constexpr const char* IID_IOnBeforePermanentDelete = "{ED000000-D0C1-0000-0000-000000000003}";
class IOnBeforePermanentDelete : public virtual IInterface {
public:
  virtual void OnBeforePermanentDelete(TDataRecord* sender) = 0;
};

// {D9FA7C68-11A1-4A41-AE68-DFE8BF62B495}
inline constexpr const char* IID_IOnAfterPermanentDelete = "{D9FA7C68-11A1-4A41-AE68-DFE8BF62B495}";
class IOnAfterPermanentDelete : public virtual IInterface {
public:
  virtual void OnAfterPermanentDelete(TDataRecord* sender) = 0;
};

// {ED000000-D0C1-0000-0000-000000000020}
inline constexpr const char* IID_IOnBeforeCheckOut = "{ED000000-D0C1-0000-0000-000000000020}";
class IOnBeforeCheckOut : public virtual IInterface {
public:
  // operation: 1 check-out, 2 check-in, 4 undo of the check-out.
  virtual void OnBeforeCheckOut(TDataRecord* sender, uint16_t operation) = 0;
};

// {043EC3F8-34BB-4364-B81E-058A2277EBCB}
inline constexpr const char* IID_IOnAfterCheckOut = "{043EC3F8-34BB-4364-B81E-058A2277EBCB}";
class IOnAfterCheckOut : public virtual IInterface {
public:
  // operation: 1 check-out, 2 check-in, 3 undo of the check-out.
  virtual void OnAfterCheckOut(TDataRecord* sender, uint16_t operation) = 0;
};

// {ED000000-D0C1-0000-F11E-000000000010}
inline constexpr const char* IID_IOnFilesAdd = "{ED000000-D0C1-0000-F11E-000000000010}";
class IOnFilesAdd : public virtual IInterface {
public:
  virtual void OnFilesAdd(TDataRecord* sender, TDocumentFiles* files, TDocumentFile* file) = 0;
};

// {ED000000-D0C1-0000-F11E-000000000012}
inline constexpr const char* IID_IOnFilesDelete = "{ED000000-D0C1-0000-F11E-000000000012}";
class IOnFilesDelete : public virtual IInterface {
public:
  virtual void OnFilesDelete(TDataRecord* sender, TDocumentFiles* files, TDocumentFile* file) = 0;
};

// {ED000000-D0C1-0000-F11E-000000000013}
inline constexpr const char* IID_IOnFilesClear = "{ED000000-D0C1-0000-F11E-000000000013}";
class IOnFilesClear : public virtual IInterface {
public:
  virtual void OnFilesClear(TDataRecord* sender, TDocumentFiles* files) = 0;
};

// {ED000000-D0C1-0000-F11E-000000000014}
inline constexpr const char* IID_IOnFilesOpen = "{ED000000-D0C1-0000-F11E-000000000014}";
class IOnFilesOpen : public virtual IInterface {
public:
  virtual void OnFilesOpen(TDataRecord* sender, TDocumentFiles* files) = 0;
};

// {ED000000-D0C1-0000-0000-000000000014}
inline constexpr const char* IID_IOnUserAccessChanged = "{ED000000-D0C1-0000-0000-000000000014}";
class IOnUserAccessChanged : public virtual IInterface {
public:
  // Access statuses: 0 unread, 1 read, 2 changed since read.
  virtual void OnUserAccessChanged(TDataRecord* sender, uint16_t prevStatus, uint16_t status) = 0;
};

}  // namespace velmoran
