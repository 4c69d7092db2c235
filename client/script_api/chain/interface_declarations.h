// The texts a class's row declares after its chain in developer mode (the `declare` of
// TScriptClassRow), for the declaration file "types.d.ts" (registry/declaration_file.h).
// Every line ends with CR LF.
//
// Threads: the engine's thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

class TClassTemplate;

// The interface generated from the class's properties as they stand after its chain, then
// one more CR LF: `exclude` leaves property declarations out, `additional` adds member
// texts after the properties, `omit` leaves members of the parent's interface out.
std::string GeneratedInterface(const TClassTemplate& tmpl, const std::vector<std::string>& exclude,
                               const std::vector<std::string>& additional, const std::vector<std::string>& omit,
                               bool includeReadOnly);

// The generated interface with nothing left out or added: a row's `declare` as it is.
std::string PlainGeneratedInterface(const TClassTemplate& tmpl);

// An interface written as it stands: the header line and the member lines, then "}", each
// ended by CR LF, then one more CR LF.
std::string FixedInterface(std::initializer_list<std::string_view> lines);

}  // namespace velmoran
