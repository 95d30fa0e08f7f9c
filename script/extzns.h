/* The contract between the editor and a script extension library
 * (plugins/extzns/<name>.so beside the program).
 *
 * A library exports, with C linkage:
 *   void extzns_init(void);        a script run starts (and before an ex
 *                                  command evaluates an expression)
 *   void extzns_end(void);         the run ended (normally or stopped)
 *   unsigned char extzns_canStop(void);   0 vetoes a pause at a line
 *   void extzns_onStop(void);      the run pauses
 *   void extzns_onContinued(void); a paused run goes on
 *   void extzns_onExit(void);      the editor exits
 *   const SExtznsFunction *extzns_getFunctionsInfo(void);
 * A library lacking any of them is not used. The function table ends with
 * a row whose name is null; names are UTF-16 and case-sensitive.
 *
 * A function gets a status block, the argument count and the argument
 * records. It may change the elements of an array and the units of a
 * string in place and lower their counts (never raise them), set `changed`
 * to have the argument written back to the script's variable, element or
 * member it came from, and return a real result through the status block.
 * Calls come from the script thread during runs and from the user-interface
 * thread for expression evaluations, never both at once.
 */
#ifndef ZUNO_EXTZNS_H
#define ZUNO_EXTZNS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status block, zeroed by the editor before each call (16 bytes). */
typedef struct SExtznsStatus {
    uint8_t abort;      /* non-zero: the script is stopped (forced end) */
    uint8_t stopHere;   /* non-zero (abort 0): the script ends with its position */
    uint8_t realResult; /* 1: the result is `real` instead of the return value */
    uint8_t reserved[5];
    double real;
} SExtznsStatus;

enum { EXTZNS_INT = 1, EXTZNS_REAL = 2, EXTZNS_INT_ARRAY = 0x81, EXTZNS_REAL_ARRAY = 0x82, EXTZNS_STRING = 0x83 };

/* One argument (24 bytes: the pointer is a full 64-bit one). */
typedef struct SExtznsArg {
    uint8_t type;    /* EXTZNS_... */
    uint8_t changed; /* 0 on entry; non-zero writes the argument back */
    uint8_t reserved[6];
    union {
        int32_t i;     /* EXTZNS_INT */
        double d;      /* EXTZNS_REAL */
        int32_t count; /* arrays: elements; string: UTF-16 units */
    } v;
    /* arrays: int32_t or double elements; string: UTF-16 units and a NUL */
    void *data;
} SExtznsArg;

typedef int32_t (*ExtznsFunction)(SExtznsStatus *status, int32_t count, SExtznsArg *args);

typedef struct SExtznsFunction {
    const uint16_t *name;
    ExtznsFunction function;
} SExtznsFunction;

#ifdef __cplusplus
}
#endif

#endif
