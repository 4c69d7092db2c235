// TTopologicalSort<T> and TNamedTopologicalSort<T>: put elements into an order in which
// each element comes after the elements it depends on. TTopologicalSort identifies
// elements by an equality function, TNamedTopologicalSort by a name given with each
// element (compared exactly).
//
// Both number levels the same way (see TopologicalLevels): elements that depend on
// nothing and are depended on by nothing come first, in the order they were added; every
// other element comes after all elements it depends on; among elements of one level the
// order of AddNode decides. A sort changes the sorter (levels are given, pairs removed):
// use a sorter for one sort. Every lookup is a linear scan; the lists sorted this way are
// small.
//
// Threads: one thread at a time (a sorter serves one sort).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/string_helpers.h"
#include "platform/exception.h"

namespace velmoran {

// One dependency: the node at index Node depends on the node at index DependsOn.
struct RDepGraph {
  int32_t Node = 0;
  int32_t DependsOn = 0;
};

namespace topological_detail {

// The element at an index the sort has already checked against the array.
template <class V>
auto& ElementAt(V& items, int32_t index) noexcept {
  return items[static_cast<size_t>(index)];
}

inline int32_t IndexOfNode(const std::vector<RDepGraph>& graph, int32_t node) {
  for (size_t k = 0; k < graph.size(); ++k)
    if (graph[k].Node == node) return static_cast<int32_t>(k);
  return -1;
}

inline int32_t IndexOfDependsOn(const std::vector<RDepGraph>& graph, int32_t node) {
  for (size_t k = 0; k < graph.size(); ++k)
    if (graph[k].DependsOn == node) return static_cast<int32_t>(k);
  return -1;
}

inline int32_t IndexOfPair(const std::vector<RDepGraph>& graph, int32_t node, int32_t dependsOn) {
  for (size_t k = 0; k < graph.size(); ++k)
    if (graph[k].Node == node && graph[k].DependsOn == dependsOn) return static_cast<int32_t>(k);
  return -1;
}

inline void DeletePair(std::vector<RDepGraph>& graph, int32_t index) {
  const int32_t last = static_cast<int32_t>(graph.size()) - 1;
  if (index < 0 || index > last)
    throw Exception("Tried to delete index " + std::to_string(index) +
                    " while the maximum index was " + std::to_string(last));
  graph.erase(graph.begin() + index);
}

// Gives every node its level and removes the resolved pairs. Returns the highest level
// used; pairs left in the graph afterwards form a cycle.
template <class Node>
int32_t TopologicalLevels(std::vector<Node>& nodes, int32_t nodeCount, std::vector<RDepGraph>& graph) {
  auto setLevel = [](Node& node, int32_t level) {
    if (node.Order == -1 || node.Order > level) node.Order = level;
  };
  int32_t level = 0;
  bool removed;
  do {
    for (int32_t i = 0; i < nodeCount; ++i)
      if (IndexOfNode(graph, i) < 0 && IndexOfDependsOn(graph, i) < 0) setLevel(ElementAt(nodes, i), level);
    ++level;
    removed = false;
    for (int32_t p = static_cast<int32_t>(graph.size()) - 1; p >= 0; --p) {
      const int32_t dependsOn = ElementAt(graph, p).DependsOn;
      if (IndexOfNode(graph, dependsOn) < 0) {
        DeletePair(graph, p);
        removed = true;
        setLevel(ElementAt(nodes, dependsOn), level);
      }
      ++level;
    }
    ++level;
  } while (removed);
  return level - 1;
}

// Appends the elements level by level, in index order within a level.
template <class Node, class Append>
void AppendByLevel(const std::vector<Node>& nodes, int32_t nodeCount, int32_t maxLevel, Append&& append) {
  for (int32_t level = 0; level <= maxLevel; ++level)
    for (int32_t i = 0; i < nodeCount; ++i)
      if (ElementAt(nodes, i).Order == level) append(ElementAt(nodes, i).Element);
}

}  // namespace topological_detail

template <class T>
class TTopologicalSort {
public:
  struct RNodeIndex {
    int32_t Order = 0;  // level; -1 while unassigned
    T Element{};
  };
  using TComparison = std::function<bool(const T&, const T&)>;
  using TGetDependencies = std::function<std::vector<T>(const T&)>;

