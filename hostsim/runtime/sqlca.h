/* Stand-in for a DB2 header the generated wrapper includes; nothing of it is used. */
