// Automation: dispatch maps, interface maps, automation errors.
#pragma once
#include "afx/disp.h"
