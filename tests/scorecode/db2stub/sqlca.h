/* Test stand-in: nothing of it is used by the generated wrapper. */