  explicit TTopologicalSort(TComparison comparison) : _Comparison(std::move(comparison)) {}

  bool CanBeSorted() const noexcept { return _CanBeSorted; }

  // Sizes the node array (all entries zero); call before any AddNode.
  void ReserveNodes(int32_t maxNodesCount) {
    _Nodes.assign(static_cast<size_t>(std::max(maxNodesCount, 0)), RNodeIndex{});
  }
  // Stores the element in the node equal to it, or appends a new node.
  void AddNode(const T& element) {
    const int32_t index = IndexOfElement(element);
    if (index >= 0) {
      topological_detail::ElementAt(_Nodes, index).Element = element;
      return;
    }
    if (static_cast<int32_t>(_Nodes.size()) < _NodeCount + 1) _Nodes.resize(static_cast<size_t>(_NodeCount) + 1);
    topological_detail::ElementAt(_Nodes, _NodeCount) = RNodeIndex{-1, element};
    ++_NodeCount;
  }
  // NodeName depends on DependsOn. Both must be nodes already (an assertion otherwise);
  // a dependency of an element on itself is ignored.
  void AddDependency(const T& nodeName, const T& dependsOn) {
    const int32_t node = IndexOfElement(nodeName);
    VELMORAN_ASSERT(node >= 0, "First add node and than its dependencies");
    const int32_t other = IndexOfElement(dependsOn);
    VELMORAN_ASSERT(other >= 0, "First add node and than its dependencies");
    if (_Comparison(nodeName, dependsOn)) return;
    _DependencyGraph.push_back({node, other});
  }
  // Removes the first occurrence of the pair, when both are nodes and the pair exists.
  void DelDependency(const T& nodeName, const T& dependsOn) {
    const int32_t node = IndexOfElement(nodeName);
    const int32_t other = IndexOfElement(dependsOn);
    if (node < 0 || other < 0) return;
    const int32_t pair = topological_detail::IndexOfPair(_DependencyGraph, node, other);
    if (pair >= 0) topological_detail::DeletePair(_DependencyGraph, pair);
  }
  // Appends every element, in dependency order, to the output. A cycle fails an
  // assertion; CanBeSorted is false and the output is unchanged then.
  void Sort(std::vector<T>& output) {
    _CanBeSorted = true;
    const int32_t maxLevel = topological_detail::TopologicalLevels(_Nodes, _NodeCount, _DependencyGraph);
    if (!_DependencyGraph.empty()) {
      _CanBeSorted = false;
      VELMORAN_ASSERT(false, "Cycle (circular dependency) detected, cannot sort further. Dependencies left:\n");
    }
    topological_detail::AppendByLevel(_Nodes, _NodeCount, maxLevel,
                                      [&output](const T& element) { output.push_back(element); });
  }

private:
  int32_t IndexOfElement(const T& element) const {
    for (int32_t i = 0; i < _NodeCount; ++i)
      if (_Comparison(topological_detail::ElementAt(_Nodes, i).Element, element)) return i;
    return -1;
  }

  std::vector<RNodeIndex> _Nodes;
  int32_t _NodeCount = 0;
  std::vector<RDepGraph> _DependencyGraph;
  bool _CanBeSorted = false;
  TComparison _Comparison;
};

template <class T>
class TNamedTopologicalSort {
public:
  struct RNodeIndex {
    std::string NodeName;
    int32_t Order = 0;  // level; -1 while unassigned
    T Element{};
  };
  using TGetName = std::function<std::string(const T&)>;
  using TGetDependencyNames = std::function<std::vector<std::string>(const T&)>;
  // Where the sorter reports dependencies on unknown names.
  using TTraceProc = std::function<void(const std::string&)>;

