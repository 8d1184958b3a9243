/*
 * Writes one line to standard output; `name` must be a NUL-terminated string.
 */
#include <stdio.h>

#include "greet.h"

void greet(const char *name) { printf("Hello, %s!\n", name); }
