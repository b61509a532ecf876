#pragma once
// ObstacleList: obstacles kept from one frame to the next (the items on the
// soil ball, in the cart). It holds handles, not addresses: an item destroyed
// meanwhile (its level unloaded, a test's world torn down) reads as null
// instead of dangling. Reading it gives plain pointers, for use within the
// frame, so a loop over it reads as a loop over a vector would.
#include <cstddef>
#include <iterator>
#include <vector>

#include "engine/core/object.h"

namespace game {

class ObstacleBehaviour;

class ObstacleList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ObstacleBehaviour*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ObstacleBehaviour*;
    const_iterator() = default;
    explicit const_iterator(std::vector<engine::Ptr<ObstacleBehaviour>>::const_iterator at) : _at(at) {}
    ObstacleBehaviour* operator*() const { return _at->Get(); }
    const_iterator& operator++() {
      ++_at;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++_at;
      return was;
    }
    bool operator==(const const_iterator& o) const { return _at == o._at; }
    bool operator!=(const const_iterator& o) const { return _at != o._at; }

   private:
    std::vector<engine::Ptr<ObstacleBehaviour>>::const_iterator _at;
  };

  ObstacleList() = default;

  void push_back(ObstacleBehaviour* obstacle);
  void clear() { _items.clear(); }
  std::size_t size() const { return _items.size(); }
  bool empty() const { return _items.empty(); }
  // Null when that item has been destroyed.
  ObstacleBehaviour* operator[](std::size_t i) const { return _items[i].Get(); }
  const_iterator begin() const { return const_iterator(_items.begin()); }
  const_iterator end() const { return const_iterator(_items.end()); }

  // The items still there, in order: what a call within this frame is given.
  std::vector<ObstacleBehaviour*> Live() const;
  operator std::vector<ObstacleBehaviour*>() const { return Live(); }

 private:
  std::vector<engine::Ptr<ObstacleBehaviour>> _items;
};

}  // namespace game
