// The test server's storages. Storages are the records of "SYS$STORAGE" and the attachments
// of data classes to them the records of "SYS$CLASSSTORAGE" (CLS the class's ID), both kept
// by the record store. The storage store answers:
//  - "/storage/read": every storage, or, when the request names "CLS", the attachments of
//    that class (of every class when it is empty), as one data frame;
//  - "/storage/add" and "/storage/edit": stores the twenty values of the request as the
//    storage of "ID" (adding one that exists, or editing one that does not, is an error);
//  - "/classstorage/update": sets ACTV of the class's attachment to the storage named by
//    "STORAGE" ("T" or "F" from "ACTV").
// Not synchronised: the server calls it under its own lock.
#pragma once

#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kStorageClass[] = "SYS$STORAGE";
inline constexpr const char kClassStorageClass[] = "SYS$CLASSSTORAGE";

class StorageStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
};

}  // namespace velmoran::testserver
