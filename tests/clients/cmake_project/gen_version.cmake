file(WRITE ${OUT} "#define GREET_TIMES 3\n")
