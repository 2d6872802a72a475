#include "output/paper.h"

