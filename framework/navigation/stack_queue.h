#pragma once
// StackQueue<T>: a double-ended list, enumerated front to back. Push and Pop
// work at the front (a stack), Enqueue at the back (a queue); Dequeue takes
// from the back. Taking from an empty list gives the default value.
#include <algorithm>
#include <cstddef>
#include <list>
#include <utility>

namespace VertexNavigation {

template <class T>
class StackQueue {
 public:
  StackQueue() = default;
  template <class Sequence>
  explicit StackQueue(const Sequence& items) : _items(std::begin(items), std::end(items)) {}

  void Push(T item) { _items.push_front(std::move(item)); }
  void Enqueue(T item) { _items.push_back(std::move(item)); }
  T Pop() {
    if (_items.empty()) return T{};
    T front = std::move(_items.front());
    _items.pop_front();
    return front;
  }
  T Dequeue() {
    if (_items.empty()) return T{};
    T back = std::move(_items.back());
    _items.pop_back();
    return back;
  }
  T PeekStack() const { return _items.empty() ? T{} : _items.front(); }
  T PeekQueue() const { return _items.empty() ? T{} : _items.back(); }

  std::size_t Count() const { return _items.size(); }
  void Clear() { _items.clear(); }
  bool CheckIfExists(const T& item) const { return std::find(_items.begin(), _items.end(), item) != _items.end(); }

  auto begin() const { return _items.begin(); }
  auto end() const { return _items.end(); }

 private:
  std::list<T> _items;
};

}  // namespace VertexNavigation
