/*
 * The first Set or Unset of a variable records its value from before, and later ones leave that
 * record alone, so the destructor brings back the state before the test and not one of the test's
 * own values.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Sets environment variables for one test and gives each its value from before (or none) back
// when it goes.
class TScopedEnvironment {
public:
    TScopedEnvironment() = default;
    // A copy would restore the same variables a second time, at the end of its own life.
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;
    ~TScopedEnvironment()
    {
        for (const auto& [name, value] : FSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        ::unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        if (FSaved.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            // The text is copied at once, because the memory getenv points to may change with the
            // setenv or unsetenv that follows. A variable that was not set is kept as nullopt,
            // apart from one set to an empty text.
            FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
    }

    std::map<std::string, std::optional<std::string>> FSaved;
};
