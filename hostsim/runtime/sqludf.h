/* Stand-in for the DB2 UDF header: only the names the generated wrapper
 * uses. */
#ifndef HOSTSIM_SQLUDF_H
#define HOSTSIM_SQLUDF_H

#define SQL_API_FN
typedef char SQLUDF_VARCHAR;
typedef double SQLUDF_DOUBLE;
typedef short SQLUDF_NULLIND;
/* The trailing arguments DB2 passes to every UDF; one stands for them here. */
#define SQLUDF_TRAIL_ARGS_ALL char *sqludf_state

#endif
