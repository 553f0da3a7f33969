/*
 * Defines the one shared hook table; every hook stays null until its owner installs it.
 */
#include "vars/hooks.h"

variable_hooks vars_hooks;
