#pragma once

#include <stdexcept>
#include <string>

// Failures are exceptions carrying the text the user is shown.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A list file operation failed; ErrorCode is the code that chose the message.
class EInOutError : public Exception {
public:
    EInOutError(int code, const std::string& message)
        : Exception(message)
        , ErrorCode(code)
    {
    }
    int ErrorCode;
};

// A text could not be read as a date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The settings store refused a read or a write.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// An operating-system call failed.
class EOSError : public Exception {
public:
    EOSError(int code, const std::string& message)
        : Exception(message)
        , ErrorCode(code)
    {
    }
    int ErrorCode;
};
