/*
 * Defines the global settings, which start at their declared defaults.
 */
#include "make/engine/run_settings.h"

RunSettings settings;
