#pragma once
// The one way tests look at an error: the whole message of the error of
// class `Error` that `action` raises, or "no error" when it runs through. An
// error of another class is not caught, so the test fails on it.

#include <functional>
#include <string>

#include "toolkit/Errors.h"

template <typename Error = EToolkitError>
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.Message();
  }
  return "no error";
}
