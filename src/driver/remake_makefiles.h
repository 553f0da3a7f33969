// Bringing the makefiles themselves up to date before the goals.
#pragma once

// Every makefile read (and every loaded object) is made a goal and updated
// with the rules the makefiles give, before the real goals.  When one was
// remade the program runs itself again and this does not return; when a
// makefile that must exist could not be found the run stops with status 2.
// Otherwise returns the exit status the run has so far: 0, or 2 when a
// makefile could not be remade (-k), in which case makefiles_read is
// emptied.
int remake_makefiles();
