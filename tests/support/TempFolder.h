/*
 * Ties a directory on disk to the lifetime of one object, which hands out paths inside it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& prefix = "listamo-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the six X's in place, so pattern holds the real path only once it
        // succeeds.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempFolder()
    {
        // With an error_code a failed removal cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};
