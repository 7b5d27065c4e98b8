// Exports of the VT420 module's classes.
#pragma once

#ifdef VTEMUL_BUILDING
#define VTEMUL_API __declspec(dllexport)
#else
#define VTEMUL_API __declspec(dllimport)
#endif
