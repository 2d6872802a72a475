#include "output/paper.h"

PaperList paper_list;
