// A setting of the study out of range: what() is the user's text (coding.h's and
// rate_distortion.h's texts), detail() the value given.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "support/user_error.h"

namespace blocklab::study {

class SettingError : public support::UserError {
 public:
  using UserError::UserError;
};

[[noreturn]] inline void refuse(std::string_view text, std::string detail) {
  throw SettingError(std::string(text), std::move(detail));
}

}  // namespace blocklab::study
