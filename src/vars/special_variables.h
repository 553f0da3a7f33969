// Variables whose lookup or assignment has a side effect (`special` set).
#pragma once

struct variable;

// Runs before a special variable is returned by find_variable.
void run_lookup_hook(variable *v);
// Runs after a special variable was assigned.
void run_assignment_hook(variable *v);