  // `trace` empty: lines go to the debugger trace.
  explicit TNamedTopologicalSort(TTraceProc trace = {}) : fTrace(std::move(trace)) {}

  bool CanBeSorted() const noexcept { return _CanBeSorted; }

  // Sizes the node array (all entries zero); call before any AddNode.
  void ReserveNodes(int32_t maxNodesCount) {
    _Nodes.assign(static_cast<size_t>(std::max(maxNodesCount, 0)), RNodeIndex{});
  }
  // A known name gets the new element (false); a new name is appended (true).
  bool AddNode(const std::string& nodeName, const T& element) {
    const int32_t index = IndexOfName(nodeName);
    if (index >= 0) {
      topological_detail::ElementAt(_Nodes, index).Element = element;
      return false;
    }
    if (static_cast<int32_t>(_Nodes.size()) < _NodeCount + 1) _Nodes.resize(static_cast<size_t>(_NodeCount) + 1);
    topological_detail::ElementAt(_Nodes, _NodeCount) = RNodeIndex{nodeName, -1, element};
    ++_NodeCount;
    return true;
  }
  // NodeName depends on DependsOn. A name that is not a node is traced and the pair is
  // not added; a dependency of a name on itself is ignored.
  void AddDependency(const std::string& nodeName, const std::string& dependsOn) {
    const int32_t node = IndexOfName(nodeName);
    if (node < 0) TraceUnknown(nodeName);
    const int32_t other = IndexOfName(dependsOn);
    if (other < 0) TraceUnknown(dependsOn);
    if (node < 0 || other < 0 || node == other) return;
    _DependencyGraph.push_back({node, other});
  }
  // Removes the first occurrence of the pair, when both are nodes and the pair exists.
  void DelDependency(const std::string& nodeName, const std::string& dependsOn) {
    const int32_t node = IndexOfName(nodeName);
    const int32_t other = IndexOfName(dependsOn);
    if (node < 0 || other < 0) return;
    const int32_t pair = topological_detail::IndexOfPair(_DependencyGraph, node, other);
    if (pair >= 0) topological_detail::DeletePair(_DependencyGraph, pair);
  }
  // Appends, in dependency order, every element the output does not hold yet. A cycle
  // raises Exception; CanBeSorted is false and the output is unchanged then.
  void Sort(std::vector<T>& output) {
    _CanBeSorted = true;
    const int32_t maxLevel = topological_detail::TopologicalLevels(_Nodes, _NodeCount, _DependencyGraph);
    if (!_DependencyGraph.empty()) {
      _CanBeSorted = false;
      throw Exception("Cycle (circular dependency) detected, cannot sort further!");
    }
    topological_detail::AppendByLevel(_Nodes, _NodeCount, maxLevel, [&output](const T& element) {
      if (std::find(output.begin(), output.end(), element) == output.end()) output.push_back(element);
    });
  }

private:
  int32_t IndexOfName(const std::string& name) const {
    for (int32_t i = 0; i < _NodeCount; ++i)
      if (topological_detail::ElementAt(_Nodes, i).NodeName == name) return i;
    return -1;
  }
  void TraceUnknown(const std::string& name) {
    const std::string line = "NamedTopologicalSort error: " + name + " node noes not exist";
    if (fTrace)
      fTrace(line);
    else
      DefaultTrace(line);
  }
  static void DefaultTrace(const std::string& line);

  std::vector<RNodeIndex> _Nodes;
  int32_t _NodeCount = 0;
  std::vector<RDepGraph> _DependencyGraph;
  bool _CanBeSorted = false;
  TTraceProc fTrace;
};

template <class T>
void TNamedTopologicalSort<T>::DefaultTrace(const std::string& line) {
  Trace(line);
}

}  // namespace velmoran
