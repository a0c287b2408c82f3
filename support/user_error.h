// The failures a user can meet (a picture that cannot be read, figures that cannot be formed, a
// setting out of range): what() is the text the user sees, as the window and blocklab-cli show
// it, and detail() says to a developer which rule the input broke. Each layer's own failure
// type derives from this one, so a front end catches them all in one place.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace blocklab::support {

class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& text, std::string detail = {})
      : std::runtime_error(text), detail_(std::move(detail)) {}

  // A short lower-case phrase naming the field or rule ("planes != 1", "masks overlap",
  // "short read at 0x36"); empty where the text says all there is.
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

}  // namespace blocklab::support
