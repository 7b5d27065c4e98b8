// The named collection classes.
#pragma once
#include "afx.h"
