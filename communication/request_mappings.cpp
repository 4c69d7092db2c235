/*
 * Keeps one process-wide table as a vector of rows plus two hash maps from id and path to a row's
 * index. Writers swap all three under the exclusive lock and lookups share it, so the indexes a
 * reader finds fit the vector it reads. Lookups hand out copies, which stay valid after the table
 * is replaced or cleared.
 */
#include "communication/request_mappings.h"

#include <unordered_map>

#include "platform/exception.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

struct Table {
  TSharedMutex lock;
  std::vector<TRequestMapping> mappings GUARDED_BY(lock);
  std::unordered_map<int32_t, size_t> byId GUARDED_BY(lock);  // index into mappings
  std::unordered_map<std::string, size_t> byPath GUARDED_BY(lock);
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

void TRequestMappings::InitMappings(const std::vector<TRequestMapping>& mappings) {
  // Both maps are built before the lock is taken, so a duplicate raises while the old table is
  // still whole and readers wait only for the final assignments.
  std::unordered_map<int32_t, size_t> byId;
  std::unordered_map<std::string, size_t> byPath;
  for (size_t i = 0; i < mappings.size(); ++i) {
    if (!byId.emplace(mappings[i].ID, i).second || !byPath.emplace(mappings[i].Name, i).second)
      throw EListError("Duplicates not allowed");
  }
  Table& t = TheTable();
  TSharedMutexLock guard(t.lock);
  t.mappings = mappings;
  t.byId = std::move(byId);
  t.byPath = std::move(byPath);
}

void TRequestMappings::ClearMappings() {
  Table& t = TheTable();
  TSharedMutexLock guard(t.lock);
  t.mappings.clear();
  t.byId.clear();
  t.byPath.clear();
}

std::string TRequestMappings::PathOf(int32_t id) {
  Table& t = TheTable();
  TSharedMutexReadLock guard(t.lock);
  auto it = t.byId.find(id);
  if (it == t.byId.end()) throw Exception("Unrecoginzed TSocketRequest.Request");
  return t.mappings[it->second].Name;
}

int32_t TRequestMappings::IdOf(const std::string& path) {
  Table& t = TheTable();
  TSharedMutexReadLock guard(t.lock);
  auto it = t.byPath.find(path);
  return it == t.byPath.end() ? -1 : t.mappings[it->second].ID;
}

bool TRequestMappings::Find(int32_t id, TRequestMapping& mapping) {
  Table& t = TheTable();
  TSharedMutexReadLock guard(t.lock);
  auto it = t.byId.find(id);
  if (it == t.byId.end()) return false;
  mapping = t.mappings[it->second];
  return true;
}

bool TRequestMappings::Find(const std::string& path, TRequestMapping& mapping) {
  Table& t = TheTable();
  TSharedMutexReadLock guard(t.lock);
  auto it = t.byPath.find(path);
  if (it == t.byPath.end()) return false;
  mapping = t.mappings[it->second];
  return true;
}

// Takes no lock itself because Find does; an unknown id stops at the && and gives false.
bool TRequestMappings::SafeToSendAgain(int32_t id) {
  TRequestMapping mapping;
  return Find(id, mapping) && mapping.SafeToSendAgain;
}

}  // namespace velmoran
