/*
 * Ties published property names to the members of the form classes. Each PropertyTable() returns a
 * reference to its own function-local static, so a table is built on the first call, under the
 * language's thread-safe initialization, and is shared by all objects of the class afterwards.
 */
#include "support/forms_fixtures.h"

namespace velmoran::formtest {

const TPropertyTable& TFlag::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TFlag::active>("active")});
  return table;
}

const TPropertyTable& TSized::PropertyTable() {
  // The default 5 repeats the initializer of TSized::size in the header. Change both together, or
  // a fresh object no longer holds its declared default.
  static const TPropertyTable table(nullptr, {Property<&TSized::name>("name"), Property<&TSized::size>("size").Default(5)});
  return table;
}

const TPropertyTable& TLeaf::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TLeaf::x>("x")});
  return table;
}

const TPropertyTable& TMid::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TMid::v>("v"), Property<&TMid::leaf>("leaf")});
  return table;
}

const TPropertyTable& TOuter::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TOuter::mid>("mid")});
  return table;
}

const TPropertyTable& TParam::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TParam::name>("name"), Property<&TParam::size>("size")});
  return table;
}

const TPropertyTable& TDoc::PropertyTable() {
  // "when" is the one entry that carries a marker, DateTime(); the other five are described by
  // their member alone.
  static const TPropertyTable table(nullptr, {
      Property<&TDoc::name>("name"),
      Property<&TDoc::shape>("shape"),
      Property<&TDoc::when>("when").DateTime(),
      Property<&TDoc::notes>("notes"),
      Property<&TDoc::params>("params"),
      Property<&TDoc::value>("value"),
  });
  return table;
}

const TPropertyTable& TVarHolder::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TVarHolder::value>("value")});
  return table;
}

}  // namespace velmoran::formtest
