#pragma once
// Errors raised by the game data layer. Every message is the exact text callers and logs rely on.
#include <stdexcept>
#include <string>

namespace Zelv::Data {

// A fault in content, configuration or a lookup that the caller must not get past silently.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key that a map, index or catalogue does not hold.
class KeyNotFoundError : public DataError {
public:
    using DataError::DataError;
};

// A text that should hold a number but does not.
class FormatError : public DataError {
public:
    using DataError::DataError;
};

// The game-config document could not be read into its record.
class GameConfigError : public DataError {
public:
    using DataError::DataError;
};

}  // namespace Zelv::Data
