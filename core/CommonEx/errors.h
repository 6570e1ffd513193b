// The shared service unit: the errors it raises (messages are CP932).
#pragma once
#include <stdexcept>

namespace kiro {

class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EAccessViolation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kiro
