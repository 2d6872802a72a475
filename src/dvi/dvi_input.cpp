#include "dvi/dvi_input.h"

DviInput dvi_input;
