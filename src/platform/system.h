// Environment, current directory, directory listing and the local time.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The value of an environment variable, or none when it is not set.
const char* env_value(const char* name);

std::string current_directory();

struct DirEntry {
    std::string name;
    bool is_directory = false;
};

// The entries of one directory (program-form name) in the order the system
// lists them, "." and ".." included; empty when it cannot be read.
std::vector<DirEntry> list_directory(std::string_view directory);

std::tm local_time_now();
