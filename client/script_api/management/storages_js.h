// The member chains of the storage script classes: Management (its static list of all
// storages), Storages, Storage, DataStorage and FileStorage. Storage lists and storages come
// only from that list and from the working and archive storages of a data class.
#pragma once

#include "client/binding/engine/v8_engine.h"

namespace velmoran {

// A native class for Management, which scripts cannot construct.
class TManagementJS;

void RegisterManagementChain(Tv8Engine& engine);
void RegisterStoragesChain(Tv8Engine& engine);
void RegisterStorageChain(Tv8Engine& engine);
void RegisterDataStorageChain(Tv8Engine& engine);
void RegisterFileStorageChain(Tv8Engine& engine);

}  // namespace velmoran
