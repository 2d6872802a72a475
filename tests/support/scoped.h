// Environment variables and the working directory changed for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Swaps one environment variable for the lifetime of the object and then restores or unsets it.
// Copying is deleted, so the restore happens exactly once.
struct ScopedEnv {
    std::string name;
    std::string old;
    bool had;
    // A null value unsets the variable.
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        const char* o = std::getenv(n);
        // The old value is copied into a std::string here, because the setenv below may overwrite
        // the storage that getenv returned.
        had = o != nullptr;
        if (had)
            old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

struct ScopedDirectory {
    // This member initializer runs before the constructor body, so old records the directory in
    // effect before the change.
    std::filesystem::path old = std::filesystem::current_path();
    explicit ScopedDirectory(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~ScopedDirectory() { std::filesystem::current_path(old); }
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;
};
