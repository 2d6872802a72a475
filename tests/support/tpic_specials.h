// Handing tpic specials to their commands by the two command letters, as
// the special dispatcher does.
#pragma once

#include <map>
#include <string>

#include "specials/tpic.h"
#include "dvi/run_state.h"
#include "support/test_run.h"

inline void tpic_special(const std::string& text)
{
    static const std::map<std::string, TpicCommand> commands = {
        {"pn", tpic_pn}, {"pa", tpic_pa}, {"fp", tpic_fp}, {"ip", tpic_ip}, {"da", tpic_da},
        {"dt", tpic_dt}, {"sp", tpic_sp}, {"ar", tpic_ar}, {"ia", tpic_ia}, {"sh", tpic_sh},
        {"wh", tpic_wh}, {"bk", tpic_bk}, {"tx", tpic_tx},
    };
    commands.at(text.substr(0, 2))(special_context(test_run), text.c_str());
}
