#pragma once

// "standard" or "alternative": the special dispatch this program was built with.
const char* special_dispatch_name();
