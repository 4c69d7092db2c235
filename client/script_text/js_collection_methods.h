// JSGenerate_ClassArrayManipulationMethods: array-like script methods that the start-up
// scripts put on the prototype of a native collection class ("__records", "Attributes", ...).
// They rely only on what the native collections and records offer: the collection's
// `length`, its indexed elements and `append` (one element), and the elements' `detach()`
// and `id`.
//
// The text holds one assignment "<class>.prototype.<method> = function(...) {...};" per
// method, in this order: [Symbol.iterator], push, filter, map, find, findRecursive, ids,
// findIndex, every, some, forEach, forEachRecursive, includes, indexOf, lastIndexOf, reduce,
// reduceRight, shift, pop, first, last, concat, slice, splice. A method named in `excluded`
// (the iterator as "[Symbol.iterator]"; case-sensitive) is left out. findRecursive and
// forEachRecursive descend into the child collections under the child properties of each
// element; without a first child property they are left out.
//
// A present element is a truthy one; the methods that visit elements (filter to
// forEachRecursive, reduce, reduceRight, slice) skip the others. Each method reads `length`
// once, so a callback that changes the collection cannot make it run forever. The methods
// are the system's own, which applications kept on servers rely on; they differ from the
// script language's arrays: filter, map, ids, concat and slice answer plain arrays; map
// calls f with the element only; includes, indexOf and lastIndexOf compare with "==", and a
// negative start (or end) counts from the element before the last (-1 is length - 2);
// slice includes its end; reduce's first step, at index 0 without a total, takes f's result
// as the total, and every other step adds f's result to the total (reduceRight the same
// from the last index down); concat takes an argument that is no instance of the class as
// one element; push appends every item of an iterable argument; splice appends its records
// at the end and answers the collection; every answers the last result of f.
//
// The class name and the child properties are written into the code as they come: they are
// the program's own names, never outside input.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

std::string JSGenerate_ClassArrayManipulationMethods(const std::string& class_name, const std::string& first_child,
                                                     const std::string& second_child,
                                                     const std::vector<std::string>& excluded);

}  // namespace velmoran
