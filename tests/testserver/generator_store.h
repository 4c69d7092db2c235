// The test server's sequence generators: the records of "SYS$GENERATOR" in the record store
// (ID, NAME, CODE, STARTWITH, INCREMENTBY). The generator store answers "/generator/read"
// (every generator, one data frame), "/generator/next" ("NAME": the result "VALUE", first
// STARTWITH, then each time INCREMENTBY more; an unknown name is an error),
// "/generator/add" and "/generator/edit" (ID, NAME, CODE, STARTWITH, INCREMENTBY; an edit
// with a true "FORCE" restarts the sequence at STARTWITH) and "/generator/delete"
// (ID).
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <map>
#include <string>

#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kGeneratorClass[] = "SYS$GENERATOR";

class GeneratorStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

private:
  std::map<std::string, long long> fNext;  // by NAME: the value the next draw answers
};

}  // namespace velmoran::testserver
