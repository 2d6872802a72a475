// The names in one of the run's lists (paper definitions, header files,
// document fonts), in list order, for comparing in tests.
#pragma once

#include <string>
#include <vector>

template <class Record>
std::vector<std::string> names_of(const Record* first)
{
    std::vector<std::string> names;
    for (const Record* r = first; r; r = r->next)
        names.emplace_back(r->name);
    return names;
}

template <class Record>
std::vector<std::string> names_of(const std::vector<Record*>& records)
{
    std::vector<std::string> names;
    for (const Record* r : records)
        names.emplace_back(r->name);
    return names;
}
