#pragma once
// The value of a result a test needs to go on: a failure fails the test with the error's text
// and ends it (gtest reports the exception), instead of reading a value that is not there.
#include <gtest/gtest.h>

#include <stdexcept>

#include "device/Result.h"

namespace trevok {

template <class T>
T Must(TResult<T> r) {
    if (!r) {
        ADD_FAILURE() << r.Error().text;
        throw std::runtime_error(r.Error().text);
    }
    return *std::move(r);
}

inline void Must(const TStatus& s) {
    if (!s) {
        ADD_FAILURE() << s.Error().text;
        throw std::runtime_error(s.Error().text);
    }
}

}  // namespace trevok
