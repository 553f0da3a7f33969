/* Declares greet_times, which main calls to get the greeting count. */
int greet_times(void);
