/* Declares sum so that the program and its test can call it. */
int sum(int a, int b);
