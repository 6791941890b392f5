#pragma once
// Sets a flag for the duration of a scope, also when the scope ends by an
// error. Flag is bool or anything assignable from it (std::atomic<bool>).

namespace ovg {

template <class Flag>
class FlagScope {
 public:
  explicit FlagScope(Flag& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  Flag& flag_;
};

}  // namespace ovg
