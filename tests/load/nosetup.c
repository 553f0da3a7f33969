/* A shared object without any setup function. */
int nosetup_something(void) { return 0; }
