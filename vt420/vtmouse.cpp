#include "vtmouse.h"
