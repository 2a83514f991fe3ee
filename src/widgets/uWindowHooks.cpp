/*
 * Defines the one hook set that the program's windows fill and call.
 */
#include "uWindowHooks.h"

TWindowHooks WindowHooks;
