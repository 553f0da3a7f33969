/* Declares the four functions that init/main.c calls, each defined in its own file. */
const char *lib_word(void);
int net_speed(void);
int disk_count(void);
int driver_count(void);
