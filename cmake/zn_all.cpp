// zn_all is the static libraries taken whole; it has no code of its own.
