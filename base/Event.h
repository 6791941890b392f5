#pragma once
// Event handler slots: a routine bound to an object, or empty.
//
// Components compare slots by routine only ("is this the same handler
// method?"), not by the object it is bound to, so a slot remembers the routine
// as the address of a thunk instantiated once per bound member function or
// callable type. Two slots bound to the same method of different objects
// therefore have the same routine (SameRoutine).
#include <cassert>
#include <utility>

namespace ovg {

template <class Signature>
class Event;

template <class R, class... Args>
class Event<R(Args...)> {
 public:
  using Thunk = R (*)(void* object, Args... args);

  Event() = default;

  // Binds a member function: Event<...>::Bind<&T::Method>(&object).
  template <auto Method, class T>
  static Event Bind(T* object) {
    return Event(&MemberThunk<T, Method>, object);
  }

  // Binds any callable object by pointer; the routine is the callable's type,
  // so two lambdas of different types are different routines. The callable
  // must outlive the slot.
  template <class F>
  static Event Callable(F* callable) {
    return Event(&CallableThunk<F>, callable);
  }

  explicit operator bool() const { return thunk_ != nullptr; }
  bool IsSet() const { return thunk_ != nullptr; }

  R operator()(Args... args) const {
    assert(thunk_ != nullptr);
    return thunk_(object_, std::forward<Args>(args)...);
  }

  void* Object() const { return object_; }

  bool SameRoutine(const Event& other) const { return thunk_ == other.thunk_; }
  // Full equality: same routine bound to the same object.
  friend bool operator==(const Event& a, const Event& b) {
    return a.thunk_ == b.thunk_ && a.object_ == b.object_;
  }

 private:
  Event(Thunk thunk, void* object) : thunk_(thunk), object_(object) {}

  template <class T, auto Method>
  static R MemberThunk(void* object, Args... args) {
    return (static_cast<T*>(object)->*Method)(std::forward<Args>(args)...);
  }
  template <class F>
  static R CallableThunk(void* object, Args... args) {
    return (*static_cast<F*>(object))(std::forward<Args>(args)...);
  }

  Thunk thunk_ = nullptr;
  void* object_ = nullptr;
};

// The plain notification: sender only.
using TNotifyEvent = Event<void(void* sender)>;

}  // namespace ovg
