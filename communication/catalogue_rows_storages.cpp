// Catalogue rows: storages, generators and application runners.
#include "communication/catalogue_rows.h"

namespace velmoran {

namespace {

// Add and edit send the same twenty values; every value not named otherwise is a text.
std::vector<TCatalogueParam> StorageParams() {
  // Shared by StorageAdd and StorageEdit, so a change here alters both requests. The names
  // starting with DS and those starting with FS form two parallel sets, for example DSHOST and
  // FSHOST.
  return {
      {"ID"},     {"TYP"},      {"NAME"},   {"LABEL"},  {"DESCRIPTION"}, {"REPLG"},  {"READONLY"},
      {"OPT"},    {"DSNAME"},   {"DSHOST"}, {"DSUSER"}, {"DSPWD"},       {"DSCHARSET"}, {"DSUTC"},
      {"DSDRIVER"}, {"FSNAME"}, {"FSHOST"}, {"FSUSER"}, {"FSPWD"},       {"FSDRIVER"}};
}

}  // namespace

// Builds the rows anew on each call. StoragesRead and StoragesReadOfClass are two operations on
// one request ID, told apart by the CLS parameter alone.
std::vector<TCatalogueRow> StorageRows() {
  using namespace catalogue_rows;
  // The position of a value gives its meaning, so the backup rows keep an empty result list in
  // front of FirstToFile. GeneratorEdit takes the five parameters of GeneratorAdd and adds FORCE;
  // a parameter new to both has to be written twice, as no helper is shared here. In AppRun the
  // names result and meta stand in both lists, as parameters and as results, and the results carry
  // M::Default, unlike VALUE of GeneratorNextValue, which names no rule.
  return {
      // ---- Storages and generators
      {StoragesRead, "StoragesRead", Q::StoragesRead, false, {}, {}, F::FirstGuarded},
      {StoragesReadOfClass, "StoragesRead", Q::StoragesRead, false, {{"CLS"}}, {}, F::FirstGuarded},
      {StorageAdd, "StorageAdd", Q::StorageAdd, false, StorageParams(), {}},
      {StorageEdit, "StorageEdit", Q::StorageEdit, false, StorageParams(), {}},
      {StorageDelete, "StorageDelete", Q::StorageDelete, false, {{"ID"}}, {}},
      {StorageTestFileStorageConnection, "StorageTestFileStorageConnection", Q::StorageTestFileStorageConnection, false,
       {{"ID"}}, {}},
      {StorageTestDataStorageConnection, "StorageTestDataStorageConnection", Q::StorageTestDataStorageConnection, false,
       {{"ID"}}, {}},
      {StorageBackupDataStorage, "StorageBackupDataStorage", Q::StorageBackupDataStorage, false,
       {{"ID"}, {"PATH"}}, {}, F::FirstToFile},
      {StorageBackupFileStorage, "StorageBackupFileStorage", Q::StorageBackupFileStorage, false,
       {{"ID"}, {"PATH"}}, {}, F::FirstToFile},
      {GeneratorsRead, "GeneratorsRead", Q::GeneratorsRead, false, {}, {}, F::FirstGuarded},
      {GeneratorAdd, "GeneratorAdd", Q::GeneratorAdd, false,
       {{"ID"}, {"NAME"}, {"CODE"}, {"STARTWITH"}, {"INCREMENTBY"}}, {}},
      {GeneratorEdit, "GeneratorEdit", Q::GeneratorEdit, false,
       {{"ID"}, {"NAME"}, {"CODE"}, {"STARTWITH"}, {"INCREMENTBY"}, {"FORCE"}}, {}},
      {GeneratorDelete, "GeneratorDelete", Q::GeneratorDelete, false, {{"ID"}, {"NAME"}}, {}},
      {GeneratorNextValue, "GeneratorNextValue", Q::GeneratorNextValue, false, {{"NAME"}}, {{"VALUE"}}},
      // ---- Application runners
      {AppRun, "AppRun", Q::AppRun, false,
       {{"ID"}, {"NAME"}, {"args"}, {"wait"}, {"result"}, {"meta"}}, {{"result", M::Default}, {"meta", M::Default}}},
      {ResetAppRunners, "ResetAppRunners", Q::ResetAppRunners, false, {}, {}},
  };
}

}  // namespace velmoran
