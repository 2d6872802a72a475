/*
 * Keeps one Run for all tests; fresh_test_run resets global state, then rebuilds that object in
 * place.
 */
#include "support/test_run.h"

#include <memory>

#include "driver/run.h"

namespace {

Run the_test_run;

} // namespace

Run& test_run = the_test_run;

Run& fresh_test_run(const char* invocation_name, unsigned debug_flags)
{
    start_fresh_globals(invocation_name, debug_flags);
    std::destroy_at(&the_test_run);
    std::construct_at(&the_test_run);
    start_run_facts(the_test_run.facts);
    return the_test_run;
}
