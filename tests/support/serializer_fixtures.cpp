/*
 * Describes the members of the serializer's test classes by published name, with markers where the
 * member type alone does not say enough. Each table is a function-local static, built on first use
 * and then shared by all objects of its class.
 */
#include "support/serializer_fixtures.h"

namespace velmoran::test {

const TPropertyTable& TItem::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TItem::a>("a"), Property<&TItem::s>("s")});
  return table;
}

const TPropertyTable& TNested::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TNested::value>("value"), Property<&TNested::text>("text")});
  return table;
}

const TPropertyTable& TRich::PropertyTable() {
  // The defaults 5 and 7 must match the initializers in the header. "name" and "ansi" are both
  // std::string, so only Ansi() tells them apart.
  static const TPropertyTable table(nullptr, {
      Property<&TRich::i32>("i32"),
      Property<&TRich::card>("card"),
      Property<&TRich::i64>("i64"),
      Property<&TRich::u64>("u64"),
      Property<&TRich::small>("small"),
      Property<&TRich::flag>("flag"),
      Property<&TRich::withDefault>("withDefault").Default(5),
      Property<&TRich::seven>("seven").Default(7),
      Property<&TRich::color>("color"),
      Property<&TRich::colors>("colors"),
      Property<&TRich::real>("real"),
      Property<&TRich::when>("when").DateTime(),
      Property<&TRich::name>("name"),
      Property<&TRich::ansi>("ansi").Ansi(),
      Property<&TRich::ch>("ch"),
      Property<&TRich::value>("value"),
      Property<&TRich::numbers>("numbers"),
      Property<&TRich::lines>("lines"),
      Property<&TRich::data>("data"),
      Property<&TRich::nested>("nested"),
      Property<&TRich::list>("list"),
      Property<&TRich::ilist>("ilist"),
      Property<&TRich::opaque>("opaque"),
  });
  return table;
}

const TPropertyTable& TBlockList::PropertyTable() {
  // Only the block's own property is listed; its items are reached through the IListSerialization
  // methods.
  static const TPropertyTable table(nullptr, {Property<&TBlockList::title>("title")});
  return table;
}

const TPropertyTable& TMapped::PropertyTable() {
  // "caption" is the name before mapping: TMapped::_MapProperty turns it into "Title" and back, so
  // a rename here must be made there too.
  static const TPropertyTable table(nullptr, {Property<&TMapped::caption>("caption"), Property<&TMapped::size>("size")});
  return table;
}

}  // namespace velmoran::test
