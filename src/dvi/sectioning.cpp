#include "dvi/sectioning.h"

Sectioning sectioning;
