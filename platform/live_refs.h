// References to the objects of the headless window system (windows,
// controls, event targets, handlers, alerts) that outlive their objects
// safely.
//
// An object lives in a slot of its kind's table; a reference is the slot
// and the slot's generation when the object took it. When the object goes,
// its memory goes with it and the slot's generation moves on, so that the
// slot can take a later object: a reference that outlives its object names
// nothing (every call checks), never the later object. A slot whose
// generations are all used up is not taken again.
//
// A reference is as small as a pointer and compares, orders and tests like
// one (null is no object). Its `->` reaches the object while it lives and is
// null once it is gone: callers check the reference first.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

template <typename T>
class LiveTable;

template <typename T>
class LiveRef {
 public:
  constexpr LiveRef() = default;
  constexpr LiveRef(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): null converts, as for a pointer

  // The object while it lives, null once it is gone (see Resolve).
  T* get() const { return Resolve(*this); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return slot_ != 0; }

  friend bool operator==(const LiveRef&, const LiveRef&) = default;
  friend auto operator<=>(const LiveRef&, const LiveRef&) = default;

  // For hashing and printing.
  uint64_t Bits() const { return (uint64_t(generation_) << 32) | slot_; }

 private:
  friend class LiveTable<T>;
  constexpr LiveRef(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}

  uint32_t slot_ = 0;  // 1-based: 0 is no object
  uint32_t generation_ = 0;
};

// The objects of one kind, owned through shared pointers (so that what runs
// on an object, such as a dispatch on a target, may keep it until it
// returns).
template <typename T>
class LiveTable {
 public:
  LiveRef<T> Add(std::shared_ptr<T> object) {
    uint32_t slot = 0;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slots_.emplace_back();
      slot = uint32_t(slots_.size());
    }
    Slot& entry = slots_[slot - 1];
    entry.object = std::move(object);
    return LiveRef<T>(slot, entry.generation);
  }

  // The object, null when the reference names none that lives.
  T* Find(LiveRef<T> ref) const { return IsLive(ref) ? slots_[ref.slot_ - 1].object.get() : nullptr; }
  std::shared_ptr<T> Shared(LiveRef<T> ref) const { return IsLive(ref) ? slots_[ref.slot_ - 1].object : nullptr; }

  // Takes the object out: every reference to it names nothing from here on.
  // The object goes when the last holder lets it go (here, when the caller
  // drops what is returned).
  std::shared_ptr<T> Take(LiveRef<T> ref) {
    if (!IsLive(ref)) return nullptr;
    Slot& entry = slots_[ref.slot_ - 1];
    std::shared_ptr<T> object = std::move(entry.object);
    entry.object.reset();
    if (++entry.generation != 0) free_.push_back(ref.slot_);
    return object;
  }

  // The references of every living object, in slot order.
  std::vector<LiveRef<T>> All() const {
    std::vector<LiveRef<T>> all;
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].object) all.push_back(LiveRef<T>(uint32_t(i + 1), slots_[i].generation));
    return all;
  }

 private:
  struct Slot {
    std::shared_ptr<T> object;
    uint32_t generation = 0;
  };

  bool IsLive(LiveRef<T> ref) const {
    if (ref.slot_ == 0 || ref.slot_ > slots_.size()) return false;
    const Slot& entry = slots_[ref.slot_ - 1];
    return entry.object && entry.generation == ref.generation_;
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace plat

template <typename T>
struct std::hash<plat::LiveRef<T>> {
  size_t operator()(const plat::LiveRef<T>& ref) const { return std::hash<uint64_t>()(ref.Bits()); }
};
